// replace_file.cpp (POSIX) -- a new file beside the real target, flushed, then rename()
// over it and the folder flushed.
#include "common/replace_file.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {
namespace {

// Links followed at most before giving up, as the kernel does (ELOOP).
constexpr int kMaxLinks = 40;

// Whether the process that made a scratch file has ended. An id that kill() cannot take
// as one process (0, or above INT_MAX, which would name a process group) is never taken
// for ended.
bool process_ended(unsigned process) noexcept
{
    if (process == 0 || process > static_cast<unsigned>(INT_MAX))
        return false;
    if (process == static_cast<unsigned>(::getpid()))
        return SaveRunning::only_one();
    return ::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
}

// A target nobody may write: no write permission for anyone (which binds root too), or
// none for this process.
bool read_only(const char* real) noexcept
{
    struct stat st {};
    if (::stat(real, &st) != 0 || !S_ISREG(st.st_mode))
        return false;  // nothing there yet (or no file): the save itself tells
    return (st.st_mode & 0222) == 0 || ::access(real, W_OK) != 0;
}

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

bool remove_stale_scratch_files(const char* real) noexcept
{
    const std::size_t n = std::strlen(real);
    if (n == 0 || n > kMaxTargetPath)
        return false;
    char folder[kMaxTargetPath + 2];
    const std::size_t length = folder_length(real, n);
    if (length == 0) {
        folder[0] = '.';
        folder[1] = '\0';
    } else {
        std::memcpy(folder, real, length);
        folder[length] = '\0';
    }
    DIR* dir = ::opendir(folder);
    if (dir == nullptr)
        return false;
    const std::uint32_t tag = scratch_tag(real);
    bool clean = true;
    for (;;) {
        errno = 0;  // readdir() leaves it so at the folder's end, and sets it on a failure
        const dirent* e = ::readdir(dir);
        if (e == nullptr) {
            clean = clean && errno == 0;
            break;
        }
        unsigned process = 0;
        if (!parse_scratch_name(e->d_name, tag, process))
            continue;
        if (!process_ended(process)) {
            clean = false;
            continue;
        }
        bool removed = false;
        // A save holds its file locked until it is moved: one that can be locked is no
        // save's. O_NONBLOCK: nothing with such a name may make the open wait.
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        int fd = ::openat(::dirfd(dir), e->d_name, O_RDONLY | kFlags);
        if (fd < 0 && errno == EACCES)  // a save killed after it gave its file a write-only mode
            fd = ::openat(::dirfd(dir), e->d_name, O_WRONLY | kFlags);
        if (fd >= 0) {
            struct stat st {};
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
                removed = ::unlinkat(::dirfd(dir), e->d_name, 0) == 0;
            ::close(fd);
        }
        clean = clean && removed;
    }
    ::closedir(dir);
    return clean;
}

std::uint64_t cleaned_target_key(const char* real) noexcept
{
    if (real[0] == '/')
        return CleanedTargets::key({}, real);
    char here[kMaxTargetPath + 2];
    if (::getcwd(here, kMaxTargetPath) == nullptr)
        return 0;
    const std::size_t n = std::strlen(here);
    here[n] = '/';
    return CleanedTargets::key({here, n + 1}, real);
}

bool replace_file(const char* target, std::span<const std::uint8_t> bytes) noexcept
{
    if (target == nullptr || target[0] == '\0')
        return false;
    char real[kMaxTargetPath + 1];
    if (!follow_links(target, real))
        return false;
    if (read_only(real)) {
        errno = EACCES;
        return false;
    }
    const SaveRunning running;
    remove_stale_scratch_files_once(real);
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
    // Held while the file is written (its process's id covers it from its close to its
    // move): a later save never takes it for a killed save's.
    ::flock(fd, LOCK_EX | LOCK_NB);
    bool ok = write_all(fd, bytes);
    // The old file's permission bits go to the new one; a new file keeps what the umask gave.
    struct stat old {};
    if (ok && ::stat(real, &old) == 0 && S_ISREG(old.st_mode))
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(scratch, real) != 0) {
        const int err = errno;
        if (::unlink(scratch) != 0)  // left behind: the next save looks for it
            CleanedTargets::forget(cleaned_target_key(real));
        errno = err;
        return false;
    }
    flush_folder(real);
    return true;
}

}  // namespace quorvel
