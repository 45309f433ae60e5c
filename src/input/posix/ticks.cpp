// ticks.cpp -- the tick count on POSIX: the monotonic clock in milliseconds, truncated to
// 32 bits so that it wraps as the Windows tick count does.
#include <time.h>

#include "input/ticks.h"

namespace quorvel::input {

std::uint32_t platform_ticks() noexcept
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t ms =
        static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

}  // namespace quorvel::input
