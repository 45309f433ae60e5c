// compress_kernels.cpp -- the loops of compressed slots at each level: the encoder, which
// finds runs of equal words and writes the form, and the drawing of the form row by row
// onto a plane.
//
// Every level runs the same algorithm; a level differs only in how it moves blocks of
// bytes (the Blocks structs) and how it scans words (the Scan structs). Each table takes
// the loops compiled for its level; AVX2 draws with wider blocks and encodes as SSE2.
#include "bank/compress_kernels.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <immintrin.h>  // AVX2 used only under its target attribute
#endif

#include "common/row_moves.h"
#include "common/short_copy.h"

namespace quorvel::bank {
namespace {

using screen::Plane;

// A literal stretch in the 16-byte blocks of K.
template <class K>
void stretch_in_16(std::uint8_t* to, const std::uint8_t* from, std::size_t lit) noexcept
{
    K::copy16(to, from);
    for (std::size_t i = 16; i < lit; i += 16)
        K::copy16(to + i, from + i);
}

// The blocks of one level. Each struct moves and fills 16 bytes (copy16, fill16) for the
// pieces drawn one by one, copies and fills long pieces of up to kInlineCopy bytes exactly
// (long_copy, long_fill), and draws the two pieces of a pair (stretch, run) with the
// widest blocks it has, up to kPairPiece bytes each: a literal stretch of lit bytes
// (a multiple of 4) written to at most lit + 12 bytes and read as far (into the record
// after it); a run of n bytes of the word v (a multiple of 4, at least 16) written to at
// most max(kRunFixed, n + kRunOverrun) bytes. Fixed blocks take the common short runs
// without a loop. Longer pieces, such as a whole screen of literal pixels, go to memcpy
// and memset, which move them fastest.
constexpr std::size_t kInlineCopy = 4096;

struct PlainBlocks {
    static void copy16(std::uint8_t* to, const std::uint8_t* from) noexcept
    {
        std::uint8_t held[16];
        std::memcpy(held, from, 16);
        std::memcpy(to, held, 16);
    }
    // Stores 16 bytes of the repeating word v (byte k of it is v >> 8k).
    static void fill16(std::uint8_t* to, std::uint32_t v) noexcept
    {
        for (int i = 0; i < 16; i += 4)
            store_word(to + i, v);
    }
    static constexpr std::size_t kRunFixed = 48, kRunOverrun = 12;
    static void long_copy(std::uint8_t* to, const std::uint8_t* from, std::size_t n) noexcept
    {
        std::memcpy(to, from, n);
    }
    // Fills n bytes (65 or more) with the one colour of the word v.
    static void long_fill(std::uint8_t* to, std::uint32_t v, std::size_t n) noexcept
    {
        std::memset(to, static_cast<int>(v & 0xFFu), n);
    }
    static void stretch(std::uint8_t* to, const std::uint8_t* from, std::size_t lit) noexcept
    {
        stretch_in_16<PlainBlocks>(to, from, lit);
    }
    static void run(std::uint8_t* to, std::uint32_t v, std::size_t n) noexcept
    {
        fill16(to, v);
        fill16(to + 16, v);
        fill16(to + 32, v);
        for (std::size_t i = 48; i < n; i += 16)
            fill16(to + i, v);
    }
};

#if defined(__SSE2__)
// 16-byte blocks from SSE2 on: one register each.
struct Sse2Blocks {
    static void copy16(std::uint8_t* to, const std::uint8_t* from) noexcept
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    }
    static void fill16(std::uint8_t* to, std::uint32_t v) noexcept
    {
        // x86 is little-endian: lane bytes land in the order of v's bytes.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_set1_epi32(static_cast<int>(v)));
    }
    static constexpr std::size_t kRunFixed = 48, kRunOverrun = 12;
    // A run of one colour as long as a row (a sky drawn row by row) is filled inline too,
    // for the same reasons: unaligned ends, aligned stores between.
    static void long_fill(std::uint8_t* to, std::uint32_t v, std::size_t n) noexcept
    {
        const __m128i value = _mm_set1_epi32(static_cast<int>(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), value);
        for (std::size_t i = 16 - (reinterpret_cast<std::uintptr_t>(to) & 15u); i + 16 < n; i += 16)
            _mm_store_si128(reinterpret_cast<__m128i*>(to + i), value);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 16), value);
    }
    // Inline, with the stores aligned on the target: a library call per piece (once a
    // row when drawn row by row) costs more than its bytes (msvcrt's memcpy three times
    // their own time), and most stores to an unaligned target straddle two cache lines.
    static void long_copy(std::uint8_t* to, const std::uint8_t* from, std::size_t n) noexcept
    {
        move_row<Lanes16>(to, from, n);
    }
    static void stretch(std::uint8_t* to, const std::uint8_t* from, std::size_t lit) noexcept
    {
        stretch_in_16<Sse2Blocks>(to, from, lit);
    }
    static void run(std::uint8_t* to, std::uint32_t v, std::size_t n) noexcept
    {
        const __m128i value = _mm_set1_epi32(static_cast<int>(v));
        for (std::size_t i = 0; i < 48; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), value);
        for (std::size_t i = 48; i < n; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), value);
    }
};

// AVX2 draws a pair's pieces in 32-byte blocks, compiled under its target attribute: a
// pair of a game's sprites takes two or three stores where 16-byte blocks take five.
// Its 16-byte blocks are SSE2's, so that the pieces drawn one by one need no attribute.
struct Avx2Blocks : Sse2Blocks {
    static constexpr std::size_t kRunFixed = 64, kRunOverrun = 28;
    [[gnu::target("avx2"), gnu::noinline]] static void long_fill(std::uint8_t* to, std::uint32_t v,
                                                                std::size_t n) noexcept
    {
        const __m256i value = _mm256_set1_epi32(static_cast<int>(v));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), value);
        for (std::size_t i = 32 - (reinterpret_cast<std::uintptr_t>(to) & 31u); i + 32 < n; i += 32)
            _mm256_store_si256(reinterpret_cast<__m256i*>(to + i), value);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + n - 32), value);
    }
    // Out of line with its moves inlined, so that it keeps them when called from code
    // compiled without the attribute (place_piece()).
    [[gnu::target("avx2"), gnu::noinline, gnu::flatten]]
    static void long_copy(std::uint8_t* to, const std::uint8_t* from, std::size_t n) noexcept
    {
        move_row<Lanes32>(to, from, n);
    }
    [[gnu::target("avx2")]] static void stretch(std::uint8_t* to, const std::uint8_t* from, std::size_t lit) noexcept
    {
        // A 32-byte block while it ends at most 12 bytes past the stretch, then one of 16.
        std::size_t i = 0;
        for (; i + 20 <= lit; i += 32)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)));
        if (i < lit)
            copy16(to + i, from + i);
    }
    [[gnu::target("avx2")]] static void run(std::uint8_t* to, std::uint32_t v, std::size_t n) noexcept
    {
        const __m256i value = _mm256_set1_epi32(static_cast<int>(v));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), value);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), value);
        for (std::size_t i = 64; i < n; i += 32)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), value);
    }
};
#endif

// True when the four bytes of the word are equal: one colour, which memset fills fastest.
bool is_one_byte(std::uint32_t value) noexcept { return value == (value & 0xFFu) * 0x01010101u; }

// The repeating word as it reads from byte `phase` (0..3) of it on.
std::uint32_t turn_word(std::uint32_t v, std::size_t phase) noexcept
{
    const unsigned shift = 8u * static_cast<unsigned>(phase & 3u);
    return shift == 0 ? v : (v >> shift) | (v << (32u - shift));
}

// Pieces of up to this many bytes go in 16-byte blocks; longer ones through memcpy and
// memset, which move long spans faster.
constexpr std::size_t kBlockedPiece = 256;

// Copies exactly n bytes between buffers that do not overlap. Short pieces move as
// overlapping blocks that cover them, where a library call would cost more than the copy.
template <class K>
[[gnu::always_inline]] inline void copy_exact(std::uint8_t* to, const std::uint8_t* from, std::size_t n) noexcept
{
    if (n > kInlineCopy) {
        std::memcpy(to, from, n);
    } else if (n > kBlockedPiece) {
        K::long_copy(to, from, n);
    } else if (n >= 16) {
        for (std::size_t i = 0; i + 16 < n; i += 16)
            K::copy16(to + i, from + i);
        K::copy16(to + n - 16, from + n - 16);
    } else {
        copy_short(to, from, n);
    }
}

// Writes exactly n bytes of the repeating word v, the first of them byte `phase` of it.
template <class K>
[[gnu::always_inline]] inline void fill_exact(std::uint8_t* to, std::uint32_t v, std::size_t phase,
                                              std::size_t n) noexcept
{
    if (n > 64 && is_one_byte(v)) {
        if (n > kInlineCopy)
            std::memset(to, static_cast<int>(v & 0xFFu), n);
        else
            K::long_fill(to, v, n);
        return;
    }
    const std::uint32_t head = turn_word(v, phase);
    // The last block ends at phase + n: it begins a multiple of 4 bytes before that, so
    // it reads as the word from byte (phase + n) mod 4 on.
    const std::uint32_t tail = turn_word(v, phase + n);
    if (n >= 16) {
        for (std::size_t i = 0; i + 16 < n; i += 16)
            K::fill16(to + i, head);
        K::fill16(to + n - 16, tail);
    } else if (n >= 4) {
        for (std::size_t i = 0; i + 4 < n; i += 4)
            store_word(to + i, head);
        store_word(to + n - 4, tail);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            to[i] = static_cast<std::uint8_t>(head >> (8 * i));
    }
}

// Where the image's bytes land. Byte b of the image is slot pixel (b mod w) of buffer row
// b / w, drawn at (x + b mod w, y + h - 1 - b / w): buffer rows run up the plane, one
// stride apart in memory. The cursor holds the current buffer row: its bytes [lo, hi)
// (image offsets) land on the plane from address `to` on, lo = hi when none of them does,
// and `end` is the offset just past the row. When the slot covers whole rows of a plane
// as wide as itself, the image lands as one block and is taken as one long row.
class RowCursor {
public:
    std::size_t end = 0, lo = 0, hi = 0;
    std::uint8_t* to = nullptr;

    RowCursor(const Plane& dst, std::int32_t w, std::int32_t h, std::int32_t x, std::int32_t y) noexcept
        : stride_(dst.stride)
    {
        const auto width = static_cast<std::size_t>(w);
        first_ = static_cast<std::size_t>(std::max<std::int64_t>(0, -std::int64_t{x}));
        last_ = static_cast<std::size_t>(std::clamp<std::int64_t>(std::int64_t{dst.width} - x, 0, w));
        // Buffer row k lies on the plane when 0 <= y + h - 1 - k < plane height. The sums
        // are taken in 64 bits; what is kept lies in 0..h, row counts that a 32-bit build
        // holds in one register each.
        const std::int64_t bottom = std::int64_t{y} + h - 1;
        visible_from_ = static_cast<std::size_t>(std::clamp<std::int64_t>(bottom - (dst.height - 1), 0, h));
        visible_to_ = static_cast<std::size_t>(std::clamp<std::int64_t>(bottom + 1, 0, h));
        if (first_ >= last_)
            visible_to_ = visible_from_;
        if (visible_from_ < visible_to_)
            first_to_ = dst.at(static_cast<std::int32_t>(x + static_cast<std::int64_t>(first_)),
                               static_cast<std::int32_t>(bottom - static_cast<std::int64_t>(visible_from_)));
        const auto rows = static_cast<std::size_t>(h);
        const bool block = x == 0 && w == dst.width && dst.stride == width && visible_from_ == 0 && visible_to_ == rows;
        rows_ = block ? 1 : rows;
        row_bytes_ = block ? width * static_cast<std::size_t>(h) : width;
        if (block)
            last_ = row_bytes_;
        enter(0);
    }

    // True when this row and the next one land whole on the plane, every column of both.
    bool whole_to_next() const noexcept
    {
        return first_ == 0 && last_ == row_bytes_ && k_ >= visible_from_ && k_ + 1 < visible_to_ && k_ + 1 < rows_;
    }

    std::size_t row_bytes() const noexcept { return row_bytes_; }

    // Moves on to the next buffer row, if there is one.
    void next() noexcept
    {
        if (k_ + 1 < rows_)
            enter(k_ + 1);
    }

private:
    void enter(std::size_t k) noexcept
    {
        k_ = k;
        const std::size_t start = k * row_bytes_;
        end = start + row_bytes_;
        lo = hi = end;
        if (k >= visible_from_ && k < visible_to_) {
            lo = start + first_;
            hi = start + last_;
            to = first_to_ + (k - visible_from_) * stride_;
        }
    }

    std::size_t stride_;
    std::size_t first_ = 0, last_ = 0;  // the columns of a row that land on the plane
    std::size_t visible_from_ = 0, visible_to_ = 0;
    std::uint8_t* first_to_ = nullptr;  // where column first_ of row visible_from_ lands
    std::size_t rows_ = 0, k_ = 0;
    std::size_t row_bytes_ = 0;
};

// Writes n image bytes from offset b, which lies in the cursor's row, exactly: the literal
// bytes at `from`, or (from null) the repeating word v, whose byte 0 falls on image
// offsets that are multiples of 4. The piece may run over row ends and off the plane;
// the cursor ends on the row that holds the byte after it. Kept out of line: it runs a
// few times a row, the walk once an item.
template <class K>
[[gnu::noinline]] void place_piece(RowCursor& cursor, std::size_t b, const std::uint8_t* from, std::uint32_t v,
                                   std::size_t n) noexcept
{
    // Worked on in a copy of its own, which the pixel stores cannot be taken to alter.
    RowCursor row = cursor;
    while (n > 0) {
        const std::size_t here = std::min(n, row.end - b);
        const std::size_t lo = std::max(b, row.lo), hi = std::min(b + here, row.hi);
        if (lo < hi) {
            std::uint8_t* to = row.to + (lo - row.lo);
            if (from != nullptr)
                copy_exact<K>(to, from + (lo - b), hi - lo);
            else
                fill_exact<K>(to, v, lo & 3u, hi - lo);
        }
        b += here;
        n -= here;
        if (from != nullptr)
            from += here;
        if (b == row.end)
            row.next();
    }
    cursor = row;
}

// Pieces of a pair up to this many bytes go in the level's blocks, longer ones through
// copy_exact() and fill_exact(): inside the pair loop, where the pieces follow each other
// closely, a call per piece of a few hundred bytes costs more than the blocks.
constexpr std::size_t kPairPiece = 1024;

// A pair's literal stretch (lit bytes, a multiple of 4, at least 4) and run (n bytes, a
// multiple of 4, at least 16), through the level's blocks or, when longer than
// kPairPiece, copy_exact() and fill_exact().
template <class K>
[[gnu::always_inline]] inline void copy_stretch(std::uint8_t* to, const std::uint8_t* from, std::size_t lit) noexcept
{
    if (lit > kPairPiece)
        copy_exact<K>(to, from, lit);
    else
        K::stretch(to, from, lit);
}

template <class K>
[[gnu::always_inline]] inline void fill_run(std::uint8_t* to, std::uint32_t v, std::size_t n) noexcept
{
    if (n > kPairPiece)
        fill_exact<K>(to, v, 0, n);
    else
        K::run(to, v, n);
}

// Draws pairs of a literal stretch and the record after it, from form offset p (the
// stretch) and r (its record) on, to `to`, while every block a pair writes lies before
// `end`, the end of the row's visible part. Each piece is written in whole
// blocks that may run past it onto bytes the next pieces write anyway. Returns with p at
// the first item not drawn, r at the record after it (or the link that ended the chain,
// which lies before p) and `to` where that item lands. Only pointers move in the loop,
// so that a 32-bit build keeps them in registers.
template <class K>
[[gnu::always_inline]] inline void draw_pairs(const std::uint8_t* form, std::size_t& p, std::size_t& r,
                                              std::uint8_t*& to, const std::uint8_t* end) noexcept
{
    const std::uint8_t* s = form + p;
    const std::uint8_t* rec = form + r;
    std::uint8_t* d = to;
    std::size_t next = 0;
    for (;;) {
        const auto room = static_cast<std::size_t>(end - d);
        const auto lit = static_cast<std::size_t>(rec - s);
        const std::uint32_t count = load_word(rec + 4);
        // The blocks of the pair end before lit + max(kRunFixed, 4 × count + kRunOverrun).
        if (lit + K::kRunFixed > room || count > (room - lit - K::kRunOverrun) / 4)
            break;
        if (lit != 0)
            copy_stretch<K>(d, s, lit);
        d += lit;
        const std::size_t n = std::size_t{count} * 4;
        fill_run<K>(d, load_word(rec), n);
        d += n;
        next = load_word(rec + 8);
        s = rec + 12;
        if (next < static_cast<std::size_t>(s - form))
            break;
        rec = form + next;
    }
    p = static_cast<std::size_t>(s - form);
    r = rec < s ? next : static_cast<std::size_t>(rec - form);
    to = d;
}

// Draws the form's image through the cursor. Each step first hands the pairs that lie
// well inside the visible part of the row to draw_pairs(), then takes the literal words up
// to the next record (none when two records meet) and the record. A piece that lies in the
// visible part of its row is written there at once: when it is short and 16 bytes of the
// row follow it, in whole 16-byte blocks that may run past its end onto bytes that later
// pieces of the row write anyway (a literal piece so written reads at most 12 bytes past
// its words, which lie in the record after them), and otherwise exactly. A piece that
// runs from a row drawn whole into the next one, also drawn whole, is written in its two
// parts; other pieces that reach a row end or lie off the plane go through place_piece().
// The form is the encoder's own, so the chain is trusted; byte counts are still held to
// the image's size, and a chain that does not lead forward ends the records.
template <class K>
void draw_form(const std::uint8_t* form, std::size_t total, RowCursor& row) noexcept
{
    // The current row's visible part, held here where no pixel store can touch it.
    std::size_t lo = row.lo, hi = row.hi;
    std::uint8_t* to_lo = row.to;
    const auto place = [&](std::size_t at, const std::uint8_t* from, std::uint32_t v, std::size_t n) {
        const std::size_t end = row.end;
        if (at >= lo && at < end && at + n - end < row.row_bytes() && row.whole_to_next()) {
            // From a row drawn whole into the next one, short of its end: two exact writes.
            const std::size_t head = end - at;
            if (from != nullptr)
                copy_exact<K>(to_lo + (at - lo), from, head);
            else
                fill_exact<K>(to_lo + (at - lo), v, at & 3u, head);
            row.next();
            if (from != nullptr)
                copy_exact<K>(row.to, from + head, n - head);
            else
                fill_exact<K>(row.to, v, end & 3u, n - head);
        } else {
            place_piece<K>(row, at, from, v, n);
        }
        lo = row.lo;
        hi = row.hi;
        to_lo = row.to;
    };
    std::size_t b = 0, p = 4;
    std::size_t r = load_word(form);
    while (b < total) {
        if (r >= p && b >= lo && b + K::kRunFixed < hi) {
            std::uint8_t* const from = to_lo + (b - lo);
            std::uint8_t* to = from;
            draw_pairs<K>(form, p, r, to, to_lo + (hi - lo));
            b += static_cast<std::size_t>(to - from);
        }
        const bool record_ahead = r >= p;
        const std::size_t lit = std::min(record_ahead ? r - p : (total - b + 3) & ~std::size_t{3}, total - b);
        if (lit != 0) {
            if (record_ahead && lit <= kBlockedPiece && b >= lo && b + lit + 16 <= hi) {
                std::uint8_t* to = to_lo + (b - lo);
                std::size_t i = 0;
                do {
                    K::copy16(to + i, form + p + i);
                    i += 16;
                } while (i < lit);
            } else if (b >= lo && b + lit < hi) {
                copy_exact<K>(to_lo + (b - lo), form + p, lit);
            } else {
                place(b, form + p, 0, lit);
            }
            b += lit;
            p += lit;
        }
        if (b >= total)
            break;
        const std::uint32_t value = load_word(form + p);
        const std::size_t n = std::min(std::size_t{load_word(form + p + 4)} * 4, total - b);
        r = load_word(form + p + 8);
        p += 12;
        // Items are whole words: byte b is byte 0 of one.
        if (n != 0 && n <= kBlockedPiece && b >= lo && b + n + 16 <= hi) {
            std::uint8_t* to = to_lo + (b - lo);
            std::size_t i = 0;
            do {
                K::fill16(to + i, value);
                i += 16;
            } while (i < n);
        } else if (b >= lo && b + n < hi) {
            fill_exact<K>(to_lo + (b - lo), value, 0, n);
        } else {
            place(b, nullptr, value, n);
        }
        b += n;
    }
}

// The search for runs, word by word: the plain level's, and the one the vector level
// takes near the image's end. next_run() gives the first word at or after word k where
// four equal words begin (or `words` when there is none), and in `end` the end of the
// run that begins there. It is called where a run ended (or at the image's start), so
// the word found begins a whole run of equal words: four equal words starting earlier
// would have been found.
struct PlainScan {
    static std::size_t run_end(const std::uint8_t* buf, std::size_t j, std::size_t words, std::uint32_t value) noexcept
    {
        while (j < words && load_word(buf + 4 * j) == value)
            ++j;
        return j;
    }

    static std::size_t next_run(const std::uint8_t* buf, std::size_t k, std::size_t words, std::size_t& end) noexcept
    {
        while (k + 3 < words) {
            const std::uint32_t a = load_word(buf + 4 * k);
            if (a != load_word(buf + 4 * k + 4)) {
                k += 1;
            } else if (a != load_word(buf + 4 * k + 8)) {
                k += 2;
            } else if (a != load_word(buf + 4 * k + 12)) {
                k += 3;
            } else {
                end = run_end(buf, k + 4, words, a);
                return k;
            }
        }
        end = words;
        return words;
    }
};

#if defined(__SSE2__)
// 32 words at a time as a mask of equal neighbours: bit j says word k + j equals the word
// after it. Four equal words beginning at k + j show as bits j, j + 1 and j + 2, so a
// mask settles the starts k .. k + 29, and the end of a run that begins there when it
// lies before k + 32; the search moves on 30 words a mask. Both come from bit counts
// rather than loops that stop at an unforeseen word, so that the short runs and gaps of
// a game's sprites cost no mispredicted branch each. The masks are 32 bits, which a
// 32-bit build holds in one register.
struct Sse2Scan {
    // Words q .. q + 3 against the words after them, as all-ones or zero lanes.
    static __m128i equal_lanes(const std::uint8_t* at, int q) noexcept
    {
        return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 4 * q)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 4 * q + 4)));
    }

    // Written out lane by lane, so that the lanes stay in registers.
    static unsigned equal_neighbours(const std::uint8_t* at) noexcept
    {
        // All-ones or zero lanes keep their value through the saturating packs.
        const __m128i low = _mm_packs_epi16(_mm_packs_epi32(equal_lanes(at, 0), equal_lanes(at, 4)),
                                            _mm_packs_epi32(equal_lanes(at, 8), equal_lanes(at, 12)));
        const __m128i high = _mm_packs_epi16(_mm_packs_epi32(equal_lanes(at, 16), equal_lanes(at, 20)),
                                             _mm_packs_epi32(equal_lanes(at, 24), equal_lanes(at, 28)));
        return static_cast<unsigned>(_mm_movemask_epi8(low)) |
               (static_cast<unsigned>(_mm_movemask_epi8(high)) << 16);
    }

    static std::size_t run_end(const std::uint8_t* buf, std::size_t j, std::size_t words, std::uint32_t value) noexcept
    {
        const __m128i v = _mm_set1_epi32(static_cast<int>(value));
        // Sixteen words a step while they all hold the value, then four at a time.
        for (; j + 16 <= words; j += 16) {
            const auto* at = reinterpret_cast<const __m128i*>(buf + 4 * j);
            const __m128i all = _mm_and_si128(
                _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(at), v), _mm_cmpeq_epi32(_mm_loadu_si128(at + 1), v)),
                _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(at + 2), v), _mm_cmpeq_epi32(_mm_loadu_si128(at + 3), v)));
            if (_mm_movemask_epi8(all) != 0xFFFF)
                break;
        }
        for (; j + 4 <= words; j += 4) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 4 * j));
            const unsigned equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi32(a, v)));
            if (equal != 0xFFFFu)
                return j + static_cast<std::size_t>(std::countr_one(equal)) / 4;
        }
        return PlainScan::run_end(buf, j, words, value);
    }

    static std::size_t next_run(const std::uint8_t* buf, std::size_t k, std::size_t words, std::size_t& end) noexcept
    {
        // A mask reads words k .. k + 32.
        for (; k + 33 <= words; k += 30) {
            const unsigned pairs = equal_neighbours(buf + 4 * k);
            // Bits 30 and 31 stay clear: the shifts bring in zeros.
            const unsigned starts = pairs & (pairs >> 1) & (pairs >> 2);
            if (starts == 0)
                continue;
            const auto a = static_cast<unsigned>(std::countr_zero(starts));
            // Zeros come in from the top, so the count stops at bit 32 - a at the latest.
            const auto t = static_cast<unsigned>(std::countr_one(pairs >> a));
            const std::size_t start = k + a;
            // Bit a + t - 1 is the last pair of the run; when it is bit 31, the run goes on
            // past word k + 32.
            end = a + t < 32 ? start + t + 1 : run_end(buf, k + 33, words, load_word(buf + 4 * start));
            return start;
        }
        return PlainScan::next_run(buf, k, words, end);
    }
};
#endif

// Moves a stretch of n literal bytes (whole words) to `to`. Short ones that move down the
// buffer go inline from the front, word by word or in 16-byte blocks, each read before
// it is written and the last block read before any, so that no byte is written before
// it was read; others (and the move up before the first record) go to memmove.
void move_stretch(std::uint8_t* to, const std::uint8_t* from, std::size_t n) noexcept
{
    if (to >= from || n > 256) {
        std::memmove(to, from, n);
    } else if (n < 16) {
        for (std::size_t i = 0; i < n; i += 4)
            store_word(to + i, load_word(from + i));
    } else {
        std::uint8_t last[16], block[16];
        std::memcpy(last, from + n - 16, 16);
        for (std::size_t i = 0; i + 16 < n; i += 16) {
            std::memcpy(block, from + i, 16);
            std::memcpy(to + i, block, 16);
        }
        std::memcpy(to + n - 16, last, 16);
    }
}

// Appends a run record at `out` and links it from the open link.
void write_record(std::uint8_t* buf, std::size_t& out, std::size_t& link, std::uint32_t value,
                  std::size_t count) noexcept
{
    store_word(buf + link, static_cast<std::uint32_t>(out));
    store_word(buf + out, value);
    store_word(buf + out + 4, static_cast<std::uint32_t>(count));
    link = out + 8;
    out += 12;
}

// Writes the form of the image's `words` words over them, in the buffer, and returns
// its size in bytes; returns 0 and leaves the buffer as it was when the image has no run,
// whose form is one word longer than the image. Scan gives the level's search for runs.
template <class Scan>
std::size_t encode(std::uint8_t* buf, std::size_t words) noexcept
{
    std::size_t out = 4;   // where the next item goes
    std::size_t link = 0;  // the link that still waits for the next record's offset
    std::size_t i = 0;     // the first word not yet written as an item
    if (words < 4)
        return 0;
    while (i < words) {
        std::size_t end = words;
        const std::size_t k = Scan::next_run(buf, i, words, end);
        if (k == words) {
            if (link == 0)
                return 0;
            move_stretch(buf + out, buf + 4 * i, 4 * (k - i));
            out += 4 * (k - i);
            break;
        }
        // Words i..k-1 stay literal. They move down in the buffer (or, before the first
        // record, one word up, onto word k), so the run's word is read first.
        const std::uint32_t value = load_word(buf + 4 * k);
        if (k > i) {
            move_stretch(buf + out, buf + 4 * i, 4 * (k - i));
            out += 4 * (k - i);
        }
        write_record(buf, out, link, value, end - k);
        i = end;
    }
    store_word(buf + link, 0);
    return out;
}

#if defined(__SSE2__)
// The drawing with every piece inlined, so that the 32-byte blocks are compiled under the
// attribute.
[[gnu::target("avx2"), gnu::flatten]] void draw_at_avx2(const std::uint8_t* form, std::size_t total, const Plane& dst,
                                                        std::int32_t w, std::int32_t h, std::int32_t x,
                                                        std::int32_t y) noexcept
{
    RowCursor rows(dst, w, h, x, y);
    draw_form<Avx2Blocks>(form, total, rows);
}
#endif

template <class K>
void draw_at(const std::uint8_t* form, std::size_t total, const Plane& dst, std::int32_t w, std::int32_t h,
             std::int32_t x, std::int32_t y) noexcept
{
    RowCursor rows(dst, w, h, x, y);
    draw_form<K>(form, total, rows);
}

constexpr CompressKernels kPlain{&encode<PlainScan>, &draw_at<PlainBlocks>};
#if defined(__SSE2__)
constexpr CompressKernels kSse2{&encode<Sse2Scan>, &draw_at<Sse2Blocks>};
constexpr CompressKernels kAvx2{&encode<Sse2Scan>, &draw_at_avx2};
#endif

}  // namespace

const CompressKernels& compress_kernels(Simd level) noexcept
{
#if defined(__SSE2__)
    return kernels_for(level, KernelTables<CompressKernels>{&kPlain, &kSse2, nullptr, &kAvx2});
#else
    return kernels_for(level, KernelTables<CompressKernels>{&kPlain});
#endif
}

}  // namespace quorvel::bank
