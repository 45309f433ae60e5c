// short_copy.h -- copies and fills of a few bytes, done inline where a call to memcpy or
// memset would cost more than the bytes themselves.
//
// Short pieces move as two fixed-size moves that overlap in the middle, so that no loop
// runs over the bytes; longer ones go to the library. The buffers must not overlap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorvel {

// Copies n bytes, W <= n <= 2W, as two moves of W bytes; both are read before either is
// written.
template <std::size_t W>
inline void copy_overlapping(std::uint8_t* to, const std::uint8_t* from, std::size_t n) noexcept
{
    std::uint8_t head[W], tail[W];
    std::memcpy(head, from, W);
    std::memcpy(tail, from + n - W, W);
    std::memcpy(to, head, W);
    std::memcpy(to + n - W, tail, W);
}

// Copies n bytes: up to 32 inline, longer ones through memcpy.
inline void copy_short(std::uint8_t* to, const std::uint8_t* from, std::size_t n) noexcept
{
    if (n > 32) {
        std::memcpy(to, from, n);
    } else if (n >= 16) {
        copy_overlapping<16>(to, from, n);
    } else if (n >= 8) {
        copy_overlapping<8>(to, from, n);
    } else if (n >= 4) {
        copy_overlapping<4>(to, from, n);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

// Writes n bytes of v: up to kInlineMost (at least 8) inline in 8-byte stores, the last
// one ending with the span, longer spans through memset. Callers pick the limit where
// memset starts to win for the spans they meet.
template <std::size_t kInlineMost = 32>
inline void fill_short(std::uint8_t* to, std::uint8_t v, std::size_t n) noexcept
{
    static_assert(kInlineMost >= 8);
    if (n > kInlineMost) {
        std::memset(to, v, n);
        return;
    }
    const std::uint64_t word = 0x0101010101010101ull * v;
    if (n >= 8) {
        for (std::size_t k = 0; k + 8 < n; k += 8)
            std::memcpy(to + k, &word, 8);
        std::memcpy(to + n - 8, &word, 8);
    } else if (n >= 4) {
        const auto half = static_cast<std::uint32_t>(word);
        std::memcpy(to, &half, 4);
        std::memcpy(to + n - 4, &half, 4);
    } else if (n > 0) {
        to[0] = v;
        to[n / 2] = v;
        to[n - 1] = v;
    }
}

}  // namespace quorvel
