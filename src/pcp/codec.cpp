// codec.cpp -- PCP image streams: encoder and decoder.
//
// Stream layout (integers little-endian):
//   +0   4  tag: "QV00" rows/fill, "QV01" columns/fill, "QV10" rows/skip, "QV11" columns/skip
//   +4   4  int32 length of the whole stream, header included (decoding does not consult it)
//   +8   4  int32 W, the image width          +12  4  int32 H, the image height
//   +16  3  u24 offset of the first run record from byte 0 of the stream; 0 when there is none
//   +19     body: items one after another, each a literal byte or a run record
// Fill record, 7 bytes: pixel value, u24 run length, u24 offset of the next record (0: none).
// Skip record, 6 bytes: u24 run length, u24 offset of the next record (0: none).
// The chain of offsets says which body bytes begin records; every other byte is a literal,
// the value of the next pixel. A fill run repeats its value; a skip run leaves the
// destination's pixels as they are (difference images, stored against a reference area).
//
// Pixels are numbered n = 0 .. W*H - 1 in scan order: row by row (x = n mod W, y = n div W)
// or column by column (x = n div H, y = n mod H). A run goes straight on across the end of
// a row or column.
//
// The encoder stores every maximal run of at least 8 equal pixels (fill) or of at least 7
// pixels equal to the reference (skip) as one record, and every other pixel as a literal,
// items back to back. A record is shorter than the pixels it stands for, so a stream never
// exceeds W*H + 19 bytes, and W*H <= 16,777,196 keeps every length and offset within 24 bits.
//
// The decoder walks the stream twice: once to check it, once to draw. Between the two
// walks nothing needs checking any more, and a damaged stream draws nothing at all rather
// than half a picture. The check follows the items the picture needs and no further:
// literals run up to the next record of the chain (or to the end of the picture when the
// chain has ended), a chain offset must lie at or beyond the end of the item that holds it,
// a run must end within the picture, and every item must lie within the delivered bytes.
// Column layouts are drawn through bands of whole columns that a transpose moves onto the
// plane (ColumnBands below), so that the items are copied and filled as for rows.
//
// The savers' lengths of all four layouts are counted without encoding (stream_lengths):
// a length follows from how many scan positions end seven equal bits in a row.
#include "pcp/codec.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/byte_cursor.h"
#include "common/simd.h"
#include "pcp/files.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvel::pcp {
namespace {

PcpState g_state;

constexpr std::size_t kFillRecordBytes = 7;
constexpr std::size_t kSkipRecordBytes = 6;
constexpr std::size_t kMinFillRun = 8;  // shorter fill runs are stored as literals
constexpr std::size_t kMinSkipRun = 7;  // shorter skip runs are stored as literals
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool is_fill(Layout l) noexcept { return l == Layout::rows_fill || l == Layout::columns_fill; }
bool is_columns(Layout l) noexcept { return l == Layout::columns_fill || l == Layout::columns_skip; }

// ---- scanning helpers for the encoder ---------------------------------------------------

#if defined(__SSE2__)
// Bit k (k < 16) is set when a[k] == b[k].
std::uint32_t equal_bits16(const std::uint8_t* a, const std::uint8_t* b) noexcept
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
}
#endif

// The scanning helpers are compiled for both levels (kSse2), chosen once per call: the
// SSE2 loops, or the plain ones, which give the same answers.

// Bit i (i < 64) is set when a[i] == b[i].
template <bool kSse2>
[[gnu::always_inline]] inline std::uint64_t equal_mask64(const std::uint8_t* a, const std::uint8_t* b) noexcept
{
#if defined(__SSE2__)
    if constexpr (kSse2)
        return static_cast<std::uint64_t>(equal_bits16(a, b)) |
               (static_cast<std::uint64_t>(equal_bits16(a + 16, b + 16)) << 16) |
               (static_cast<std::uint64_t>(equal_bits16(a + 32, b + 32)) << 32) |
               (static_cast<std::uint64_t>(equal_bits16(a + 48, b + 48)) << 48);
#endif
    std::uint64_t m = 0;
    for (int k = 0; k < 64; ++k)
        m |= static_cast<std::uint64_t>(a[k] == b[k]) << k;
    return m;
}

// Bit i (i < 64) is set when a[i] == b[i]; bits at i >= count are clear. Reads only
// a[0 .. count - 1] and b[0 .. count - 1].
template <bool kSse2>
std::uint64_t equal_mask(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) noexcept
{
    if (count >= 64)
        return equal_mask64<kSse2>(a, b);
    std::uint64_t m = 0;
    std::size_t k = 0;
#if defined(__SSE2__)
    for (; kSse2 && k + 16 <= count; k += 16)
        m |= static_cast<std::uint64_t>(equal_bits16(a + k, b + k)) << k;
    if (kSse2 && k < count && count >= 16) {
        // The last 16 bytes before the end, shifted so that only positions k .. count - 1 count.
        const std::uint32_t tail = equal_bits16(a + count - 16, b + count - 16) >> (k - (count - 16));
        return m | (static_cast<std::uint64_t>(tail) << k);
    }
#endif
    for (; k < count; ++k)
        m |= static_cast<std::uint64_t>(a[k] == b[k]) << k;
    return m;
}

// The first i >= from with a[i + j] == b[i + j] for j = 0 .. 6 and i + 7 <= count, or kNone.
// (For fill runs b is a + 1: seven equal neighbours are eight equal pixels.)
template <bool kSse2>
std::size_t find_seven_equal(const std::uint8_t* a, const std::uint8_t* b, std::size_t from, std::size_t count) noexcept
{
    while (from + 7 <= count) {
        const std::uint64_t m = equal_mask<kSse2>(a + from, b + from, count - from);
        // Bit i of w: bits i .. i + 6 of m all set. Zeros shift in from the top, so a set
        // bit is always right, but a run starting at bit 58 or above may be missed.
        std::uint64_t w = m & (m >> 1);
        w &= w >> 2;
        w &= w >> 3;
        if (w != 0)
            return from + static_cast<std::size_t>(std::countr_zero(w));
        // No run starts below 64 - 6. The next window overlaps this one by 6 bits; its
        // start does not depend on m, so that windows need not wait for each other.
        from += 64 - 6;
    }
    return kNone;
}

// True when the first eight of `count` bytes at s are equal.
bool starts_fill_run(const std::uint8_t* s, std::size_t count) noexcept
{
    if (count < kMinFillRun)
        return false;
    std::uint64_t word;
    std::memcpy(&word, s, 8);
    return word == 0x0101010101010101ull * s[0];
}

// The number of leading positions with a[i] == b[i], at most count.
template <bool kSse2>
std::size_t equal_prefix(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) noexcept
{
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; kSse2 && i + 16 <= count; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
        if (bits != 0xFFFFu)
            return i + static_cast<std::size_t>(std::countr_zero(~bits));
    }
#endif
    while (i < count && a[i] == b[i])
        ++i;
    return i;
}

// The number of leading bytes equal to v, at most count.
template <bool kSse2>
std::size_t value_prefix(const std::uint8_t* a, std::size_t count, std::uint8_t v) noexcept
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i y = _mm_set1_epi8(static_cast<char>(v));
    for (; kSse2 && i + 16 <= count; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
        if (bits != 0xFFFFu)
            return i + static_cast<std::size_t>(std::countr_zero(~bits));
    }
#endif
    while (i < count && a[i] == v)
        ++i;
    return i;
}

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
__m128i load16(const std::uint8_t* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void store16(std::uint8_t* p, __m128i v) noexcept { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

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

// Transposes a rows × cols block: dst[j * dst_stride + i] = src[i * src_stride + j]; with a
// mask (laid out as src, 0xFF or 0 for each byte), only bytes whose mask is 0xFF.
// Strides may be negative (host screens run bottom-up); only pointers into the block are formed.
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

// One row down on a plane, in bytes: rows are stored bottom-up.
std::ptrdiff_t down(const screen::Plane& p) noexcept { return -static_cast<std::ptrdiff_t>(p.stride); }

// ---- the encoder ------------------------------------------------------------------------

// Writes a stream into a buffer known to hold W*H + 19 bytes: every record stands for more
// pixels than it takes bytes, so no write below needs a bounds test.
class Writer {
public:
    explicit Writer(std::uint8_t* out) noexcept : out_(out) {}

    void literals(const std::uint8_t* p, std::size_t n) noexcept
    {
        if (n == 0)
            return;
        std::memcpy(out_ + q_, p, n);
        q_ += n;
    }
    void repeat(std::uint8_t v, std::size_t n) noexcept
    {
        if (n == 0)
            return;
        std::memset(out_ + q_, v, n);
        q_ += n;
    }
    void fill_record(std::uint8_t v, std::size_t length) noexcept
    {
        link_to_here();
        out_[q_] = v;
        store_u24le(out_ + q_ + 1, static_cast<std::uint32_t>(length));
        link_ = q_ + 4;
        q_ += kFillRecordBytes;
    }
    void skip_record(std::size_t length) noexcept
    {
        link_to_here();
        store_u24le(out_ + q_, static_cast<std::uint32_t>(length));
        link_ = q_ + 3;
        q_ += kSkipRecordBytes;
    }
    // Ends the chain and writes the length field; returns the stream's length.
    std::size_t finish() noexcept
    {
        store_u24le(out_ + link_, 0);
        store_u32le(out_ + 4, static_cast<std::uint32_t>(q_));
        return q_;
    }

private:
    void link_to_here() noexcept { store_u24le(out_ + link_, static_cast<std::uint32_t>(q_)); }

    std::uint8_t* out_;
    std::size_t q_ = kHeaderBytes;
    std::size_t link_ = 16;  // the field that the next record's offset goes into
};

// Fill layouts. The scan arrives as segments (rows, or gathered columns); the run still
// open at a segment's end is carried into the next one. Its pixels all hold `value_`, so
// if it stays short they can be written as literals without looking back.
template <bool kSse2>
class FillScan {
public:
    explicit FillScan(Writer& w) noexcept : w_(w) {}

    void feed(const std::uint8_t* s, std::size_t len) noexcept
    {
        std::size_t pos = 0;
        if (run_ > 0) {
            const std::size_t k = value_prefix<kSse2>(s, len, value_);
            run_ += k;
            if (k == len)
                return;
            close();
            pos = k;
        }
        // Here a new run begins at pos.
        while (pos < len) {
            // Runs often follow one another directly: eight equal bytes at pos need no search.
            const std::size_t t = starts_fill_run(s + pos, len - pos) ? pos : find_seven_equal<kSse2>(s, s + 1, pos, len - 1);
            if (t == kNone) {
                // No run of 8 inside the segment: the last run (shorter than 8) stays open.
                std::size_t u = len - 1;
                while (u > pos && s[u - 1] == s[len - 1])
                    --u;
                w_.literals(s + pos, u - pos);
                value_ = s[len - 1];
                run_ = len - u;
                return;
            }
            // Every run in [pos, t) is shorter than 8, and the one at t begins there.
            w_.literals(s + pos, t - pos);
            const std::size_t e = t + 8 + value_prefix<kSse2>(s + t + 8, len - t - 8, s[t]);
            value_ = s[t];
            run_ = e - t;
            if (e == len)
                return;
            close();
            pos = e;
        }
    }

    void finish() noexcept { close(); }

private:
    void close() noexcept
    {
        if (run_ >= kMinFillRun)
            w_.fill_record(value_, run_);
        else
            w_.repeat(value_, run_);
        run_ = 0;
    }

    Writer& w_;
    std::uint8_t value_ = 0;
    std::size_t run_ = 0;
};

// Skip layouts: runs of pixels equal to the reference. An open run shorter than 7 keeps
// its pixels' own values, which become literals if it ends short.
template <bool kSse2>
class SkipScan {
public:
    explicit SkipScan(Writer& w) noexcept : w_(w) {}

    void feed(const std::uint8_t* a, const std::uint8_t* r, std::size_t len) noexcept
    {
        std::size_t pos = 0;
        if (run_ > 0) {
            const std::size_t k = equal_prefix<kSse2>(a, r, len);
            hold(a, k);
            if (k == len)
                return;
            close();
            pos = k;
        }
        while (pos < len) {
            const std::size_t t = find_seven_equal<kSse2>(a, r, pos, len);
            if (t == kNone) {
                std::size_t u = len;
                while (u > pos && a[u - 1] == r[u - 1])
                    --u;
                w_.literals(a + pos, u - pos);
                hold(a + u, len - u);
                return;
            }
            w_.literals(a + pos, t - pos);
            const std::size_t e = t + 7 + equal_prefix<kSse2>(a + t + 7, r + t + 7, len - t - 7);
            run_ = e - t;
            if (e == len)
                return;
            close();
            pos = e;
        }
    }

    void finish() noexcept { close(); }

private:
    void hold(const std::uint8_t* a, std::size_t n) noexcept
    {
        if (run_ + n < kMinSkipRun)
            std::memcpy(held_ + run_, a, n);
        run_ += n;
    }
    void close() noexcept
    {
        if (run_ >= kMinSkipRun)
            w_.skip_record(run_);
        else
            w_.literals(held_, run_);
        run_ = 0;
    }

    Writer& w_;
    std::uint8_t held_[kMinSkipRun - 1] = {};
    std::size_t run_ = 0;
};

// Column scans gather columns into a small buffer, so that the scanners see long
// contiguous segments: as many whole columns as fit, or pieces of one tall column.
constexpr std::size_t kGatherBytes = 8192;

template <bool kSse2>
void gather_columns(const AreaView& v, std::int32_t x, std::int32_t count, std::int32_t y0, std::int32_t rows,
                    std::uint8_t* buf) noexcept
{
    transpose_block<kSse2>(v.plane.at(v.at.x + x, v.at.y + y0), nullptr, down(v.plane), buf, rows,
                           static_cast<std::size_t>(rows), static_cast<std::size_t>(count));
}

// Calls feed(area segment, reference segment, length) for the area in column scan order.
template <bool kSse2, typename Feed>
void scan_columns(const AreaView& area, const AreaView* reference, std::int32_t w, std::int32_t h, Feed feed) noexcept
{
    std::uint8_t a[kGatherBytes];
    std::uint8_t r[kGatherBytes];
    const std::int32_t rows = static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(h), kGatherBytes));
    std::int32_t per = static_cast<std::int32_t>(kGatherBytes / static_cast<std::size_t>(rows));
    if (per >= 16)
        per -= per % 16;  // whole transpose tiles
    for (std::int32_t x = 0; x < w; x += per) {
        const std::int32_t count = std::min(per, w - x);
        for (std::int32_t y0 = 0; y0 < h; y0 += rows) {
            const std::int32_t n = std::min(rows, h - y0);
            gather_columns<kSse2>(area, x, count, y0, n, a);
            if (reference != nullptr)
                gather_columns<kSse2>(*reference, x, count, y0, n, r);
            feed(a, r, static_cast<std::size_t>(count) * static_cast<std::size_t>(n));
        }
    }
}

// ---- stream lengths without a stream ----------------------------------------------------
//
// A stream is 19 bytes, plus one byte for each pixel, less what its runs save: a fill
// record stands for a run of L >= 8 equal pixels in 7 bytes, a skip record for a run of
// L >= 7 pixels equal to the reference in 6. Take the bit sequence of the scan: for fill
// layouts bit n says that pixel n equals pixel n + 1 (a run of L pixels is L - 1 ones),
// for skip layouts that pixel n equals its reference pixel (a run of L is L ones). In both,
// a run saves exactly as many bytes as it holds positions whose bit and the six bits
// before it are all set: L - 7 and L - 6. So the length is 19 + W*H less the number of
// such positions, which the scans below count without looking at runs one by one.

// The number of set bits.
unsigned count_ones(std::uint64_t x) noexcept
{
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<unsigned>((x * 0x0101010101010101ull) >> 56);
}

// Counts the positions of a bit sequence, handed over in pieces, whose bit and the six
// before it are all set.
class SevenOnes {
public:
    // The next `len` bits (1 .. 64), in bits 0 .. len - 1 of `bits`, the bits above clear.
    void push(std::uint64_t bits, unsigned len) noexcept
    {
        // d1, d2, d3: the positions ending 2, 4 and 7 set bits in a row; the bits before
        // the piece come from the last ones kept, newest at bit 63.
        const std::uint64_t d1 = bits & ((bits << 1) | (m_ >> 63));
        const std::uint64_t d2 = d1 & ((d1 << 2) | (d1_ >> 62));
        const std::uint64_t d3 = d2 & ((d2 << 3) | (d2_ >> 61));
        if (d3 != 0)  // noise has none, flat areas all
            count_ += d3 == ~std::uint64_t{0} ? 64 : count_ones(d3);
        m_ = keep(bits, m_, len);
        d1_ = keep(d1, d1_, len);
        d2_ = keep(d2, d2_, len);
    }
    std::size_t count() const noexcept { return count_; }

private:
    // The latest 64 bits of a sequence, newest at bit 63, after `len` more bits.
    static std::uint64_t keep(std::uint64_t bits, std::uint64_t older, unsigned len) noexcept
    {
        return len == 64 ? bits : (bits << (64 - len)) | (older >> len);
    }

    std::uint64_t m_ = 0, d1_ = 0, d2_ = 0;
    std::size_t count_ = 0;
};

// Row order: for fill layouts the pairs along each row and the pair from a row's last
// pixel to the next row's first; for skip layouts the area against the reference.
struct Counts {
    std::size_t fill = 0, skip = 0;
};

template <bool kSse2>
Counts count_rows(const AreaView& area, const AreaView* reference, std::int32_t w, std::int32_t h) noexcept
{
    const auto width = static_cast<std::size_t>(w);
    SevenOnes fill, skip;
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* a = area.plane.at(area.at.x, area.at.y + y);
        std::size_t x = 0;
        for (; x + 64 < width; x += 64)
            fill.push(equal_mask64<kSse2>(a + x, a + x + 1), 64);
        if (x + 1 < width)
            fill.push(equal_mask<kSse2>(a + x, a + x + 1, width - 1 - x), static_cast<unsigned>(width - 1 - x));
        if (y + 1 < h)
            fill.push(a[width - 1] == *area.plane.at(area.at.x, area.at.y + y + 1) ? 1 : 0, 1);
        if (reference != nullptr) {
            const std::uint8_t* r = reference->plane.at(reference->at.x, reference->at.y + y);
            for (x = 0; x + 64 <= width; x += 64)
                skip.push(equal_mask64<kSse2>(a + x, r + x), 64);
            if (x < width)
                skip.push(equal_mask<kSse2>(a + x, r + x, width - x), static_cast<unsigned>(width - x));
        }
    }
    return {fill.count(), skip.count()};
}

// Column order. A scan down each column sums up its own bits; joining the columns in
// order then adds the positions whose seven bits reach back into earlier columns.
struct ColumnBits {
    std::size_t length = 0;  // bits in the column's part of the sequence
    unsigned lead = 0;       // the set bits it starts with, at most 6
    unsigned trail = 0;      // the set bits it ends with, at most 6
    bool all = false;        // every bit set
};

class ColumnJoin {
public:
    void append(const ColumnBits& c) noexcept
    {
        if (c.length == 0)
            return;
        // A position j < 6 of the column whose bits 0 .. j are set counts when the
        // sequence before it ends with the other 6 - j set bits.
        const unsigned need = 6 - carry_;
        if (c.lead > need)
            count_ += c.lead - need;
        carry_ = c.all ? static_cast<unsigned>(std::min<std::size_t>(6, carry_ + c.length)) : c.trail;
    }
    // Positions counted within the columns' own bits, in any order.
    void add(std::size_t inside) noexcept { count_ += inside; }
    std::size_t count() const noexcept { return count_; }

private:
    std::size_t count_ = 0;
    unsigned carry_ = 0;  // the set bits the sequence so far ends with, at most 6
};

// The plain form: one column's bits, one after another.
class ColumnScan {
public:
    void bit(bool set) noexcept
    {
        run_ = set ? std::min(run_ + 1, 7u) : 0;
        if (run_ == 7)
            ++inside_;
        if (bits_.length < 6 && run_ == bits_.length + 1)
            ++bits_.lead;
        all_ = all_ && set;
        ++bits_.length;
    }
    ColumnBits bits() const noexcept { return {bits_.length, bits_.lead, std::min(run_, 6u), all_}; }
    std::size_t inside() const noexcept { return inside_; }

private:
    ColumnBits bits_;
    unsigned run_ = 0;  // the set bits in a row so far, at most 7
    bool all_ = true;
    std::size_t inside_ = 0;
};

// Pixel (x, y) of an area.
const std::uint8_t* pixel_of(const AreaView& v, std::int32_t x, std::int32_t y) noexcept
{
    return v.plane.at(v.at.x + x, v.at.y + y);
}

// The pair from the last pixel of column x to the first of column x + 1.
ColumnBits column_step(const AreaView& area, std::int32_t x, std::int32_t h) noexcept
{
    const bool same = *area.plane.at(area.at.x + x, area.at.y + h - 1) == *area.plane.at(area.at.x + x + 1, area.at.y);
    return {1, same ? 1u : 0u, same ? 1u : 0u, same};
}

#if defined(__SSE2__)
std::size_t sum_bytes(__m128i v) noexcept
{
    const __m128i s = _mm_sad_epu8(v, _mm_setzero_si128());
    return static_cast<std::size_t>(_mm_cvtsi128_si32(s)) + static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(s, 8)));
}

// ColumnScan for 16 columns side by side, one byte lane each, a row at a time. The hit
// counters are bytes: flush() empties them, and must come at least every 255 bits.
class ColumnScan16 {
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
        inside_ += sum_bytes(hits_);
        hits_ = _mm_setzero_si128();
    }
    std::size_t inside() const noexcept { return inside_; }
    // The summaries of the lanes after `length` bits.
    void lanes(std::size_t length, ColumnBits out[16]) const noexcept
    {
        const __m128i six = _mm_set1_epi8(6);
        alignas(16) std::uint8_t lead[16], trail[16], all[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(lead), lead_);
        _mm_store_si128(reinterpret_cast<__m128i*>(trail), _mm_min_epu8(run_, six));
        _mm_store_si128(reinterpret_cast<__m128i*>(all), all_);
        for (int c = 0; c < 16; ++c)
            out[c] = {length, lead[c], trail[c], length > 0 && all[c] != 0};
    }

private:
    __m128i run_ = _mm_setzero_si128(), hits_ = _mm_setzero_si128(), lead_ = _mm_setzero_si128();
    __m128i all_ = _mm_set1_epi8(-1);
    std::size_t inside_ = 0;
};

// Up to four groups of 16 columns from column x: f[g] and s[g] scan the pairs down group
// g's columns and the area against the reference there. The groups take a stretch of
// rows one after another, so that each row's bytes come into the cache once for all.
template <bool kSkip>
void scan_column_groups(const AreaView& area, const AreaView* reference, std::int32_t x, std::int32_t groups,
                        std::int32_t h, ColumnScan16 f[4], ColumnScan16 s[4]) noexcept
{
    constexpr std::int32_t kStretch = 32;  // rows, fewer than a hit counter holds
    for (std::int32_t y0 = 0; y0 < h; y0 += kStretch) {
        const std::int32_t y1 = std::min(h, y0 + kStretch);
        for (std::int32_t g = 0; g < groups; ++g) {
            const std::int32_t gx = x + 16 * g;
            ColumnScan16 fg = f[g], sg = s[g];  // local copies stay in registers
            __m128i above = load16(pixel_of(area, gx, y0 > 0 ? y0 - 1 : 0));
            for (std::int32_t y = y0; y < y1; ++y) {
                const __m128i row = load16(pixel_of(area, gx, y));
                if (y > 0)
                    fg.bits(_mm_cmpeq_epi8(above, row), y <= 6);
                if constexpr (kSkip)
                    sg.bits(_mm_cmpeq_epi8(row, load16(pixel_of(*reference, gx, y))), y < 6);
                above = row;
            }
            fg.flush();
            sg.flush();
            f[g] = fg;
            s[g] = sg;
        }
    }
}
#endif

// Column order: for fill layouts the pairs down each column and the pair from a column's
// last pixel to the next column's first; for skip layouts the area against the reference.
template <bool kSse2>
Counts count_columns(const AreaView& area, const AreaView* reference, std::int32_t w, std::int32_t h) noexcept
{
    ColumnJoin fill, skip;
    const auto join = [&](std::int32_t x, const ColumnBits& f, const ColumnBits& s) {
        fill.append(f);
        if (x + 1 < w)
            fill.append(column_step(area, x, h));
        skip.append(s);
    };
    std::int32_t x = 0;
#if defined(__SSE2__)
    while (kSse2 && x + 16 <= w) {
        const std::int32_t groups = std::min(4, (w - x) / 16);
        ColumnScan16 f[4], s[4];
        if (reference != nullptr)
            scan_column_groups<true>(area, reference, x, groups, h, f, s);
        else
            scan_column_groups<false>(area, reference, x, groups, h, f, s);
        for (std::int32_t g = 0; g < groups; ++g) {
            ColumnBits fc[16], sc[16];
            f[g].lanes(static_cast<std::size_t>(h - 1), fc);
            s[g].lanes(reference != nullptr ? static_cast<std::size_t>(h) : 0, sc);
            fill.add(f[g].inside());
            skip.add(s[g].inside());
            for (std::int32_t c = 0; c < 16; ++c)
                join(x + 16 * g + c, fc[c], sc[c]);
        }
        x += 16 * groups;
    }
#endif
    for (; x < w; ++x) {
        ColumnScan f, s;
        for (std::int32_t y = 0; y < h; ++y) {
            if (y > 0)
                f.bit(*pixel_of(area, x, y - 1) == *pixel_of(area, x, y));
            if (reference != nullptr)
                s.bit(*pixel_of(area, x, y) == *pixel_of(*reference, x, y));
        }
        fill.add(f.inside());
        skip.add(s.inside());
        join(x, f.bits(), s.bits());
    }
    return {fill.count(), skip.count()};
}

// ---- the decoder ------------------------------------------------------------------------

// Draws nothing; counts the items, for check_stream's facts.
struct CheckOnly {
    std::size_t literals_seen = 0;
    std::size_t records_seen = 0;
    std::size_t run_pixels = 0;

    void literals(const std::uint8_t*, std::size_t n) noexcept { literals_seen += n; }
    void fill(std::size_t n, std::uint8_t) noexcept { run(n); }
    void skip(std::size_t n) noexcept { run(n); }

private:
    void run(std::size_t n) noexcept
    {
        ++records_seen;
        run_pixels += n;
    }
};

// The two record kinds. Each 24-bit field is read as the 32-bit word that ends with it
// (or, for a field at the start, begins with it), so that no read leaves the record.
struct FillRecord {
    static constexpr std::size_t kBytes = kFillRecordBytes;
    static std::size_t length(const std::uint8_t* r) noexcept { return load_u32le(r) >> 8; }
    static std::size_t next(const std::uint8_t* r) noexcept { return load_u32le(r + 3) >> 8; }
    template <typename Sink>
    static void hand(Sink& sink, const std::uint8_t* r, std::size_t length) noexcept
    {
        sink.fill(length, r[0]);
    }
};

struct SkipRecord {
    static constexpr std::size_t kBytes = kSkipRecordBytes;
    static std::size_t length(const std::uint8_t* r) noexcept { return load_u32le(r) & 0xFFFFFFu; }
    static std::size_t next(const std::uint8_t* r) noexcept { return load_u32le(r + 2) >> 8; }
    template <typename Sink>
    static void hand(Sink& sink, const std::uint8_t*, std::size_t length) noexcept
    {
        sink.skip(length);
    }
};

// Follows the items of a stream whose header has been read, up to pixel W*H - 1, and
// hands each literal stretch and each run to the sink, in scan order. `at` receives the
// offset just behind the last item the picture needs, or for a refused stream the offset
// of what is at fault: the link field holding a bad chain offset, the record whose run
// overruns, or the item that the stream ends inside.
template <typename Record, typename Sink>
Status walk_items(std::span<const std::uint8_t> s, const StreamHeader& hd, Sink& sink, std::size_t& at) noexcept
{
    const std::size_t total = static_cast<std::size_t>(hd.width) * static_cast<std::size_t>(hd.height);
    std::size_t n = 0;                   // pixels placed so far
    std::size_t pos = kHeaderBytes;      // the next item's offset (never beyond s.size())
    std::size_t holder = 0;              // the item whose link `next` came from (0: the header)
    std::size_t next = hd.first_record;  // the next record's offset; 0 once the chain ends
    constexpr std::size_t link_field = Record::kBytes - 3;  // where a record keeps the next offset
    at = pos;
    // Each round: the literals up to the next record (or to the end of the picture once
    // the chain has ended or the record lies beyond it), then that record.
    while (n < total) {
        const std::size_t left = total - n;
        if (next != 0 && next < pos) {
            at = holder == 0 ? 16 : holder + link_field;
            return next > holder ? Status::chain_inside_item : Status::chain_backwards;
        }
        const bool last = next == 0 || next - pos >= left;
        const std::size_t literals = last ? left : next - pos;
        if ((last ? literals : literals + Record::kBytes) > s.size() - pos) {
            // The stream ends inside the literals, or inside the record behind them.
            at = last || literals > s.size() - pos ? pos : next;
            return Status::truncated;
        }
        if (literals > 0)
            sink.literals(s.data() + pos, literals);
        if (last) {
            at = pos + literals;
            break;
        }
        n += literals;
        pos = next;
        at = pos;
        const std::uint8_t* r = s.data() + pos;
        const std::size_t length = Record::length(r);
        if (length > total - n)
            return Status::run_overrun;
        Record::hand(sink, r, length);
        next = Record::next(r);
        n += length;
        holder = pos;
        pos += Record::kBytes;
        at = pos;
    }
    return Status::ok;
}

template <typename Sink>
Status walk(std::span<const std::uint8_t> s, const StreamHeader& hd, Sink& sink, std::size_t& at) noexcept
{
    return is_fill(hd.layout) ? walk_items<FillRecord>(s, hd, sink, at) : walk_items<SkipRecord>(s, hd, sink, at);
}

template <typename Sink>
Status walk(std::span<const std::uint8_t> s, const StreamHeader& hd, Sink& sink) noexcept
{
    std::size_t at = 0;
    return walk(s, hd, sink, at);
}

// Pixel sources for the drawing sinks.
// Items are mostly short, so copies and fills of up to 32 bytes are done inline, as two
// overlapping moves of a fixed size, rather than through a call.
void copy_bytes(std::uint8_t* to, const std::uint8_t* from, std::size_t n) noexcept
{
    if (n > 32) {
        std::memcpy(to, from, n);
    } else if (n >= 16) {
        std::uint8_t a[16], b[16];
        std::memcpy(a, from, 16);
        std::memcpy(b, from + n - 16, 16);
        std::memcpy(to, a, 16);
        std::memcpy(to + n - 16, b, 16);
    } else if (n >= 8) {
        std::uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + n - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + n - 4, &b, 4);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

void fill_bytes(std::uint8_t* to, std::uint8_t v, std::size_t n) noexcept
{
    if (n > 32) {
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

// Copies and fills in whole 16-byte blocks, at least two of them, for buffers that have
// room behind the bytes that count: they write max(32, n rounded up to 16) bytes at `to`
// (and read as many at `from`), so that up to 32 bytes beyond n change.
constexpr std::size_t kBlockSlack = 32;

void copy_blocks(std::uint8_t* to, const std::uint8_t* from, std::size_t n) noexcept
{
    std::memcpy(to, from, 16);
    std::memcpy(to + 16, from + 16, 16);
    for (std::size_t k = 32; k < n; k += 16)
        std::memcpy(to + k, from + k, 16);
}

void fill_blocks(std::uint8_t* to, std::uint8_t v, std::size_t n) noexcept
{
    std::uint8_t block[16];
    std::memset(block, v, 16);
    std::memcpy(to, block, 16);
    std::memcpy(to + 16, block, 16);
    for (std::size_t k = 32; k < n; k += 16)
        std::memcpy(to + k, block, 16);
}

struct RepeatSource {
    std::uint8_t v;
    void copy(std::uint8_t* to, std::size_t, std::size_t n) const noexcept { fill_bytes(to, v, n); }
    std::uint8_t at(std::size_t) const noexcept { return v; }
};

struct LiteralSource {
    const std::uint8_t* p;
    void copy(std::uint8_t* to, std::size_t from, std::size_t n) const noexcept { copy_bytes(to, p + from, n); }
    std::uint8_t at(std::size_t i) const noexcept { return p[i]; }
};

// Draws the items of a row layout, or of a column layout too tall for ColumnBands, onto
// the plane, clipped to it; the sink keeps the position of the next pixel, so that no
// item needs a division.
class Draw {
public:
    Draw(const screen::Plane& dst, screen::Point at, const StreamHeader& hd) noexcept
        : dst_(dst), ax_(at.x), ay_(at.y), w_(static_cast<std::size_t>(hd.width)),
          h_(static_cast<std::size_t>(hd.height)), columns_(is_columns(hd.layout))
    {
        const bool inside = ax_ >= 0 && ay_ >= 0 && ax_ + static_cast<std::int64_t>(w_) <= dst.width &&
                            ay_ + static_cast<std::int64_t>(h_) <= dst.height;
        if (!columns_ && inside)
            row_ = dst.at(static_cast<std::int32_t>(ax_), static_cast<std::int32_t>(ay_));
    }

    void literals(const std::uint8_t* p, std::size_t count) noexcept { put(count, LiteralSource{p}); }
    void fill(std::size_t count, std::uint8_t v) noexcept { put(count, RepeatSource{v}); }
    void skip(std::size_t count) noexcept
    {
        const std::size_t before = a_;
        advance(count);
        // The row pointer moves down the rows passed, and stays put past the last row.
        if (row_ != nullptr && a_ != before && a_ < h_)
            row_ += static_cast<std::ptrdiff_t>(a_ - before) * down(dst_);
    }

private:
    template <typename Source>
    void put(std::size_t count, const Source& src) noexcept
    {
        if (row_ != nullptr)
            put_rows_inside(count, src);
        else if (columns_)
            put_columns(count, src);
        else
            put_rows(count, src);
    }

    // Scan position (a_, b_): row and column for row layouts, column and row for columns.
    void advance(std::size_t count) noexcept
    {
        const std::size_t line = columns_ ? h_ : w_;
        b_ += count;
        a_ += b_ / line;
        b_ %= line;
    }
    // The same for a piece that ends at or before the end of its line.
    void advance_within_line(std::size_t piece, std::size_t line) noexcept
    {
        b_ += piece;
        if (b_ == line) {
            b_ = 0;
            ++a_;
        }
    }

    // Row layouts with the image wholly on the plane: nothing to clip, and row_ points at
    // the current row's first image pixel.
    template <typename Source>
    void put_rows_inside(std::size_t count, const Source& src) noexcept
    {
        for (std::size_t done = 0; done < count;) {
            const std::size_t piece = std::min(count - done, w_ - b_);
            src.copy(row_ + b_, done, piece);
            done += piece;
            b_ += piece;
            if (b_ == w_) {
                b_ = 0;
                if (++a_ < h_)
                    row_ += down(dst_);
            }
        }
    }

    template <typename Source>
    void put_rows(std::size_t count, const Source& src) noexcept
    {
        for (std::size_t done = 0; done < count;) {
            const std::size_t piece = std::min(count - done, w_ - b_);
            const std::int64_t sy = ay_ + static_cast<std::int64_t>(a_);
            if (sy >= 0 && sy < dst_.height) {
                const std::int64_t x0 = ax_ + static_cast<std::int64_t>(b_);
                const std::int64_t lo = std::max<std::int64_t>(x0, 0);
                const std::int64_t hi = std::min<std::int64_t>(x0 + static_cast<std::int64_t>(piece), dst_.width);
                if (lo < hi)
                    src.copy(dst_.row(static_cast<std::int32_t>(sy)) + lo, done + static_cast<std::size_t>(lo - x0),
                             static_cast<std::size_t>(hi - lo));
            }
            done += piece;
            advance_within_line(piece, w_);
        }
    }

    // Column layouts pixel by pixel: the plain form of what ColumnBands does.
    template <typename Source>
    void put_columns(std::size_t count, const Source& src) noexcept
    {
        for (std::size_t done = 0; done < count;) {
            const std::size_t piece = std::min(count - done, h_ - b_);
            const std::int64_t sx = ax_ + static_cast<std::int64_t>(a_);
            if (sx >= 0 && sx < dst_.width) {
                const std::int64_t y0 = ay_ + static_cast<std::int64_t>(b_);
                const std::int64_t lo = std::max<std::int64_t>(y0, 0);
                const std::int64_t hi = std::min<std::int64_t>(y0 + static_cast<std::int64_t>(piece), dst_.height);
                if (lo < hi) {
                    std::uint8_t* top = dst_.at(static_cast<std::int32_t>(sx), static_cast<std::int32_t>(lo));
                    const std::size_t from = done + static_cast<std::size_t>(lo - y0);
                    const auto rows = static_cast<std::size_t>(hi - lo);
                    for (std::size_t k = 0; k < rows; ++k)
                        top[static_cast<std::ptrdiff_t>(k) * down(dst_)] = src.at(from + k);
                }
            }
            done += piece;
            advance_within_line(piece, h_);
        }
    }

    const screen::Plane& dst_;
    std::int64_t ax_, ay_;
    std::size_t w_, h_;
    bool columns_;
    std::size_t a_ = 0, b_ = 0;
    std::uint8_t* row_ = nullptr;  // row layouts wholly on the plane: the current row
};

// Column layouts of images up to kBandBytes pixels tall. The items fill a band of whole
// columns in scan order, so with block copies and fills as for rows; each full band is
// then transposed onto the plane in 16 × 16 tiles, clipped to the plane. Skip layouts
// also keep a mask band, 0xFF where an item wrote a pixel and 0 where a run skipped it,
// and only the written pixels reach the plane; a band that nothing wrote is not visited.
constexpr std::size_t kBandBytes = 16384;

struct BandBuffers {
    std::uint8_t pixels[kBandBytes + kBlockSlack];
    std::uint8_t mask[kBandBytes + kBlockSlack];  // skip layouts only
};

// Where the bands go: the plane, the image's position and size, the columns of a band
// and the image rows that lie on the plane (the same for every band).
struct BandTarget {
    const screen::Plane* dst;
    std::int64_t ax, ay;
    std::size_t w, h;
    std::size_t band_cols;
    std::size_t row_lo, row_hi;
    bool sse2;  // the transposes' tiles, chosen once per call

    BandTarget(const screen::Plane& plane, screen::Point at, const StreamHeader& hd, bool use_sse2) noexcept
        : dst(&plane), ax(at.x), ay(at.y), w(static_cast<std::size_t>(hd.width)),
          h(static_cast<std::size_t>(hd.height)), sse2(use_sse2)
    {
        std::size_t cols = kBandBytes / h;
        if (cols >= 16)
            cols -= cols % 16;  // whole tiles
        band_cols = std::min(cols, w);
        row_lo = static_cast<std::size_t>(std::clamp<std::int64_t>(-ay, 0, static_cast<std::int64_t>(h)));
        row_hi = static_cast<std::size_t>(std::clamp<std::int64_t>(plane.height - ay, static_cast<std::int64_t>(row_lo),
                                                                   static_cast<std::int64_t>(h)));
    }

    // The number of pixels of band `band` (0 past the last one).
    std::size_t band_pixels(std::size_t band) const noexcept
    {
        const std::size_t first = band * band_cols;
        return first < w ? std::min(band_cols, w - first) * h : 0;
    }

    // Transposes the pixels of band `band` that lie on the plane onto it (with a mask,
    // only the written ones).
    void move(std::size_t band, const std::uint8_t* pixels, const std::uint8_t* mask) const noexcept
    {
        const std::int64_t first = ax + static_cast<std::int64_t>(band * band_cols);
        const std::int64_t lo = std::max<std::int64_t>(first, 0);
        const std::int64_t hi =
            std::min<std::int64_t>(first + static_cast<std::int64_t>(band_pixels(band) / h), dst->width);
        if (lo >= hi || row_lo >= row_hi)
            return;
        const std::size_t from = static_cast<std::size_t>(lo - first) * h + row_lo;
        const auto transpose = sse2 ? transpose_block<true> : transpose_block<false>;
        transpose(pixels + from, mask != nullptr ? mask + from : nullptr, static_cast<std::ptrdiff_t>(h),
                  dst->at(static_cast<std::int32_t>(lo), static_cast<std::int32_t>(ay + static_cast<std::int64_t>(row_lo))),
                  down(*dst), static_cast<std::size_t>(hi - lo), row_hi - row_lo);
    }
};

// The drawing sink of ColumnBands. Its own state is a few numbers that stay in registers
// while the walk runs; the buffers and the target lie elsewhere.
template <bool kSkip>
class ColumnBands {
public:
    ColumnBands(const BandTarget& target, BandBuffers& buffers, std::span<const std::uint8_t> stream) noexcept
        : target_(target), pixels_(buffers.pixels), mask_(buffers.mask), stream_end_(stream.data() + stream.size()),
          band_end_(target.band_pixels(0))
    {
    }

    void literals(const std::uint8_t* p, std::size_t count) noexcept
    {
        // The walk hands over exactly W × H pixels; the test on band_end_ only guards the loop.
        while (count > 0 && off_ < band_end_) {
            const std::size_t piece = std::min(count, band_end_ - off_);
            // Block copies read up to kBlockSlack bytes beyond the piece: only within the stream.
            if (static_cast<std::size_t>(stream_end_ - p) >= piece + kBlockSlack)
                copy_blocks(pixels_ + off_, p, piece);
            else
                copy_bytes(pixels_ + off_, p, piece);
            mark(piece, 0xFF);
            p += piece;
            count -= piece;
            advance(piece);
        }
    }

    void fill(std::size_t count, std::uint8_t v) noexcept
    {
        while (count > 0 && off_ < band_end_) {
            const std::size_t piece = std::min(count, band_end_ - off_);
            fill_blocks(pixels_ + off_, v, piece);
            mark(piece, 0xFF);
            count -= piece;
            advance(piece);
        }
    }

    void skip(std::size_t count) noexcept
    {
        while (count > 0 && off_ < band_end_) {
            const std::size_t piece = std::min(count, band_end_ - off_);
            if (written_)
                mark(piece, 0);
            count -= piece;
            advance(piece);
        }
    }

private:
    // Skip layouts: notes the piece at off_ as written (0xFF) or skipped (0). The mask of
    // the pixels a band skips before its first write is cleared when that write comes.
    void mark(std::size_t piece, std::uint8_t value) noexcept
    {
        if constexpr (kSkip) {
            if (!written_) {
                std::memset(mask_, 0, off_);
                written_ = true;
            }
            fill_blocks(mask_ + off_, value, piece);
        }
    }

    void advance(std::size_t piece) noexcept
    {
        off_ += piece;
        if (off_ == band_end_) {
            if (!kSkip || written_)
                target_.move(band_, pixels_, kSkip ? mask_ : nullptr);
            written_ = false;
            band_end_ = target_.band_pixels(++band_);
            off_ = 0;
        }
    }

    const BandTarget& target_;
    std::uint8_t* pixels_;
    std::uint8_t* mask_;
    const std::uint8_t* stream_end_;
    std::size_t band_ = 0;      // the band being filled
    std::size_t band_end_ = 0;  // its pixels: its columns × H
    std::size_t off_ = 0;       // the next pixel's offset in the band
    bool written_ = false;      // skip layouts: an item wrote into this band
};

// The items of an area in a layout, written through `writer`; returns the stream's length.
template <bool kSse2>
std::size_t encode_items(const AreaView& area, const AreaView& reference, std::int32_t w, std::int32_t h, Layout layout,
                         Writer& writer) noexcept
{
    const auto row_length = static_cast<std::size_t>(w);

    if (is_fill(layout)) {
        FillScan<kSse2> scan(writer);
        if (is_columns(layout)) {
            scan_columns<kSse2>(area, nullptr, w, h,
                                [&scan](const std::uint8_t* a, const std::uint8_t*, std::size_t n) { scan.feed(a, n); });
        } else {
            for (std::int32_t y = 0; y < h; ++y)
                scan.feed(area.plane.at(area.at.x, area.at.y + y), row_length);
        }
        scan.finish();
    } else {
        SkipScan<kSse2> scan(writer);
        if (is_columns(layout)) {
            scan_columns<kSse2>(area, &reference, w, h,
                                [&scan](const std::uint8_t* a, const std::uint8_t* r, std::size_t n) {
                                    scan.feed(a, r, n);
                                });
        } else {
            for (std::int32_t y = 0; y < h; ++y)
                scan.feed(area.plane.at(area.at.x, area.at.y + y),
                          reference.plane.at(reference.at.x, reference.at.y + y), row_length);
        }
        scan.finish();
    }
    return writer.finish();
}

}  // namespace

const char* status_name(Status s) noexcept
{
    switch (s) {
    case Status::ok: return "ok";
    case Status::short_header: return "short_header";
    case Status::unknown_tag: return "unknown_tag";
    case Status::bad_size: return "bad_size";
    case Status::too_large: return "too_large";
    case Status::chain_inside_item: return "chain_inside_item";
    case Status::chain_backwards: return "chain_backwards";
    case Status::run_overrun: return "run_overrun";
    case Status::truncated: return "truncated";
    }
    return "?";
}

bool layout_of_tag(std::uint32_t tag, Layout& out) noexcept
{
    switch (tag) {
    case kTagRowsFill: out = Layout::rows_fill; return true;
    case kTagColumnsFill: out = Layout::columns_fill; return true;
    case kTagRowsSkip: out = Layout::rows_skip; return true;
    case kTagColumnsSkip: out = Layout::columns_skip; return true;
    default: return false;
    }
}

Status read_header(std::span<const std::uint8_t> stream, StreamHeader& out, std::size_t* at) noexcept
{
    const auto refuse = [at](Status s, std::size_t field) {
        if (at != nullptr)
            *at = field;
        return s;
    };
    ByteCursor in(stream);
    if (!in.need(kHeaderBytes))
        return refuse(Status::short_header, stream.size());
    StreamHeader hd;
    const std::uint32_t tag = in.u32le();
    hd.length = in.i32le();
    hd.width = in.i32le();
    hd.height = in.i32le();
    hd.first_record = in.u24le();
    if (!layout_of_tag(tag, hd.layout))
        return refuse(Status::unknown_tag, 0);
    if (hd.width < 1)
        return refuse(Status::bad_size, 8);
    if (hd.height < 1)
        return refuse(Status::bad_size, 12);
    if (std::int64_t{hd.width} * hd.height > kMaxPixels)
        return refuse(Status::too_large, 8);
    out = hd;
    return Status::ok;
}

DecodeBound decode_bound(std::span<const std::uint8_t> head) noexcept
{
    StreamHeader hd;
    if (read_header(head, hd) != Status::ok)
        return {};
    // W × H is at most kMaxPixels, so every figure fits easily in 64 bits.
    const std::uint64_t pixels = std::uint64_t(hd.width) * std::uint64_t(hd.height);
    const std::uint64_t record = is_fill(hd.layout) ? kFillRecordBytes : kSkipRecordBytes;
    constexpr std::uint64_t kLastRecordStart = 0xFFFFFFu;  // the largest 24-bit offset
    const std::uint64_t most = pixels + kLastRecordStart + record;
    const std::uint64_t usual = std::min(kHeaderBytes + pixels * record, most);
    return {static_cast<std::size_t>(usual), static_cast<std::size_t>(most)};
}

Status check_stream(std::span<const std::uint8_t> stream, StreamFacts& facts) noexcept
{
    facts = {};
    StreamHeader hd;
    const Status s = read_header(stream, hd, &facts.at);
    if (s != Status::ok)
        return s;
    CheckOnly sink;
    const Status walked = walk(stream, hd, sink, facts.at);
    facts.literals = sink.literals_seen;
    facts.records = sink.records_seen;
    facts.run_pixels = sink.run_pixels;
    return walked;
}

Status check_stream(std::span<const std::uint8_t> stream) noexcept
{
    StreamFacts facts;
    return check_stream(stream, facts);
}

namespace {

// Draws a stream whose header is hd and whose items have been checked.
Status draw_checked(const screen::Plane& dst, screen::Point at, std::span<const std::uint8_t> stream,
                    const StreamHeader& hd) noexcept
{
    if (dst.empty() || dst.bytes_per_pixel != 1)
        return Status::ok;
    if (is_columns(hd.layout) && static_cast<std::size_t>(hd.height) <= kBandBytes) {
        const BandTarget target(dst, at, hd, simd_level() >= Simd::Sse2);
        BandBuffers buffers;
        if (is_fill(hd.layout)) {
            ColumnBands<false> bands(target, buffers, stream);
            return walk(stream, hd, bands);
        }
        ColumnBands<true> bands(target, buffers, stream);
        return walk(stream, hd, bands);
    }
    Draw draw(dst, at, hd);
    return walk(stream, hd, draw);
}

}  // namespace

Status pcp_decode(const screen::Plane& dst, screen::Point at, std::span<const std::uint8_t> stream) noexcept
{
    StreamHeader hd;
    Status s = read_header(stream, hd);
    if (s != Status::ok)
        return s;
    CheckOnly check;
    std::size_t end = 0;
    s = walk(stream, hd, check, end);
    if (s != Status::ok)
        return s;
    return draw_checked(dst, at, stream, hd);
}

Status pcp_decode_checked(const screen::Plane& dst, screen::Point at, std::span<const std::uint8_t> stream) noexcept
{
    StreamHeader hd;
    const Status s = read_header(stream, hd);
    if (s != Status::ok)
        return s;
    return draw_checked(dst, at, stream, hd);
}

bool area_on_plane(const AreaView& v, std::int32_t w, std::int32_t h) noexcept
{
    const screen::Plane& p = v.plane;
    return !p.empty() && p.bytes_per_pixel == 1 && w >= 1 && h >= 1 && v.at.x >= 0 && v.at.y >= 0 &&
           std::int64_t{v.at.x} + w <= p.width && std::int64_t{v.at.y} + h <= p.height;
}

Layout layout_of_mode(std::int32_t mode) noexcept
{
    switch (mode) {
    case 0: return Layout::rows_fill;
    case 1: return Layout::columns_fill;
    case 2: return Layout::rows_skip;
    default: return Layout::columns_skip;
    }
}

std::size_t max_stream_bytes(std::int32_t w, std::int32_t h) noexcept
{
    if (w < 1 || h < 1 || std::int64_t{w} * h > kMaxPixels)
        return 0;
    return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) + kHeaderBytes;
}

std::size_t pcp_encode(const AreaView& area, const AreaView& reference, std::int32_t w, std::int32_t h,
                       std::int32_t mode, std::span<std::uint8_t> out) noexcept
{
    const std::size_t most = max_stream_bytes(w, h);
    if (most == 0 || out.size() < most || !area_on_plane(area, w, h))
        return 0;
    const Layout layout = layout_of_mode(mode);
    if (!is_fill(layout) && !area_on_plane(reference, w, h))
        return 0;

    static constexpr std::uint32_t kTags[] = {kTagRowsFill, kTagColumnsFill, kTagRowsSkip, kTagColumnsSkip};
    std::uint8_t* o = out.data();
    store_u32le(o, kTags[static_cast<int>(layout)]);
    store_u32le(o + 8, static_cast<std::uint32_t>(w));
    store_u32le(o + 12, static_cast<std::uint32_t>(h));
    Writer writer(o);
    return simd_level() >= Simd::Sse2 ? encode_items<true>(area, reference, w, h, layout, writer)
                                      : encode_items<false>(area, reference, w, h, layout, writer);
}

StreamLengths stream_lengths(const AreaView& area, const AreaView& reference, std::int32_t w, std::int32_t h,
                             bool with_skip) noexcept
{
    StreamLengths n;
    if (max_stream_bytes(w, h) == 0 || !area_on_plane(area, w, h))
        return n;
    const AreaView* ref = with_skip && area_on_plane(reference, w, h) ? &reference : nullptr;
    const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) + kHeaderBytes;
    const bool sse2 = simd_level() >= Simd::Sse2;
    const Counts rows = sse2 ? count_rows<true>(area, ref, w, h) : count_rows<false>(area, ref, w, h);
    const Counts columns = sse2 ? count_columns<true>(area, ref, w, h) : count_columns<false>(area, ref, w, h);
    n.of_mode[0] = pixels - rows.fill;
    n.of_mode[1] = pixels - columns.fill;
    if (ref != nullptr) {
        n.of_mode[2] = pixels - rows.skip;
        n.of_mode[3] = pixels - columns.skip;
    }
    return n;
}

PcpState& state() noexcept { return g_state; }

void reset_state() noexcept
{
    g_state = PcpState{};
    release_kept_stream();
}

}  // namespace quorvel::pcp
