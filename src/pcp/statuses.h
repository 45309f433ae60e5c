// statuses.h -- the statuses the PCP, container and bank file operations report besides 0
// and a saved mode, in one place (the exports return their negation).
#pragma once

#include <cstdint>

namespace quorvel::pcp {

constexpr std::int32_t kStatusBadIndex = 1;       // container member index below 0 or not below N
constexpr std::int32_t kStatusNoMemory = 100;     // the stream's memory cannot be allocated
constexpr std::int32_t kStatusWriteFailed = 101;  // savers: the file could not be written; any old file stays
constexpr std::int32_t kStatusAreaRefused = 102;  // savers: no 8-bit screen, size below 1, too large, or area off it

}  // namespace quorvel::pcp
