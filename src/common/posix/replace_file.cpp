// replace_file.cpp (POSIX) -- a new file beside the real target, flushed, then rename()
// over it and the folder flushed.
#include "common/replace_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {
namespace {

// Links followed at most before giving up, as the kernel does (ELOOP).
constexpr int kMaxLinks = 40;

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

// The file a save replaces: `target` itself, or, when it is a symbolic link, the file at
// the end of its links (which need not exist yet). A relative link counts from the
// folder of the link. False for a loop or a path too long.
bool follow_links(const char* target, char (&out)[kMaxTargetPath + 1]) noexcept
{
    const std::size_t n = std::strlen(target);
    if (n > kMaxTargetPath)
        return false;
    std::memcpy(out, target, n + 1);
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(out, &st) != 0 || !S_ISLNK(st.st_mode))
            return true;  // a file, a folder or nothing yet: the save goes here
        char link[kMaxTargetPath + 1];
        const ssize_t len = ::readlink(out, link, kMaxTargetPath);
        if (len <= 0)
            return false;
        link[len] = '\0';
        if (link[0] == '/') {
            std::memcpy(out, link, static_cast<std::size_t>(len) + 1);
            continue;
        }
        const char* slash = std::strrchr(out, '/');
        const std::size_t folder = slash != nullptr ? static_cast<std::size_t>(slash - out) + 1 : 0;
        if (folder + static_cast<std::size_t>(len) > kMaxTargetPath)
            return false;
        std::memcpy(out + folder, link, static_cast<std::size_t>(len) + 1);
    }
    return false;
}

// Flushes the folder that holds `path`, so that the rename itself survives a power loss.
void flush_folder(const char* path) noexcept
{
    char folder[kMaxTargetPath + 1];
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        folder[0] = '.';
        folder[1] = '\0';
    } else {
        const std::size_t n = slash == path ? 1 : static_cast<std::size_t>(slash - path);
        std::memcpy(folder, path, n);
        folder[n] = '\0';
    }
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool replace_file(const char* target, std::span<const std::uint8_t> bytes) noexcept
{
    if (target == nullptr || target[0] == '\0')
        return false;
    char real[kMaxTargetPath + 1];
    if (!follow_links(target, real))
        return false;
    char scratch[kScratchNameBytes];
    int fd = -1;
    // O_EXCL: never write into a file that is already there.
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        if (!scratch_name(real, static_cast<unsigned>(::getpid()), attempt, scratch))
            return false;
        fd = ::open(scratch, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = write_all(fd, bytes);
    // The old file's permission bits go to the new one; a new file keeps what the umask gave.
    struct stat old {};
    if (ok && ::stat(real, &old) == 0 && S_ISREG(old.st_mode))
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(scratch, real) != 0) {
        ::unlink(scratch);
        return false;
    }
    flush_folder(real);
    return true;
}

}  // namespace quorvel
