// replace_file.cpp (POSIX) -- a new file beside the target, then rename() over it.
#include "pcp/replace_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quorvel::pcp {
namespace {

// Writes the bytes to a newly created scratch file and renames it over the target only after a
// complete write and a successful close. replace_file() tries numbered names until one is unused,
// then hands the descriptor to write_all(), which loops because write() may take fewer bytes than
// asked.
bool write_all(int fd, std::span<const std::uint8_t> bytes) noexcept
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool replace_file(const char* target, std::span<const std::uint8_t> bytes) noexcept
{
    char scratch[kScratchNameBytes];
    int fd = -1;
    // O_EXCL: never write into a file that is already there.
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        if (!scratch_name(target, static_cast<unsigned>(::getpid()), attempt, scratch))
            return false;
        fd = ::open(scratch, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    const bool written = write_all(fd, bytes);
    // Closed even after a failed write, so the descriptor does not leak. The result counts because
    // some file systems report a write error only at close.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(scratch, target) != 0) {
        ::unlink(scratch);
        return false;
    }
    return true;
}

}  // namespace quorvel::pcp
