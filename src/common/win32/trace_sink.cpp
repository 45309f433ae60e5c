// trace_sink.cpp -- where the trace reads its setting, opens its file and sends debugger
// lines on Windows: the process environment block (also when the host set the variable
// after the C runtime started), a file on a disk, and OutputDebugString.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "common/trace.h"

namespace quorvel::trace {

bool read_setting(char* out, std::size_t size) noexcept
{
    if (size == 0 || size > MAXDWORD)
        return false;
    const DWORD n = GetEnvironmentVariableA("QUORVEL_TRACE", out, static_cast<DWORD>(size));
    return n != 0 && n < size;  // n >= size: the value does not fit and was not copied
}

std::FILE* open_trace_file(const char* path, OpenFailure& why) noexcept
{
    // Opening returns at once for files, pipes and devices alike; writing to a pipe or a
    // device (a console, a port) could wait, so only a file on a disk is kept.
    const HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD attributes = GetFileAttributesA(path);
        why = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                  ? OpenFailure::not_regular
                  : OpenFailure::cannot_open;
        return nullptr;
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        why = OpenFailure::not_regular;
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_APPEND | _O_BINARY);
    if (fd == -1) {
        CloseHandle(h);
        why = OpenFailure::cannot_open;
        return nullptr;
    }
    std::FILE* f = _fdopen(fd, "ab");
    if (f == nullptr) {
        _close(fd);  // closes the handle too
        why = OpenFailure::cannot_open;
        return nullptr;
    }
    why = OpenFailure::none;
    return f;
}

bool write_debugger_line(const char* line) noexcept
{
    OutputDebugStringA(line);
    return true;
}

}  // namespace quorvel::trace
