// transfer_trace.h -- the trace line of a screen transfer that drew nothing for want of screens.
#pragma once

#include <cstdint>

#include "blit/state.h"
#include "plugin/trace_call.h"

namespace quorvel::plugin {

// Returns 0, the transfers' one answer, after writing the call's line when the trace is
// on and the operation's outcome was a refusal.
inline std::int32_t traced_transfer(blit::TransferOutcome outcome, const char* operation, QvSlot a, QvSlot b,
                                    QvSlot c, QvSlot d) noexcept
{
    if (!outcome.ready() && trace::on()) [[unlikely]]
        blit::note_transfer(outcome);
    return traced(0, operation, a, b, c, d);
}

}  // namespace quorvel::plugin
