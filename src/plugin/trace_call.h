// trace_call.h -- the trace line of one operation call: the operation, its arguments as
// the script gave them, and the reasons that its routines noted (common/trace.h).
#pragma once

#include <cstdint>

#include "common/trace.h"
#include "quorvel.h"

namespace quorvel::plugin {

// Writes "name(arguments): reasons" when a reason was noted during the call, and clears
// the reasons. Texts are quoted, screens given as width x height and depth, unused
// slots left out.
void write_call_line(const char* operation, QvSlot a, QvSlot b, QvSlot c, QvSlot d) noexcept;

// Returns `result` unchanged, after writing the call's line when the trace is on.
inline std::int32_t traced(std::int32_t result, const char* operation, QvSlot a, QvSlot b, QvSlot c,
                           QvSlot d) noexcept
{
    if (trace::on()) [[unlikely]]
        write_call_line(operation, a, b, c, d);
    return result;
}

}  // namespace quorvel::plugin
