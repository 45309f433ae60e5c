// row_moves.h -- inline row copies for loops that move many rows of a few hundred bytes.
//
// A call per row (to the C library's memcpy, or through a pointer) costs a 32-bit build
// more than the row's bytes, and so does a store that straddles two cache lines, which
// most of a row's stores do when its target begins off a 16- or 32-byte boundary. These
// copies are inlined into the caller's row loop, compiled under the caller's level, and
// store to aligned addresses: the first and last moves are unaligned and cover the ends,
// the ones between are aligned on the target (their reads are unaligned). The two ranges
// must not overlap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/short_copy.h"

#if defined(__SSE2__)
#include <immintrin.h>  // AVX2 used only under its target attribute
#endif

namespace quorvel {

#if defined(__SSE2__)
// The moves of one level: 16 bytes (SSE2) or 32 (AVX2, under its target attribute), with
// the target unaligned or aligned to the move's size; the read is unaligned.
struct Lanes16 {
    static constexpr std::size_t kBytes = 16;
    static void move(std::uint8_t* to, const std::uint8_t* from) noexcept
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    }
    static void move_aligned(std::uint8_t* to, const std::uint8_t* from) noexcept
    {
        _mm_store_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    }
};

struct Lanes32 {
    static constexpr std::size_t kBytes = 32;
    [[gnu::target("avx2")]] static void move(std::uint8_t* to, const std::uint8_t* from) noexcept
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
    }
    [[gnu::target("avx2")]] static void move_aligned(std::uint8_t* to, const std::uint8_t* from) noexcept
    {
        _mm256_store_si256(reinterpret_cast<__m256i*>(to), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
    }
};

// Copies n bytes; rows below two moves go the next smaller way (the 16-byte moves' way
// for 32, copy_short() for 16). Call it from a function compiled for the level and
// flattened, so that the moves are inlined.
template <typename L>
inline void move_row(std::uint8_t* to, const std::uint8_t* from, std::size_t n) noexcept
{
    constexpr std::size_t W = L::kBytes;
    if (n < 2 * W) {
        if constexpr (W == 32)
            move_row<Lanes16>(to, from, n);
        else
            copy_short(to, from, n);
        return;
    }
    L::move(to, from);
    // From the first W-byte boundary past the target's start to the last one before its
    // end, then the last W bytes.
    std::size_t i = W - (reinterpret_cast<std::uintptr_t>(to) & (W - 1));
    for (; i + 2 * W <= n; i += 2 * W) {
        L::move_aligned(to + i, from + i);
        L::move_aligned(to + i + W, from + i + W);
    }
    if (i + W <= n)
        L::move_aligned(to + i, from + i);
    L::move(to + n - W, from + n - W);
}
#endif

}  // namespace quorvel
