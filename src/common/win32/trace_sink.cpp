// trace_sink.cpp -- where the trace reads its setting, opens its file and sends debugger
// lines on Windows: the process environment block (also when the host set the variable
// after the C runtime started), a file on a disk, and OutputDebugString.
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

TraceFile open_trace_file(const char* path, OpenFailure& why) noexcept
{
    // Opening returns at once for files, pipes and devices alike; writing to a pipe or a
    // device (a console, a port) could wait, so only a file on a disk is kept. Appending
    // access alone makes every write land at the file's end.
    const HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD attributes = GetFileAttributesA(path);
        why = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                  ? OpenFailure::not_regular
                  : OpenFailure::cannot_open;
        return kNoTraceFile;
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        why = OpenFailure::not_regular;
        return kNoTraceFile;
    }
    why = OpenFailure::none;
    return reinterpret_cast<TraceFile>(h);
}

bool append_trace_file(TraceFile f, const char* bytes, std::size_t n) noexcept
{
    const HANDLE h = reinterpret_cast<HANDLE>(f);
    while (n > 0) {
        DWORD written = 0;
        const DWORD chunk = n > MAXDWORD ? MAXDWORD : static_cast<DWORD>(n);
        if (!WriteFile(h, bytes, chunk, &written, nullptr) || written == 0)
            return false;
        bytes += written;
        n -= written;
    }
    return true;
}

void close_trace_file(TraceFile f) noexcept
{
    CloseHandle(reinterpret_cast<HANDLE>(f));
}

bool write_debugger_line(const char* line) noexcept
{
    OutputDebugStringA(line);
    return true;
}

}  // namespace quorvel::trace
