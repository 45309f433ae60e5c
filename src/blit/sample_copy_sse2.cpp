// sample_copy_sse2.cpp -- the sample loops from SSE2 on: offsets worked out eight at a
// time, four to a register; and with SSSE3, rows whose 16 samples lie in at most four
// 16-byte pieces of the source, read whole and shuffled into place.
#include "blit/sample_copy.h"

#if defined(__SSE2__)
#include <algorithm>
#include <cstring>

#include "blit/sample_copy_kernels.h"
#include "blit/sample_copy_sse2.h"

namespace quorvel::blit::sampling {

void row_sse2(const std::uint8_t* base, const RowWalk& walk, std::uint8_t* to, std::int64_t first,
              std::int64_t end) noexcept
{
    in_order(base, walk, to, first, end);
}

void row_apart_sse2(const std::uint8_t* base, const RowWalk& walk, std::uint8_t* to, std::int64_t first,
                    std::int64_t end, std::size_t) noexcept
{
    if (walk.step() == 128)
        doubled(base, walk, to, first, end);
    else
        in_order(base, walk, to, first, end);
}

void plane_sse2(const std::uint8_t* base, const PlaneWalk& walk, std::uint8_t* to, std::int64_t first,
                std::int64_t end) noexcept
{
    in_order(base, walk, to, first, end);
}

void plane_apart_sse2(const std::uint8_t* base, const PlaneWalk& walk, std::uint8_t* to, std::int64_t first,
                      std::int64_t end, std::size_t) noexcept
{
    in_order(base, walk, to, first, end);
}

void plane_apart_keyed_sse2(const std::uint8_t* base, const PlaneWalk& shared_walk, std::uint8_t* to,
                            std::int64_t first, std::int64_t end, std::size_t, std::uint8_t key) noexcept
{
    // The samples of up to 256 pixels are taken unkeyed into a buffer by the loop in
    // order, then merged onto the target 16 at a time, the key's pixels kept as they were:
    // that costs less than testing the key sample by sample.
    constexpr std::int64_t kChunk = 256;
    alignas(16) std::uint8_t held[kChunk];
    const __m128i k = _mm_set1_epi8(static_cast<char>(key));
    for (std::int64_t n = first; n < end; n += kChunk) {
        const std::int64_t count = std::min(end - n, kChunk);
        PlaneWalk walk = shared_walk;
        walk.x8 += static_cast<std::uint32_t>(n) * walk.x_step();
        walk.up8 += static_cast<std::uint32_t>(n) * walk.up_step();
        in_order(base, walk, held, 0, count);
        std::uint8_t* out = to + n;
        std::int64_t i = 0;
        for (; i + 16 <= count; i += 16) {
            const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(held + i));
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
            const __m128i is_key = _mm_cmpeq_epi8(v, k);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_or_si128(_mm_and_si128(is_key, old), _mm_andnot_si128(is_key, v)));
        }
        for (; i < count; ++i)
            if (held[i] != key)
                out[i] = held[i];
    }
}

std::int64_t row_groups_ssse3(const std::uint8_t* base, const RowWalk& walk, std::uint8_t* to, std::int64_t n,
                              std::int64_t end, std::size_t room) noexcept
{
    return groups_by_pieces(base, walk, to, n, end, room, row_pieces(walk.step()));
}

bool plan_row_ssse3(RowPlan& plan, const RowWalk& walk, std::int64_t first, std::int64_t end) noexcept
{
    plan.groups = 0;
    const std::uint32_t step = walk.step();
    const std::int64_t groups = std::min((end - first) / 16, RowPlan::kMostGroups);
    // Up to a step of 495, 16 samples span at most 31 columns: two pieces. A step of 128
    // (twice the width) has a faster loop of its own.
    if (step < 1 || step > 495 || step == 128 || groups < 1)
        return false;
    const auto pieces = static_cast<int>(row_pieces(step));
    std::size_t reach = 0;
    for (std::int64_t g = 0; g < groups; ++g) {
        const std::uint32_t x = walk.x8 + static_cast<std::uint32_t>(first + 16 * g) * step;
        const std::uint32_t column = x >> 8;
        plan.column[g] = column;
        reach = std::max<std::size_t>(reach, std::size_t{column} + 16u * static_cast<unsigned>(pieces));
        // Each sample is picked from the piece its column falls in, and from no other.
        std::uint8_t (&controls)[RowPlan::kMostPieces][32] = plan.control[g / 2];
        for (int j = 0; j < pieces; ++j)
            std::memset(controls[j] + 16 * (g & 1), 0x80, 16);
        for (int i = 0; i < 16; ++i) {
            const std::uint32_t c = ((x + static_cast<std::uint32_t>(i) * step) >> 8) - column;
            controls[c >> 4][16 * (g & 1) + i] = static_cast<std::uint8_t>(c & 15u);
        }
    }
    plan.x8 = walk.x8;
    plan.step = step;
    plan.first = first;
    plan.end = end;
    plan.pieces = pieces;
    plan.reach = reach;
    plan.groups = groups;
    return true;
}

void planned_row_ssse3(const RowPlan& plan, const std::uint8_t* from, std::uint8_t* to) noexcept
{
    std::uint8_t* out = to + plan.first;
    const auto groups = static_cast<std::size_t>(plan.groups);
    for (std::size_t g = 0; g < groups; ++g, out += 16) {
        const std::uint8_t* at = from + plan.column[g];
        const std::uint8_t* ctl = plan.control[g / 2][0] + 16 * (g & 1);
        __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                                     _mm_load_si128(reinterpret_cast<const __m128i*>(ctl)));
        if (plan.pieces == 2) {
            const std::uint8_t* ctl2 = plan.control[g / 2][1] + 16 * (g & 1);
            v = _mm_or_si128(v, _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16)),
                                                 _mm_load_si128(reinterpret_cast<const __m128i*>(ctl2))));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    }
}

void row_apart_ssse3(const std::uint8_t* base, const RowWalk& shared_walk, std::uint8_t* to, std::int64_t first,
                     std::int64_t end, std::size_t room) noexcept
{
    const RowWalk walk = shared_walk;
    const std::uint32_t step = walk.step();
    if (step == 128) {
        doubled(base, walk, to, first, end);
        return;
    }
    std::int64_t n = first;
    if (step >= 1 && step <= kShuffleMostStep)
        n = groups_by_pieces(base, walk, to, n, end, room, row_pieces(step));
    in_order(base, walk, to, n, end);
}

}  // namespace quorvel::blit::sampling
#endif
