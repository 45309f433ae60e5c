// replace_file.cpp (Windows) -- a new file beside the real target, flushed, then
// MoveFileEx over it with write-through.
#include "common/replace_file.h"

#include <windows.h>

#include <cerrno>

namespace quorvel {
namespace {

// Whether the process that made a scratch file has ended: no process has that id, or
// the one that has it has exited. One that cannot be asked (another user's) still runs.
bool process_ended(unsigned process) noexcept
{
    if (process == GetCurrentProcessId())
        return SaveRunning::only_one();
    const HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (h == nullptr)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(h, &code) != 0 && code != STILL_ACTIVE;
    CloseHandle(h);
    return ended;
}

// errno for what the system said, for messages such as qvtool's.
void set_errno_from(DWORD error) noexcept
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: errno = EACCES; return;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: errno = ENOENT; return;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; return;
    default: return;  // errno stays as it was
    }
}

bool write_all(HANDLE file, std::span<const std::uint8_t> bytes) noexcept
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t left = bytes.size() - done;
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD wrote = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0)
            return false;
        done += wrote;
    }
    return true;
}

// The file a save replaces: `target`, or for a symbolic link the file it leads to. A
// target that does not exist yet, or whose final path cannot be told, is taken as it is.
void final_path(const char* target, char (&out)[kMaxTargetPath + 1]) noexcept
{
    const std::size_t n = std::strlen(target);
    std::memcpy(out, target, n + 1);
    const DWORD attributes = GetFileAttributesA(target);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return;
    const HANDLE h = CreateFileA(target, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    char resolved[kMaxTargetPath + 1];
    const DWORD len = GetFinalPathNameByHandleA(h, resolved, sizeof resolved, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(h);
    if (len > 0 && len <= kMaxTargetPath)
        std::memcpy(out, resolved, static_cast<std::size_t>(len) + 1);
}

}  // namespace

bool remove_stale_scratch_files(const char* real) noexcept
{
    const std::size_t n = std::strlen(real);
    if (n == 0 || n > kMaxTargetPath)
        return false;
    char path[kScratchNameBytes + 8];
    const std::size_t folder = folder_length(real, n);
    std::memcpy(path, real, folder);
    std::memcpy(path + folder, ".~qv*", 6);
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;  // no such name at all: clean
    const std::uint32_t tag = scratch_tag(real);
    bool clean = true;
    do {
        unsigned process = 0;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
            !parse_scratch_name(found.cFileName, tag, process))
            continue;
        const std::size_t name = std::strlen(found.cFileName);
        if (!process_ended(process) || folder + name >= sizeof path) {
            clean = false;
            continue;
        }
        std::memcpy(path + folder, found.cFileName, name + 1);
        // A save keeps its file open without delete sharing: DeleteFile fails on it.
        clean = DeleteFileA(path) != 0 && clean;
    } while (FindNextFileA(search, &found));
    clean = clean && GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(search);
    return clean;
}

std::uint64_t cleaned_target_key(const char* real) noexcept
{
    char whole[kMaxTargetPath + 1];
    const DWORD n = GetFullPathNameA(real, sizeof whole, whole, nullptr);
    if (n == 0 || n >= sizeof whole)
        return 0;
    return CleanedTargets::key({}, {whole, n});
}

bool replace_file(const char* target, std::span<const std::uint8_t> bytes) noexcept
{
    if (target == nullptr || target[0] == '\0' || std::strlen(target) > kMaxTargetPath)
        return false;
    char real[kMaxTargetPath + 1];
    final_path(target, real);
    // MoveFileEx would replace a read-only file under Wine (and drop the attribute).
    const DWORD attributes = GetFileAttributesA(real);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        errno = EACCES;
        return false;
    }
    const SaveRunning running;
    remove_stale_scratch_files_once(real);
    char scratch[kScratchNameBytes];
    HANDLE file = INVALID_HANDLE_VALUE;
    // CREATE_NEW: never write into a file that is already there.
    for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        if (!scratch_name(real, static_cast<unsigned>(GetCurrentProcessId()), attempt, scratch))
            return false;
        file = CreateFileA(scratch, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
            set_errno_from(GetLastError());
            return false;
        }
    }
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = write_all(file, bytes) && FlushFileBuffers(file) != 0;
    ok = CloseHandle(file) != 0 && ok;
    if (!ok || !MoveFileExA(scratch, real, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        set_errno_from(GetLastError());
        if (DeleteFileA(scratch) == 0)  // left behind: the next save looks for it
            CleanedTargets::forget(cleaned_target_key(real));
        return false;
    }
    return true;
}

}  // namespace quorvel
