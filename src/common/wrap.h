// wrap.h -- signed 32-bit arithmetic that wraps as the machine does, and checked sizes.
//
// Coordinates times 256, steps times counts and sums of script values may leave the
// int32 range. Signed overflow is undefined in C++, so such arithmetic goes through
// uint32_t, which gives the two's-complement result the plug-in's arithmetic is defined by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace quorvel {

constexpr std::int32_t wrap_add(std::int32_t a, std::int32_t b) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t wrap_sub(std::int32_t a, std::int32_t b) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

constexpr std::int32_t wrap_mul(std::int32_t a, std::int32_t b) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

constexpr std::int32_t wrap_neg(std::int32_t a) noexcept
{
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a));
}

// Division truncating toward zero. Division by zero gives 0 and INT32_MIN / -1 wraps to
// INT32_MIN; callers that must not divide by zero test the divisor first.
constexpr std::int32_t wrap_div(std::int32_t a, std::int32_t b) noexcept
{
    if (b == 0)
        return 0;
    if (b == -1)
        return wrap_neg(a);
    return a / b;
}

// Remainder with the sign of the dividend; same guards as wrap_div.
constexpr std::int32_t wrap_rem(std::int32_t a, std::int32_t b) noexcept
{
    if (b == 0 || b == -1)
        return 0;
    return a % b;
}

// Arithmetic shift right (rounds toward minus infinity), as C++20 defines >> on negatives.
constexpr std::int32_t asr(std::int32_t a, int bits) noexcept
{
    return a >> bits;
}

// Stores a * b in out and returns true when the product fits in size_t; both must be >= 0.
constexpr bool checked_mul(std::size_t a, std::size_t b, std::size_t& out) noexcept
{
    if (a != 0 && b > std::numeric_limits<std::size_t>::max() / a)
        return false;
    out = a * b;
    return true;
}

// Stores a * b in out and returns true when both are positive and the product fits in
// a positive int32 (the sizes the plug-in's own fields can hold).
constexpr bool checked_area(std::int32_t a, std::int32_t b, std::int32_t& out) noexcept
{
    if (a <= 0 || b <= 0)
        return false;
    const std::int64_t p = static_cast<std::int64_t>(a) * b;
    if (p > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(p);
    return true;
}

}  // namespace quorvel
