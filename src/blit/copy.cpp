// copy.cpp -- screen selection, the copy rectangle and the three rectangle copies.
//
// Every copy clips once, then runs loops without bounds tests. When the bytes read and
// the bytes written cannot overlap, the order of reads and writes does not matter and
// rows move as blocks (or 16 bytes at a time for the keyed copy). When they may overlap
// (source and target are the same screen), the copy runs in the defined order instead:
// rows from the top, left to right, each unit or pixel read and then written at once.
#include "blit/copy.h"

#include <cstring>

#include "blit/keyed_row.h"
#include "blit/state.h"

namespace quorvel::blit {

using screen::Plane;
using screen::Transfer;

void select_source(const HostScreen* screen) noexcept { state().source = screen; }

void select_target(const HostScreen* screen) noexcept { state().target = screen; }

void set_copy_rect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) noexcept
{
    state().copy_rect = {x, y, width, height};
}

void unit_copy(const Plane& src, const Plane& dst, Transfer t) noexcept
{
    const std::int32_t units = t.w / 4;
    if (units <= 0 || t.h <= 0)
        return;
    t.w = units * 4;
    Transfer c = t;
    if (!screen::clip_transfer(src, dst, c))
        return;

    if (!screen::transfer_overlaps(src, dst, c)) {
        screen::copy_rows(src, dst, c);
        return;
    }

    // Exact order. Offsets u0..u1 (and rows v0..v1) of the area survive clipping; a unit
    // that the clip cuts is still read whole (its surviving pixels) before it is written.
    const std::int32_t u0 = c.dx - t.dx, u1 = u0 + c.w;
    const std::int32_t v0 = c.dy - t.dy;
    for (std::int32_t v = v0; v < v0 + c.h; ++v) {
        const std::uint8_t* from = src.row(t.sy + v);
        std::uint8_t* to = dst.row(t.dy + v);
        for (std::int32_t unit = u0 / 4; unit * 4 < u1; ++unit) {
            std::uint8_t held[4];
            const std::int32_t first = unit * 4 < u0 ? u0 : unit * 4;
            const std::int32_t last = unit * 4 + 4 > u1 ? u1 : unit * 4 + 4;
            for (std::int32_t u = first; u < last; ++u)
                held[u - unit * 4] = from[t.sx + u];
            for (std::int32_t u = first; u < last; ++u)
                to[t.dx + u] = held[u - unit * 4];
        }
    }
}

void keyed_copy(const Plane& src, const Plane& dst, Transfer t, std::int32_t key) noexcept
{
    if (!screen::clip_transfer(src, dst, t))
        return;
    const bool keyed = key >= 0 && key <= 255;
    const auto k = static_cast<std::uint8_t>(key);

    if (!screen::transfer_overlaps(src, dst, t)) {
        const auto n = static_cast<std::size_t>(t.w);
        if (!keyed) {
            screen::copy_rows(src, dst, t);
            return;
        }
        const KeyedRow keyed_row = keyed_row_for(simd_level());
        for (std::int32_t v = 0; v < t.h; ++v)
            keyed_row(src.at(t.sx, t.sy + v), dst.at(t.dx, t.dy + v), n, k);
        return;
    }

    for (std::int32_t v = 0; v < t.h; ++v) {
        const std::uint8_t* from = src.at(t.sx, t.sy + v);
        std::uint8_t* to = dst.at(t.dx, t.dy + v);
        for (std::int32_t u = 0; u < t.w; ++u) {
            const std::uint8_t p = from[u];
            if (!keyed || p != k)
                to[u] = p;
        }
    }
}

void gcopy(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) noexcept
{
    const BlitState& s = state();
    const screen::Screen target = screen::host_screen(s.target, 1);
    unit_copy(screen::host_plane(s.source, 1), target.plane,
              {x, y, target.cursor.x, target.cursor.y, w, h});
}

void gcopy2(std::int32_t key) noexcept
{
    const BlitState& s = state();
    const screen::Screen target = screen::host_screen(s.target, 1);
    const CopyRect& r = s.copy_rect;
    keyed_copy(screen::host_plane(s.source, 1), target.plane,
               {r.x, r.y, target.cursor.x, target.cursor.y, r.width, r.height}, key);
}

void gcopy2e(std::int32_t key) noexcept
{
    // gcopy2 already clips both sides, so within gcopy2's limits the two agree and
    // beyond them both stay on the screens.
    gcopy2(key);
}

}  // namespace quorvel::blit
