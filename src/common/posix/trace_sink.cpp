// trace_sink.cpp -- where the trace reads its setting and sends debugger lines on POSIX:
// the process environment and stderr.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/trace.h"

namespace quorvel::trace {

bool read_setting(char* out, std::size_t size) noexcept
{
    const char* value = std::getenv("QUORVEL_TRACE");
    if (value == nullptr || size == 0)
        return false;
    const std::size_t n = std::strlen(value);
    if (n >= size)
        return false;  // a path longer than the trace keeps is no path it could open
    std::memcpy(out, value, n + 1);
    return true;
}

bool write_debugger_line(const char* line) noexcept
{
    return std::fputs(line, stderr) >= 0 && std::fflush(stderr) == 0;
}

}  // namespace quorvel::trace
