// sample_copy_avx2.cpp -- the sample loops with AVX2: the offsets of eight samples in one
// register, eight pixels stored at once where source and target lie apart, and rows
// whose samples are shuffled out of 16-byte pieces two groups of 16 a round.
#include "blit/sample_copy.h"

#if defined(__SSE2__)
#include <immintrin.h>  // SSE4.1 and AVX2, used only under their target attributes

#include "blit/sample_copy_kernels.h"
#include "blit/sample_copy_sse2.h"

namespace quorvel::blit::sampling {
namespace {

// The walk's lanes for eight samples: lane i holds sample n + i, its column position and
// (times 256, so that the row lands in the upper 16 bits) its row position.
struct WideLanes {
    __m256i x, up;
    __m256i x_advance, up_advance, row_mask, weights;
};

[[gnu::target("avx2"), gnu::always_inline]] inline WideLanes wide_lanes(const PlaneWalk& walk, std::int64_t n) noexcept
{
    const std::uint32_t xs = walk.x_step(), us = walk.up_step();
    const auto k = static_cast<std::uint32_t>(n);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    WideLanes l;
    l.x = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(walk.x8 + k * xs)),
                           _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(xs))));
    l.up = _mm256_slli_epi32(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(walk.up8 + k * us)),
                                              _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(us)))),
                             8);
    l.x_advance = _mm256_set1_epi32(static_cast<int>(8 * xs));
    l.up_advance = _mm256_set1_epi32(static_cast<int>((8 * us) << 8));
    l.row_mask = _mm256_set1_epi32(static_cast<int>(0xFFFF0000u));
    l.weights = _mm256_set1_epi32(static_cast<int>((walk.stride() << 16) | 1u));  // column + row × stride
    return l;
}

#if !defined(__x86_64__) && !defined(_M_X64)
// Offsets 2i and 2i + 1 of v as one 64-bit pair, where no 64-bit register holds them.
template <int I>
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint64_t pair_at(__m128i v) noexcept
{
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_extract_epi32(v, 2 * I))) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_extract_epi32(v, 2 * I + 1))) << 32);
}
#endif

// The offsets of the next eight samples, as four pairs (the first of each in the low half).
struct EightOffsets {
    std::uint64_t p0, p1, p2, p3;
};

[[gnu::target("avx2"), gnu::always_inline]] inline EightOffsets next8(WideLanes& l) noexcept
{
    const __m256i pairs = _mm256_or_si256(_mm256_srli_epi32(l.x, 8), _mm256_and_si256(l.up, l.row_mask));
    const __m256i offsets = _mm256_madd_epi16(pairs, l.weights);
    l.x = _mm256_add_epi32(l.x, l.x_advance);
    l.up = _mm256_add_epi32(l.up, l.up_advance);
    const __m128i lo = _mm256_castsi256_si128(offsets), hi = _mm256_extracti128_si256(offsets, 1);
#if defined(__x86_64__) || defined(_M_X64)
    return {static_cast<std::uint64_t>(_mm_cvtsi128_si64(lo)), static_cast<std::uint64_t>(_mm_extract_epi64(lo, 1)),
            static_cast<std::uint64_t>(_mm_cvtsi128_si64(hi)), static_cast<std::uint64_t>(_mm_extract_epi64(hi, 1))};
#else
    return {pair_at<0>(lo), pair_at<1>(lo), pair_at<0>(hi), pair_at<1>(hi)};
#endif
}

// The groups of eight of plane_avx2, from sample n on; returns the first sample not
// copied. Counted in the machine's word: 64-bit counters cost a 32-bit build a register
// pair.
[[gnu::target("avx2")]] std::int64_t plane_groups_in_order(const std::uint8_t* base, const PlaneWalk& walk,
                                                           std::uint8_t* to, std::int64_t n, std::int64_t end) noexcept
{
    const auto groups = static_cast<std::size_t>((end - n) / 8);
    if (groups == 0)
        return n;
    WideLanes lanes = wide_lanes(walk, n);
    std::uint8_t* out = to + n;
    for (std::size_t g = 0; g < groups; ++g, out += 8) {
        const EightOffsets o = next8(lanes);
        out[0] = base[static_cast<std::uint32_t>(o.p0)];
        out[1] = base[o.p0 >> 32];
        out[2] = base[static_cast<std::uint32_t>(o.p1)];
        out[3] = base[o.p1 >> 32];
        out[4] = base[static_cast<std::uint32_t>(o.p2)];
        out[5] = base[o.p2 >> 32];
        out[6] = base[static_cast<std::uint32_t>(o.p3)];
        out[7] = base[o.p3 >> 32];
    }
    return n + static_cast<std::int64_t>(8 * groups);
}

// The groups of eight of the loops apart, keyed or not: eight samples read, then their
// pixels written with one store.
template <bool Keyed>
[[gnu::target("avx2")]] std::int64_t plane_groups_apart(const std::uint8_t* base, const PlaneWalk& walk,
                                                        std::uint8_t* to, std::int64_t n, std::int64_t end,
                                                        std::uint8_t key) noexcept
{
    const auto groups = static_cast<std::size_t>((end - n) / 8);
    if (groups == 0)
        return n;
    WideLanes lanes = wide_lanes(walk, n);
    const __m128i keys = _mm_set1_epi8(static_cast<char>(key));
    auto* out = reinterpret_cast<__m128i*>(to + n);
    for (std::size_t g = 0; g < groups; ++g, out = reinterpret_cast<__m128i*>(reinterpret_cast<std::uint8_t*>(out) + 8)) {
        const EightOffsets o = next8(lanes);
        // Two halves built side by side, so that the inserts form two short chains.
        __m128i lo = _mm_cvtsi32_si128(base[static_cast<std::uint32_t>(o.p0)]);
        __m128i hi = _mm_cvtsi32_si128(base[static_cast<std::uint32_t>(o.p2)]);
        lo = _mm_insert_epi8(lo, base[o.p0 >> 32], 1);
        hi = _mm_insert_epi8(hi, base[o.p2 >> 32], 1);
        lo = _mm_insert_epi8(lo, base[static_cast<std::uint32_t>(o.p1)], 2);
        hi = _mm_insert_epi8(hi, base[static_cast<std::uint32_t>(o.p3)], 2);
        lo = _mm_insert_epi8(lo, base[o.p1 >> 32], 3);
        hi = _mm_insert_epi8(hi, base[o.p3 >> 32], 3);
        __m128i v = _mm_unpacklo_epi32(lo, hi);
        if constexpr (Keyed)
            v = _mm_blendv_epi8(v, _mm_loadl_epi64(out), _mm_cmpeq_epi8(v, keys));
        _mm_storel_epi64(out, v);
    }
    return n + static_cast<std::int64_t>(8 * groups);
}

// The 16 bytes at `low` and the 16 at `high` as one register's halves.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i two_pieces(const std::uint8_t* low,
                                                                      const std::uint8_t* high) noexcept
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// The samples that piece j of each half serves, picked out of `pieces` by their columns
// `idx` (see shuffled16()); the others come out 0.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i pick_piece(__m256i pieces, __m256i idx, int j) noexcept
{
    const __m256i shifted = _mm256_sub_epi8(idx, _mm256_set1_epi8(static_cast<char>(16 * j)));
    return _mm256_shuffle_epi8(pieces, _mm256_adds_epu8(shifted, _mm256_set1_epi8(0x70)));
}

// One round of shuffled_pairs(): the 32 samples from position x (the second 16 from
// x + half, half = 16 × step), `lanes` holding i × step in lane i as 16-bit values.
template <int Pieces>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i pair_round(const std::uint8_t* base, std::uint32_t x,
                                                                      std::uint32_t half, __m256i lanes) noexcept
{
    const std::uint32_t x_next = x + half;
    const std::uint8_t* at = base + (x >> 8);
    const std::uint8_t* at_next = base + (x_next >> 8);
    // Columns from each half's own lowest one, as 16-bit lanes: samples 0..15 in `a`,
    // 16..31 in `b`; packed, the quarters come out as 0-7, 16-23, 8-15, 24-31.
    const __m256i a = _mm256_srli_epi16(_mm256_add_epi16(_mm256_set1_epi16(static_cast<short>(x & 255u)), lanes), 8);
    const __m256i b =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_set1_epi16(static_cast<short>(x_next & 255u)), lanes), 8);
    const __m256i idx = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
    if constexpr (Pieces == 1)
        return _mm256_shuffle_epi8(two_pieces(at, at_next), idx);
    __m256i v = _mm256_setzero_si256();
    for (int j = 0; j < Pieces; j += 2) {
        if (j + 1 < Pieces) {
            // Pieces j and j + 1 of each half in one load, rearranged by half.
            const __m256i wa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 16 * j));
            const __m256i wb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at_next + 16 * j));
            v = _mm256_or_si256(v, _mm256_or_si256(pick_piece(_mm256_permute2x128_si256(wa, wb, 0x20), idx, j),
                                                   pick_piece(_mm256_permute2x128_si256(wa, wb, 0x31), idx, j + 1)));
        } else {
            v = _mm256_or_si256(v, pick_piece(two_pieces(at + 16 * j, at_next + 16 * j), idx, j));
        }
    }
    return v;
}

// The shuffled groups of the row loop apart with AVX2: 32 pixels a round, the first 16
// from the pieces at their lowest column in the lower half of each register, the next 16
// from theirs in the upper half.
template <int Pieces>
[[gnu::target("avx2"), gnu::always_inline]] inline std::int64_t shuffled_pairs(const std::uint8_t* base,
                                                                            const RowWalk& walk, std::uint8_t* to,
                                                                            std::int64_t n, std::int64_t end,
                                                                            std::size_t room) noexcept
{
    const std::uint32_t step = walk.step();
    const __m256i lanes = _mm256_mullo_epi16(_mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                             _mm256_set1_epi16(static_cast<short>(step)));
    const auto rounds = static_cast<std::size_t>((end - n) / 32);
    if (rounds == 0)
        return n;
    const std::uint32_t half = 16 * step;
    std::uint32_t x = walk.x8 + static_cast<std::uint32_t>(n) * step;
    std::uint8_t* out = to + n;
    // The pieces read lie further on round by round: when the last round's fit in `room`,
    // every round's do, and the loop keeps no count and makes no test beside its end (a
    // 32-bit build has too few registers for more).
    const std::uint32_t last_next = x + static_cast<std::uint32_t>(32 * (rounds - 1)) * step + half;
    if ((last_next >> 8) + 16 * Pieces <= room) {
        std::uint8_t* const out_end = out + 32 * rounds;
        for (; out != out_end; x += 2 * half, out += 32)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pair_round<Pieces>(base, x, half, lanes));
        return n + static_cast<std::int64_t>(32 * rounds);
    }
    std::size_t r = 0;
    for (; r < rounds && ((x + half) >> 8) + 16 * Pieces <= room; ++r, x += 2 * half, out += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pair_round<Pieces>(base, x, half, lanes));
    return n + static_cast<std::int64_t>(32 * r);
}

// shuffled_pairs() for the number of pieces that row_pieces() gives.
[[gnu::target("avx2"), gnu::always_inline]] inline std::int64_t pairs_by_pieces(const std::uint8_t* base,
                                                                             const RowWalk& walk, std::uint8_t* to,
                                                                             std::int64_t n, std::int64_t end,
                                                                             std::size_t room,
                                                                             std::size_t pieces) noexcept
{
    switch (pieces) {
    case 1:
        return shuffled_pairs<1>(base, walk, to, n, end, room);
    case 2:
        return shuffled_pairs<2>(base, walk, to, n, end, room);
    case 3:
        return shuffled_pairs<3>(base, walk, to, n, end, room);
    default:
        return shuffled_pairs<4>(base, walk, to, n, end, room);
    }
}

}  // namespace

void row_apart_avx2(const std::uint8_t* base, const RowWalk& shared_walk, std::uint8_t* to, std::int64_t first,
                    std::int64_t end, std::size_t room) noexcept
{
    // Everything a row takes in one body: a call a row costs the short rows of a
    // trapezoid more than their pixels save.
    const RowWalk walk = shared_walk;
    const std::uint32_t step = walk.step();
    if (step == 128) {
        doubled(base, walk, to, first, end);
        return;
    }
    std::int64_t n = first;
    if (step >= 1 && step <= kShuffleMostStep) {
        const std::size_t pieces = row_pieces(step);
        n = pairs_by_pieces(base, walk, to, n, end, room, pieces);
        // The last pixels as one more round that ends with the run, overlapping pixels
        // already written: apart, writing them again with the same samples does not show,
        // and it spares a short row's tail its pixel-by-pixel loop.
        if (n < end && end - first >= 32 && pairs_by_pieces(base, walk, to, end - 32, end, room, pieces) == end)
            return;
        n = groups_by_pieces(base, walk, to, n, end, room, pieces);
    }
    in_order(base, walk, to, n, end);
}

namespace {

template <int Pieces>
[[gnu::target("avx2")]] void planned_pairs(const RowPlan& plan, const std::uint8_t* from, std::uint8_t* to) noexcept
{
    std::uint8_t* out = to + plan.first;
    const auto pairs = static_cast<std::size_t>(plan.groups / 2);
    for (std::size_t p = 0; p < pairs; ++p, out += 32) {
        const std::uint8_t* a = from + plan.column[2 * p];
        const std::uint8_t* b = from + plan.column[2 * p + 1];
        const auto* first_controls = reinterpret_cast<const __m256i*>(plan.control[p][0]);
        __m256i v;
        if constexpr (Pieces == 2) {
            // Both pieces of each group in one load, rearranged into the pair's halves.
            const __m256i wa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
            const __m256i wb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
            v = _mm256_or_si256(
                _mm256_shuffle_epi8(_mm256_permute2x128_si256(wa, wb, 0x20), _mm256_load_si256(first_controls)),
                _mm256_shuffle_epi8(_mm256_permute2x128_si256(wa, wb, 0x31),
                                    _mm256_load_si256(reinterpret_cast<const __m256i*>(plan.control[p][1]))));
        } else {
            v = _mm256_shuffle_epi8(two_pieces(a, b), _mm256_load_si256(first_controls));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
    }
    if (plan.groups % 2 == 1) {
        const std::size_t g = static_cast<std::size_t>(plan.groups) - 1;
        const std::uint8_t* at = from + plan.column[g];
        __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                                     _mm_load_si128(reinterpret_cast<const __m128i*>(plan.control[g / 2][0])));
        if constexpr (Pieces == 2)
            v = _mm_or_si128(v, _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16)),
                                                 _mm_load_si128(reinterpret_cast<const __m128i*>(plan.control[g / 2][1]))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    }
}

}  // namespace

void planned_row_avx2(const RowPlan& plan, const std::uint8_t* from, std::uint8_t* to) noexcept
{
    if (plan.pieces == 2)
        planned_pairs<2>(plan, from, to);
    else
        planned_pairs<1>(plan, from, to);
}

void plane_avx2(const std::uint8_t* base, const PlaneWalk& shared_walk, std::uint8_t* to, std::int64_t first,
                std::int64_t end) noexcept
{
    const PlaneWalk walk = shared_walk;
    std::int64_t n = plane_groups_in_order(base, walk, to, first, end);
    for (; n < end; ++n)
        to[n] = base[walk.offset_at(n)];
}

void plane_apart_avx2(const std::uint8_t* base, const PlaneWalk& shared_walk, std::uint8_t* to, std::int64_t first,
                      std::int64_t end, std::size_t) noexcept
{
    const PlaneWalk walk = shared_walk;
    std::int64_t n = plane_groups_apart<false>(base, walk, to, first, end, 0);
    for (; n < end; ++n)
        to[n] = base[walk.offset_at(n)];
}

void plane_apart_keyed_avx2(const std::uint8_t* base, const PlaneWalk& shared_walk, std::uint8_t* to,
                            std::int64_t first, std::int64_t end, std::size_t, std::uint8_t key) noexcept
{
    const PlaneWalk walk = shared_walk;
    copy_samples_keyed(base, walk, to, plane_groups_apart<true>(base, walk, to, first, end, key), end, key);
}

}  // namespace quorvel::blit::sampling
#endif
