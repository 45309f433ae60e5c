// checkerboard.cpp -- checkerboard copies and fills.
//
// Like the rectangle copies, every routine clips once and then runs loops without bounds
// tests. Where the bytes read and the bytes written cannot overlap, rows go 16 bytes at a
// time from SSE2 on and 32 from AVX2 on; where they may overlap, the result is what the
// defined order gives: rows from the top, left to right, each pixel read and then written
// at once.
#include "blit/pattern.h"

#include <cstddef>

#include "blit/state.h"
#include "common/simd.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>  // AVX2, used only under its target attribute
#endif

namespace quorvel::blit {

using screen::Plane;
using screen::Transfer;

namespace {

using AlternateRow = void (*)(const std::uint8_t* from, std::uint8_t* to, std::size_t n, unsigned phase,
                              std::uint8_t colour) noexcept;

// Writes the bytes i of [0, n) with i mod 2 = phase: from `from` (kFill false, the two
// ranges not overlapping) or `colour` (kFill true). The other bytes keep their values.
template <bool kFill>
void alternate_row_plain(const std::uint8_t* from, std::uint8_t* to, std::size_t n, unsigned phase,
                         std::uint8_t colour) noexcept
{
    for (std::size_t i = phase; i < n; i += 2)
        to[i] = kFill ? colour : from[i];
}

#if defined(__SSE2__)
// The same 16 bytes at a time, the rest as above.
template <bool kFill>
void alternate_row_sse2(const std::uint8_t* from, std::uint8_t* to, std::size_t n, unsigned phase,
                        std::uint8_t colour) noexcept
{
    // In little-endian 16-bit lanes, 0x00FF selects the even bytes and 0xFF00 the odd ones.
    const __m128i even = _mm_set1_epi16(0x00FF);
    const __m128i take = phase == 0 ? even : _mm_slli_epi16(even, 8);
    const __m128i fill = _mm_set1_epi8(static_cast<char>(colour));
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i s = kFill ? fill : _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_or_si128(_mm_and_si128(take, s), _mm_andnot_si128(take, d)));
    }
    // i is even, so the rest keeps the row's phase.
    alternate_row_plain<kFill>(kFill ? nullptr : from + i, to + i, n - i, phase, colour);
}

// The same 32 bytes at a time, the rest 16 at a time and then as above.
template <bool kFill>
[[gnu::target("avx2")]] void alternate_row_avx2(const std::uint8_t* from, std::uint8_t* to, std::size_t n,
                                                unsigned phase, std::uint8_t colour) noexcept
{
    const __m256i even = _mm256_set1_epi16(0x00FF);
    const __m256i take = phase == 0 ? even : _mm256_slli_epi16(even, 8);
    const __m256i fill = _mm256_set1_epi8(static_cast<char>(colour));
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i v = kFill ? fill : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i),
                            _mm256_or_si256(_mm256_and_si256(take, v), _mm256_andnot_si256(take, d)));
    }
    alternate_row_sse2<kFill>(kFill ? nullptr : from + i, to + i, n - i, phase, colour);
}
#endif

// The checkerboard row loops of each level: copying from a source and filling.
struct CheckerboardKernels {
    AlternateRow copy;
    AlternateRow fill;
};

constexpr CheckerboardKernels kPlain{alternate_row_plain<false>, alternate_row_plain<true>};
#if defined(__SSE2__)
constexpr CheckerboardKernels kSse2{alternate_row_sse2<false>, alternate_row_sse2<true>};
constexpr CheckerboardKernels kAvx2{alternate_row_avx2<false>, alternate_row_avx2<true>};
constexpr KernelTables<CheckerboardKernels> kTables{&kPlain, &kSse2, nullptr, &kAvx2};
#else
constexpr KernelTables<CheckerboardKernels> kTables{&kPlain};
#endif

const CheckerboardKernels& checkerboard_kernels(Simd level) noexcept { return kernels_for(level, kTables); }

}  // namespace

void mesh_copy(const Plane& src, const Plane& dst, Transfer t) noexcept
{
    const std::int32_t pairs = t.w / 2;
    if (pairs <= 0 || t.h <= 0)
        return;
    t.w = pairs * 2;  // an odd width never reaches its last column
    Transfer c = t;
    if (!screen::clip_transfer(src, dst, c))
        return;
    // Offsets of the clipped area within the rectangle, which fix the pattern's phase.
    const std::int32_t u0 = c.dx - t.dx, v0 = c.dy - t.dy;
    const bool overlap = screen::transfer_overlaps(src, dst, c);
    const auto n = static_cast<std::size_t>(c.w);
    const AlternateRow alternate = checkerboard_kernels(simd_level()).copy;
    for (std::int32_t v = 0; v < c.h; ++v) {
        const std::uint8_t* from = src.at(c.sx, c.sy + v);
        std::uint8_t* to = dst.at(c.dx, c.dy + v);
        const unsigned phase = static_cast<unsigned>((v0 + v) ^ u0) & 1u;
        if (!overlap) {
            alternate(from, to, n, phase, 0);
            continue;
        }
        for (std::size_t i = phase; i < n; i += 2)
            to[i] = from[i];
    }
}

void mesh_fill(const Plane& dst, std::int32_t x0, std::int32_t y0, std::int32_t w, std::int32_t h,
               std::uint8_t colour) noexcept
{
    if (!screen::clip_area(dst, x0, y0, w, h))
        return;
    const AlternateRow alternate = checkerboard_kernels(simd_level()).fill;
    for (std::int32_t y = y0; y < y0 + h; ++y)
        alternate(nullptr, dst.at(x0, y), static_cast<std::size_t>(w), static_cast<unsigned>(x0 ^ y) & 1u, colour);
}

TransferOutcome meshcpy(std::int32_t sx, std::int32_t sy, std::int32_t w, std::int32_t h) noexcept
{
    const Selected p = selected_planes(true);
    if (p.outcome.ready())
        mesh_copy(p.source.plane, p.target.plane, {sx, sy, p.target.cursor.x, p.target.cursor.y, w, h});
    return p.outcome;
}

TransferOutcome meshboxs(std::int32_t w, std::int32_t h, std::int32_t colour) noexcept
{
    const Selected p = selected_planes(false);
    if (p.outcome.ready())
        mesh_fill(p.target.plane, p.target.cursor.x, p.target.cursor.y, w, h, static_cast<std::uint8_t>(colour & 0xFF));
    return p.outcome;
}

TransferOutcome mesh_box(const HostScreen* screen, std::int32_t w, std::int32_t h, std::int32_t colour) noexcept
{
    const TransferOutcome o = given_screen(screen);
    const screen::Screen s = screen::host_screen(screen, 1);
    if (o.ready())
        mesh_fill(s.plane, s.cursor.x, s.cursor.y, w, h, static_cast<std::uint8_t>(colour & 0xFF));
    return o;
}

}  // namespace quorvel::blit
