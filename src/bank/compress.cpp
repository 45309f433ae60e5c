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
// The encoder works in the slot's own buffer: when a run ends, every word up to and
// including the one that ended it has been read, and the items written so far never
// reach past the words read, except for the one extra word of a form without records,
// for which the buffer is enlarged before it is written.
#include "bank/compress.h"

#include <algorithm>
#include <cstring>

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

// Writes n bytes of the repeating four bytes `value`, starting at byte `phase` of them.
void fill_pattern(std::uint8_t* to, std::size_t n, const std::uint8_t* value, std::size_t phase) noexcept
{
    std::uint8_t pattern[16];
    for (std::size_t j = 0; j < sizeof pattern; ++j)
        pattern[j] = value[(phase + j) & 3u];
    std::size_t i = 0;
    for (; i + sizeof pattern <= n; i += sizeof pattern)
        std::memcpy(to + i, pattern, sizeof pattern);
    std::memcpy(to + i, pattern, n - i);
}

// Destination of an image whose bytes land one after another: the slot covers whole rows
// of a plane whose stride is the slot's width, so byte b goes to base + b.
class BlockWriter {
public:
    explicit BlockWriter(std::uint8_t* base) noexcept : base_(base) {}
    void copy(const std::uint8_t* from, std::size_t n) noexcept
    {
        std::memcpy(base_ + at_, from, n);
        at_ += n;
    }
    void fill(const std::uint8_t* value, std::size_t n) noexcept
    {
        fill_pattern(base_ + at_, n, value, at_ & 3u);
        at_ += n;
    }

private:
    std::uint8_t* base_;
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
        enter_row();
    }
    void copy(const std::uint8_t* from, std::size_t n) noexcept
    {
        advance(n, [from](std::uint8_t* to, std::size_t offset, std::size_t count, std::size_t) {
            std::memcpy(to, from + offset, count);
        });
    }
    void fill(const std::uint8_t* value, std::size_t n) noexcept
    {
        advance(n, [value](std::uint8_t* to, std::size_t, std::size_t count, std::size_t phase) {
            fill_pattern(to, count, value, phase);
        });
    }

private:
    // Hands each visible stretch of the next n image bytes to emit(to, offset within the
    // n, count, phase of its first byte within the image's words).
    template <typename Emit>
    void advance(std::size_t n, Emit emit) noexcept
    {
        std::size_t done = 0;
        while (done < n) {
            const std::size_t k = std::min(n - done, w_ - col_);
            if (row_ != nullptr) {
                const std::size_t a = std::max(col_, lo_), b = std::min(col_ + k, hi_);
                if (a < b)
                    emit(row_ + (a - lo_), done + (a - col_), b - a, (at_ + (a - col_)) & 3u);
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
    std::int32_t buffer_row_ = 0;
    std::size_t col_ = 0;      // column of the next byte in its buffer row
    std::size_t at_ = 0;       // offset of the next byte in the image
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
            out.fill(form + p, n);
            b += n;
            r = load_word(form + p + 8);
            p += 12;
            continue;
        }
        // Literal words up to the next record, or to the end of the image.
        const std::size_t left = (total - b + 3) / 4;
        const std::size_t words = r > p && r - p >= 4 ? std::min((r - p) / 4, left) : left;
        const std::size_t n = std::min(words * 4, total - b);
        out.copy(form + p, n);
        b += n;
        p += words * 4;
    }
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
    const auto emit = [&](std::uint32_t value, std::size_t count) {
        if (count >= 4) {
            store_word(buf + link, static_cast<std::uint32_t>(out));
            store_word(buf + out, value);
            store_word(buf + out + 4, static_cast<std::uint32_t>(count));
            link = out + 8;
            out += 12;
            return;
        }
        for (std::size_t k = 0; k < count; ++k, out += 4)
            store_word(buf + out, value);
    };

    std::uint32_t value = load_word(buf);
    std::size_t run = 1;
    for (std::size_t i = 1; i < words; ++i) {
        const std::uint32_t next = load_word(buf + 4 * i);
        if (next == value) {
            ++run;
            continue;
        }
        emit(value, run);
        value = next;
        run = 1;
    }

    const std::size_t size = out + (run >= 4 ? 12 : 4 * run);
    if (size > capacity) {
        auto* grown = static_cast<std::uint8_t*>(mem::resize(buf, size));
        if (grown == nullptr) {
            release_slot(n);
            return 0;
        }
        slot->pixels = buf = grown;
    }
    emit(value, run);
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
        BlockWriter out(dst.row(y + slot.height - 1));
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
