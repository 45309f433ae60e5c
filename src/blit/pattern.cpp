// pattern.cpp -- checkerboard copies and fills, mosaic, block fill and the wrap-around copy.
//
// Like the rectangle copies, every routine clips once and then runs loops without bounds
// tests. Where the bytes read and the bytes written cannot overlap, the order does not
// matter and rows go 16 bytes at a time (checkerboards), or a block row's middle goes in
// 16- or 32-byte chunks of block colours made by byte shuffles, with the rest block by
// block, onto one row that is then copied down (mosaic); where they may overlap, the
// result is what the defined order gives: rows from the top, left to right, each pixel
// read and then written at once.
#include "blit/pattern.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "blit/copy.h"
#include "blit/state.h"
#include "common/copy.h"
#include "common/simd.h"
#include "common/wrap.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>  // SSSE3 and AVX2, used only under their target attributes
#endif

namespace quorvel::blit {

using screen::Plane;
using screen::Point;
using screen::Transfer;

namespace {

// Writes the bytes i of [0, n) with i mod 2 = phase: from `from` (kFill false, the two
// ranges not overlapping) or `colour` (kFill true). The other bytes keep their values.
// From SSE2 on, 16 bytes at a time.
template <bool kFill>
void alternate_row(const std::uint8_t* from, std::uint8_t* to, std::size_t n, unsigned phase, std::uint8_t colour,
                   [[maybe_unused]] Simd level) noexcept
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // In little-endian 16-bit lanes, 0x00FF selects the even bytes and 0xFF00 the odd ones.
    const __m128i even = _mm_set1_epi16(0x00FF);
    const __m128i take = phase == 0 ? even : _mm_slli_epi16(even, 8);
    const __m128i fill = _mm_set1_epi8(static_cast<char>(colour));
    for (; level >= Simd::Sse2 && i + 16 <= n; i += 16) {
        const __m128i s = kFill ? fill : _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_or_si128(_mm_and_si128(take, s), _mm_andnot_si128(take, d)));
    }
#endif
    for (i += phase; i < n; i += 2)  // i is even here: the vector loop steps by 16
        to[i] = kFill ? colour : from[i];
}

using AlternateRow = void (*)(const std::uint8_t* from, std::uint8_t* to, std::size_t n, unsigned phase,
                              std::uint8_t colour) noexcept;

template <bool kFill>
void alternate_row_sse2(const std::uint8_t* from, std::uint8_t* to, std::size_t n, unsigned phase,
                        std::uint8_t colour) noexcept
{
    alternate_row<kFill>(from, to, n, phase, colour, Simd::Sse2);
}

template <bool kFill>
void alternate_row_plain(const std::uint8_t* from, std::uint8_t* to, std::size_t n, unsigned phase,
                         std::uint8_t colour) noexcept
{
    alternate_row<kFill>(from, to, n, phase, colour, Simd::Plain);
}

#if defined(__SSE2__)
// The same 32 bytes at a time, the rest as above.
template <bool kFill>
[[gnu::target("avx2")]] void alternate_row_avx2(const std::uint8_t* from, std::uint8_t* to, std::size_t n,
                                                unsigned phase, std::uint8_t colour) noexcept
{
    const __m256i even = _mm256_set1_epi16(0x00FF);
    const __m256i take = phase == 0 ? even : _mm256_slli_epi16(even, 8);
    const __m256i fill = _mm256_set1_epi8(static_cast<char>(colour));
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i v = kFill ? fill : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i),
                            _mm256_or_si256(_mm256_and_si256(take, v), _mm256_andnot_si256(take, d)));
    }
    // i is even, so the rest keeps the row's phase.
    alternate_row<kFill>(kFill ? nullptr : from + i, to + i, n - i, phase, colour, Simd::Sse2);
}
#endif

// The checkerboard row loop for a level; chosen once per call.
template <bool kFill>
AlternateRow alternate_row_for(Simd level) noexcept
{
#if defined(__SSE2__)
    if (level >= Simd::Avx2)
        return alternate_row_avx2<kFill>;
    if (level >= Simd::Sse2)
        return alternate_row_sse2<kFill>;
#endif
    return alternate_row_plain<kFill>;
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
        fill_span(fill_row + at, c, size);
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

// What a chunk layout needs of its masks: the shuffle order of the chunk's bytes (16 for
// SSSE3, 32 for AVX2) and, for AVX2, the bytes to keep.
struct ChunkMasks {
    alignas(32) std::uint8_t order[32] = {};
    alignas(32) std::uint8_t keep[32] = {};
    std::size_t lane = 0;  // AVX2: where the second 16-byte read starts, past the first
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
void draw_chunks(ChunkRun run, const Pick& pick) noexcept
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

// The chunks on `rows` rows from run.to on, each row `stride` bytes further in memory,
// keeping the pixels whose colour is k. A chunk's pixels are read before the chunk before
// it is written, so that no read of bytes that a write overlaps has to wait for it; the
// bytes they share end up the same either way.
template <typename Pick>
void draw_chunks_keyed(ChunkRun run, std::size_t stride, std::int32_t rows, std::uint8_t k, const Pick& pick) noexcept
{
    const std::uint8_t* const from = run.from;
    const std::size_t step = run.step;
    const std::int32_t count = run.count;
    const Pick colours = pick;
    const auto key = Pick::splat(k);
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
[[gnu::target("ssse3"), gnu::flatten]] void draw_shuffled(const ChunkRun& run, const ChunkMasks& masks) noexcept
{
    draw_chunks(run, ShuffleCentres(masks));
}

[[gnu::target("ssse3"), gnu::flatten]] void draw_shuffled_keyed(const ChunkRun& run, std::size_t stride,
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
[[gnu::target("avx2")]] void draw_wide_keyed(ChunkRun run, std::size_t stride, std::int32_t rows, std::uint8_t k,
                                             const ChunkMasks& masks) noexcept
{
    const std::uint8_t* const from = run.from;
    const std::size_t step = run.step, lane = masks.lane;
    const std::int32_t count = run.count;
    const __m256i order = _mm256_load_si256(reinterpret_cast<const __m256i*>(masks.order));
    const __m256i tail = _mm256_load_si256(reinterpret_cast<const __m256i*>(masks.keep));
    const __m256i key = _mm256_set1_epi8(static_cast<char>(k));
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

// Lays out chunks over the interior blocks [first, end): unkeyed 16 bytes wide (the
// block row's other rows are copies), keyed 32 bytes wide where AVX2 is there to draw
// every row at that width. Blocks above 16 pixels, and the plain level, fill blocks whole
// instead.
ChunkLayout plan_chunks(const Plane& src, std::int32_t from_x, std::int32_t to_x, std::int32_t block,
                        std::int32_t first, std::int32_t end, bool keyed, Simd simd) noexcept
{
    ChunkLayout c;
    if (block > 16 || simd < Simd::Sse2)
        return c;
    if (keyed && simd >= Simd::Avx2)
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
void draw_chunk_layout(const ChunkLayout& c, bool top_row, const std::uint8_t* samples, BlockRow& row,
                       std::int32_t block, bool keyed, std::uint8_t k) noexcept
{
    const std::uint8_t* from = samples + c.read_at;
    const auto at = static_cast<std::size_t>(c.write_at);
    const std::int32_t count = c.chunks(top_row);
    if (!keyed) {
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
struct ChunkLayout {
    InteriorBlocks blocks(bool) const noexcept { return {}; }
};

ChunkLayout plan_chunks(const Plane&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, bool,
                        Simd) noexcept
{
    return {};
}

void draw_chunk_layout(const ChunkLayout&, bool, const std::uint8_t*, BlockRow&, std::int32_t, bool,
                       std::uint8_t) noexcept
{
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
    const AlternateRow alternate = alternate_row_for<false>(simd_level());
    for (std::int32_t v = 0; v < c.h; ++v) {
        const std::uint8_t* from = src.at(c.sx, c.sy + v);
        std::uint8_t* to = dst.at(c.dx, c.dy + v);
        const unsigned phase = static_cast<unsigned>((v0 + v) ^ u0) & 1u;
        if (!overlap) {
            alternate(from, to, n, phase, 0);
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
    const AlternateRow alternate = alternate_row_for<true>(simd_level());
    for (std::int32_t y = y0; y < y0 + h; ++y)
        alternate(nullptr, dst.at(x0, y), static_cast<std::size_t>(w), static_cast<unsigned>(x0 ^ y) & 1u, colour);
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
    // The interior blocks of every block row that the visible part holds, and the middle
    // part of them that may go in chunks: where the drawing cannot change the source, and
    // in place on one screen at the same columns.
    const std::int32_t inner_first = std::max(first_col, std::min(inner.first, last_col + 1));
    const std::int32_t inner_end = std::min(inner.end, last_col + 1);
    const ChunkLayout chunks = exact_order || (same && from.x != to.x) || inner_first >= inner_end
                                   ? ChunkLayout{}
                                   : plan_chunks(src, from.x, to.x, block, inner_first, inner_end, keyed, simd_level());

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
                interior(i, chunked.first);
                draw_chunk_layout(chunks, top_row, samples, row, block, keyed, k);
                i = chunked.end;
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
    // Rows from the bottom up, the order in which they lie in memory.
    const RowCopy copy = row_copy(simd_level());
    for (std::int32_t r = end_row - 1; r >= first_row; --r)
        for (int i = 0; i < n; ++i) {
            const Transfer& c = clipped[i];
            if (r >= c.dy && r < c.dy + c.h)
                copy(dst.at(c.dx, r), src.at(c.sx, c.sy + (r - c.dy)), static_cast<std::size_t>(c.w));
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
