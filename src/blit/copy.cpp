// copy.cpp -- screen selection, the copy rectangle, the three rectangle copies and the
// wrap-around copy.
//
// Every copy clips once, then runs loops without bounds tests. When the bytes read and
// the bytes written cannot overlap, the order of reads and writes does not matter and
// rows move as blocks (or 16 bytes at a time for the keyed copy). When they may overlap
// (source and target are the same screen), the copy runs in the defined order instead:
// rows from the top, left to right, each unit or pixel read and then written at once.
#include "blit/copy.h"

#include <algorithm>
#include <cstring>

#include "blit/keyed_row.h"
#include "blit/state.h"
#include "common/row_moves.h"
#include "common/simd.h"
#include "common/wrap.h"

namespace quorvel::blit {

using screen::Plane;
using screen::Point;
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
        const KeyedRow keyed_row = keyed_row_kernels(simd_level()).row;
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

TransferOutcome gcopy(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) noexcept
{
    const Selected p = selected_planes(true);
    if (p.outcome.ready())
        unit_copy(p.source.plane, p.target.plane, {x, y, p.target.cursor.x, p.target.cursor.y, w, h});
    return p.outcome;
}

TransferOutcome gcopy2(std::int32_t key) noexcept
{
    const Selected p = selected_planes(true);
    const CopyRect& r = state().copy_rect;
    if (p.outcome.ready())
        keyed_copy(p.source.plane, p.target.plane,
                   {r.x, r.y, p.target.cursor.x, p.target.cursor.y, r.width, r.height}, key);
    return p.outcome;
}

TransferOutcome gcopy2e(std::int32_t key) noexcept
{
    // gcopy2 already clips both sides, so within gcopy2's limits the two agree and
    // beyond them both stay on the screens.
    return gcopy2(key);
}

namespace {

// The clipped strips of a wrap-around copy between planes whose bytes do not overlap, cut
// into bands of rows that meet the same strips: on each row of a band, piece i moves n[i]
// bytes from from[i] to to[i] (both at the band's bottom row, in strip order), and each row
// up is one stride back in memory.
struct WrapBand {
    std::int32_t rows = 0;
    int pieces = 0;
    std::uint8_t* to[4] = {};
    const std::uint8_t* from[4] = {};
    std::size_t n[4] = {};
};

struct WrapBands {
    WrapBand band[8];  // from the bottom up, the order in which they lie in memory
    int count = 0;
    std::size_t src_stride = 0, dst_stride = 0;
};

WrapBands wrap_bands(const Plane& src, const Plane& dst, const Transfer* clipped, int n) noexcept
{
    WrapBands b;
    b.src_stride = src.stride;
    b.dst_stride = dst.stride;
    std::int32_t edges[8];
    int m = 0;
    for (int i = 0; i < n; ++i) {
        edges[m++] = clipped[i].dy;
        edges[m++] = clipped[i].dy + clipped[i].h;
    }
    std::sort(edges, edges + m);
    m = static_cast<int>(std::unique(edges, edges + m) - edges);
    for (int e = m - 1; e > 0; --e) {
        const std::int32_t top = edges[e - 1], bottom = edges[e] - 1;
        WrapBand& band = b.band[b.count];
        band.rows = bottom - top + 1;
        for (int i = 0; i < n; ++i) {
            const Transfer& c = clipped[i];
            if (top < c.dy || bottom >= c.dy + c.h)
                continue;
            band.to[band.pieces] = dst.at(c.dx, bottom);
            band.from[band.pieces] = src.at(c.sx, c.sy + (bottom - c.dy));
            band.n[band.pieces] = static_cast<std::size_t>(c.w);
            ++band.pieces;
        }
        if (band.pieces > 0)
            ++b.count;
    }
    return b;
}

template <typename Move>
inline void move_bands(const WrapBands& b, const Move& move) noexcept
{
    for (int k = 0; k < b.count; ++k) {
        const WrapBand& band = b.band[k];
        std::uint8_t* to[4];
        const std::uint8_t* from[4];
        for (int i = 0; i < band.pieces; ++i) {
            to[i] = band.to[i];
            from[i] = band.from[i];
        }
        for (std::int32_t r = 0; r < band.rows; ++r)
            for (int i = 0; i < band.pieces; ++i) {
                move(to[i], from[i], band.n[i]);
                to[i] += b.dst_stride;
                from[i] += b.src_stride;
            }
    }
}

struct MovePlain {
    void operator()(std::uint8_t* to, const std::uint8_t* from, std::size_t n) const noexcept
    {
        std::memcpy(to, from, n);
    }
};

void move_bands_plain(const WrapBands& b) noexcept { move_bands(b, MovePlain{}); }

#if defined(__SSE2__)
struct MoveSse2 {
    void operator()(std::uint8_t* to, const std::uint8_t* from, std::size_t n) const noexcept
    {
        move_row<Lanes16>(to, from, n);
    }
};

struct MoveAvx2 {
    [[gnu::target("avx2")]] void operator()(std::uint8_t* to, const std::uint8_t* from, std::size_t n) const noexcept
    {
        move_row<Lanes32>(to, from, n);
    }
};

[[gnu::flatten]] void move_bands_sse2(const WrapBands& b) noexcept { move_bands(b, MoveSse2{}); }

[[gnu::target("avx2"), gnu::flatten]] void move_bands_avx2(const WrapBands& b) noexcept
{
    move_bands(b, MoveAvx2{});
}
#endif

// The wrap-around copy's band loop of each level.
struct WrapKernels {
    void (*move_bands)(const WrapBands& b) noexcept;
};

constexpr WrapKernels kWrapPlain{move_bands_plain};
#if defined(__SSE2__)
constexpr WrapKernels kWrapSse2{move_bands_sse2};
constexpr WrapKernels kWrapAvx2{move_bands_avx2};
constexpr KernelTables<WrapKernels> kWrapTables{&kWrapPlain, &kWrapSse2, nullptr, &kWrapAvx2};
#else
constexpr KernelTables<WrapKernels> kWrapTables{&kWrapPlain};
#endif

const WrapKernels& wrap_kernels(Simd level) noexcept { return kernels_for(level, kWrapTables); }

}  // namespace

void wrap_copy(const Plane& src, const Plane& dst, Point window, std::int32_t lx, std::int32_t ly,
               std::int32_t sx, std::int32_t sy) noexcept
{
    const std::int32_t dx = wrap_sub(lx, window.x), dy = wrap_sub(ly, window.y);
    const std::int32_t rest_w = wrap_sub(kWrapWidth, dx), rest_h = wrap_sub(kWrapHeight, dy);
    const std::int32_t right_x = wrap_add(sx, rest_w), bottom_y = wrap_add(sy, rest_h);
    // The source area's top-left part into the window's bottom-right part, then its
    // bottom strip to the top, its right strip to the left and its corner to the corner.
    Transfer strips[4];
    int count = 0;
    strips[count++] = {sx, sy, lx, ly, rest_w, rest_h};
    if (dy > 0)
        strips[count++] = {sx, bottom_y, lx, window.y, rest_w, dy};
    if (dx > 0)
        strips[count++] = {right_x, sy, window.x, ly, dx, rest_h};
    if (dx > 0 && dy > 0)
        strips[count++] = {right_x, bottom_y, window.x, window.y, dx, dy};

    if (src.empty() || dst.empty())
        return;
    if (screen::share_bytes(src, dst)) {
        for (int i = 0; i < count; ++i)
            unit_copy(src, dst, strips[i]);
        return;
    }
    // The strips cannot change what they read: each target row is done at once, strip by
    // strip in the order above (so that where strips outside the window's limits meet,
    // the later one still wins), every strip's part of the row as one block, and the rows
    // from the bottom up, the order in which they lie in memory.
    Transfer clipped[4];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        Transfer c = strips[i];
        c.w = c.w / 4 * 4;  // whole units only
        if (screen::clip_transfer(src, dst, c))
            clipped[n++] = c;
    }
    if (n == 1) {
        // No shift: whole rows on screens as wide as the window are one block.
        screen::copy_rows(src, dst, clipped[0]);
        return;
    }
    const WrapBands bands = wrap_bands(src, dst, clipped, n);
    wrap_kernels(simd_level()).move_bands(bands);
}

TransferOutcome fillcopy(std::int32_t lx, std::int32_t ly, std::int32_t sx, std::int32_t sy) noexcept
{
    const Selected p = selected_planes(true);
    if (p.outcome.ready())
        wrap_copy(p.source.plane, p.target.plane, p.target.cursor, lx, ly, sx, sy);
    return p.outcome;
}

}  // namespace quorvel::blit
