// sample_copy_sse2.h -- the SSE2 and SSSE3 pieces of the sample loops, inline so that the
// loops of sample_copy_sse2.cpp and sample_copy_avx2.cpp take them without a call; only
// those two include this.
#pragma once

#include <tmmintrin.h>  // SSSE3, used only under its target attribute

#include <cstddef>
#include <cstdint>

#include "blit/sample_copy.h"

namespace quorvel::blit::sampling {

// The four 32-bit offsets of a register, as plain integers (kept out of memory: going
// through a stack copy would cost more than the multiply it saves).
struct FourOffsets {
    std::uint32_t a, b, c, d;
};

inline FourOffsets split(__m128i v) noexcept
{
#if defined(__x86_64__) || defined(_M_X64)
    const auto lo = static_cast<std::uint64_t>(_mm_cvtsi128_si64(v));
    const auto hi = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
    return {static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(lo >> 32), static_cast<std::uint32_t>(hi),
            static_cast<std::uint32_t>(hi >> 32)};
#else
    return {static_cast<std::uint32_t>(_mm_cvtsi128_si32(v)),
            static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(v, 1))),
            static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(v, 2))),
            static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(v, 3)))};
#endif
}

// Reads the four samples at the offsets in v and writes them to to[0..3], one by one.
inline void put4(const std::uint8_t* base, __m128i v, std::uint8_t* to) noexcept
{
    const FourOffsets o = split(v);
    to[0] = base[o.a];
    to[1] = base[o.b];
    to[2] = base[o.c];
    to[3] = base[o.d];
}

// Pixels [first, end) in order, the offsets eight at a time.
template <typename Walk>
inline void in_order(const std::uint8_t* base, const Walk& shared_walk, std::uint8_t* to, std::int64_t first,
              std::int64_t end) noexcept
{
    // A copy of its own, which the pixel stores cannot be taken to alter.
    const Walk walk = shared_walk;
    std::int64_t n = first;
    if (end - n >= 8) {
        auto lanes = walk.lanes_from(n);
        for (; n + 8 <= end; n += 8) {
            put4(base, walk.next4(lanes), to + n);
            put4(base, walk.next4(lanes), to + n + 4);
        }
    }
    for (; n < end; ++n)
        to[n] = base[walk.offset_at(n)];
}

// A walk with a step of exactly 128 (an enlargement to twice the width) onto a target
// apart: each 16 source bytes become 32 pixels, every byte twice.
inline void doubled(const std::uint8_t* base, const RowWalk& walk, std::uint8_t* to, std::int64_t first,
             std::int64_t end) noexcept
{
    std::int64_t n = first;
    if (end - n >= 33) {
        // Pixel n and n + 1 share a sample when n's position lies in the first half of it.
        if (((walk.x8 + static_cast<std::uint32_t>(n) * 128u) & 255u) >= 128u) {
            to[n] = base[walk.offset_at(n)];
            ++n;
        }
        for (; n + 32 <= end; n += 32) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + walk.offset_at(n)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n), _mm_unpacklo_epi8(v, v));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n + 16), _mm_unpackhi_epi8(v, v));
        }
    }
    in_order(base, walk, to, n, end);
}

// Samples n .. n + 15 of a row walk whose 16 samples lie in `Pieces` 16-byte pieces from
// `at` on, with `frac` the fraction of sample n's position and `lanes_lo` / `lanes_hi`
// the steps of samples 0..7 and 8..15 from it.
template <int Pieces>
[[gnu::target("ssse3"), gnu::always_inline]] inline __m128i shuffled16(const std::uint8_t* at, std::uint32_t frac,
                                                                       __m128i lanes_lo, __m128i lanes_hi) noexcept
{
    // Each sample's column from `at`, as bytes 0..63.
    const __m128i f = _mm_set1_epi16(static_cast<short>(frac));
    const __m128i idx = _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(f, lanes_lo), 8),
                                         _mm_srli_epi16(_mm_add_epi16(f, lanes_hi), 8));
    const auto piece = [at](int j) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * j)); };
    if constexpr (Pieces == 1) {
        return _mm_shuffle_epi8(piece(0), idx);
    } else {
        // Piece j serves the columns 16j .. 16j + 15: shifted down by 16j and lifted by 0x70,
        // those land on 0x70..0x7F (the low four bits pick the byte) and every other column
        // on 0x80 or more (a shuffle index with the top bit set gives 0).
        const __m128i lift = _mm_set1_epi8(0x70);
        __m128i v = _mm_shuffle_epi8(piece(0), _mm_adds_epu8(idx, lift));
        for (int j = 1; j < Pieces; ++j) {
            const __m128i shifted = _mm_sub_epi8(idx, _mm_set1_epi8(static_cast<char>(16 * j)));
            v = _mm_or_si128(v, _mm_shuffle_epi8(piece(j), _mm_adds_epu8(shifted, lift)));
        }
        return v;
    }
}

template <int Pieces>
[[gnu::target("ssse3")]] inline std::int64_t shuffled_groups(const std::uint8_t* base, const RowWalk& walk,
                                                      std::uint8_t* to, std::int64_t n, std::int64_t end,
                                                      std::size_t room) noexcept
{
    const std::uint32_t step = walk.step();
    // i × step in lane i, as 16-bit values.
    const __m128i steps = _mm_set1_epi16(static_cast<short>(step));
    const __m128i lanes_lo = _mm_mullo_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), steps);
    const __m128i lanes_hi = _mm_mullo_epi16(_mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15), steps);
    // Counted in the machine's word: 64-bit counters cost a 32-bit build a register pair.
    const auto groups = static_cast<std::size_t>((end - n) / 16);
    std::uint32_t x = walk.x8 + static_cast<std::uint32_t>(n) * step;
    std::uint8_t* out = to + n;
    std::size_t g = 0;
    for (; g < groups; ++g, x += 16 * step, out += 16) {
        const std::size_t col = x >> 8;
        if (col + 16 * Pieces > room)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), shuffled16<Pieces>(base + col, x & 255u, lanes_lo, lanes_hi));
    }
    return n + static_cast<std::int64_t>(16 * g);
}

// The shuffled groups of 16 from sample n on, for a step in [1, kShuffleMostStep]
// (pieces as row_pieces() gives them); returns the first sample not copied.
[[gnu::target("ssse3")]] inline std::int64_t groups_by_pieces(const std::uint8_t* base, const RowWalk& walk,
                                                              std::uint8_t* to, std::int64_t n, std::int64_t end,
                                                              std::size_t room, std::size_t pieces) noexcept
{
    switch (pieces) {
    case 1:
        return shuffled_groups<1>(base, walk, to, n, end, room);
    case 2:
        return shuffled_groups<2>(base, walk, to, n, end, room);
    case 3:
        return shuffled_groups<3>(base, walk, to, n, end, room);
    default:
        return shuffled_groups<4>(base, walk, to, n, end, room);
    }
}

}  // namespace quorvel::blit::sampling
