// bank.h -- the image bank: 2048 numbered slots that keep images between calls.
//
// A slot holds one image in the bank's own memory, in one of three forms:
//   plain 8-bit   width × height bytes, packed rows (stride = width), bottom row first;
//   24-bit        width × height × 3 bytes, packed rows of 3 × width bytes, bottom row
//                 first, each pixel's three bytes as the screen held them;
//   compressed    an 8-bit image in the word run-length form of compress.h.
// A slot is empty exactly when `pixels` is null; an empty slot's other fields are 0.
// Every filled slot has width ≥ 1, height ≥ 1 and a plain size (width × height × bytes
// per pixel) of at most INT32_MAX bytes; make_slot() and remake_slot() are the only ways a
// slot gets a buffer.
//
// Captures and draws work on the slot's area with its top-left corner at the screen's
// current position and are clipped to the screen: a capture stores 0 wherever the area
// lies off the screen, a draw leaves off-screen pixels unwritten. A slot exactly as large
// as the screen is always drawn at (0, 0), whatever the current position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quorvel.h"
#include "screen/plane.h"

namespace quorvel::bank {

constexpr std::int32_t kSlotCount = 2048;

struct ChibiSlot {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t is_24bit = 0;       // 1: three bytes per pixel
    std::uint8_t is_compressed = 0;  // 1: `pixels` holds the compressed form
    std::uint8_t* pixels = nullptr;  // the slot's own buffer; null when empty
};

struct BankState {
    ChibiSlot slots[kSlotCount];
    std::uint8_t bank_initialised = 0;
};

BankState& state() noexcept;

// Releases every buffer and returns the bank to its state at load (for tests).
void reset_state() noexcept;

// Slot n, or nullptr when n lies outside 0..2047.
ChibiSlot* slot_at(std::int32_t n) noexcept;

// Releases slot n's buffer, if any, and zeroes the slot. Numbers outside 0..2047 are ignored.
void release_slot(std::int32_t n) noexcept;

// Releases slot n, then gives it a new plain buffer of width × height pixels (1 or 3 bytes
// each), whose content is not set. Returns the buffer, or nullptr when n is out of range,
// a size is below 1, the size exceeds INT32_MAX bytes or the memory cannot be had; the
// slot is then empty.
std::uint8_t* make_slot(std::int32_t n, std::int32_t width, std::int32_t height, bool is_24bit) noexcept;

// As make_slot(), but a slot that already holds an image keeps its buffer: as it is when
// it holds a plain image of exactly the new image's bytes (its old content stays until the
// caller overwrites it), resized otherwise (compressed, or of another size). Sparing the
// allocator spares the first touch of fresh pages, which for a screen-sized buffer costs
// many times filling it. When the resize fails the slot is left empty.
std::uint8_t* remake_slot(std::int32_t n, std::int32_t width, std::int32_t height, bool is_24bit) noexcept;

// The packed rows of a plain or 24-bit slot; empty for an empty or compressed slot.
screen::Plane slot_plane(const ChibiSlot& slot) noexcept;

// The bytes a plain or 24-bit slot's buffer holds.
std::size_t plain_bytes(const ChibiSlot& slot) noexcept;

// Empties the table the first time it is called (releasing any buffers); later calls do nothing.
void init_bank() noexcept;

// What a capture came to, one value per reason (worded in bank/reasons.cpp); the status
// is 0 for every one.
enum class CaptureResult : std::int32_t {
    captured = 0,   // (an area partly off the screen keeps 0 where it lies off)
    outside_table,  // n lies outside 0..2047: nothing changes
    bad_size,       // a size below 1, or more bytes than a slot holds: the slot is left empty
    no_memory,      // the slot is left empty
    no_screen,      // the screen has no pixels of the slot's depth: the slot holds zeros
};

struct CaptureOutcome {
    CaptureResult result = CaptureResult::captured;
    screen::ScreenFault fault = screen::ScreenFault::none;  // why the screen has no pixels
    std::int32_t width = 0;                                 // the slot's width, after the width rule
};

// Captures the slot-sized area at the screen's current position into slot n: 8-bit with
// the width rounded down to a multiple of 4, or 24-bit with the width rule
// width = (4 × ((3 × w) / 4)) / 3. Out-of-range numbers change nothing; any other call
// replaces the slot's image, and sizes that cannot be held leave it empty. A slot that
// holds a plain image of the same byte size keeps its buffer.
CaptureOutcome capture(const HostScreen* screen, std::int32_t n, std::int32_t w, std::int32_t h) noexcept;
CaptureOutcome capture_full_colour(const HostScreen* screen, std::int32_t n, std::int32_t w, std::int32_t h) noexcept;

// What a draw of a slot came to (worded in bank/reasons.cpp); the status is 0 for every one.
enum class PutResult : std::int32_t {
    drawn = 0,      // (clipped to the screen: possibly no pixel)
    outside_table,  // n lies outside 0..2047
    empty_slot,     // the slot holds no image
    no_pixels,      // the screen has no pixels of the slot's depth to draw on
};

struct PutOutcome {
    PutResult result = PutResult::drawn;
    screen::ScreenFault fault = screen::ScreenFault::none;  // for no_pixels
    bool full_colour = false;                               // the slot holds a 24-bit image
};

// Draws slot n onto the screen at its current position (at (0, 0) when the slot is as
// large as the screen): 24-bit slots onto a 24-bit screen, the others onto an 8-bit one.
PutOutcome put(const HostScreen* screen, std::int32_t n) noexcept;

// Releases slots a..b (or a alone when a ≥ b), after clamping both into 0..2047.
void free_slots(std::int32_t a, std::int32_t b) noexcept;
void free_all_slots() noexcept;

// The value `code` asks about (1 width, 2 height, 3 compressed, 4 24-bit, else 1);
// 0 for an empty slot or a number outside 0..2047.
std::int32_t slot_info(std::int32_t n, std::int32_t code) noexcept;

}  // namespace quorvel::bank
