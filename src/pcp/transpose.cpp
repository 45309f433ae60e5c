// transpose.cpp -- block transposition for the column layouts: the encoder gathers columns
// into rows with it, and the decoder moves bands of drawn columns onto the plane.
#include "pcp/codec_detail.h"

namespace quorvel::pcp::detail {
namespace {

// Scatters row[from .. cols - 1] down a column: to[c * stride] = row[c]; with a mask row,
// only where mask_row[c] is not 0. Only pointers into the column are formed.
void transpose_row(const std::uint8_t* row, const std::uint8_t* mask_row, std::uint8_t* to, std::ptrdiff_t stride,
                   std::size_t from, std::size_t cols) noexcept
{
    std::uint8_t* d = to + static_cast<std::ptrdiff_t>(from) * stride;
    for (std::size_t c = from; c < cols; ++c, d += c < cols ? stride : 0)
        if (mask_row == nullptr || mask_row[c] != 0)
            *d = row[c];
}

#if defined(__SSE2__)

// Eight rows of 16 bytes, interleaved: c<k> holds column 2k in its low half and column
// 2k + 1 in its high half, eight bytes each, row 0 first.
struct ColumnPairs {
    __m128i c0, c1, c2, c3, c4, c5, c6, c7;
};

// Interleaving bytes of row pairs, then 16- and 32-bit elements, gathers each column's
// eight bytes in one 64-bit half.
[[gnu::always_inline]] inline ColumnPairs interleave_8_rows(const std::uint8_t* src, std::ptrdiff_t stride) noexcept
{
    const __m128i r0 = load16(src), r1 = load16(src + stride), r2 = load16(src + 2 * stride);
    const __m128i r3 = load16(src + 3 * stride), r4 = load16(src + 4 * stride), r5 = load16(src + 5 * stride);
    const __m128i r6 = load16(src + 6 * stride), r7 = load16(src + 7 * stride);
    // Columns 0-7 (a0-a3) and 8-15 (a4-a7) of the row pairs (0,1), (2,3), (4,5), (6,7).
    const __m128i a0 = _mm_unpacklo_epi8(r0, r1), a1 = _mm_unpacklo_epi8(r2, r3);
    const __m128i a2 = _mm_unpacklo_epi8(r4, r5), a3 = _mm_unpacklo_epi8(r6, r7);
    const __m128i a4 = _mm_unpackhi_epi8(r0, r1), a5 = _mm_unpackhi_epi8(r2, r3);
    const __m128i a6 = _mm_unpackhi_epi8(r4, r5), a7 = _mm_unpackhi_epi8(r6, r7);
    // Column quads 0-3, 4-7, 8-11, 12-15: rows 0-3 in b0-b3, rows 4-7 in b4-b7.
    const __m128i b0 = _mm_unpacklo_epi16(a0, a1), b1 = _mm_unpackhi_epi16(a0, a1);
    const __m128i b2 = _mm_unpacklo_epi16(a4, a5), b3 = _mm_unpackhi_epi16(a4, a5);
    const __m128i b4 = _mm_unpacklo_epi16(a2, a3), b5 = _mm_unpackhi_epi16(a2, a3);
    const __m128i b6 = _mm_unpacklo_epi16(a6, a7), b7 = _mm_unpackhi_epi16(a6, a7);
    return {_mm_unpacklo_epi32(b0, b4), _mm_unpackhi_epi32(b0, b4), _mm_unpacklo_epi32(b1, b5),
            _mm_unpackhi_epi32(b1, b5), _mm_unpacklo_epi32(b2, b6), _mm_unpackhi_epi32(b2, b6),
            _mm_unpacklo_epi32(b3, b7), _mm_unpackhi_epi32(b3, b7)};
}

// Transposes 16 rows of 16 bytes: calls put(c, column) for c = 0 .. 15, where byte k of
// the column is src[k * stride + c].
template <typename Put>
[[gnu::always_inline]] inline void transpose_16x16(const std::uint8_t* src, std::ptrdiff_t stride, Put&& put) noexcept
{
    const ColumnPairs t = interleave_8_rows(src, stride);
    const ColumnPairs b = interleave_8_rows(src + 8 * stride, stride);
    put(0, _mm_unpacklo_epi64(t.c0, b.c0));
    put(1, _mm_unpackhi_epi64(t.c0, b.c0));
    put(2, _mm_unpacklo_epi64(t.c1, b.c1));
    put(3, _mm_unpackhi_epi64(t.c1, b.c1));
    put(4, _mm_unpacklo_epi64(t.c2, b.c2));
    put(5, _mm_unpackhi_epi64(t.c2, b.c2));
    put(6, _mm_unpacklo_epi64(t.c3, b.c3));
    put(7, _mm_unpackhi_epi64(t.c3, b.c3));
    put(8, _mm_unpacklo_epi64(t.c4, b.c4));
    put(9, _mm_unpackhi_epi64(t.c4, b.c4));
    put(10, _mm_unpacklo_epi64(t.c5, b.c5));
    put(11, _mm_unpackhi_epi64(t.c5, b.c5));
    put(12, _mm_unpacklo_epi64(t.c6, b.c6));
    put(13, _mm_unpackhi_epi64(t.c6, b.c6));
    put(14, _mm_unpacklo_epi64(t.c7, b.c7));
    put(15, _mm_unpackhi_epi64(t.c7, b.c7));
}

// dst[c * dst_stride + k] = src[k * src_stride + c] for a 16 × 16 tile.
void transpose_tile(const std::uint8_t* src, std::ptrdiff_t src_stride, std::uint8_t* dst,
                    std::ptrdiff_t dst_stride) noexcept
{
    transpose_16x16(src, src_stride, [&](int c, __m128i column) { store16(dst + c * dst_stride, column); });
}

// The same where mask (laid out as src) is 0xFF or 0 for each byte: only bytes whose mask
// is 0xFF are written (`dst` is read and written back whole where the tile is mixed).
void transpose_tile_masked(const std::uint8_t* src, const std::uint8_t* mask, std::ptrdiff_t src_stride,
                           std::uint8_t* dst, std::ptrdiff_t dst_stride) noexcept
{
    __m128i all = _mm_set1_epi8(-1), any = _mm_setzero_si128();
    for (int k = 0; k < 16; ++k) {
        const __m128i m = load16(mask + k * src_stride);
        all = _mm_and_si128(all, m);
        any = _mm_or_si128(any, m);
    }
    if (_mm_movemask_epi8(any) == 0)
        return;
    if (_mm_movemask_epi8(all) == 0xFFFF) {
        transpose_tile(src, src_stride, dst, dst_stride);
        return;
    }
    __m128i m[16];
    transpose_16x16(mask, src_stride, [&](int c, __m128i column) { m[c] = column; });
    transpose_16x16(src, src_stride, [&](int c, __m128i column) {
        std::uint8_t* d = dst + c * dst_stride;
        store16(d, _mm_or_si128(_mm_and_si128(m[c], column), _mm_andnot_si128(m[c], load16(d))));
    });
}
#endif

}  // namespace

template <bool kSse2>
void transpose_block(const std::uint8_t* src, const std::uint8_t* mask, std::ptrdiff_t src_stride, std::uint8_t* dst,
                     std::ptrdiff_t dst_stride, std::size_t rows, std::size_t cols) noexcept
{
    const auto at = [](auto* p, std::size_t i, std::ptrdiff_t stride) { return p + static_cast<std::ptrdiff_t>(i) * stride; };
    std::size_t tiled_rows = 0, tiled_cols = 0;
#if defined(__SSE2__)
    // 16 × 16 tiles, a row of tiles of dst after another, so that each dst row is written
    // in one stretch.
    if constexpr (kSse2) {
        tiled_rows = rows - rows % 16;
        tiled_cols = cols - cols % 16;
    }
    for (std::size_t j = 0; j < tiled_cols; j += 16)
        for (std::size_t i = 0; i < tiled_rows; i += 16) {
            if (mask != nullptr)
                transpose_tile_masked(at(src, i, src_stride) + j, at(mask, i, src_stride) + j, src_stride,
                                      at(dst, j, dst_stride) + i, dst_stride);
            else
                transpose_tile(at(src, i, src_stride) + j, src_stride, at(dst, j, dst_stride) + i, dst_stride);
        }
#endif
    // The bytes right of the tiles and below them, one by one.
    for (std::size_t i = tiled_cols < cols ? 0 : tiled_rows; i < rows; ++i)
        transpose_row(at(src, i, src_stride), mask != nullptr ? at(mask, i, src_stride) : nullptr, dst + i,
                      dst_stride, i < tiled_rows ? tiled_cols : 0, cols);
}

template void transpose_block<false>(const std::uint8_t*, const std::uint8_t*, std::ptrdiff_t, std::uint8_t*,
                                     std::ptrdiff_t, std::size_t, std::size_t) noexcept;
template void transpose_block<true>(const std::uint8_t*, const std::uint8_t*, std::ptrdiff_t, std::uint8_t*,
                                    std::ptrdiff_t, std::size_t, std::size_t) noexcept;

}  // namespace quorvel::pcp::detail
