// replace_file.cpp (Windows) -- a new file beside the real target, flushed, then
// MoveFileEx over it with write-through.
#include "common/replace_file.h"

#include <windows.h>

namespace quorvel {
namespace {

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

bool replace_file(const char* target, std::span<const std::uint8_t> bytes) noexcept
{
    if (target == nullptr || target[0] == '\0' || std::strlen(target) > kMaxTargetPath)
        return false;
    char real[kMaxTargetPath + 1];
    final_path(target, real);
    char scratch[kScratchNameBytes];
    HANDLE file = INVALID_HANDLE_VALUE;
    // CREATE_NEW: never write into a file that is already there.
    for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        if (!scratch_name(real, static_cast<unsigned>(GetCurrentProcessId()), attempt, scratch))
            return false;
        file = CreateFileA(scratch, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = write_all(file, bytes) && FlushFileBuffers(file) != 0;
    ok = CloseHandle(file) != 0 && ok;
    if (!ok || !MoveFileExA(scratch, real, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(scratch);
        return false;
    }
    return true;
}

}  // namespace quorvel
