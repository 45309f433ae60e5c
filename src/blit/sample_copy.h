// sample_copy.h -- the inner loops of the scaled and rotated copies: a fixed-point walk
// through the source, every sample of it on the source, copied to a run of target pixels.
//
// A walk gives, for target pixel n of the run, the byte offset of its sample from a base
// address. With SSE2 the offsets of eight samples are worked out together, four to a
// register; the bytes are then read and written one at a time in the plain loop's order
// (each sample read, then its pixel written), so that a run that reads pixels it has
// already written sees them, as on one screen it must. The keyed form reads eight
// samples before it writes any of them and so serves only where source and target share
// no memory; elsewhere the keyed copy goes pixel by pixel. For the rotated copy, AVX2
// variants (sample_copy.cpp, chosen at run time) work out eight offsets in one register
// and, where source and target share no memory, write eight pixels with one store.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/simd.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvel::blit {

// Along one source row: sample n is byte (x8 + n × step) >> 8 of the row. The steps are
// fixed when the walk is made; x8 is set for each run. The caller guarantees
// 0 <= x8 + n × step < 2^31 over the run.
class RowWalk {
public:
    std::uint32_t x8 = 0;

    explicit RowWalk(std::uint32_t step) noexcept : step_(step)
    {
#if defined(__SSE2__)
        spread_ = _mm_set_epi32(static_cast<int>(3 * step), static_cast<int>(2 * step), static_cast<int>(step), 0);
        advance_ = _mm_set1_epi32(static_cast<int>(4 * step));
#endif
    }

    std::size_t offset_at(std::int64_t n) const noexcept
    {
        return (x8 + static_cast<std::uint32_t>(n) * step_) >> 8;
    }

    std::uint32_t step() const noexcept { return step_; }

#if defined(__SSE2__)
    struct Lanes {
        __m128i x;
    };
    // The positions of samples first .. first + 3.
    Lanes lanes_from(std::int64_t first) const noexcept
    {
        const std::uint32_t x = x8 + static_cast<std::uint32_t>(first) * step_;
        return {_mm_add_epi32(_mm_set1_epi32(static_cast<int>(x)), spread_)};
    }
    // The offsets of the next four samples.
    __m128i next4(Lanes& l) const noexcept
    {
        const __m128i o = _mm_srli_epi32(l.x, 8);
        l.x = _mm_add_epi32(l.x, advance_);
        return o;
    }
#endif

private:
    std::uint32_t step_;
#if defined(__SSE2__)
    __m128i spread_, advance_;
#endif
};

// Across rows: sample n is pixel (x8 + n × x_step) >> 8 of row (up8 + n × up_step) >> 8
// counted from the bottom row up, the order in which rows lie in memory; its offset from
// the bottom row's start is that column plus that row times the stride. The steps and
// stride are fixed when the walk is made; x8 and up8 are set for each run. The caller
// guarantees both walks stay in [0, 2^31) over the run, columns and rows below 2^15 and
// a stride below 2^15, so that one 16-bit multiply-add per sample gives its offset.
class PlaneWalk {
public:
    std::uint32_t x8 = 0;
    std::uint32_t up8 = 0;

    PlaneWalk(std::uint32_t x_step, std::uint32_t up_step, std::uint32_t stride) noexcept
        : x_step_(x_step), up_step_(up_step), stride_(stride)
    {
#if defined(__SSE2__)
        // Row positions are kept times 256, so that the row number lands in the upper
        // 16 bits of each lane; rows below 2^15 keep them below 2^31.
        x_spread_ = _mm_set_epi32(static_cast<int>(3 * x_step), static_cast<int>(2 * x_step),
                                  static_cast<int>(x_step), 0);
        up_spread_ = _mm_slli_epi32(_mm_set_epi32(static_cast<int>(3 * up_step), static_cast<int>(2 * up_step),
                                                  static_cast<int>(up_step), 0),
                                    8);
        x_advance_ = _mm_set1_epi32(static_cast<int>(4 * x_step));
        up_advance_ = _mm_set1_epi32(static_cast<int>((4 * up_step) << 8));
        row_mask_ = _mm_set1_epi32(static_cast<int>(0xFFFF0000u));
        weights_ = _mm_set1_epi32(static_cast<int>((stride << 16) | 1u));  // column × 1 + row × stride
#endif
    }

    std::size_t offset_at(std::int64_t n) const noexcept
    {
        const auto k = static_cast<std::uint32_t>(n);
        return ((x8 + k * x_step_) >> 8) + static_cast<std::size_t>((up8 + k * up_step_) >> 8) * stride_;
    }

    std::uint32_t x_step() const noexcept { return x_step_; }
    std::uint32_t up_step() const noexcept { return up_step_; }
    std::uint32_t stride() const noexcept { return stride_; }



#if defined(__SSE2__)
    struct Lanes {
        __m128i x, up;
    };
    Lanes lanes_from(std::int64_t first) const noexcept
    {
        const auto k = static_cast<std::uint32_t>(first);
        const std::uint32_t x = x8 + k * x_step_, up = up8 + k * up_step_;
        return {_mm_add_epi32(_mm_set1_epi32(static_cast<int>(x)), x_spread_),
                _mm_add_epi32(_mm_set1_epi32(static_cast<int>(up << 8)), up_spread_)};
    }
    __m128i next4(Lanes& l) const noexcept
    {
        // Each 32-bit lane becomes (column, row) as two 16-bit halves.
        const __m128i pairs = _mm_or_si128(_mm_srli_epi32(l.x, 8), _mm_and_si128(l.up, row_mask_));
        l.x = _mm_add_epi32(l.x, x_advance_);
        l.up = _mm_add_epi32(l.up, up_advance_);
        return _mm_madd_epi16(pairs, weights_);
    }
#endif

private:
    std::uint32_t x_step_, up_step_, stride_;
#if defined(__SSE2__)
    __m128i x_spread_, up_spread_, x_advance_, up_advance_, row_mask_, weights_;
#endif
};

#if defined(__SSE2__)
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

// The eight samples at the offsets in lo and hi, as the low 8 bytes of a register.
inline __m128i read8(const std::uint8_t* base, __m128i lo, __m128i hi) noexcept
{
    const FourOffsets a = split(lo), b = split(hi);
    __m128i v = _mm_cvtsi32_si128(base[a.a] | (base[a.b] << 8));
    v = _mm_insert_epi16(v, base[a.c] | (base[a.d] << 8), 1);
    v = _mm_insert_epi16(v, base[b.a] | (base[b.b] << 8), 2);
    return _mm_insert_epi16(v, base[b.c] | (base[b.d] << 8), 3);
}
#endif

// Writes pixels [first, end) of `to` from the walk's samples, in the plain order; from
// SSE2 on, with the offsets worked out eight at a time.
template <typename Walk>
void copy_samples(const std::uint8_t* base, const Walk& shared_walk, std::uint8_t* to, std::int64_t first,
                  std::int64_t end, [[maybe_unused]] Simd level) noexcept
{
    // A copy of its own, which the pixel stores cannot be taken to alter.
    const Walk walk = shared_walk;
    std::int64_t n = first;
#if defined(__SSE2__)
    if (level >= Simd::Sse2 && end - n >= 8) {
        auto lanes = walk.lanes_from(n);
        for (; n + 8 <= end; n += 8) {
            put4(base, walk.next4(lanes), to + n);
            put4(base, walk.next4(lanes), to + n + 4);
        }
    }
#endif
    for (; n < end; ++n)
        to[n] = base[walk.offset_at(n)];
}

// As copy_samples for a walk with a step of exactly 128 (an enlargement to twice the
// width) and a target that shares no memory with the source: from SSE2 on, each 16 source
// bytes become 32 pixels, every byte twice.
inline void copy_doubled(const std::uint8_t* base, const RowWalk& walk, std::uint8_t* to, std::int64_t first,
                         std::int64_t end, Simd level) noexcept
{
    std::int64_t n = first;
#if defined(__SSE2__)
    if (level >= Simd::Sse2 && end - n >= 33) {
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
#endif
    copy_samples(base, walk, to, n, end, level);
}

// As copy_samples, leaving pixels whose sample equals `key` as they were. With `batch`,
// eight samples are read before any of their pixels is written: only for a source that
// shares no memory with the target.
template <typename Walk>
void copy_samples_keyed(const std::uint8_t* base, const Walk& shared_walk, std::uint8_t* to, std::int64_t first,
                        std::int64_t end, std::uint8_t key, [[maybe_unused]] bool batch,
                        [[maybe_unused]] Simd level) noexcept
{
    const Walk walk = shared_walk;
    std::int64_t n = first;
#if defined(__SSE2__)
    if (level >= Simd::Sse2 && batch && end - n >= 8) {
        auto lanes = walk.lanes_from(n);
        const __m128i k = _mm_set1_epi8(static_cast<char>(key));
        for (; n + 8 <= end; n += 8) {
            const __m128i lo = walk.next4(lanes);
            const __m128i v = read8(base, lo, walk.next4(lanes));
            const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(to + n));
            const __m128i is_key = _mm_cmpeq_epi8(v, k);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to + n),
                             _mm_or_si128(_mm_and_si128(is_key, old), _mm_andnot_si128(is_key, v)));
        }
    }
#endif
    for (; n < end; ++n) {
        const std::uint8_t v = base[walk.offset_at(n)];
        if (v != key)
            to[n] = v;
    }
}

#if defined(__SSE2__)
// The largest step copy_samples_shuffled takes: 16 samples then span at most 64 bytes.
constexpr std::uint32_t kShuffleMostStep = 1024;

// As copy_samples for a RowWalk whose step lies in [1, kShuffleMostStep] and a target
// that shares no memory with the source, from SSSE3 on (`level`): the 16 samples of 16
// pixels lie in at most four 16-byte pieces of the source row, which are read whole and
// shuffled into place; with AVX2, two such groups a round. `room` is the number of bytes
// that may be read from `base` on; where a piece would reach past it, the rest of the run
// goes the SSE2 way.
[[gnu::target("ssse3")]] void copy_samples_shuffled(const std::uint8_t* base, const RowWalk& walk, std::uint8_t* to,
                                                    std::int64_t first, std::int64_t end, std::size_t room,
                                                    Simd level) noexcept;

// The sample loops for a PlaneWalk with AVX2, which works out the offsets of eight samples
// in one register. copy_plane_samples_avx2 is copy_samples: each sample read and its
// pixel written in the plain order. copy_plane_samples_apart_avx2 reads eight samples and
// then writes their pixels with one store, leaving those whose sample equals `key` as they
// were when `keyed`: only for a source that shares no memory with the target.
[[gnu::target("avx2")]] void copy_plane_samples_avx2(const std::uint8_t* base, const PlaneWalk& walk,
                                                     std::uint8_t* to, std::int64_t first, std::int64_t end) noexcept;
[[gnu::target("avx2")]] void copy_plane_samples_apart_avx2(const std::uint8_t* base, const PlaneWalk& walk,
                                                           std::uint8_t* to, std::int64_t first, std::int64_t end,
                                                           bool keyed, std::uint8_t key) noexcept;
#endif

}  // namespace quorvel::blit
