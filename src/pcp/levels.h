// levels.h -- the PCP codec's building blocks at each level of vector instructions: the
// scanning helpers of the encoder and the length counts, the column counters and the
// transpose tiles. Every level gives the same answers; the algorithms in encode.cpp,
// lengths.cpp and transpose.cpp are written once over a level, and kernels.cpp makes
// the tables. Internal to src/pcp/.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "pcp/codec_detail.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvel::pcp::detail {

// ---- plain ---------------------------------------------------------------------------------

struct PlainLevel {
    // Bit i (i < kWordBits) is set when a[i] == b[i].
    static Word equal_word(const std::uint8_t* a, const std::uint8_t* b) noexcept
    {
        Word m = 0;
        for (unsigned k = 0; k < kWordBits; ++k)
            m |= static_cast<Word>(a[k] == b[k]) << k;
        return m;
    }

    // Bit i (i < kWordBits) is set when a[i] == b[i]; bits at i >= count are clear. Reads
    // only a[0 .. count - 1] and b[0 .. count - 1].
    static Word equal_mask(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) noexcept
    {
        if (count >= kWordBits)
            return equal_word(a, b);
        Word m = 0;
        for (std::size_t k = 0; k < count; ++k)
            m |= static_cast<Word>(a[k] == b[k]) << k;
        return m;
    }

    // The number of leading positions with a[i] == b[i], at most count.
    static std::size_t equal_prefix(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) noexcept
    {
        std::size_t i = 0;
        while (i < count && a[i] == b[i])
            ++i;
        return i;
    }

    // The number of leading bytes equal to v, at most count.
    static std::size_t value_prefix(const std::uint8_t* a, std::size_t count, std::uint8_t v) noexcept
    {
        std::size_t i = 0;
        while (i < count && a[i] == v)
            ++i;
        return i;
    }

    // Columns counted side by side from column x (none at this level); returns the
    // column the one-by-one count goes on from.
    template <typename Column>
    static std::int32_t count_column_lanes(const AreaView&, const AreaView*, std::int32_t x, std::int32_t,
                                           std::int32_t, Column&&) noexcept
    {
        return x;
    }

    // Transposes are done byte by byte.
    static constexpr std::size_t kTile = 0;
};

// ---- SSE2 ----------------------------------------------------------------------------------

#if defined(__SSE2__)
struct Sse2Level {
    static __m128i load16(const std::uint8_t* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store16(std::uint8_t* p, __m128i v) noexcept { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

    // Bit k (k < 16) is set when a[k] == b[k].
    static std::uint32_t equal_bits16(const std::uint8_t* a, const std::uint8_t* b) noexcept
    {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(load16(a), load16(b)))) & 0xFFFFu;
    }

    [[gnu::always_inline]] static Word equal_word(const std::uint8_t* a, const std::uint8_t* b) noexcept
    {
        const Word low = static_cast<Word>(equal_bits16(a, b)) | (static_cast<Word>(equal_bits16(a + 16, b + 16)) << 16);
        if constexpr (kWordBits == 64)
            return low | (static_cast<Word>(equal_bits16(a + 32, b + 32)) << 32) |
                   (static_cast<Word>(equal_bits16(a + 48, b + 48)) << 48);
        else
            return low;
    }

    static Word equal_mask(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) noexcept
    {
        if (count >= kWordBits)
            return equal_word(a, b);
        Word m = 0;
        std::size_t k = 0;
        for (; k + 16 <= count; k += 16)
            m |= static_cast<Word>(equal_bits16(a + k, b + k)) << k;
        if (k < count && count >= 16) {
            // The last 16 bytes before the end, shifted so that only positions k .. count - 1 count.
            const std::uint32_t tail = equal_bits16(a + count - 16, b + count - 16) >> (k - (count - 16));
            return m | (static_cast<Word>(tail) << k);
        }
        for (; k < count; ++k)
            m |= static_cast<Word>(a[k] == b[k]) << k;
        return m;
    }

    static std::size_t equal_prefix(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) noexcept
    {
        std::size_t i = 0;
        for (; i + 16 <= count; i += 16) {
            const std::uint32_t bits = equal_bits16(a + i, b + i);
            if (bits != 0xFFFFu)
                return i + static_cast<std::size_t>(std::countr_zero(~bits));
        }
        return i + PlainLevel::equal_prefix(a + i, b + i, count - i);
    }

    static std::size_t value_prefix(const std::uint8_t* a, std::size_t count, std::uint8_t v) noexcept
    {
        std::size_t i = 0;
        const __m128i y = _mm_set1_epi8(static_cast<char>(v));
        for (; i + 16 <= count; i += 16) {
            const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(load16(a + i), y)));
            if (bits != 0xFFFFu)
                return i + static_cast<std::size_t>(std::countr_zero(~bits));
        }
        return i + PlainLevel::value_prefix(a + i, count - i, v);
    }

    // ColumnScan (lengths.cpp) for 16 columns side by side, one byte lane each, a row at a
    // time. The hit counters are bytes: flush() empties them, and must come at least every
    // 255 bits.
    class Lanes16 {
    public:
        // The next bit of every lane (0xFF or 0 in each byte); `early` for the first six,
        // which may still count as leading bits.
        void bits(__m128i set, bool early) noexcept
        {
            const __m128i one = _mm_set1_epi8(1);
            // The set bits in a row so far, held at 127 at most; 7 or more is a hit.
            run_ = _mm_and_si128(_mm_adds_epi8(run_, one), set);
            hits_ = _mm_sub_epi8(hits_, _mm_cmpgt_epi8(run_, _mm_set1_epi8(6)));
            all_ = _mm_and_si128(all_, set);
            if (early)
                lead_ = _mm_add_epi8(lead_, _mm_and_si128(all_, one));
        }
        void flush() noexcept
        {
            const __m128i s = _mm_sad_epu8(hits_, _mm_setzero_si128());
            inside_ += static_cast<std::size_t>(_mm_cvtsi128_si32(s)) +
                       static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(s, 8)));
            hits_ = _mm_setzero_si128();
        }
        std::size_t inside() const noexcept { return inside_; }
        // The summaries of the lanes after `length` bits.
        void lanes(std::size_t length, ColumnBits out[16]) const noexcept
        {
            alignas(16) std::uint8_t lead[16], trail[16], all[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(lead), lead_);
            _mm_store_si128(reinterpret_cast<__m128i*>(trail), _mm_min_epu8(run_, _mm_set1_epi8(6)));
            _mm_store_si128(reinterpret_cast<__m128i*>(all), all_);
            for (int c = 0; c < 16; ++c)
                out[c] = {length, lead[c], trail[c], length > 0 && all[c] != 0};
        }

    private:
        __m128i run_ = _mm_setzero_si128(), hits_ = _mm_setzero_si128(), lead_ = _mm_setzero_si128();
        __m128i all_ = _mm_set1_epi8(-1);
        std::size_t inside_ = 0;
    };

    // Up to four groups of 16 columns from column x: f[g] scans the pairs down group g's
    // columns (kFill) and s[g] the area against the reference there (kSkip). The groups
    // take a stretch of rows one after another, so that each row's bytes come into the
    // cache once for all.
    template <bool kFill, bool kSkip>
    static void scan_column_groups(const AreaView& area, const AreaView* reference, std::int32_t x, std::int32_t groups,
                                   std::int32_t h, Lanes16 f[4], Lanes16 s[4]) noexcept
    {
        constexpr std::int32_t kStretch = 32;  // rows, fewer than a hit counter holds
        for (std::int32_t y0 = 0; y0 < h; y0 += kStretch) {
            const std::int32_t y1 = std::min(h, y0 + kStretch);
            for (std::int32_t g = 0; g < groups; ++g) {
                const std::int32_t gx = x + 16 * g;
                Lanes16 fg = f[g], sg = s[g];  // local copies stay in registers
                [[maybe_unused]] __m128i above = load16(pixel_of(area, gx, y0 > 0 ? y0 - 1 : 0));
                for (std::int32_t y = y0; y < y1; ++y) {
                    const __m128i row = load16(pixel_of(area, gx, y));
                    if constexpr (kFill) {
                        if (y > 0)
                            fg.bits(_mm_cmpeq_epi8(above, row), y <= 6);
                        above = row;
                    }
                    if constexpr (kSkip)
                        sg.bits(_mm_cmpeq_epi8(row, load16(pixel_of(*reference, gx, y))), y < 6);
                }
                if constexpr (kFill) {
                    fg.flush();
                    f[g] = fg;
                }
                if constexpr (kSkip) {
                    sg.flush();
                    s[g] = sg;
                }
            }
        }
    }

    // Counts the columns from x in groups of 16 while whole groups remain: column(x, fill
    // bits, skip bits, fill positions inside, skip positions inside) for each column in
    // order (a group's inside counts come with its first column). Returns the column the
    // one-by-one count goes on from.
    template <typename Column>
    static std::int32_t count_column_lanes(const AreaView& area, const AreaView* reference, std::int32_t x,
                                           std::int32_t w, std::int32_t h, Column&& column) noexcept
    {
        while (x + 16 <= w) {
            const std::int32_t groups = std::min(4, (w - x) / 16);
            Lanes16 f[4], s[4];
            if (reference == nullptr) {
                scan_column_groups<true, false>(area, reference, x, groups, h, f, s);
            } else if constexpr (sizeof(void*) == 4) {
                // Both scans at once hold eight vectors of counters, all the 32-bit build
                // has: it takes them one after the other rather than spill them every row.
                scan_column_groups<true, false>(area, reference, x, groups, h, f, s);
                scan_column_groups<false, true>(area, reference, x, groups, h, f, s);
            } else {
                scan_column_groups<true, true>(area, reference, x, groups, h, f, s);
            }
            for (std::int32_t g = 0; g < groups; ++g) {
                ColumnBits fc[16], sc[16];
                f[g].lanes(static_cast<std::size_t>(h - 1), fc);
                s[g].lanes(reference != nullptr ? static_cast<std::size_t>(h) : 0, sc);
                for (std::int32_t c = 0; c < 16; ++c)
                    column(x + 16 * g + c, fc[c], sc[c], c == 0 ? f[g].inside() : 0, c == 0 ? s[g].inside() : 0);
            }
            x += 16 * groups;
        }
        return x;
    }

    // ---- transpose tiles ----

    static constexpr std::size_t kTile = 16;

    // Eight rows of 16 bytes, interleaved: c<k> holds column 2k in its low half and column
    // 2k + 1 in its high half, eight bytes each, row 0 first.
    struct ColumnPairs {
        __m128i c0, c1, c2, c3, c4, c5, c6, c7;
    };

    // Interleaving bytes of row pairs, then 16- and 32-bit elements, gathers each column's
    // eight bytes in one 64-bit half.
    [[gnu::always_inline]] static ColumnPairs interleave_8_rows(const std::uint8_t* src, std::ptrdiff_t stride) noexcept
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
    [[gnu::always_inline]] static void transpose_16x16(const std::uint8_t* src, std::ptrdiff_t stride, Put&& put) noexcept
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
    static void transpose_tile(const std::uint8_t* src, std::ptrdiff_t src_stride, std::uint8_t* dst,
                               std::ptrdiff_t dst_stride) noexcept
    {
        transpose_16x16(src, src_stride, [&](int c, __m128i column) { store16(dst + c * dst_stride, column); });
    }

    // The same where mask (laid out as src) is 0xFF or 0 for each byte: only bytes whose mask
    // is 0xFF are written (`dst` is read and written back whole where the tile is mixed).
    static void transpose_tile_masked(const std::uint8_t* src, const std::uint8_t* mask, std::ptrdiff_t src_stride,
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
};
#endif

}  // namespace quorvel::pcp::detail
