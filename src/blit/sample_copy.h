// sample_copy.h -- the inner loops of the scaled and rotated copies: a fixed-point walk
// through the source, every sample of it on the source, copied to a run of target pixels.
//
// A walk gives, for target pixel n of the run, the byte offset of its sample from a base
// address. The loops come as one table per level (sample_kernels()): plain loops at every
// level; from SSE2 on, the offsets of eight samples worked out together; SSSE3 and AVX2
// loops that read whole 16-byte pieces of the source and shuffle the samples out of them.
// A loop "in order" reads each sample and then writes its pixel, one after the other, so
// that a run that reads pixels it has already written sees them, as on one screen it must;
// a loop "apart" may read many samples before it writes any of their pixels and serves only
// where source and target share no memory.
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
// 0 <= x8 + n × step < 2^31 over the run. A walk is a few integers, copied into every
// loop; the vector lanes of a run are made when the run starts.
class RowWalk {
public:
    std::uint32_t x8 = 0;

    explicit RowWalk(std::uint32_t step) noexcept : step_(step) {}

    std::size_t offset_at(std::int64_t n) const noexcept
    {
        return (x8 + static_cast<std::uint32_t>(n) * step_) >> 8;
    }

    std::uint32_t step() const noexcept { return step_; }

#if defined(__SSE2__)
    struct Lanes {
        __m128i x, advance;
    };
    // The positions of samples first .. first + 3.
    Lanes lanes_from(std::int64_t first) const noexcept
    {
        const std::uint32_t x = x8 + static_cast<std::uint32_t>(first) * step_;
        const __m128i spread = _mm_set_epi32(static_cast<int>(3 * step_), static_cast<int>(2 * step_),
                                             static_cast<int>(step_), 0);
        return {_mm_add_epi32(_mm_set1_epi32(static_cast<int>(x)), spread),
                _mm_set1_epi32(static_cast<int>(4 * step_))};
    }
    // The offsets of the next four samples.
    static __m128i next4(Lanes& l) noexcept
    {
        const __m128i o = _mm_srli_epi32(l.x, 8);
        l.x = _mm_add_epi32(l.x, l.advance);
        return o;
    }
#endif

private:
    std::uint32_t step_;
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
        __m128i x, up, x_advance, up_advance, weights;
    };
    Lanes lanes_from(std::int64_t first) const noexcept
    {
        const auto k = static_cast<std::uint32_t>(first);
        const std::uint32_t x = x8 + k * x_step_, up = up8 + k * up_step_;
        const __m128i x_spread = _mm_set_epi32(static_cast<int>(3 * x_step_), static_cast<int>(2 * x_step_),
                                               static_cast<int>(x_step_), 0);
        // Row positions are kept times 256, so that the row number lands in the upper
        // 16 bits of each lane; rows below 2^15 keep them below 2^31.
        const __m128i up_spread = _mm_slli_epi32(_mm_set_epi32(static_cast<int>(3 * up_step_),
                                                               static_cast<int>(2 * up_step_),
                                                               static_cast<int>(up_step_), 0),
                                                 8);
        return {_mm_add_epi32(_mm_set1_epi32(static_cast<int>(x)), x_spread),
                _mm_add_epi32(_mm_set1_epi32(static_cast<int>(up << 8)), up_spread),
                _mm_set1_epi32(static_cast<int>(4 * x_step_)), _mm_set1_epi32(static_cast<int>((4 * up_step_) << 8)),
                _mm_set1_epi32(static_cast<int>((stride_ << 16) | 1u))};  // column × 1 + row × stride
    }
    static __m128i next4(Lanes& l) noexcept
    {
        // Each 32-bit lane becomes (column, row) as two 16-bit halves.
        const __m128i pairs =
            _mm_or_si128(_mm_srli_epi32(l.x, 8), _mm_and_si128(l.up, _mm_set1_epi32(static_cast<int>(0xFFFF0000u))));
        l.x = _mm_add_epi32(l.x, l.x_advance);
        l.up = _mm_add_epi32(l.up, l.up_advance);
        return _mm_madd_epi16(pairs, l.weights);
    }
#endif

private:
    std::uint32_t x_step_, up_step_, stride_;
};

// Pixels [first, end) of `to` from a row walk's samples, in order.
using RowSamples = void (*)(const std::uint8_t* base, const RowWalk& walk, std::uint8_t* to, std::int64_t first,
                            std::int64_t end) noexcept;
// The same apart; `room` is the number of bytes that may be read from `base` on.
using RowSamplesApart = void (*)(const std::uint8_t* base, const RowWalk& walk, std::uint8_t* to,
                                 std::int64_t first, std::int64_t end, std::size_t room) noexcept;
// Pixels [first, end) of `to` from a plane walk's samples, in order.
using PlaneSamples = void (*)(const std::uint8_t* base, const PlaneWalk& walk, std::uint8_t* to,
                              std::int64_t first, std::int64_t end) noexcept;
// The same apart, `room` as above; the keyed form leaves pixels whose sample is `key`.
using PlaneSamplesApart = void (*)(const std::uint8_t* base, const PlaneWalk& walk, std::uint8_t* to,
                                   std::int64_t first, std::int64_t end, std::size_t room) noexcept;
using PlaneSamplesApartKeyed = void (*)(const std::uint8_t* base, const PlaneWalk& walk, std::uint8_t* to,
                                        std::int64_t first, std::int64_t end, std::size_t room,
                                        std::uint8_t key) noexcept;

// The samples of a row walk over a run of pixels, worked out once for the many rows of a
// scaled copy that take the same columns of different source rows: for each group of 16
// pixels, the first source column it reads and, for each of the (one or two) 16-byte
// pieces of the source row from there, the shuffle control that picks its samples out of
// that piece (a control byte with its top bit set picks nothing). Groups are kept in
// pairs, the first in the low 16 bytes of a pair's controls.
struct RowPlan {
    static constexpr std::int64_t kMostGroups = 128;
    static constexpr int kMostPieces = 2;

    std::uint32_t x8 = 0;
    std::uint32_t step = 0;
    std::int64_t first = 0;
    std::int64_t end = 0;     // the run asked for; the groups cover [first, first + 16 × groups)
    std::int64_t groups = 0;  // 0: no plan
    int pieces = 0;
    std::size_t reach = 0;    // the bytes from a row's start that the groups read
    std::uint32_t column[kMostGroups];
    alignas(32) std::uint8_t control[kMostGroups / 2][kMostPieces][32];

    // Whether this is the plan of pixels [from, to) of `walk`.
    bool covers(const RowWalk& walk, std::int64_t from, std::int64_t to) const noexcept
    {
        return groups > 0 && walk.x8 == x8 && walk.step() == step && from == first && to == end;
    }
};

// Plans pixels [first, end) of a walk apart; false (and no plan) where the level has no
// planned loop or the walk does not suit one (a step outside [1, 495] or of 128, fewer
// than 16 pixels); a run longer than the plan holds is planned in its first groups.
using PlanRow = bool (*)(RowPlan& plan, const RowWalk& walk, std::int64_t first, std::int64_t end) noexcept;
// The groups of a plan from source row `from` onto `to` (pixel numbers as in the walk),
// apart; the caller makes sure plan.reach bytes may be read from `from`.
using PlannedRow = void (*)(const RowPlan& plan, const std::uint8_t* from, std::uint8_t* to) noexcept;

struct SampleKernels {
    RowSamples row;
    RowSamplesApart row_apart;
    PlaneSamples plane;
    PlaneSamplesApart plane_apart;
    PlaneSamplesApartKeyed plane_apart_keyed;
    PlanRow plan_row;
    PlannedRow planned_row;  // null where plan_row is
};

// The loops of a level; an operation takes them once.
const SampleKernels& sample_kernels(Simd level) noexcept;

// As a walk's in-order loop, leaving pixels whose sample equals `key` as they were: the
// one keyed loop that must keep the order, the same at every level.
template <typename Walk>
void copy_samples_keyed(const std::uint8_t* base, const Walk& shared_walk, std::uint8_t* to, std::int64_t first,
                        std::int64_t end, std::uint8_t key) noexcept
{
    // A copy of its own, which the pixel stores cannot be taken to alter.
    const Walk walk = shared_walk;
    for (std::int64_t n = first; n < end; ++n) {
        const std::uint8_t v = base[walk.offset_at(n)];
        if (v != key)
            to[n] = v;
    }
}

}  // namespace quorvel::blit
