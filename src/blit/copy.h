// copy.h -- screen selection, the copy rectangle and the three rectangle copies.
#pragma once

#include <cstdint>

#include "quorvel.h"
#include "screen/plane.h"

namespace quorvel::blit {

void select_source(const HostScreen* screen) noexcept;
void select_target(const HostScreen* screen) noexcept;
void set_copy_rect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) noexcept;

// Copies the w × h source rectangle at (x, y) to the target's current position in units
// of four pixels; the last w mod 4 pixels of each row are not copied.
void gcopy(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) noexcept;

// Copies the copy rectangle to the target's current position, skipping source pixels
// equal to `key` (a key outside 0..255 skips nothing).
void gcopy2(std::int32_t key) noexcept;

// As gcopy2; the call is clipped to the target (and, beyond that, to the source).
void gcopy2e(std::int32_t key) noexcept;

// The unit copy shared with the pattern effects: w / 4 units of four pixels per row from
// (t.sx, t.sy) on src to (t.dx, t.dy) on dst, in the defined order (rows from the top,
// units from the left, each unit read whole and then written). Pixels off either plane
// are neither read nor written.
void unit_copy(const screen::Plane& src, const screen::Plane& dst, screen::Transfer t) noexcept;

// The keyed pixel copy shared with other effects; same clipping as unit_copy.
void keyed_copy(const screen::Plane& src, const screen::Plane& dst, screen::Transfer t,
                std::int32_t key) noexcept;

}  // namespace quorvel::blit
