// mosaic_kernels.h -- what the mosaic shares with its kernels: the block row on the fill
// row, the interior blocks and the chunk layouts. Internal to src/blit/.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/short_copy.h"
#include "common/simd.h"
#include "screen/plane.h"

namespace quorvel::blit::mosaic_detail {

inline std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept  // b > 0
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The block columns [first, end) of a mosaic that are full blocks lying wholly on the
// target and sampling a pixel on the source: the ones the tight loop may draw.
struct InteriorBlocks {
    std::int32_t first = 0, end = 0;
};

// One block row of a mosaic: block spans are filled on row f, and each run of drawn
// blocks is then copied from there to the block row's other rows, r0 to r1 - 1.
struct BlockRow {
    const screen::Plane& dst;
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
                copy_short(dst.row(r) + run_lo, fill_row + run_lo, n);
        run_lo = run_hi = 0;
    }
};

// The interior blocks of one block row on the fill row, by the fastest safe loop.
void fill_interior_any(BlockRow& row, std::int64_t at, const std::uint8_t* sample, std::int32_t count,
                       std::int32_t block, bool source_fixed, bool keyed, std::uint8_t k) noexcept;

#if defined(__SSE2__)
// What a chunk layout needs of its masks: the shuffle order of the chunk's bytes (16 for
// SSSE3, 32 for AVX2) and, for AVX2, the bytes to keep.
struct ChunkMasks {
    alignas(32) std::uint8_t order[32] = {};
    alignas(32) std::uint8_t keep[32] = {};
    std::size_t lane = 0;  // AVX2: where the second 16-byte read starts, past the first
};

enum class ChunkKind : std::uint8_t { None, Spread2, Spread4, Spread8, Shuffle, WideShuffle };

// The chunks of a mosaic call: the middle part of every block row's interior blocks,
// the same columns on each. Chunk reads may run past the end of their source row into
// the row after it in memory, which every row but the source's top one has; on the top
// row they stop at its end, so fewer chunks may fit there.
struct ChunkLayout {
    ChunkKind kind = ChunkKind::None;
    std::int32_t first = 0;     // the block where chunk 0 starts
    std::int32_t per = 0;       // blocks a chunk draws
    std::int32_t count = 0;     // chunks on any source row but the top one
    std::int32_t top_count = 0; // chunks on the source's top row
    std::int64_t read_at = 0;   // the source column that chunk 0 reads from
    std::int64_t write_at = 0;  // the target column where chunk 0 starts
    std::size_t step = 0;
    ChunkMasks masks;

    std::int32_t chunks(bool top_row) const noexcept { return top_row ? top_count : count; }
    // The blocks that the chunks draw on a block row sampling the top row or another one.
    InteriorBlocks blocks(bool top_row) const noexcept
    {
        const std::int32_t n = chunks(top_row);
        return n > 0 ? InteriorBlocks{first, first + n * per} : InteriorBlocks{};
    }
};
#else
struct ChunkLayout {
    InteriorBlocks blocks(bool) const noexcept { return {}; }
};
#endif

// Lays out chunks over the interior blocks [first, end): unkeyed 16 bytes wide (the
// block row's other rows are copies), keyed 32 bytes wide where AVX2 is there to draw
// every row at that width. Blocks above 16 pixels, and the plain level, fill blocks whole
// instead.
ChunkLayout plan_chunks(const screen::Plane& src, std::int32_t from_x, std::int32_t to_x, std::int32_t block,
                        std::int32_t first, std::int32_t end, bool keyed, Simd simd) noexcept;

// Draws the chunks of one block row, whose samples are on source row `samples`, for a
// source that the drawing cannot change or the target itself at the same columns (where
// each chunk is read before it is drawn and no block covers the centre of another).
// Unkeyed, the chunks join the block row's run on the fill row; keyed, the run so far is
// copied down first and the chunks go onto every row, from the lowest in memory up.
void draw_chunk_layout(const ChunkLayout& c, bool top_row, const std::uint8_t* samples, BlockRow& row,
                       std::int32_t block, bool keyed, std::uint8_t k) noexcept;

}  // namespace quorvel::blit::mosaic_detail
