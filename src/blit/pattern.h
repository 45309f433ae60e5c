// pattern.h -- checkerboard copies and fills (checkerboard.cpp), mosaic and block fill (mosaic.cpp).
#pragma once

#include <cstdint>

#include "blit/state.h"
#include "quorvel.h"
#include "screen/plane.h"

namespace quorvel::blit {

// Copies every other pixel of the t.w × t.h rectangle from (t.sx, t.sy) on src to
// (t.dx, t.dy) on dst: row v copies the column offsets u with u mod 2 = v mod 2 and
// u < 2 × (t.w / 2), so the pattern's phase is the rectangle's own. Pixels whose source
// or target lies off its plane are neither read nor written.
void mesh_copy(const screen::Plane& src, const screen::Plane& dst, screen::Transfer t) noexcept;

// Writes `colour` to every pixel (x, y) of the w × h area at (x0, y0) with x + y even
// (the screen's own phase); the area is clipped to the plane.
void mesh_fill(const screen::Plane& dst, std::int32_t x0, std::int32_t y0, std::int32_t w, std::int32_t h,
               std::uint8_t colour) noexcept;

// Sets every pixel of the w × h rectangle at (x, y) to `colour`, clipped to the plane.
void block_fill(const screen::Plane& dst, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                std::uint8_t colour) noexcept;

// A mosaic of the w × h area at `from` on src, drawn at `to` on dst in blocks of
// block × block pixels (narrower and lower blocks at the right and bottom edges). Each
// block takes the colour of the source pixel at its centre; a block whose sample equals
// key AND 255 (key >= 0), or lies off the source, is left as it was. Blocks are drawn
// row by row from the top, each sampled just before it is drawn. A block size below 1
// draws nothing.
void mosaic(const screen::Plane& src, screen::Point from, const screen::Plane& dst, screen::Point to,
            std::int32_t w, std::int32_t h, std::int32_t block, std::int32_t key) noexcept;

// The operations on the selected screens (and, for mesh_box, on the screen given).
TransferOutcome meshcpy(std::int32_t sx, std::int32_t sy, std::int32_t w, std::int32_t h) noexcept;
TransferOutcome meshboxs(std::int32_t w, std::int32_t h, std::int32_t colour) noexcept;
TransferOutcome mesh_box(const HostScreen* screen, std::int32_t w, std::int32_t h, std::int32_t colour) noexcept;
TransferOutcome mozcopy(std::int32_t w, std::int32_t h, std::int32_t block, std::int32_t key) noexcept;

}  // namespace quorvel::blit
