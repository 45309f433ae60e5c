// mosaic_kernels.h -- the mosaic's inner loops: interior blocks by fixed-size stores, and
// the middle of a block row in 16- or 32-byte chunks of block colours made by byte shuffles.
// Internal to src/blit/ and included by mosaic.cpp alone: the kernels are defined here,
// inline, so that they compile into the mosaic's loops (a call into another file for each
// block row costs the keyed mosaic of small blocks a fifth of its speed).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/copy.h"
#include "common/short_copy.h"
#include "common/simd.h"
#include "screen/plane.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>  // SSSE3 and AVX2, used only under their target attributes
#endif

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
// blocks is then copied from there to the block row's other rows, r0 to r1 - 1 (runs
// above 32 bytes by `copy`, chosen once per call).
struct BlockRow {
    const screen::Plane& dst;
    std::uint8_t* fill_row;
    std::int32_t f, r0, r1;
    RowCopy copy;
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
        const std::uint8_t* const from = fill_row + run_lo;
        for (std::int32_t r = r0; r < r1; ++r) {
            if (r == f)
                continue;
            if (n > 32)
                copy(dst.row(r) + run_lo, from, n);
            else
                copy_short(dst.row(r) + run_lo, from, n);
        }
        run_lo = run_hi = 0;
    }
};

// The interior blocks of one block row on the fill row, by the fastest safe loop.
inline void fill_interior_any(BlockRow& row, std::int64_t at, const std::uint8_t* sample, std::int32_t count,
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
    bool every_row = false;     // drawn onto each row of the block row, not onto the fill row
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

// Lays out chunks over the interior blocks [first, end). Keyed, and unkeyed for a source
// that the drawing cannot change and blocks that divide 16 (so that chunks do not
// overlap), the chunks go onto every row of a block row, 32 bytes wide where AVX2 is
// there; otherwise they go 16 bytes wide onto the fill row, whose copies make the other
// rows (overlapping stores on every row cost more than the copies). Blocks above 16
// pixels fill blocks whole instead, and so does the plain level, which plans no chunks.
inline ChunkLayout plan_chunks(const screen::Plane& src, std::int32_t from_x, std::int32_t to_x, std::int32_t block,
                        std::int32_t first, std::int32_t end, bool keyed, bool source_fixed, Simd simd) noexcept;

// Draws the chunks of one block row, whose samples are on source row `samples`, for a
// source that the drawing cannot change or the target itself at the same columns (where
// each chunk is read before it is drawn and no block covers the centre of another).
// Onto the fill row, the chunks join the block row's run; onto every row, the run so far
// is copied down first and the chunks go onto the rows from the lowest in memory up.
inline void draw_chunk_layout(const ChunkLayout& c, bool top_row, const std::uint8_t* samples, BlockRow& row,
                       std::int32_t block, bool keyed, std::uint8_t k) noexcept;

using screen::Plane;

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
        std::memcpy(p, &v8, 8);
        std::memcpy(p + 8, &v8, 8);
    }
}

// Full blocks wholly on the target with their samples on the source, one after another
// from `at` on the fill row, each sampled just before it is drawn. With W = 0 each block
// is filled exactly. With W = 2, 4, 8 or 16 (at most 2 × block), for a source that the
// drawing cannot change, each block is one store of W bytes whose excess lies in the
// next block and is overwritten when that block is drawn; only a block that the next
// one will not overwrite (the last, or one before a transparent block) is filled exactly.
template <int W>
inline void fill_interior(BlockRow& row, std::int64_t at, const std::uint8_t* sample, std::int32_t count,
                   std::size_t size, bool keyed, std::uint8_t k) noexcept
{
    const auto step = static_cast<std::int64_t>(size);
    // Held apart from `row`, which pixel stores could otherwise alter.
    std::uint8_t* const fill_row = row.fill_row;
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
                store_copies<W>(fill_row + at, c);
                continue;
            }
        }
        fill_short<16>(fill_row + at, c, size);
    }
    row.add(run, at);
}

// The interior blocks of one block row on the fill row, by the fastest safe loop.
inline void fill_interior_any(BlockRow& row, std::int64_t at, const std::uint8_t* sample, std::int32_t count,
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

// ---- Chunks: the middle of a block row, 16 or 32 target bytes at a time.
//
// A chunk starts at a block's first pixel and covers per = (chunk bytes) / b whole
// blocks of size b; byte j of it takes the colour of block j / b, whose centre is source
// byte b × (j / b) + b / 2 from the chunk's start. A chunk's bytes past its own blocks
// (the start of the next block) are either given the colour that the next block gives
// them, or kept as they are; either way chunks may overlap, and they stop where the
// interior blocks do. Pickers make a chunk's colours from 16-byte reads of the source
// row, done before anything of the chunk is written.
#if defined(__SSE2__)

// What the 16-byte pickers share: loads, stores and the keyed blend of whole chunks.
struct Chunk16 {
    static __m128i load(const std::uint8_t* at) noexcept
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    }
    static void store(std::uint8_t* at, __m128i v) noexcept { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v); }
    // The old pixels where v holds the key, v elsewhere.
    static __m128i blend(__m128i old, __m128i v, __m128i key) noexcept
    {
        const __m128i keep = _mm_cmpeq_epi8(v, key);
        return _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, v));
    }
    static __m128i splat(std::uint8_t k) noexcept { return _mm_set1_epi8(static_cast<char>(k)); }
};

// SSE2, for blocks of 2, 4 and 8: byte B / 2 of each group of B bytes spread over it.
template <int B>
struct SpreadCentres : Chunk16 {
    __m128i operator()(const std::uint8_t* at) const noexcept
    {
        const __m128i x = load(at);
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
};

// SSSE3, for any block of 2 to 16: one byte shuffle of the 16 bytes from the first centre.
struct ShuffleCentres : Chunk16 {
    __m128i order;
    explicit ShuffleCentres(const ChunkMasks& m) noexcept
        : order(_mm_load_si128(reinterpret_cast<const __m128i*>(m.order)))
    {
    }
    [[gnu::target("ssse3")]] __m128i operator()(const std::uint8_t* at) const noexcept
    {
        return _mm_shuffle_epi8(load(at), order);
    }
};

// Where one block row's chunks lie: chunk n reads from + n × step and writes to + n ×
// step on each row it draws.
struct ChunkRun {
    const std::uint8_t* from;
    std::uint8_t* to;
    std::size_t step;
    std::int32_t count;  // at least 1
};

// The chunks on one row. Each chunk is read before the one before it is written: in place
// on one screen, its first source bytes may be that chunk's last pixels, which the write
// leaves as they were, but only once it has finished.
template <typename Pick>
inline void draw_chunks(ChunkRun run, const Pick& pick) noexcept
{
    // Held apart from `run` and the picker, which pixel stores could otherwise alter.
    const std::uint8_t* const from = run.from;
    std::uint8_t* const to = run.to;
    const std::size_t step = run.step;
    const std::int32_t count = run.count;
    const Pick colours = pick;
    auto v = colours(from);
    for (std::int32_t n = 1; n < count; ++n) {
        const auto next = colours(from + n * step);
        Pick::store(to + (n - 1) * step, v);
        v = next;
    }
    Pick::store(to + (count - 1) * step, v);
}

// The chunks on `rows` rows from run.to on, each row `stride` bytes further in memory:
// each chunk's colours are made once and stored onto every row.
template <typename Pick>
inline void draw_chunks_rows(ChunkRun run, std::size_t stride, std::int32_t rows, const Pick& pick) noexcept
{
    const std::uint8_t* const from = run.from;
    std::uint8_t* const to = run.to;
    const std::size_t step = run.step;
    const std::int32_t count = run.count;
    const Pick colours = pick;
    for (std::int32_t n = 0; n < count; ++n) {
        const auto v = colours(from + n * step);
        std::uint8_t* at = to + n * step;
        for (std::int32_t t = 0; t < rows; ++t, at += stride)
            Pick::store(at, v);
    }
}

// The chunks on `rows` rows from run.to on, each row `stride` bytes further in memory,
// keeping the pixels whose colour is k. Chunks that overlap the next go row by row, each
// chunk's pixels read before the chunk before it is written, so that no read of bytes
// that a write overlaps has to wait for it (the bytes they share end up the same either
// way); chunks that do not go chunk by chunk down the rows.
template <typename Pick>
inline void draw_chunks_keyed(ChunkRun run, std::size_t stride, std::int32_t rows, std::uint8_t k, const Pick& pick) noexcept
{
    const std::uint8_t* const from = run.from;
    const std::size_t step = run.step;
    const std::int32_t count = run.count;
    const Pick colours = pick;
    const auto key = Pick::splat(k);
    if (step == 16) {
        // No chunk overlaps the next: each chunk's colours are made once for every row.
        for (std::int32_t n = 0; n < count; ++n) {
            const auto v = colours(from + n * step);
            std::uint8_t* at = run.to + n * step;
            for (std::int32_t t = 0; t < rows; ++t, at += stride)
                Pick::store(at, Pick::blend(Pick::load(at), v, key));
        }
        return;
    }
    for (std::int32_t t = 0; t < rows; ++t) {
        std::uint8_t* const to = run.to + static_cast<std::size_t>(t) * stride;
        auto v = colours(from);
        auto old = Pick::load(to);
        for (std::int32_t n = 1; n < count; ++n) {
            const auto next = colours(from + n * step);
            const auto next_old = Pick::load(to + n * step);
            Pick::store(to + (n - 1) * step, Pick::blend(old, v, key));
            v = next;
            old = next_old;
        }
        Pick::store(to + (count - 1) * step, Pick::blend(old, v, key));
    }
}

// Flattened, so that the shuffles are inlined under their targets.
[[gnu::target("ssse3"), gnu::flatten]] inline void draw_shuffled(const ChunkRun& run, const ChunkMasks& masks) noexcept
{
    draw_chunks(run, ShuffleCentres(masks));
}

[[gnu::target("ssse3"), gnu::flatten]] inline void draw_shuffled_rows(const ChunkRun& run, std::size_t stride,
                                                               std::int32_t rows, const ChunkMasks& masks) noexcept
{
    draw_chunks_rows(run, stride, rows, ShuffleCentres(masks));
}

[[gnu::target("ssse3"), gnu::flatten]] inline void draw_shuffled_keyed(const ChunkRun& run, std::size_t stride,
                                                                std::int32_t rows, std::uint8_t k,
                                                                const ChunkMasks& masks) noexcept
{
    draw_chunks_keyed(run, stride, rows, k, ShuffleCentres(masks));
}

// AVX2 helpers for draw_wide_keyed(), inlined into it under its target.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i wide_colours(const std::uint8_t* at, std::size_t lane,
                                                                       __m256i order) noexcept
{
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + lane));
    return _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1), order);
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i wide_load(const std::uint8_t* at) noexcept
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// Writes v where it is not the key and the tail does not keep the old pixels.
[[gnu::target("avx2"), gnu::always_inline]] inline void wide_put(std::uint8_t* at, __m256i old, __m256i v,
                                                                __m256i key, __m256i tail) noexcept
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at),
                        _mm256_blendv_epi8(v, old, _mm256_or_si256(_mm256_cmpeq_epi8(v, key), tail)));
}

// As draw_chunks_keyed() with AVX2, 32 bytes a chunk: each 128-bit half is shuffled from
// its own 16-byte read (the first from the chunk's first centre, the second from the
// centre of the block that byte 16 lies in), and the bytes past the chunk's blocks are
// kept.
[[gnu::target("avx2")]] inline void draw_wide_keyed(ChunkRun run, std::size_t stride, std::int32_t rows, std::uint8_t k,
                                             const ChunkMasks& masks) noexcept
{
    const std::uint8_t* const from = run.from;
    const std::size_t step = run.step, lane = masks.lane;
    const std::int32_t count = run.count;
    const __m256i order = _mm256_load_si256(reinterpret_cast<const __m256i*>(masks.order));
    const __m256i tail = _mm256_load_si256(reinterpret_cast<const __m256i*>(masks.keep));
    const __m256i key = _mm256_set1_epi8(static_cast<char>(k));
    if (step == 32) {
        // No chunk overlaps the next: each chunk's colours and the pixels it keeps are
        // made once for every row.
        for (std::int32_t n = 0; n < count; ++n) {
            const __m256i v = wide_colours(from + n * step, lane, order);
            const __m256i keep = _mm256_cmpeq_epi8(v, key);
            std::uint8_t* at = run.to + n * step;
            for (std::int32_t t = 0; t < rows; ++t, at += stride)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_blendv_epi8(v, wide_load(at), keep));
        }
        return;
    }
    for (std::int32_t t = 0; t < rows; ++t) {
        std::uint8_t* const to = run.to + static_cast<std::size_t>(t) * stride;
        __m256i v = wide_colours(from, lane, order);
        __m256i old = wide_load(to);
        for (std::int32_t n = 1; n < count; ++n) {
            const __m256i next = wide_colours(from + n * step, lane, order);
            const __m256i next_old = wide_load(to + n * step);
            wide_put(to + (n - 1) * step, old, v, key, tail);
            v = next;
            old = next_old;
        }
        wide_put(to + (count - 1) * step, old, v, key, tail);
    }
}

// As draw_chunks_rows() with AVX2, 32 bytes a chunk made as in draw_wide_keyed(), for
// blocks that divide 32 (every byte of a chunk belongs to its own blocks).
[[gnu::target("avx2")]] inline void draw_wide_rows(ChunkRun run, std::size_t stride, std::int32_t rows,
                                                   const ChunkMasks& masks) noexcept
{
    const std::uint8_t* const from = run.from;
    std::uint8_t* const to = run.to;
    const std::size_t step = run.step, lane = masks.lane;
    const std::int32_t count = run.count;
    const __m256i order = _mm256_load_si256(reinterpret_cast<const __m256i*>(masks.order));
    for (std::int32_t n = 0; n < count; ++n) {
        const __m256i v = wide_colours(from + n * step, lane, order);
        std::uint8_t* at = to + n * step;
        for (std::int32_t t = 0; t < rows; ++t, at += stride)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v);
    }
}

// Lays out chunks over the interior blocks [first, end): see the declaration above.
inline ChunkLayout plan_chunks(const Plane& src, std::int32_t from_x, std::int32_t to_x, std::int32_t block,
                        std::int32_t first, std::int32_t end, bool keyed, bool source_fixed, Simd simd) noexcept
{
    ChunkLayout c;
    if (block > 16)
        return c;
    c.every_row = keyed || (source_fixed && 16 % block == 0);
    if (simd >= Simd::Avx2 && (keyed || c.every_row))
        c.kind = ChunkKind::WideShuffle;
    else if (simd >= Simd::Ssse3)
        c.kind = ChunkKind::Shuffle;
    else if (block == 2 || block == 4 || block == 8)
        c.kind = block == 2 ? ChunkKind::Spread2 : block == 4 ? ChunkKind::Spread4 : ChunkKind::Spread8;
    else
        return c;
    const bool shuffled = c.kind == ChunkKind::Shuffle || c.kind == ChunkKind::WideShuffle;
    const std::int64_t b = block, bytes = c.kind == ChunkKind::WideShuffle ? 32 : 16;
    const std::int64_t per = bytes / b, step = per * b;
    // A shuffle reads from its chunk's first centre, a spread from the chunk's start.
    const std::int64_t offset = shuffled ? b / 2 : 0;
    c.masks.lane = c.kind == ChunkKind::WideShuffle ? static_cast<std::size_t>(16 / b * b) : 0;
    for (std::int64_t j = 0; j < bytes; ++j) {
        // The second half of a wide chunk reads from the centre of block 16 / b.
        const std::int64_t from_centre = b * (j / b) - (j < 16 ? 0 : static_cast<std::int64_t>(c.masks.lane));
        // The bytes past a wide chunk's blocks are kept, so any order serves for them.
        c.masks.order[j] = static_cast<std::uint8_t>(bytes == 16 || j < step ? from_centre : 0);
        c.masks.keep[j] = static_cast<std::uint8_t>(j >= step && bytes == 32 ? 0xFF : 0);
    }
    // Chunk n starts at block g0 + n × per, reads lane + 16 source bytes from that block's
    // first column plus the offset, and writes `bytes` target bytes from its start, which
    // must end by the end of block `end`.
    const std::int64_t g0 = std::max<std::int64_t>(first, -floor_div(std::int64_t{from_x} + offset, b));
    c.read_at = std::int64_t{from_x} + g0 * b + offset;
    const std::int64_t reads = static_cast<std::int64_t>(c.masks.lane) + 16;
    const std::int64_t fit = floor_div((end - g0) * b - bytes, step) + 1;
    const auto fitting = [&](std::int64_t readable) {
        const std::int64_t n = std::min(fit, floor_div(readable - reads - c.read_at, step) + 1);
        return static_cast<std::int32_t>(std::max<std::int64_t>(0, n));
    };
    c.count = fitting(static_cast<std::int64_t>(src.stride) + src.width);
    c.top_count = fitting(src.width);
    if (c.count == 0)
        return ChunkLayout{};
    c.first = static_cast<std::int32_t>(g0);
    c.per = static_cast<std::int32_t>(per);
    c.write_at = std::int64_t{to_x} + g0 * b;
    c.step = static_cast<std::size_t>(step);
    return c;
}

// Draws the chunks of one block row, whose samples are on source row `samples`, for a
// source that the drawing cannot change or the target itself at the same columns (where
// each chunk is read before it is drawn and no block covers the centre of another).
// Unkeyed, the chunks join the block row's run on the fill row; keyed, the run so far is
// copied down first and the chunks go onto every row, from the lowest in memory up.
inline void draw_chunk_layout(const ChunkLayout& c, bool top_row, const std::uint8_t* samples, BlockRow& row,
                       std::int32_t block, bool keyed, std::uint8_t k) noexcept
{
    const std::uint8_t* from = samples + c.read_at;
    const auto at = static_cast<std::size_t>(c.write_at);
    const std::int32_t count = c.chunks(top_row);
    if (!c.every_row) {
        const ChunkRun run{from, row.fill_row + at, c.step, count};
        if (c.kind == ChunkKind::Shuffle)
            draw_shuffled(run, c.masks);
        else if (c.kind == ChunkKind::Spread2)
            draw_chunks(run, SpreadCentres<2>{});
        else if (c.kind == ChunkKind::Spread4)
            draw_chunks(run, SpreadCentres<4>{});
        else
            draw_chunks(run, SpreadCentres<8>{});
        row.add(c.write_at, c.write_at + std::int64_t{count} * c.per * block);
        return;
    }
    row.flush();
    const ChunkRun run{from, row.dst.row(row.r1 - 1) + at, c.step, count};
    const std::size_t stride = row.dst.stride;
    const std::int32_t rows = row.r1 - row.r0;
    if (!keyed) {
        if (c.kind == ChunkKind::WideShuffle)
            draw_wide_rows(run, stride, rows, c.masks);
        else if (c.kind == ChunkKind::Shuffle)
            draw_shuffled_rows(run, stride, rows, c.masks);
        else if (c.kind == ChunkKind::Spread2)
            draw_chunks_rows(run, stride, rows, SpreadCentres<2>{});
        else if (c.kind == ChunkKind::Spread4)
            draw_chunks_rows(run, stride, rows, SpreadCentres<4>{});
        else
            draw_chunks_rows(run, stride, rows, SpreadCentres<8>{});
        return;
    }
    if (c.kind == ChunkKind::WideShuffle)
        draw_wide_keyed(run, stride, rows, k, c.masks);
    else if (c.kind == ChunkKind::Shuffle)
        draw_shuffled_keyed(run, stride, rows, k, c.masks);
    else if (c.kind == ChunkKind::Spread2)
        draw_chunks_keyed(run, stride, rows, k, SpreadCentres<2>{});
    else if (c.kind == ChunkKind::Spread4)
        draw_chunks_keyed(run, stride, rows, k, SpreadCentres<4>{});
    else
        draw_chunks_keyed(run, stride, rows, k, SpreadCentres<8>{});
}
#else

inline void draw_chunk_layout(const ChunkLayout&, bool, const std::uint8_t*, BlockRow&, std::int32_t, bool,
                       std::uint8_t) noexcept
{
}
#endif

// ---- The mosaic's choices by level: the chunk layouts a level may plan. The plain level
// plans none and fills every block whole; SSE2 spreads centres over blocks of 2, 4 and 8,
// SSSE3 shuffles them for any block up to 16, AVX2 shuffles 32 bytes at a time.
using PlanChunks = ChunkLayout (*)(const screen::Plane& src, std::int32_t from_x, std::int32_t to_x,
                                   std::int32_t block, std::int32_t first, std::int32_t end, bool keyed,
                                   bool source_fixed) noexcept;

struct MosaicKernels {
    PlanChunks plan;
};

inline ChunkLayout plan_no_chunks(const screen::Plane&, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                  std::int32_t, bool, bool) noexcept
{
    return {};
}

inline constexpr MosaicKernels kMosaicPlain{plan_no_chunks};
#if defined(__SSE2__)
template <Simd L>
ChunkLayout plan_chunks_at(const screen::Plane& src, std::int32_t from_x, std::int32_t to_x, std::int32_t block,
                           std::int32_t first, std::int32_t end, bool keyed, bool source_fixed) noexcept
{
    return plan_chunks(src, from_x, to_x, block, first, end, keyed, source_fixed, L);
}

inline constexpr MosaicKernels kMosaicSse2{plan_chunks_at<Simd::Sse2>};
inline constexpr MosaicKernels kMosaicSsse3{plan_chunks_at<Simd::Ssse3>};
inline constexpr MosaicKernels kMosaicAvx2{plan_chunks_at<Simd::Avx2>};
inline constexpr KernelTables<MosaicKernels> kMosaicTables{&kMosaicPlain, &kMosaicSse2, &kMosaicSsse3, &kMosaicAvx2};
#else
inline constexpr KernelTables<MosaicKernels> kMosaicTables{&kMosaicPlain};
#endif

inline const MosaicKernels& mosaic_kernels(Simd level) noexcept { return kernels_for(level, kMosaicTables); }

}  // namespace quorvel::blit::mosaic_detail
