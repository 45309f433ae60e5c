// trace_sink.cpp -- where the trace reads its setting, opens its file and sends debugger
// lines on POSIX: the process environment, a regular file, and stderr.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

TraceFile open_trace_file(const char* path, OpenFailure& why) noexcept
{
    // Something that is there and no regular file is not even opened: opening a FIFO
    // waits for a reader, and some devices act on an open.
    struct stat st {};
    why = OpenFailure::not_regular;
    if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode))
        return kNoTraceFile;
    // O_NONBLOCK in case it changed since: a FIFO without a reader then fails at once.
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = errno == ENXIO ? OpenFailure::not_regular : OpenFailure::cannot_open;
        return kNoTraceFile;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular || flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        why = regular ? OpenFailure::cannot_open : OpenFailure::not_regular;
        ::close(fd);
        return kNoTraceFile;
    }
    why = OpenFailure::none;
    return fd;
}

bool append_trace_file(TraceFile f, const char* bytes, std::size_t n) noexcept
{
    const int fd = static_cast<int>(f);
    while (n > 0) {
        const ssize_t written = ::write(fd, bytes, n);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        n -= static_cast<std::size_t>(written);
    }
    return true;
}

void close_trace_file(TraceFile f) noexcept
{
    ::close(static_cast<int>(f));
}

bool write_debugger_line(const char* line) noexcept
{
    return std::fputs(line, stderr) >= 0 && std::fflush(stderr) == 0;
}

}  // namespace quorvel::trace
