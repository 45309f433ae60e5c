// copy.h -- screen selection, the copy rectangle, the three rectangle copies and the
// wrap-around copy.
#pragma once

#include <cstdint>

#include "blit/state.h"
#include "quorvel.h"
#include "screen/plane.h"

namespace quorvel::blit {

// The side of the window that the wrap-around copy fills.
inline constexpr std::int32_t kWrapWidth = 640;
inline constexpr std::int32_t kWrapHeight = 480;

void select_source(const HostScreen* screen) noexcept;
void select_target(const HostScreen* screen) noexcept;
void set_copy_rect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) noexcept;

// Copies the w × h source rectangle at (x, y) to the target's current position in units
// of four pixels; the last w mod 4 pixels of each row are not copied.
TransferOutcome gcopy(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) noexcept;

// Copies the copy rectangle to the target's current position, skipping source pixels
// equal to `key` (a key outside 0..255 skips nothing).
TransferOutcome gcopy2(std::int32_t key) noexcept;

// As gcopy2; the call is clipped to the target (and, beyond that, to the source).
TransferOutcome gcopy2e(std::int32_t key) noexcept;

// The unit copy shared with the pattern effects: w / 4 units of four pixels per row from
// (t.sx, t.sy) on src to (t.dx, t.dy) on dst, in the defined order (rows from the top,
// units from the left, each unit read whole and then written). Pixels off either plane
// are neither read nor written.
void unit_copy(const screen::Plane& src, const screen::Plane& dst, screen::Transfer t) noexcept;

// The keyed pixel copy shared with other effects; same clipping as unit_copy.
void keyed_copy(const screen::Plane& src, const screen::Plane& dst, screen::Transfer t,
                std::int32_t key) noexcept;

// The wrap-around copy: the 640 × 480 source area at (sx, sy), shifted so that its
// top-left lands at (lx, ly) within the 640 × 480 window at `window` on dst, with what
// passes the window's right and bottom edges coming back at its left and top. Four unit
// copies, each clipped to both planes.
void wrap_copy(const screen::Plane& src, const screen::Plane& dst, screen::Point window, std::int32_t lx,
               std::int32_t ly, std::int32_t sx, std::int32_t sy) noexcept;

// The wrap-around copy on the selected screens, into the window at the target's position.
TransferOutcome fillcopy(std::int32_t lx, std::int32_t ly, std::int32_t sx, std::int32_t sy) noexcept;

}  // namespace quorvel::blit
