// transfer_trace.h -- the trace line of a screen transfer that found its screens unready.
#pragma once

#include <cstdint>

#include "blit/state.h"
#include "plugin/trace_call.h"
#include "screen/plane.h"

namespace quorvel::plugin {

// Returns 0, the transfers' one answer, after writing the call's line when the trace is
// on and the selected screens cannot take part.
inline std::int32_t traced_transfer(const char* operation, bool uses_source, QvSlot a, QvSlot b, QvSlot c,
                                    QvSlot d) noexcept
{
    if (trace::on()) [[unlikely]] {
        const blit::Selection s = blit::check_selection(uses_source);
        if (s == blit::Selection::source_without_pixels || s == blit::Selection::target_without_pixels) {
            const bool source = s == blit::Selection::source_without_pixels;
            const HostScreen* record = source ? blit::state().source : blit::state().target;
            trace::note("the %s screen: %s, nothing drawn", source ? "source" : "target",
                        screen::screen_fault_reason(screen::host_screen_fault(record, 1), 1));
        } else if (s != blit::Selection::ready) {
            trace::note("%s, nothing drawn", blit::selection_reason(s));
        }
        write_call_line(operation, a, b, c, d);
    }
    return 0;
}

}  // namespace quorvel::plugin
