// mosaic.cpp -- the mosaic and the block fill.
//
// Like the rectangle copies, the mosaic clips once and then runs loops without bounds
// tests. Where the bytes read and the bytes written cannot overlap, a block row's middle
// goes in 16- or 32-byte chunks of block colours (mosaic_kernels.h), each made once and
// stored onto every row of the block row, and the rest block by block onto one row that
// is then copied down; where they may overlap, the result is what the defined order
// gives: rows from the top, left to right, each pixel read and then written at once.
#include "blit/pattern.h"

#include <algorithm>
#include <cstring>

#include "blit/copy.h"
#include "blit/mosaic_kernels.h"
#include "blit/span.h"
#include "blit/state.h"
#include "common/wrap.h"

namespace quorvel::blit {

using screen::Plane;
using screen::Point;
using namespace mosaic_detail;

namespace {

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

}  // namespace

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
    const Span cols = on_screen(to.x, w, dst.width), rows = on_screen(to.y, h, dst.height);
    if (cols.empty() || rows.empty())
        return;
    const std::int64_t ulo = cols.lo, uhi = cols.hi, vlo = rows.lo, vhi = rows.hi;
    const std::int32_t nx = w / block, rx = w % block, ny = h / block, ry = h % block;
    const auto first_col = static_cast<std::int32_t>(ulo / block), last_col = static_cast<std::int32_t>((uhi - 1) / block);
    const Simd level = simd_level();
    const RowCopy copy = copy_kernels(level).row;
    const MosaicKernels& kernels = mosaic_kernels(level);
    const auto first_row = static_cast<std::int32_t>(vlo / block), last_row = static_cast<std::int32_t>((vhi - 1) / block);
    const bool same = screen::same_view(src, dst);
    const bool exact_order = !same && screen::share_bytes(src, dst);
    const InteriorBlocks inner = interior_blocks(src, from.x, dst, to.x, block, nx);
    // The interior blocks of every block row that the visible part holds, and the middle
    // part of them that may go in chunks: where the drawing cannot change the source, and
    // in place on one screen at the same columns.
    const std::int32_t inner_first = std::max(first_col, std::min(inner.first, last_col + 1));
    const std::int32_t inner_end = std::min(inner.end, last_col + 1);
    const ChunkLayout planned = exact_order || (same && from.x != to.x) || inner_first >= inner_end
                                    ? ChunkLayout{}
                                    : kernels.plan(src, from.x, to.x, block, inner_first, inner_end, keyed, !same);
    // The loops below read a copy: the planner, called through a pointer, was given the
    // address of `planned`, so the compiler would reload it after every pixel store.
    const ChunkLayout chunks = planned;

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
        BlockRow row{dst, dst.row(f), f, r0, r1, copy};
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
            fill_short<16>(row.fill_row + lo, samples[sx], static_cast<std::size_t>(hi - lo));
            row.add(lo, hi);
        };

        std::int32_t i = first_col;
        for (; i < inner_first; ++i)
            any_block(i);
        if (!exact_order && i < inner_end) {
            const auto interior = [&](std::int32_t first, std::int32_t end) {
                fill_interior_any(row, std::int64_t{to.x} + std::int64_t{first} * block,
                                  samples + (std::int64_t{from.x} + std::int64_t{first} * block + block / 2),
                                  end - first, block, !same, keyed, k);
            };
            const bool top_row = sy == 0;
            const InteriorBlocks chunked = chunks.blocks(top_row);
            if (chunked.first < chunked.end) {
                if (i < chunked.first)
                    interior(i, chunked.first);
                draw_chunk_layout(chunks, top_row, samples, row, block, keyed, k);
                i = chunked.end;
            }
            if (i < inner_end)
                interior(i, inner_end);
            i = inner_end;
        }
        for (; i <= last_col; ++i)
            any_block(i);
        row.flush();
    }
}

TransferOutcome mozcopy(std::int32_t w, std::int32_t h, std::int32_t block, std::int32_t key) noexcept
{
    const Selected p = selected_planes(true);
    if (p.outcome.ready())
        mosaic(p.source.plane, p.source.cursor, p.target.plane, p.target.cursor, w, h, block, key);
    return p.outcome;
}

}  // namespace quorvel::blit
