// compress.h -- compressed 8-bit slots: the word run-length form, its drawing, and base
// copies for the slot loaders.
#pragma once

#include <cstdint>

#include "bank/bank.h"
#include "screen/plane.h"

namespace quorvel::bank {

// What a compression came to, one value per reason (worded in bank/reasons.cpp); every
// value but compressed gives the status 0.
enum class CompressResult : std::int32_t {
    compressed = 0,
    outside_table,       // n lies outside 0..2047
    empty_slot,
    full_colour,         // a 24-bit slot
    already_compressed,
    no_memory,           // the buffer could not grow before the form was begun: the slot is as it was
    no_memory_released,  // it could not be resized once the form was begun: the slot is released
};

struct CompressOutcome {
    std::uint32_t size = 0;  // of the form in bytes; 0 unless compressed
    CompressResult result = CompressResult::compressed;
};

// Compresses plain 8-bit slot n in place and returns the size of the form in bytes.
// Returns size 0 and changes nothing for a number outside 0..2047, an empty, 24-bit or
// already compressed slot; returns size 0 with the slot released when the buffer cannot
// be resized after the form was begun.
CompressOutcome compress_slot(std::int32_t n) noexcept;

// Draws compressed slot `slot` onto the 8-bit plane `dst` with its top-left corner at
// (x, y), y counted from the top; pixels off the plane are not written. Draws nothing for
// a slot that is not compressed or a plane that is not 8-bit.
void draw_compressed_slot(const ChibiSlot& slot, const screen::Plane& dst, std::int32_t x, std::int32_t y) noexcept;

// Copies the image of base slot s into the existing buffer of slot t, which a loader is
// about to decode into: a compressed base is drawn in t's top-left corner, any other base
// contributes the first width × height bytes of its buffer, copied to the start of t's.
// Does nothing when s or t lies outside 0..2047, when either is empty, when s is wider or
// higher than t, when s and t are the same slot, or when t is compressed (its buffer
// holds the form, not width × height pixels).
void copy_slot_pixels(std::int32_t s, std::int32_t t) noexcept;

}  // namespace quorvel::bank
