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
#include "pcp/codec.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/byte_cursor.h"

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

std::uint32_t load_u24le(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16);
}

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

// Bit i (i < 64) is set when a[i] == b[i]; bits at i >= count are clear. Reads only
// a[0 .. count - 1] and b[0 .. count - 1].
std::uint64_t equal_mask(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) noexcept
{
    std::uint64_t m = 0;
    std::size_t k = 0;
#if defined(__SSE2__)
    const std::size_t n = std::min<std::size_t>(count, 64);
    for (; k + 16 <= n; k += 16)
        m |= static_cast<std::uint64_t>(equal_bits16(a + k, b + k)) << k;
    if (k < n && n >= 16) {
        // The last 16 bytes before the end, shifted so that only positions k .. n - 1 count.
        const std::uint32_t tail = equal_bits16(a + n - 16, b + n - 16) >> (k - (n - 16));
        return m | (static_cast<std::uint64_t>(tail) << k);
    }
#endif
    for (; k < count && k < 64; ++k)
        m |= static_cast<std::uint64_t>(a[k] == b[k]) << k;
    return m;
}

// The first i >= from with a[i + j] == b[i + j] for j = 0 .. 6 and i + 7 <= count, or kNone.
// (For fill runs b is a + 1: seven equal neighbours are eight equal pixels.)
std::size_t find_seven_equal(const std::uint8_t* a, const std::uint8_t* b, std::size_t from, std::size_t count) noexcept
{
    while (from + 7 <= count) {
        const std::uint64_t m = equal_mask(a + from, b + from, count - from);
        // Bit i of w: bits i .. i + 6 of m all set. Zeros shift in from the top, so a set
        // bit is always right, but a run starting at bit 58 or above may be missed.
        std::uint64_t w = m & (m >> 1);
        w &= w >> 2;
        w &= w >> 3;
        if (w != 0)
            return from + static_cast<std::size_t>(std::countr_zero(w));
        // No run starts below 64 - 6; one may start within the ones at the top of m.
        from += 64 - std::min(6, std::countl_one(m));
    }
    return kNone;
}

// The number of leading positions with a[i] == b[i], at most count.
std::size_t equal_prefix(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) noexcept
{
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= count; i += 16) {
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
std::size_t value_prefix(const std::uint8_t* a, std::size_t count, std::uint8_t v) noexcept
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i y = _mm_set1_epi8(static_cast<char>(v));
    for (; i + 16 <= count; i += 16) {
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

// Scatters row[from .. cols - 1] down a column: to[c * stride] = row[c].
void transpose_row(const std::uint8_t* row, std::uint8_t* to, std::ptrdiff_t stride, std::size_t from,
                   std::size_t cols) noexcept
{
    std::uint8_t* d = to + static_cast<std::ptrdiff_t>(from) * stride;
    for (std::size_t c = from; c < cols; ++c, d += c < cols ? stride : 0)
        *d = row[c];
}

#if defined(__SSE2__)
// Transposes 8 rows of 16 bytes into 16 columns of 8: dst[c * dst_stride + k] = src[k * src_stride + c].
// Interleaving bytes, then 16- and 32-bit elements leaves each 64-bit half holding one column.
void transpose_8x16(const std::uint8_t* src, std::ptrdiff_t src_stride, std::uint8_t* dst,
                    std::ptrdiff_t dst_stride) noexcept
{
    const auto load = [&](int k) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k * src_stride));
    };
    const __m128i r0 = load(0), r1 = load(1), r2 = load(2), r3 = load(3);
    const __m128i r4 = load(4), r5 = load(5), r6 = load(6), r7 = load(7);
    // Columns 0-7 (lo) and 8-15 (hi) of row pairs (0,1), (2,3), (4,5), (6,7).
    const __m128i a0 = _mm_unpacklo_epi8(r0, r1), a4 = _mm_unpackhi_epi8(r0, r1);
    const __m128i a1 = _mm_unpacklo_epi8(r2, r3), a5 = _mm_unpackhi_epi8(r2, r3);
    const __m128i a2 = _mm_unpacklo_epi8(r4, r5), a6 = _mm_unpackhi_epi8(r4, r5);
    const __m128i a3 = _mm_unpacklo_epi8(r6, r7), a7 = _mm_unpackhi_epi8(r6, r7);
    // Column quads 0-3, 4-7, 8-11, 12-15; rows 0-3 and 4-7.
    const __m128i b0 = _mm_unpacklo_epi16(a0, a1), b2 = _mm_unpackhi_epi16(a0, a1);
    const __m128i b1 = _mm_unpacklo_epi16(a2, a3), b3 = _mm_unpackhi_epi16(a2, a3);
    const __m128i b4 = _mm_unpacklo_epi16(a4, a5), b6 = _mm_unpackhi_epi16(a4, a5);
    const __m128i b5 = _mm_unpacklo_epi16(a6, a7), b7 = _mm_unpackhi_epi16(a6, a7);
    // Column pairs, all eight rows.
    const __m128i c[8] = {_mm_unpacklo_epi32(b0, b1), _mm_unpackhi_epi32(b0, b1), _mm_unpacklo_epi32(b2, b3),
                          _mm_unpackhi_epi32(b2, b3), _mm_unpacklo_epi32(b4, b5), _mm_unpackhi_epi32(b4, b5),
                          _mm_unpacklo_epi32(b6, b7), _mm_unpackhi_epi32(b6, b7)};
    for (int k = 0; k < 8; ++k) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + (2 * k) * dst_stride), c[k]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + (2 * k + 1) * dst_stride), _mm_unpackhi_epi64(c[k], c[k]));
    }
}
#endif

// Transposes a rows × cols block: dst[j * dst_stride + i] = src[i * src_stride + j].
// Strides may be negative (host screens run bottom-up); only pointers into the block are formed.
void transpose_block(const std::uint8_t* src, std::ptrdiff_t src_stride, std::uint8_t* dst, std::ptrdiff_t dst_stride,
                     std::size_t rows, std::size_t cols) noexcept
{
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= rows; i += 8) {
        const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(i) * src_stride;
        std::uint8_t* d = dst + static_cast<std::ptrdiff_t>(i);
        std::size_t j = 0;
        for (; j + 16 <= cols; j += 16)
            transpose_8x16(s + j, src_stride, d + static_cast<std::ptrdiff_t>(j) * dst_stride, dst_stride);
        for (std::size_t k = 0; k < 8; ++k)
            transpose_row(s + static_cast<std::ptrdiff_t>(k) * src_stride, d + k, dst_stride, j, cols);
    }
#endif
    for (; i < rows; ++i)
        transpose_row(src + static_cast<std::ptrdiff_t>(i) * src_stride, dst + static_cast<std::ptrdiff_t>(i),
                      dst_stride, 0, cols);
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
class FillScan {
public:
    explicit FillScan(Writer& w) noexcept : w_(w) {}

    void feed(const std::uint8_t* s, std::size_t len) noexcept
    {
        std::size_t pos = 0;
        if (run_ > 0) {
            const std::size_t k = value_prefix(s, len, value_);
            run_ += k;
            if (k == len)
                return;
            close();
            pos = k;
        }
        // Here a new run begins at pos.
        while (pos < len) {
            const std::size_t t = find_seven_equal(s, s + 1, pos, len - 1);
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
            const std::size_t e = t + 8 + value_prefix(s + t + 8, len - t - 8, s[t]);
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
class SkipScan {
public:
    explicit SkipScan(Writer& w) noexcept : w_(w) {}

    void feed(const std::uint8_t* a, const std::uint8_t* r, std::size_t len) noexcept
    {
        std::size_t pos = 0;
        if (run_ > 0) {
            const std::size_t k = equal_prefix(a, r, len);
            hold(a, k);
            if (k == len)
                return;
            close();
            pos = k;
        }
        while (pos < len) {
            const std::size_t t = find_seven_equal(a, r, pos, len);
            if (t == kNone) {
                std::size_t u = len;
                while (u > pos && a[u - 1] == r[u - 1])
                    --u;
                w_.literals(a + pos, u - pos);
                hold(a + u, len - u);
                return;
            }
            w_.literals(a + pos, t - pos);
            const std::size_t e = t + 7 + equal_prefix(a + t + 7, r + t + 7, len - t - 7);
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

void gather_columns(const AreaView& v, std::int32_t x, std::int32_t count, std::int32_t y0, std::int32_t rows,
                    std::uint8_t* buf) noexcept
{
    transpose_block(v.plane.at(v.at.x + x, v.at.y + y0), down(v.plane), buf, rows, static_cast<std::size_t>(rows),
                    static_cast<std::size_t>(count));
}

// Calls feed(area segment, reference segment, length) for the area in column scan order.
template <typename Feed>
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
            gather_columns(area, x, count, y0, n, a);
            if (reference != nullptr)
                gather_columns(*reference, x, count, y0, n, r);
            feed(a, r, static_cast<std::size_t>(count) * static_cast<std::size_t>(n));
        }
    }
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

// Follows the items of a stream whose header has been read, up to pixel W*H - 1, and
// hands each literal stretch and each run to the sink, in scan order. `at` receives the
// offset just behind the last item the picture needs, or for a refused stream the offset
// of what is at fault: the link field holding a bad chain offset, the record whose run
// overruns, or the item that the stream ends inside.
template <typename Sink>
Status walk(std::span<const std::uint8_t> s, const StreamHeader& hd, Sink& sink, std::size_t& at) noexcept
{
    const bool fill = is_fill(hd.layout);
    const std::size_t record_bytes = fill ? kFillRecordBytes : kSkipRecordBytes;
    const std::size_t total = static_cast<std::size_t>(hd.width) * static_cast<std::size_t>(hd.height);
    std::size_t n = 0;                   // pixels placed so far
    std::size_t pos = kHeaderBytes;      // the next item's offset (never beyond s.size())
    std::size_t holder = 0;              // the item whose link `next` came from (0: the header)
    std::size_t next = hd.first_record;  // the next record's offset; 0 once the chain ends
    const std::size_t link_field = fill ? 4 : 3;  // where a record keeps the next offset
    at = pos;
    // Each round: the literals up to the next record (or to the end of the picture once
    // the chain has ended), then that record.
    while (n < total) {
        const std::size_t left = total - n;
        if (next != 0 && next < pos) {
            at = holder == 0 ? 16 : holder + link_field;
            return next > holder ? Status::chain_inside_item : Status::chain_backwards;
        }
        if (next == 0 || next - pos >= left) {
            // The picture ends in literals, before any further record.
            if (left > s.size() - pos)
                return Status::truncated;
            sink.literals(s.data() + pos, left);
            at = pos + left;
            break;
        }
        const std::size_t literals = next - pos;
        if (literals + record_bytes > s.size() - pos) {
            // The stream ends inside the literals, or inside the record behind them.
            at = literals > s.size() - pos ? pos : next;
            return Status::truncated;
        }
        if (literals > 0)
            sink.literals(s.data() + pos, literals);
        n += literals;
        pos = next;
        at = pos;
        const std::uint8_t* r = s.data() + pos;
        const std::size_t length = load_u24le(fill ? r + 1 : r);
        if (length > total - n)
            return Status::run_overrun;
        if (fill)
            sink.fill(length, r[0]);
        else
            sink.skip(length);
        next = load_u24le(r + link_field);
        n += length;
        holder = pos;
        pos += record_bytes;
        at = pos;
    }
    return Status::ok;
}

// Pixel sources for the drawing sink.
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

// Column layouts over an image that lies wholly on the plane go through a scratch band of
// whole columns in scan order: the items fill it with block copies, and a transpose moves
// each band to the plane (skip layouts first fetch the band, so that skipped pixels keep
// their values). Taller images take the pixel-by-pixel path.
constexpr std::size_t kBandBytes = 16384;

// Draws the items onto the plane, clipped to it; the sink keeps the position of the next
// pixel, so that no item needs a division.
class Draw {
public:
    Draw(const screen::Plane& dst, screen::Point at, const StreamHeader& hd) noexcept
        : dst_(dst), ax_(at.x), ay_(at.y), w_(static_cast<std::size_t>(hd.width)),
          h_(static_cast<std::size_t>(hd.height)), columns_(is_columns(hd.layout)), fill_(is_fill(hd.layout))
    {
        const bool inside = ax_ >= 0 && ay_ >= 0 && ax_ + static_cast<std::int64_t>(w_) <= dst.width &&
                            ay_ + static_cast<std::int64_t>(h_) <= dst.height;
        if (!columns_ && inside)
            row_ = dst.at(static_cast<std::int32_t>(ax_), static_cast<std::int32_t>(ay_));
        if (columns_ && inside && h_ <= kBandBytes) {
            std::size_t cols = kBandBytes / h_;
            if (cols >= 16)
                cols -= cols % 16;  // whole transpose tiles
            band_cols_ = std::min(cols, w_);
            band_pixels_ = band_cols_ * h_;
        }
    }

    void literals(const std::uint8_t* p, std::size_t count) noexcept { put(count, LiteralSource{p}); }
    void fill(std::size_t count, std::uint8_t v) noexcept { put(count, RepeatSource{v}); }
    void skip(std::size_t count) noexcept
    {
        if (band_pixels_ != 0) {
            off_ += count;
            band_ += off_ / band_pixels_;
            off_ %= band_pixels_;
        } else {
            const std::size_t before = a_;
            advance(count);
            // The row pointer moves down the rows passed, and stays put past the last row.
            if (row_ != nullptr && a_ != before && a_ < h_)
                row_ += static_cast<std::ptrdiff_t>(a_ - before) * down(dst_);
        }
    }

    // Moves the last band to the plane.
    void finish() noexcept { close_band(); }

private:
    template <typename Source>
    void put(std::size_t count, const Source& src) noexcept
    {
        if (band_pixels_ != 0)
            put_band(count, src);
        else if (row_ != nullptr)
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

    template <typename Source>
    void put_band(std::size_t count, const Source& src) noexcept
    {
        for (std::size_t done = 0; done < count;) {
            if (off_ == band_pixels_) {
                ++band_;
                off_ = 0;
            }
            open_band();
            const std::size_t piece = std::min(count - done, band_pixels_ - off_);
            src.copy(scratch_ + off_, done, piece);
            done += piece;
            off_ += piece;
        }
    }

    std::size_t band_columns(std::size_t band) const noexcept { return std::min(band_cols_, w_ - band * band_cols_); }

    std::uint8_t* band_origin(std::size_t band) const noexcept
    {
        return dst_.at(static_cast<std::int32_t>(ax_ + static_cast<std::int64_t>(band * band_cols_)),
                       static_cast<std::int32_t>(ay_));
    }

    void open_band() noexcept
    {
        if (open_ == band_)
            return;
        close_band();
        open_ = band_;
        // Fill layouts cover every pixel of a band; skip layouts start from the plane's.
        if (!fill_)
            transpose_block(band_origin(open_), down(dst_), scratch_, static_cast<std::ptrdiff_t>(h_), h_,
                            band_columns(open_));
    }

    void close_band() noexcept
    {
        if (open_ == kNone)
            return;
        transpose_block(scratch_, static_cast<std::ptrdiff_t>(h_), band_origin(open_), down(dst_),
                        band_columns(open_), h_);
        open_ = kNone;
    }

    const screen::Plane& dst_;
    std::int64_t ax_, ay_;
    std::size_t w_, h_;
    bool columns_, fill_;
    std::size_t a_ = 0, b_ = 0;
    std::uint8_t* row_ = nullptr;  // row layouts wholly on the plane: the current row
    std::size_t band_cols_ = 0, band_pixels_ = 0;  // 0: no bands
    std::size_t band_ = 0, off_ = 0;               // the next pixel's band and its offset there
    std::size_t open_ = kNone;                     // the band the scratch holds
    std::uint8_t scratch_[kBandBytes];
};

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

Status pcp_decode(const screen::Plane& dst, screen::Point at, std::span<const std::uint8_t> stream) noexcept
{
    StreamHeader hd;
    Status s = read_header(stream, hd);
    if (s != Status::ok)
        return s;
    CheckOnly check;
    std::size_t end = 0;
    s = walk(stream, hd, check, end);
    if (s != Status::ok || dst.empty() || dst.bytes_per_pixel != 1)
        return s;
    Draw draw(dst, at, hd);
    s = walk(stream, hd, draw, end);
    draw.finish();
    return s;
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
    const auto row_length = static_cast<std::size_t>(w);

    if (is_fill(layout)) {
        FillScan scan(writer);
        if (is_columns(layout)) {
            scan_columns(area, nullptr, w, h,
                         [&scan](const std::uint8_t* a, const std::uint8_t*, std::size_t n) { scan.feed(a, n); });
        } else {
            for (std::int32_t y = 0; y < h; ++y)
                scan.feed(area.plane.at(area.at.x, area.at.y + y), row_length);
        }
        scan.finish();
    } else {
        SkipScan scan(writer);
        if (is_columns(layout)) {
            scan_columns(area, &reference, w, h,
                         [&scan](const std::uint8_t* a, const std::uint8_t* r, std::size_t n) { scan.feed(a, r, n); });
        } else {
            for (std::int32_t y = 0; y < h; ++y)
                scan.feed(area.plane.at(area.at.x, area.at.y + y),
                          reference.plane.at(reference.at.x, reference.at.y + y), row_length);
        }
        scan.finish();
    }
    return writer.finish();
}

PcpState& state() noexcept { return g_state; }

void reset_state() noexcept { g_state = PcpState{}; }

}  // namespace quorvel::pcp
