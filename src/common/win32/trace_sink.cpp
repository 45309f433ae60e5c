// trace_sink.cpp -- where the trace reads its setting and sends debugger lines on Windows:
// the process environment block (also when the host set the variable after the C runtime
// started) and OutputDebugString.
#include <windows.h>

#include "common/trace.h"

namespace quorvel::trace {

bool read_setting(char* out, std::size_t size) noexcept
{
    if (size == 0 || size > MAXDWORD)
        return false;
    const DWORD n = GetEnvironmentVariableA("QUORVEL_TRACE", out, static_cast<DWORD>(size));
    return n != 0 && n < size;  // n >= size: the value does not fit and was not copied
}

bool write_debugger_line(const char* line) noexcept
{
    OutputDebugStringA(line);
    return true;
}

}  // namespace quorvel::trace
