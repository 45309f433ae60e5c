// rotate.h -- the rotated copy and its three setters.
#pragma once

#include <array>
#include <cstdint>

#include "blit/state.h"

namespace quorvel::blit {

// 256 × sin(2πi / 256) and −256 × cos(2πi / 256), truncated toward zero, for the 256
// angles of a full turn.
extern const std::array<std::int32_t, 256> SIN256;
extern const std::array<std::int32_t, 256> NEGCOS256;

// The centre of the turn in source coordinates (negative: the middle of the rectangle,
// each axis by itself) and the angle, of which the low 8 bits are kept.
void rotset(std::int32_t centre_x, std::int32_t centre_y, std::int32_t angle) noexcept;

// The source rectangle to turn.
void rotpos(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) noexcept;

// The source window that sampling may read; a negative x selects the whole source but its
// last column and last row. A window reaching off the source is cut to the source.
void rotclip(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) noexcept;

// Draws the rectangle, turned about the centre, into a dw × dh area at the target's
// current position, clipped to the target. Samples outside the window take `fill` (its
// low 8 bits; a negative fill leaves the target pixel as it was); source pixels equal
// to `key` are skipped (a key outside 0..255 equals no pixel). Every call then moves the
// centre to the window's first corner, also when dw or dh is 0 or less and nothing is
// drawn.
TransferOutcome rotcopy(std::int32_t dw, std::int32_t dh, std::int32_t fill, std::int32_t key) noexcept;

}  // namespace quorvel::blit
