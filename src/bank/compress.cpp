// compress.cpp -- the word run-length form of 8-bit slots: encoder, drawing, base copies.
//
// The form fills the slot's buffer exactly; every number in it is a little-endian 32-bit
// word and every offset counts bytes from the start of the buffer:
//   +0   first_run   offset of the first run record, or 0 when there is none
//   +4   items       the image's words in buffer order (bottom row first), each either
//                    a literal word (4 bytes: four pixels as they stand) or a run record
//                    (12 bytes: value, count ≥ 4, next_run = offset of the next record
//                    or 0).
// An item is a run record exactly when its offset is the one announced by first_run or
// by the previous record's next_run, so literal words may hold any value. Runs are found
// over whole words: four or more equal neighbouring words become one record, shorter
// runs stay literal words. The size is 4 + 4 × literals + 12 × records; with no record
// that is one word more than the image.
//
// The image is the slot's width × height bytes taken in buffer order; a word may cross
// the end of a row (widths that are not multiples of 4), and drawing puts each of its
// bytes in its own row. When width × height is not a multiple of 4 the last word is
// padded with zeros, which drawing drops.
//
// The encoder works in the slot's own buffer. It looks ahead for the next four equal
// words, moves the literal words before them to their place and then writes the run's
// record, so the items written never reach past the words already read, with two
// exceptions: before the first record the literal words move one word up, onto the first
// word of the run after them, which is therefore read first; and the one extra word of a
// form without records, for which the buffer is enlarged before it is written.
#include "bank/compress.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/memory.h"

namespace quorvel::bank {
namespace {

using screen::Plane;

std::uint32_t load_word(const std::uint8_t* at) noexcept
{
    std::uint8_t b[4];
    std::memcpy(b, at, 4);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

void store_word(std::uint8_t* at, std::uint32_t v) noexcept
{
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    std::memcpy(at, b, 4);
}

// Copies n bytes between buffers that do not overlap. Items are mostly a few words long,
// where a library call costs more than the copy: those move as two overlapping blocks
// that cover them.
void copy_bytes(std::uint8_t* to, const std::uint8_t* from, std::size_t n) noexcept
{
    if (n > 32) {
        std::memcpy(to, from, n);
        return;
    }
    if (n >= 16) {
        std::uint8_t head[16], tail[16];
        std::memcpy(head, from, 16);
        std::memcpy(tail, from + n - 16, 16);
        std::memcpy(to, head, 16);
        std::memcpy(to + n - 16, tail, 16);
        return;
    }
    if (n >= 4) {
        std::uint8_t head[8], tail[8];
        const std::size_t half = n >= 8 ? 8 : 4;
        std::memcpy(head, from, half);
        std::memcpy(tail, from + n - half, half);
        std::memcpy(to, head, half);
        std::memcpy(to + n - half, tail, half);
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
        to[i] = from[i];
}

void copy16(std::uint8_t* to, const std::uint8_t* from) noexcept
{
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
#else
    std::uint8_t held[16];
    std::memcpy(held, from, 16);
    std::memcpy(to, held, 16);
#endif
}

// Writes `bytes` bytes (a multiple of 16) of the repeating word v (byte k of it is v >> 8k).
void fill16(std::uint8_t* to, std::size_t bytes, std::uint32_t v) noexcept
{
#if defined(__SSE2__)
    // x86 is little-endian: lane bytes land in the order of v's bytes.
    const __m128i wide = _mm_set1_epi32(static_cast<int>(v));
    for (std::size_t i = 0; i < bytes; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), wide);
#else
    for (std::size_t i = 0; i < bytes; i += 4)
        store_word(to + i, v);
#endif
}

// True when the four bytes of the word are equal: one colour, which memset fills fastest.
bool is_one_byte(std::uint32_t value) noexcept { return value == (value & 0xFFu) * 0x01010101u; }

constexpr std::size_t round16(std::size_t n) noexcept { return (n + 15) & ~std::size_t{15}; }

// Items are written in image order and together cover every byte of it, so an item may
// be written in whole 16-byte blocks that run past its end as long as they stay where
// later items write anyway: `room` bytes from `to` (the rest of the image, or of the
// row's visible part). Literal words may be read as far as `readable` bytes (the rest of
// the form that certainly exists). Both are inlined into the walk: they run once per item.

[[gnu::always_inline]] inline void copy_item(std::uint8_t* to, const std::uint8_t* from, std::size_t n,
                                             std::size_t room, std::size_t readable) noexcept
{
    const std::size_t blocks = round16(n);
    if (n <= 256 && blocks <= room && blocks <= readable) {
        for (std::size_t i = 0; i < blocks; i += 16)
            copy16(to + i, from + i);
        return;
    }
    copy_bytes(to, from, n);
}

// Writes n bytes of the repeating word `value`, the first of them byte `phase` of it.
[[gnu::always_inline]] inline void fill_item(std::uint8_t* to, std::size_t n, std::uint32_t value,
                                             std::size_t phase, std::size_t room) noexcept
{
    if (n >= 64 && is_one_byte(value)) {
        std::memset(to, static_cast<int>(value & 0xFFu), n);
        return;
    }
    const unsigned shift = 8u * static_cast<unsigned>(phase);
    const std::uint32_t v = shift == 0 ? value : (value >> shift) | (value << (32u - shift));
    if (round16(n) <= room) {
        fill16(to, round16(n), v);
        return;
    }
    const std::size_t whole = n & ~std::size_t{15};
    fill16(to, whole, v);
    std::size_t i = whole;
    for (; i + 4 <= n; i += 4)
        store_word(to + i, v);
    for (unsigned k = 0; i < n; ++i, k += 8)
        to[i] = static_cast<std::uint8_t>(v >> k);
}

// Destination of an image whose bytes land one after another: the slot covers whole rows
// of a plane whose stride is the slot's width, so byte b goes to base + b.
class BlockWriter {
public:
    BlockWriter(std::uint8_t* base, std::size_t total) noexcept : base_(base), total_(total) {}
    void copy(const std::uint8_t* from, std::size_t n, std::size_t readable) noexcept
    {
        copy_item(base_ + at_, from, n, total_ - at_, readable);
        at_ += n;
    }
    void fill(std::uint32_t value, std::size_t n) noexcept
    {
        fill_item(base_ + at_, n, value, at_ & 3u, total_ - at_);
        at_ += n;
    }

private:
    std::uint8_t* base_;
    std::size_t total_;
    std::size_t at_ = 0;
};

// Destination in general: byte b of the image is slot pixel (b mod w) of buffer row b / w,
// which is drawn at (x + b mod w, y + h - 1 - b / w); bytes whose pixel is off the plane
// are dropped. The visible columns [lo, hi) are the same on every row.
class RowWriter {
public:
    RowWriter(const Plane& dst, std::int32_t w, std::int32_t h, std::int32_t x, std::int32_t y) noexcept
        : dst_(dst), w_(static_cast<std::size_t>(w)), h_(h), x_(x), y_(y)
    {
        lo_ = static_cast<std::size_t>(std::max<std::int64_t>(0, -std::int64_t{x}));
        hi_ = static_cast<std::size_t>(std::clamp<std::int64_t>(std::int64_t{dst.width} - x, 0, w));
        whole_rows_ = lo_ == 0 && hi_ == w_;
        enter_row();
    }
    void copy(const std::uint8_t* from, std::size_t n, std::size_t readable) noexcept
    {
        advance(n, [from, readable](std::uint8_t* to, std::size_t offset, std::size_t count, std::size_t,
                                    std::size_t room) {
            copy_item(to, from + offset, count, room, readable - offset);
        });
    }
    void fill(std::uint32_t value, std::size_t n) noexcept
    {
        advance(n, [value](std::uint8_t* to, std::size_t, std::size_t count, std::size_t phase, std::size_t room) {
            fill_item(to, count, value, phase, room);
        });
    }

private:
    // Hands each visible stretch of the next n image bytes to emit(to, offset within the
    // n, count, phase of its first byte within the image's words, room to the end of the
    // row's visible part).
    template <typename Emit>
    void advance(std::size_t n, Emit emit) noexcept
    {
        if (whole_rows_ && row_ != nullptr && col_ + n < w_) {
            // Most items lie inside one row that is drawn whole.
            emit(row_ + col_, 0, n, at_ & 3u, w_ - col_);
            col_ += n;
            at_ += n;
            return;
        }
        std::size_t done = 0;
        while (done < n) {
            const std::size_t k = std::min(n - done, w_ - col_);
            if (row_ != nullptr) {
                const std::size_t a = std::max(col_, lo_), b = std::min(col_ + k, hi_);
                if (a < b)
                    emit(row_ + (a - lo_), done + (a - col_), b - a, (at_ + (a - col_)) & 3u, hi_ - a);
            }
            done += k;
            col_ += k;
            at_ += k;
            if (col_ == w_) {
                col_ = 0;
                ++buffer_row_;
                enter_row();
            }
        }
    }

    void enter_row() noexcept
    {
        const std::int64_t screen_row = std::int64_t{y_} + h_ - 1 - buffer_row_;
        row_ = nullptr;
        if (lo_ < hi_ && screen_row >= 0 && screen_row < dst_.height && buffer_row_ < h_)
            row_ = dst_.at(static_cast<std::int32_t>(x_ + static_cast<std::int64_t>(lo_)),
                           static_cast<std::int32_t>(screen_row));
    }

    const Plane& dst_;
    std::size_t w_;
    std::int32_t h_, x_, y_;
    std::size_t lo_ = 0, hi_ = 0;
    bool whole_rows_ = false;  // every column of the slot lies on the plane
    std::int32_t buffer_row_ = 0;
    std::size_t col_ = 0;          // column of the next byte in its buffer row
    std::size_t at_ = 0;           // offset of the next byte in the image
    std::uint8_t* row_ = nullptr;  // where column lo_ of the current row goes; null when off
};

// Walks the form and hands the image to the writer as copies of literal words and fills
// of run records, total bytes in all. The form is the encoder's own, so the chain is
// trusted; the byte counts are still held to the image's size.
template <typename Writer>
void walk_form(const std::uint8_t* form, std::size_t total, Writer& out) noexcept
{
    std::size_t b = 0, p = 4;
    std::size_t r = load_word(form);
    while (b < total) {
        if (p == r) {
            const std::size_t count = load_word(form + p + 4);
            const std::size_t n = std::min(count * 4, total - b);
            out.fill(load_word(form + p), n);
            b += n;
            r = load_word(form + p + 8);
            p += 12;
            continue;
        }
        // Literal words up to the next record, or to the end of the image.
        const std::size_t left = (total - b + 3) / 4;
        const std::size_t words = r > p && r - p >= 4 ? std::min((r - p) / 4, left) : left;
        const std::size_t n = std::min(words * 4, total - b);
        // The form holds at least these literal words and the record after them.
        out.copy(form + p, n, r > p ? r + 12 - p : words * 4);
        b += n;
        p += words * 4;
    }
}

// The first word at or after word k where four equal words begin, or `words` when there
// is none. Called where a run ended (or at the image's start), so the word found begins
// a whole run of equal words: four equal words starting earlier would have been found.
std::size_t find_run(const std::uint8_t* buf, std::size_t k, std::size_t words) noexcept
{
    while (k + 3 < words) {
#if defined(__SSE2__)
        // Four words at a time while no word equals the next one.
        for (; k + 4 < words; k += 4) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 4 * k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 4 * k + 4));
            const int equal = _mm_movemask_epi8(_mm_cmpeq_epi32(a, b));
            if (equal != 0) {
                k += static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(equal))) / 4;
                break;
            }
        }
        if (k + 3 >= words)
            break;
#endif
        const std::uint32_t a = load_word(buf + 4 * k);
        if (a != load_word(buf + 4 * k + 4))
            k += 1;
        else if (a != load_word(buf + 4 * k + 8))
            k += 2;
        else if (a != load_word(buf + 4 * k + 12))
            k += 3;
        else
            return k;
    }
    return words;
}

// The end of the run of `value` that continues at word j.
std::size_t run_end(const std::uint8_t* buf, std::size_t j, std::size_t words, std::uint32_t value) noexcept
{
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(static_cast<int>(value));
    for (; j + 4 <= words; j += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 4 * j));
        const unsigned equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi32(a, v)));
        if (equal != 0xFFFFu)
            return j + static_cast<std::size_t>(std::countr_one(equal)) / 4;
    }
#endif
    while (j < words && load_word(buf + 4 * j) == value)
        ++j;
    return j;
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

}  // namespace

std::uint32_t compress_slot(std::int32_t n) noexcept
{
    ChibiSlot* slot = slot_at(n);
    if (slot == nullptr || slot->pixels == nullptr || slot->is_24bit != 0 || slot->is_compressed != 0)
        return 0;
    const std::size_t bytes = plain_bytes(*slot);
    const std::size_t words = (bytes + 3) / 4;
    std::size_t capacity = bytes;
    if (bytes % 4 != 0) {
        // Nothing is changed yet, so a failure here leaves the slot as it was.
        auto* grown = static_cast<std::uint8_t*>(mem::resize(slot->pixels, words * 4));
        if (grown == nullptr)
            return 0;
        std::memset(grown + bytes, 0, words * 4 - bytes);
        slot->pixels = grown;
        capacity = words * 4;
    }

    std::uint8_t* buf = slot->pixels;
    std::size_t out = 4;   // where the next item goes
    std::size_t link = 0;  // the link that still waits for the next record's offset
    std::size_t i = 0;     // the first word not yet written as an item
    while (i < words) {
        const std::size_t k = find_run(buf, i, words);
        // Words i..k-1 stay literal. They move down in the buffer (or, before the first
        // record, one word up, onto word k), so the run's word is read first.
        const std::uint32_t value = k < words ? load_word(buf + 4 * k) : 0;
        if (k > i) {
            const std::size_t stretch = 4 * (k - i);
            if (out + stretch > capacity) {
                // Only the last stretch of a form without records outgrows the image.
                auto* grown = static_cast<std::uint8_t*>(mem::resize(buf, out + stretch));
                if (grown == nullptr) {
                    release_slot(n);
                    return 0;
                }
                slot->pixels = buf = grown;
            }
            std::memmove(buf + out, buf + 4 * i, stretch);
            out += stretch;
        }
        if (k == words)
            break;
        const std::size_t end = run_end(buf, k + 4, words, value);
        write_record(buf, out, link, value, end - k);
        i = end;
    }
    const std::size_t size = out;
    store_word(buf + link, 0);
    if (size < capacity) {
        auto* shrunk = static_cast<std::uint8_t*>(mem::resize(buf, size));
        if (shrunk == nullptr) {
            release_slot(n);
            return 0;
        }
        slot->pixels = shrunk;
    }
    slot->is_compressed = 1;
    return static_cast<std::uint32_t>(size);
}

void draw_compressed_slot(const ChibiSlot& slot, const Plane& dst, std::int32_t x, std::int32_t y) noexcept
{
    if (slot.pixels == nullptr || slot.is_compressed == 0 || slot.is_24bit != 0 || dst.bytes_per_pixel != 1)
        return;
    std::int32_t cx = x, cy = y, cw = slot.width, ch = slot.height;
    if (!screen::clip_area(dst, cx, cy, cw, ch))
        return;
    const std::size_t total = static_cast<std::size_t>(slot.width) * static_cast<std::size_t>(slot.height);
    if (x == 0 && slot.width == dst.width && dst.stride == static_cast<std::size_t>(slot.width) && cy == y &&
        ch == slot.height) {
        BlockWriter out(dst.row(y + slot.height - 1), total);
        walk_form(slot.pixels, total, out);
        return;
    }
    RowWriter out(dst, slot.width, slot.height, x, y);
    walk_form(slot.pixels, total, out);
}

void copy_slot_pixels(std::int32_t s, std::int32_t t) noexcept
{
    const ChibiSlot* base = slot_at(s);
    const ChibiSlot* target = slot_at(t);
    if (base == nullptr || target == nullptr || base == target || base->pixels == nullptr ||
        target->pixels == nullptr || target->is_compressed != 0)
        return;
    if (base->width > target->width || base->height > target->height)
        return;
    if (base->is_compressed != 0) {
        draw_compressed_slot(*base, screen::packed_plane(target->pixels, target->width, target->height, 1), 0, 0);
        return;
    }
    // Width and height of the base are at most the target's, so its width × height bytes
    // fit into the target's buffer; a 24-bit base gives the first of its bytes.
    const std::size_t bytes = static_cast<std::size_t>(base->width) * static_cast<std::size_t>(base->height);
    std::memcpy(target->pixels, base->pixels, bytes);
}

}  // namespace quorvel::bank
