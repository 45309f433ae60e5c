// compress.cpp -- the word run-length form of 8-bit slots: compression, drawing and base
// copies, over the loops of compress_kernels.cpp.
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
// form without records: there the encoder changes nothing, and the buffer is enlarged
// before the words move up one word behind the first_run word.
#include "bank/compress.h"

#include <cstring>

#include "bank/compress_kernels.h"
#include "common/copy.h"
#include "common/memory.h"
#include "common/simd.h"

namespace quorvel::bank {

using screen::Plane;

CompressOutcome compress_slot(std::int32_t n) noexcept
{
    const auto refuse = [](CompressResult r) { return CompressOutcome{0, r}; };
    ChibiSlot* slot = slot_at(n);
    if (slot == nullptr)
        return refuse(CompressResult::outside_table);
    if (slot->pixels == nullptr)
        return refuse(CompressResult::empty_slot);
    if (slot->is_24bit != 0)
        return refuse(CompressResult::full_colour);
    if (slot->is_compressed != 0)
        return refuse(CompressResult::already_compressed);
    const std::size_t bytes = plain_bytes(*slot);
    const std::size_t words = (bytes + 3) / 4;
    std::size_t capacity = bytes;
    if (bytes % 4 != 0) {
        // Nothing is changed yet, so a failure here leaves the slot as it was.
        auto* grown = static_cast<std::uint8_t*>(mem::resize(slot->pixels, words * 4));
        if (grown == nullptr)
            return refuse(CompressResult::no_memory);
        std::memset(grown + bytes, 0, words * 4 - bytes);
        slot->pixels = grown;
        capacity = words * 4;
    }

    std::uint8_t* buf = slot->pixels;
    std::size_t size = compress_kernels(simd_level()).encode(buf, words);
    if (size == 0) {
        // No run: the form is the literal words after the first_run word, one word more
        // than the image.
        size = 4 * words + 4;
        auto* grown = static_cast<std::uint8_t*>(mem::resize(buf, size));
        if (grown == nullptr) {
            release_slot(n);
            return refuse(CompressResult::no_memory_released);
        }
        slot->pixels = buf = grown;
        std::memmove(buf + 4, buf, 4 * words);
        store_word(buf, 0);
    }
    if (size < capacity) {
        auto* shrunk = static_cast<std::uint8_t*>(mem::resize(buf, size));
        if (shrunk == nullptr) {
            release_slot(n);
            return refuse(CompressResult::no_memory_released);
        }
        slot->pixels = shrunk;
    }
    slot->is_compressed = 1;
    return {static_cast<std::uint32_t>(size), CompressResult::compressed};
}

void draw_compressed_slot(const ChibiSlot& slot, const Plane& dst, std::int32_t x, std::int32_t y) noexcept
{
    if (slot.pixels == nullptr || slot.is_compressed == 0 || slot.is_24bit != 0 || dst.bytes_per_pixel != 1)
        return;
    std::int32_t cx = x, cy = y, cw = slot.width, ch = slot.height;
    if (!screen::clip_area(dst, cx, cy, cw, ch))
        return;
    const std::size_t total = static_cast<std::size_t>(slot.width) * static_cast<std::size_t>(slot.height);
    compress_kernels(simd_level()).draw(slot.pixels, total, dst, slot.width, slot.height, x, y);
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
    copy_bytes(target->pixels, base->pixels, bytes);
}

}  // namespace quorvel::bank
