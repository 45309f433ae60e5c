// replace_file.h -- writing a file so that a failure never costs the file it replaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

namespace quorvel::pcp {

// Writes `bytes` to a new file beside `target` and, once it is written whole and closed,
// moves it over `target` in one step. On any failure `target` stays as it was and the new
// file is removed. Returns true on success. (Defined per platform: posix/ and win32/.)
bool replace_file(const char* target, std::span<const std::uint8_t> bytes) noexcept;

// The longest target path replace_file() takes.
constexpr std::size_t kMaxTargetPath = 4096;

// The name of the new file: the target's name with a suffix, in the target's folder.
// `process` and `attempt` keep names of different processes and retries apart. `out`
// holds kScratchNameBytes. False when the target is empty or too long.
constexpr std::size_t kScratchNameBytes = kMaxTargetPath + 32;

inline bool scratch_name(const char* target, unsigned process, unsigned attempt, char* out) noexcept
{
    const std::size_t n = target != nullptr ? std::strlen(target) : 0;
    if (n == 0 || n > kMaxTargetPath)
        return false;
    std::memcpy(out, target, n);
    std::snprintf(out + n, kScratchNameBytes - n, ".~qv%u-%u.tmp", process, attempt);
    return true;
}

}  // namespace quorvel::pcp
