// replace_file.h -- writing a file so that a failure never costs the file it replaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

namespace quorvel {

// Writes `bytes` to a new file beside `target` and, once it is written whole, flushed to
// the disk and closed, moves it over `target` in one step, so that a crash or a power
// loss leaves either the old file or the new one. A target that exists keeps its
// permissions; a target that is a symbolic link stays one, and the file it points to is
// the one replaced. On any failure `target` stays as it was and the new file is removed.
// Returns true on success. (Defined per platform: posix/ and win32/.)
bool replace_file(const char* target, std::span<const std::uint8_t> bytes) noexcept;

// The longest target path replace_file() takes (also once its links are followed).
constexpr std::size_t kMaxTargetPath = 4096;

// Room for a scratch name: the target's folder and a short name of its own.
constexpr std::size_t kScratchNameBytes = kMaxTargetPath + 32;

// The name of the new file: a short name of its own in the target's folder (everything
// up to the last separator), so that a target whose name takes all the bytes a folder
// entry may have can still be replaced. `process` and `attempt` keep names of different
// processes and retries apart. `out` holds kScratchNameBytes. False when the target is
// empty or too long.
inline bool scratch_name(const char* target, unsigned process, unsigned attempt, char* out) noexcept
{
    const std::size_t n = target != nullptr ? std::strlen(target) : 0;
    if (n == 0 || n > kMaxTargetPath)
        return false;
    std::size_t folder = 0;
    for (std::size_t i = 0; i < n; ++i) {
#if defined(_WIN32)
        const bool separator = target[i] == '/' || target[i] == '\\' || target[i] == ':';
#else
        const bool separator = target[i] == '/';
#endif
        if (separator)
            folder = i + 1;
    }
    std::memcpy(out, target, folder);
    std::snprintf(out + folder, kScratchNameBytes - folder, ".~qv%x-%u.tmp", process, attempt);
    return true;
}

}  // namespace quorvel
