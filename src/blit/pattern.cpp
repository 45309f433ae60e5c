// pattern.cpp -- checkerboard copies and fills, mosaic, block fill and the wrap-around copy.
//
// Like the rectangle copies, every routine clips once and then runs loops without bounds
// tests. Where the bytes read and the bytes written cannot overlap, the order does not
// matter and rows go 16 bytes at a time (checkerboards) or as spans copied from one
// finished row (mosaic); where they may overlap, the result is what the defined order
// gives: rows from the top, left to right, each pixel read and then written at once.
#include "blit/pattern.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "blit/copy.h"
#include "blit/state.h"
#include "common/wrap.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvel::blit {

using screen::Plane;
using screen::Point;
using screen::Transfer;

namespace {

// Writes the bytes i of [0, n) with i mod 2 = phase: from `from` (kFill false, the two
// ranges not overlapping) or `colour` (kFill true). The other bytes keep their values.
template <bool kFill>
void alternate_row(const std::uint8_t* from, std::uint8_t* to, std::size_t n, unsigned phase,
                   std::uint8_t colour) noexcept
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // In little-endian 16-bit lanes, 0x00FF selects the even bytes and 0xFF00 the odd ones.
    const __m128i even = _mm_set1_epi16(0x00FF);
    const __m128i take = phase == 0 ? even : _mm_slli_epi16(even, 8);
    const __m128i fill = _mm_set1_epi8(static_cast<char>(colour));
    for (; i + 16 <= n; i += 16) {
        const __m128i s = kFill ? fill : _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_or_si128(_mm_and_si128(take, s), _mm_andnot_si128(take, d)));
    }
#endif
    for (i += phase; i < n; i += 2)  // i is even here: the vector loop steps by 16
        to[i] = kFill ? colour : from[i];
}

// True when the two pixel arrays share a byte.
bool share_bytes(const Plane& a, const Plane& b) noexcept
{
    const auto a0 = reinterpret_cast<std::uintptr_t>(a.pixels);
    const auto b0 = reinterpret_cast<std::uintptr_t>(b.pixels);
    return a0 < b0 + b.size_bytes() && b0 < a0 + a.size_bytes();
}

bool same_plane(const Plane& a, const Plane& b) noexcept
{
    return a.pixels == b.pixels && a.width == b.width && a.height == b.height && a.stride == b.stride;
}

// The offsets [lo, hi) of an area of length `len` at `start` that lie within [0, limit).
bool visible_span(std::int32_t start, std::int32_t len, std::int32_t limit, std::int64_t& lo,
                  std::int64_t& hi) noexcept
{
    lo = std::max<std::int64_t>(0, -std::int64_t{start});
    hi = std::min<std::int64_t>(len, std::int64_t{limit} - start);
    return lo < hi;
}

// Fills n >= 1 bytes; short spans (the blocks of a fine mosaic) with two overlapping
// word stores, which beat a call to memset.
inline void fill_span(std::uint8_t* p, std::uint8_t c, std::size_t n) noexcept
{
    if (n > 16) {
        std::memset(p, c, n);
        return;
    }
    const std::uint64_t v8 = 0x0101010101010101u * c;
    const auto v4 = static_cast<std::uint32_t>(v8);
    const auto v2 = static_cast<std::uint16_t>(v8);
    if (n >= 8) {
        std::memcpy(p, &v8, 8);
        std::memcpy(p + n - 8, &v8, 8);
    } else if (n >= 4) {
        std::memcpy(p, &v4, 4);
        std::memcpy(p + n - 4, &v4, 4);
    } else if (n >= 2) {
        std::memcpy(p, &v2, 2);
        std::memcpy(p + n - 2, &v2, 2);
    } else {
        *p = c;
    }
}

// Copies n >= 1 bytes between distinct rows; short runs (between the transparent blocks
// of a keyed mosaic) with overlapping word moves, which beat a call to memcpy.
inline void copy_span(std::uint8_t* to, const std::uint8_t* from, std::size_t n) noexcept
{
    const auto move_pair = [&](auto word) {
        decltype(word) head, tail;
        std::memcpy(&head, from, sizeof word);
        std::memcpy(&tail, from + n - sizeof word, sizeof word);
        std::memcpy(to, &head, sizeof word);
        std::memcpy(to + n - sizeof word, &tail, sizeof word);
    };
    if (n > 32)
        std::memcpy(to, from, n);
    else if (n >= 16)
        move_pair(std::array<std::uint64_t, 2>{});
    else if (n >= 8)
        move_pair(std::uint64_t{});
    else if (n >= 4)
        move_pair(std::uint32_t{});
    else if (n >= 2)
        move_pair(std::uint16_t{});
    else
        *to = *from;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept  // b > 0
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The block columns [first, end) of a mosaic that are full blocks lying wholly on the
// target and sampling a pixel on the source: the ones the tight loop may draw.
struct InteriorBlocks {
    std::int32_t first = 0, end = 0;
};

InteriorBlocks interior_blocks(const Plane& src, std::int32_t from_x, const Plane& dst, std::int32_t to_x,
                               std::int32_t block, std::int32_t full_blocks) noexcept
{
    const std::int64_t b = block, half = block / 2, sx = from_x, dx = to_x;
    // dx + i*b >= 0, dx + i*b + b <= dst.width, 0 <= sx + i*b + b/2 < src.width.
    const std::int64_t first = std::max({std::int64_t{0}, -floor_div(dx, b), -floor_div(sx + half, b)});
    const std::int64_t end = std::min({std::int64_t{full_blocks}, floor_div(dst.width - b - dx, b) + 1,
                                       floor_div(src.width - 1 - sx - half, b) + 1});
    if (first >= end)
        return {};
    return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(end)};
}

// One block row of a mosaic: block spans are filled on row f, and each run of drawn
// blocks is then copied from there to the block row's other rows, r0 to r1 - 1.
struct BlockRow {
    const Plane& dst;
    std::uint8_t* fill_row;
    std::int32_t f, r0, r1;
    std::int64_t run_lo = 0, run_hi = 0;

    // Adds the span [lo, hi) of drawn blocks, which starts where the current run ends
    // (or after a flush).
    void add(std::int64_t lo, std::int64_t hi) noexcept
    {
        if (lo == hi)
            return;
        if (run_lo == run_hi)
            run_lo = lo;
        run_hi = hi;
    }
    void flush() noexcept
    {
        if (run_lo == run_hi)
            return;
        const auto n = static_cast<std::size_t>(run_hi - run_lo);
        for (std::int32_t r = r0; r < r1; ++r)
            if (r != f)
                copy_span(dst.row(r) + run_lo, fill_row + run_lo, n);
        run_lo = run_hi = 0;
    }
};

// Stores W copies of c (W = 2, 4, 8 or 16) at p.
template <int W>
inline void store_copies(std::uint8_t* p, std::uint8_t c) noexcept
{
    const std::uint64_t v8 = 0x0101010101010101u * c;
    if constexpr (W == 2) {
        const auto v = static_cast<std::uint16_t>(v8);
        std::memcpy(p, &v, 2);
    } else if constexpr (W == 4) {
        const auto v = static_cast<std::uint32_t>(v8);
        std::memcpy(p, &v, 4);
    } else if constexpr (W == 8) {
        std::memcpy(p, &v8, 8);
    } else {
        static_assert(W == 16);
#if defined(__SSE2__)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_set1_epi8(static_cast<char>(c)));
#else
        std::memcpy(p, &v8, 8);
        std::memcpy(p + 8, &v8, 8);
#endif
    }
}

// Full blocks wholly on the target with their samples on the source, one after another
// from `at` on the fill row, each sampled just before it is drawn. With W = 0 each block
// is filled exactly. With W = 2, 4, 8 or 16 (at most 2 × block), for a source that the
// drawing cannot change, each block is one store of W bytes whose excess lies in the
// next block and is overwritten when that block is drawn; only a block that the next
// one will not overwrite (the last, or one before a transparent block) is filled exactly.
template <int W>
void fill_interior(BlockRow& row, std::int64_t at, const std::uint8_t* sample, std::int32_t count,
                   std::size_t size, bool keyed, std::uint8_t k) noexcept
{
    const auto step = static_cast<std::int64_t>(size);
    std::int64_t run = at;
    for (std::int32_t n = 0; n < count; ++n, at += step, sample += size) {
        const std::uint8_t c = *sample;
        if (keyed && c == k) {
            row.add(run, at);
            row.flush();
            run = at + step;
            continue;
        }
        if constexpr (W > 0) {
            if (n + 1 < count && !(keyed && sample[size] == k)) {
                store_copies<W>(row.fill_row + at, c);
                continue;
            }
        }
        fill_span(row.fill_row + at, c, size);
    }
    row.add(run, at);
}

// The interior blocks of one block row on the fill row, by the fastest safe loop.
void fill_interior_any(BlockRow& row, std::int64_t at, const std::uint8_t* sample, std::int32_t count,
                       std::int32_t block, bool source_fixed, bool keyed, std::uint8_t k) noexcept
{
    const auto size = static_cast<std::size_t>(block);  // block >= 2
    if (!source_fixed || size > 16)
        fill_interior<0>(row, at, sample, count, size, keyed, k);
    else if (size <= 2)
        fill_interior<2>(row, at, sample, count, size, keyed, k);
    else if (size <= 4)
        fill_interior<4>(row, at, sample, count, size, keyed, k);
    else if (size <= 8)
        fill_interior<8>(row, at, sample, count, size, keyed, k);
    else
        fill_interior<16>(row, at, sample, count, size, keyed, k);
}

#if defined(__SSE2__)
// Spreads byte B / 2 of each group of B bytes over its group (B = 2, 4 or 8): the colours
// of 16 / B blocks of size B from the 16 source bytes they cover.
template <int B>
__m128i spread_centres(__m128i x) noexcept
{
    if constexpr (B == 2) {
        const __m128i v = _mm_srli_epi16(x, 8);
        return _mm_or_si128(v, _mm_slli_epi16(v, 8));
    } else if constexpr (B == 4) {
        __m128i v = _mm_and_si128(_mm_srli_epi32(x, 16), _mm_set1_epi32(0xFF));
        v = _mm_or_si128(v, _mm_slli_epi32(v, 8));
        return _mm_or_si128(v, _mm_slli_epi32(v, 16));
    } else {
        static_assert(B == 8);
        __m128i v = _mm_and_si128(_mm_srli_epi64(x, 32), _mm_set1_epi64x(0xFF));
        v = _mm_or_si128(v, _mm_slli_epi64(v, 8));
        v = _mm_or_si128(v, _mm_slli_epi64(v, 16));
        return _mm_or_si128(v, _mm_slli_epi64(v, 32));
    }
}

// Draws `groups` × 16 pixels of full blocks on every row r0..r1 - 1, from `at` on, with
// the colours spread from the 16-byte groups of source bytes at `from`; with kKeyed,
// blocks whose colour is k keep their pixels. Each group's colours are worked out once,
// before any of its blocks is drawn, and stored down the rows.
template <int B, bool kKeyed>
void spread_blocks(const Plane& dst, std::int64_t at, std::int32_t r0, std::int32_t r1, const std::uint8_t* from,
                   std::int32_t groups, std::uint8_t k) noexcept
{
    const __m128i key = _mm_set1_epi8(static_cast<char>(k));
    std::uint8_t* top = dst.row(r0) + at;
    const auto rows = static_cast<std::size_t>(r1 - r0);
    for (std::int32_t g = 0; g < groups; ++g) {
        const __m128i v = spread_centres<B>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * g)));
        const __m128i is_key = _mm_cmpeq_epi8(v, key);
        for (std::size_t t = 0; t < rows; ++t) {
            // Row r0 + t lies t strides lower in memory.
            auto* out = reinterpret_cast<__m128i*>(top - t * dst.stride + 16 * g);
            if constexpr (kKeyed)
                _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(is_key, _mm_loadu_si128(out)),
                                                   _mm_andnot_si128(is_key, v)));
            else
                _mm_storeu_si128(out, v);
        }
    }
}

template <int B>
void spread_blocks(const Plane& dst, std::int64_t at, std::int32_t r0, std::int32_t r1, const std::uint8_t* from,
                   std::int32_t groups, bool keyed, std::uint8_t k) noexcept
{
    if (keyed)
        spread_blocks<B, true>(dst, at, r0, r1, from, groups, k);
    else
        spread_blocks<B, false>(dst, at, r0, r1, from, groups, k);
}

// Draws a middle part of the interior blocks [first, end) of one block row straight onto
// its rows r0..r1 - 1, 16 pixels at a time, for block sizes 2, 4 and 8; the source must be
// one that the drawing cannot change, or the target itself at the same columns. Returns
// the blocks drawn.
InteriorBlocks spread_interior(const Plane& src, std::int32_t from_x, const std::uint8_t* samples, const Plane& dst,
                               std::int32_t to_x, std::int32_t r0, std::int32_t r1, std::int32_t block,
                               std::int32_t first, std::int32_t end, bool keyed, std::uint8_t k) noexcept
{
    if (block != 2 && block != 4 && block != 8)
        return {};
    // Groups of 16 / block blocks whose 16 source bytes lie within the source row.
    const std::int64_t per_group = 16 / block;
    const std::int64_t g0 = std::max<std::int64_t>(first, -floor_div(from_x, block));
    const std::int64_t groups =
        std::min((end - g0) / per_group, floor_div(std::int64_t{src.width} - from_x - g0 * block, 16));
    if (groups <= 0)
        return {};
    const std::int64_t at = std::int64_t{to_x} + g0 * block;
    const std::uint8_t* from = samples + (std::int64_t{from_x} + g0 * block);
    const auto n = static_cast<std::int32_t>(groups);
    if (block == 2)
        spread_blocks<2>(dst, at, r0, r1, from, n, keyed, k);
    else if (block == 4)
        spread_blocks<4>(dst, at, r0, r1, from, n, keyed, k);
    else
        spread_blocks<8>(dst, at, r0, r1, from, n, keyed, k);
    return {static_cast<std::int32_t>(g0), static_cast<std::int32_t>(g0 + groups * per_group)};
}
#else
InteriorBlocks spread_interior(const Plane&, std::int32_t, const std::uint8_t*, const Plane&, std::int32_t,
                               std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, bool,
                               std::uint8_t) noexcept
{
    return {};
}
#endif

}  // namespace

void mesh_copy(const Plane& src, const Plane& dst, Transfer t) noexcept
{
    const std::int32_t pairs = t.w / 2;
    if (pairs <= 0 || t.h <= 0)
        return;
    t.w = pairs * 2;  // an odd width never reaches its last column
    Transfer c = t;
    if (!screen::clip_transfer(src, dst, c))
        return;
    // Offsets of the clipped area within the rectangle, which fix the pattern's phase.
    const std::int32_t u0 = c.dx - t.dx, v0 = c.dy - t.dy;
    const bool overlap = screen::transfer_overlaps(src, dst, c);
    const auto n = static_cast<std::size_t>(c.w);
    for (std::int32_t v = 0; v < c.h; ++v) {
        const std::uint8_t* from = src.at(c.sx, c.sy + v);
        std::uint8_t* to = dst.at(c.dx, c.dy + v);
        const unsigned phase = static_cast<unsigned>((v0 + v) ^ u0) & 1u;
        if (!overlap) {
            alternate_row<false>(from, to, n, phase, 0);
            continue;
        }
        for (std::size_t i = phase; i < n; i += 2)
            to[i] = from[i];
    }
}

void mesh_fill(const Plane& dst, std::int32_t x0, std::int32_t y0, std::int32_t w, std::int32_t h,
               std::uint8_t colour) noexcept
{
    if (!screen::clip_area(dst, x0, y0, w, h))
        return;
    for (std::int32_t y = y0; y < y0 + h; ++y)
        alternate_row<true>(nullptr, dst.at(x0, y), static_cast<std::size_t>(w),
                            static_cast<unsigned>(x0 ^ y) & 1u, colour);
}

void block_fill(const Plane& dst, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                std::uint8_t colour) noexcept
{
    if (!screen::clip_area(dst, x, y, w, h))
        return;
    for (std::int32_t r = y; r < y + h; ++r)
        std::memset(dst.at(x, r), colour, static_cast<std::size_t>(w));
}

void mosaic(const Plane& src, Point from, const Plane& dst, Point to, std::int32_t w, std::int32_t h,
            std::int32_t block, std::int32_t key) noexcept
{
    if (block < 1 || w <= 0 || h <= 0 || src.empty() || dst.empty())
        return;
    const bool keyed = key >= 0;
    const auto k = static_cast<std::uint8_t>(key & 0xFF);
    if (block == 1) {
        // Every block is one pixel sampled at itself: a keyed copy in the same order.
        keyed_copy(src, dst, {from.x, from.y, to.x, to.y, w, h}, keyed ? k : -1);
        return;
    }
    // Only blocks that meet the target can change a pixel, and sampling has no other
    // effect, so the area is cut to the offsets that lie on the target.
    std::int64_t ulo = 0, uhi = 0, vlo = 0, vhi = 0;
    if (!visible_span(to.x, w, dst.width, ulo, uhi) || !visible_span(to.y, h, dst.height, vlo, vhi))
        return;
    const std::int32_t nx = w / block, rx = w % block, ny = h / block, ry = h % block;
    const auto first_col = static_cast<std::int32_t>(ulo / block), last_col = static_cast<std::int32_t>((uhi - 1) / block);
    const auto first_row = static_cast<std::int32_t>(vlo / block), last_row = static_cast<std::int32_t>((vhi - 1) / block);
    const bool same = same_plane(src, dst);
    const bool exact_order = !same && share_bytes(src, dst);
    const InteriorBlocks inner = interior_blocks(src, from.x, dst, to.x, block, nx);

    for (std::int32_t j = first_row; j <= last_row; ++j) {
        const std::int32_t by = j * block, bh = j < ny ? block : ry;
        const std::int32_t sy = wrap_add(wrap_add(from.y, by), bh / 2);
        if (sy < 0 || sy >= src.height)
            continue;  // every sample of this block row lies off the source
        const std::uint8_t* samples = src.row(sy);
        const std::int64_t top = std::int64_t{to.y} + by;
        const auto r0 = static_cast<std::int32_t>(std::max<std::int64_t>(0, top));
        const auto r1 = static_cast<std::int32_t>(std::min<std::int64_t>(dst.height, top + bh));

        // Each block's span is filled on one row, f, and runs of drawn blocks are then
        // copied from it to the block row's other rows. The samples are all read from
        // source row sy; on the same screen f is that row when the block row covers it,
        // so that each sample sees the blocks drawn before it, as in the defined order.
        // Views that share bytes in any other way draw block by block instead.
        const std::int32_t f = same && sy >= r0 && sy < r1 ? sy : r0;
        BlockRow row{dst, dst.row(f), f, r0, r1};
        const auto any_block = [&](std::int32_t i) {
            const std::int32_t bx = i * block, bw = i < nx ? block : rx;
            const std::int32_t sx = wrap_add(wrap_add(from.x, bx), bw / 2);
            if (sx < 0 || sx >= src.width || (keyed && samples[sx] == k)) {
                row.flush();
                return;
            }
            const std::int64_t left = std::int64_t{to.x} + bx;
            if (exact_order) {
                block_fill(dst, static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), bw, bh, samples[sx]);
                return;
            }
            const std::int64_t lo = std::max<std::int64_t>(0, left);
            const std::int64_t hi = std::min<std::int64_t>(dst.width, left + bw);
            fill_span(row.fill_row + lo, samples[sx], static_cast<std::size_t>(hi - lo));
            row.add(lo, hi);
        };

        std::int32_t i = first_col;
        for (; i <= last_col && i < inner.first; ++i)
            any_block(i);
        const std::int32_t inner_end = std::min(inner.end, last_col + 1);
        if (!exact_order && i < inner_end) {
            const auto interior = [&](std::int32_t first, std::int32_t end) {
                fill_interior_any(row, std::int64_t{to.x} + std::int64_t{first} * block,
                                  samples + (std::int64_t{from.x} + std::int64_t{first} * block + block / 2),
                                  end - first, block, !same, keyed, k);
            };
            // A middle part may go 16 pixels at a time straight onto every row of the
            // block row where the drawing cannot change the source, and in place on one
            // screen (same columns), where each group of blocks is read before it is
            // drawn and no block covers the sample of a later one.
            const InteriorBlocks wide =
                same && from.x != to.x
                    ? InteriorBlocks{}
                    : spread_interior(src, from.x, samples, dst, to.x, r0, r1, block, i, inner_end, keyed, k);
            if (wide.first < wide.end) {
                interior(i, wide.first);
                row.flush();
                i = wide.end;
            }
            interior(i, inner_end);
            i = inner_end;
        }
        for (; i <= last_col; ++i)
            any_block(i);
        row.flush();
    }
}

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
    if (share_bytes(src, dst)) {
        for (int i = 0; i < count; ++i)
            unit_copy(src, dst, strips[i]);
        return;
    }
    // The strips cannot change what they read: each target row is done at once, strip by
    // strip in the order above (so that where strips outside the window's limits meet,
    // the later one still wins), every strip's part of the row as one block.
    Transfer clipped[4];
    int n = 0;
    std::int32_t first_row = dst.height, end_row = 0;
    for (int i = 0; i < count; ++i) {
        Transfer c = strips[i];
        c.w = c.w / 4 * 4;  // whole units only
        if (!screen::clip_transfer(src, dst, c))
            continue;
        clipped[n++] = c;
        first_row = std::min(first_row, c.dy);
        end_row = std::max(end_row, c.dy + c.h);
    }
    for (std::int32_t r = first_row; r < end_row; ++r)
        for (int i = 0; i < n; ++i) {
            const Transfer& c = clipped[i];
            if (r >= c.dy && r < c.dy + c.h)
                std::memcpy(dst.at(c.dx, r), src.at(c.sx, c.sy + (r - c.dy)), static_cast<std::size_t>(c.w));
        }
}

void meshcpy(std::int32_t sx, std::int32_t sy, std::int32_t w, std::int32_t h) noexcept
{
    const BlitState& s = state();
    const screen::Screen target = screen::host_screen(s.target, 1);
    mesh_copy(screen::host_plane(s.source, 1), target.plane, {sx, sy, target.cursor.x, target.cursor.y, w, h});
}

void meshboxs(std::int32_t w, std::int32_t h, std::int32_t colour) noexcept
{
    mesh_box(state().target, w, h, colour);
}

void mesh_box(const HostScreen* screen, std::int32_t w, std::int32_t h, std::int32_t colour) noexcept
{
    const screen::Screen s = screen::host_screen(screen, 1);
    mesh_fill(s.plane, s.cursor.x, s.cursor.y, w, h, static_cast<std::uint8_t>(colour & 0xFF));
}

void mozcopy(std::int32_t w, std::int32_t h, std::int32_t block, std::int32_t key) noexcept
{
    const BlitState& s = state();
    const screen::Screen source = screen::host_screen(s.source, 1);
    const screen::Screen target = screen::host_screen(s.target, 1);
    mosaic(source.plane, source.cursor, target.plane, target.cursor, w, h, block, key);
}

void fillcopy(std::int32_t lx, std::int32_t ly, std::int32_t sx, std::int32_t sy) noexcept
{
    const BlitState& s = state();
    const screen::Screen target = screen::host_screen(s.target, 1);
    wrap_copy(screen::host_plane(s.source, 1), target.plane, target.cursor, lx, ly, sx, sy);
}

}  // namespace quorvel::blit
