// replace_file.cpp (Windows) -- a new file beside the target, then MoveFileEx over it.
#include "pcp/replace_file.h"

#include <windows.h>

namespace quorvel::pcp {
namespace {

// Writes the bytes to a newly created scratch file and moves it over the target only after a
// complete write and a successful close. replace_file() tries numbered names until one is unused,
// and write_all() feeds the open handle in pieces.
bool write_all(HANDLE file, std::span<const std::uint8_t> bytes) noexcept
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t left = bytes.size() - done;
        // WriteFile takes a 32-bit count, so a larger length would be cut by the cast. With pieces
        // of at most 1 GiB, 2.5 GiB goes out as 1, 1 and 0.5.
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD wrote = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0)
            return false;
        done += wrote;
    }
    return true;
}

}  // namespace

bool replace_file(const char* target, std::span<const std::uint8_t> bytes) noexcept
{
    char scratch[kScratchNameBytes];
    HANDLE file = INVALID_HANDLE_VALUE;
    // CREATE_NEW: never write into a file that is already there.
    for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        if (!scratch_name(target, static_cast<unsigned>(GetCurrentProcessId()), attempt, scratch))
            return false;
        file = CreateFileA(scratch, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool written = write_all(file, bytes);
    // Must come before the move and the delete: the handle was opened with share mode 0, which
    // blocks both while it is open.
    const bool closed = CloseHandle(file) != 0;
    if (!written || !closed || !MoveFileExA(scratch, target, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(scratch);
        return false;
    }
    return true;
}

}  // namespace quorvel::pcp
