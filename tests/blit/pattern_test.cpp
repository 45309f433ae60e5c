// pattern_test.cpp -- checkerboard copies and fills, mosaic and the wrap-around copy: worked
// cases, clipping, and every fast path against a plain per-pixel transcription.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>

#include "blit/copy.h"
#include "blit/pattern.h"
#include "blit/state.h"
#include "cases/pattern_cases.h"
#include "common/wrap.h"
#include "screen/plane.h"
#include "support/call_script.h"
#include "support/guarded_screen.h"
#include "support/native_cases.h"
#include "support/native_ops.h"
#include "support/simd_levels.h"

namespace quorvel::test {
namespace {

using screen::Plane;
using screen::Point;
using screen::Transfer;

class PatternCase : public testing::TestWithParam<CallCase> {};

TEST_P(PatternCase, DrawsExpectedPixelsAndNothingElse) { expect_native_case(GetParam()); }

const auto case_name = [](const auto& i) { return std::string(i.param.name); };
INSTANTIATE_TEST_SUITE_P(Mesh, PatternCase, testing::ValuesIn(kMeshCases), case_name);
INSTANTIATE_TEST_SUITE_P(Mosaic, PatternCase, testing::ValuesIn(kMosaicCases), case_name);
INSTANTIATE_TEST_SUITE_P(WrapCopy, PatternCase, testing::ValuesIn(kWrapCopyCases), case_name);

// ---- Plain transcriptions of the algorithms, with the clipping rule: a pixel is written
// only when it lies on its plane, and only from a source pixel that lies on its plane.

void put(const Plane& dst, std::int32_t x, std::int32_t y, std::uint8_t v)
{
    if (dst.contains(x, y))
        *dst.at(x, y) = v;
}

void plain_mesh_copy(const Plane& src, const Plane& dst, const Transfer& t)
{
    for (std::int32_t v = 0; v < t.h; ++v) {
        const std::int32_t offset = v & 1, count = t.w / 2;
        for (std::int32_t n = 0; n < count; ++n) {
            const std::int32_t column = offset + 2 * n;
            const std::int32_t sx = wrap_add(t.sx, column), sy = wrap_add(t.sy, v);
            if (src.contains(sx, sy))
                put(dst, wrap_add(t.dx, column), wrap_add(t.dy, v), *src.at(sx, sy));
        }
    }
}

void plain_mesh_fill(const Plane& dst, std::int32_t x0, std::int32_t y0, std::int32_t w, std::int32_t h,
                     std::uint8_t colour)
{
    for (std::int32_t v = 0; v < h; ++v)
        for (std::int32_t u = 0; u < w; ++u) {
            const std::int32_t x = wrap_add(x0, u), y = wrap_add(y0, v);
            if ((x & 1) == (y & 1))
                put(dst, x, y, colour);
        }
}

void plain_block_fill(const Plane& dst, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                      std::uint8_t colour)
{
    for (std::int32_t v = 0; v < h; ++v)
        for (std::int32_t u = 0; u < w; ++u)
            put(dst, wrap_add(x, u), wrap_add(y, v), colour);
}

void plain_mosaic(const Plane& src, Point from, const Plane& dst, Point to, std::int32_t w, std::int32_t h,
                  std::int32_t b, std::int32_t key)
{
    if (b < 1)
        return;
    const std::int32_t nx = w / b, rx = w % b, ny = h / b, ry = h % b;
    const auto draw = [&](std::int32_t bx, std::int32_t by, std::int32_t bw, std::int32_t bh) {
        const std::int32_t x = wrap_add(wrap_add(from.x, bx), bw / 2);
        const std::int32_t y = wrap_add(wrap_add(from.y, by), bh / 2);
        if (!src.contains(x, y))
            return;
        const std::uint8_t sample = *src.at(x, y);
        if (key >= 0 && sample == (key & 255))
            return;
        plain_block_fill(dst, wrap_add(to.x, bx), wrap_add(to.y, by), bw, bh, sample);
    };
    for (std::int32_t j = 0; j < ny; ++j) {
        for (std::int32_t i = 0; i < nx; ++i)
            draw(i * b, j * b, b, b);
        if (rx > 0)
            draw(nx * b, j * b, rx, b);
    }
    if (ry > 0) {
        for (std::int32_t i = 0; i < nx; ++i)
            draw(i * b, ny * b, b, ry);
        if (rx > 0)
            draw(nx * b, ny * b, rx, ry);
    }
}

// Rows from the top, units of four from the left, each unit read whole and then written.
void plain_unit_copy(const Plane& src, const Plane& dst, const Transfer& t)
{
    for (std::int32_t v = 0; v < t.h; ++v)
        for (std::int32_t unit = 0; unit < t.w / 4; ++unit) {
            int held[4];
            for (int j = 0; j < 4; ++j) {
                const std::int32_t x = wrap_add(t.sx, unit * 4 + j), y = wrap_add(t.sy, v);
                held[j] = src.contains(x, y) ? *src.at(x, y) : -1;
            }
            for (int j = 0; j < 4; ++j)
                if (held[j] >= 0)
                    put(dst, wrap_add(t.dx, unit * 4 + j), wrap_add(t.dy, v), static_cast<std::uint8_t>(held[j]));
        }
}

void plain_wrap_copy(const Plane& src, const Plane& dst, Point c, std::int32_t lx, std::int32_t ly,
                     std::int32_t sx, std::int32_t sy)
{
    const std::int32_t dx = wrap_sub(lx, c.x), dy = wrap_sub(ly, c.y);
    plain_unit_copy(src, dst, {sx, sy, lx, ly, wrap_sub(640, dx), wrap_sub(480, dy)});
    if (dy > 0)
        plain_unit_copy(src, dst, {sx, wrap_add(sy, wrap_sub(480, dy)), lx, c.y, wrap_sub(640, dx), dy});
    if (dx > 0)
        plain_unit_copy(src, dst, {wrap_add(sx, wrap_sub(640, dx)), sy, c.x, ly, dx, wrap_sub(480, dy)});
    if (dx > 0 && dy > 0)
        plain_unit_copy(src, dst,
                        {wrap_add(sx, wrap_sub(640, dx)), wrap_add(sy, wrap_sub(480, dy)), c.x, c.y, dx, dy});
}

// ---- Fixtures for the random comparisons.

Plane plane_of(GuardedScreen& s) { return screen::host_plane(s.record(), 1); }

// A second screen with the same pixels.
GuardedScreen twin(const GuardedScreen& s)
{
    GuardedScreen out(s.width(), s.height());
    for (std::int32_t y = 0; y < s.height(); ++y)
        for (std::int32_t x = 0; x < s.width(); ++x)
            out.set(x, y, s.get(x, y));
    return out;
}

// Random pixels; with `few_values`, only 0..3, so that keys and runs of the key occur.
GuardedScreen random_screen(std::mt19937& rng, std::int32_t w, std::int32_t h, bool few_values)
{
    GuardedScreen s(w, h);
    s.fill_random(static_cast<std::uint32_t>(rng()));
    if (few_values)
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x)
                s.set(x, y, static_cast<std::uint8_t>(s.get(x, y) % 4));
    return s;
}

// Where the drawing happens: separate screens, one screen, or (for `Aliased`) a second
// view whose rows start one row further into the same pixel array, so the two share bytes
// without being the same plane.
enum class Layout { Separate, Same, Aliased };

struct Scene {
    GuardedScreen src, dst;          // run through the fast paths
    GuardedScreen want_src, want_dst;  // run through the plain transcription
    Layout layout;

    Plane fast_src() { return plane_of(src); }
    Plane fast_dst() { return target_of(dst, src); }
    Plane plain_src() { return plane_of(want_src); }
    Plane plain_dst() { return target_of(want_dst, want_src); }

    Plane target_of(GuardedScreen& own, GuardedScreen& source) const
    {
        if (layout == Layout::Separate)
            return plane_of(own);
        Plane p = plane_of(source);
        if (layout == Layout::Aliased && p.height > 1) {
            p.height -= 1;
            p.pixels += p.stride;
            p.width = std::max(1, p.width - 3);
        }
        return p;
    }
    bool same_results() const
    {
        return src.packed() == want_src.packed() && dst.packed() == want_dst.packed() && src.guards_intact() &&
               dst.guards_intact();
    }
};

Scene make_scene(std::mt19937& rng, Layout layout, std::int32_t max_w, std::int32_t max_h, bool few_values,
                 std::int32_t min_w = 1)
{
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    GuardedScreen src = random_screen(rng, pick(min_w, max_w), pick(1, max_h), few_values);
    GuardedScreen dst = random_screen(rng, pick(min_w, max_w), pick(1, max_h), false);
    GuardedScreen want_src = twin(src), want_dst = twin(dst);
    return Scene{std::move(src), std::move(dst), std::move(want_src), std::move(want_dst), layout};
}

constexpr Layout kLayouts[] = {Layout::Separate, Layout::Same, Layout::Aliased};

using MeshCopyBySimd = SimdCapped;

TEST_P(MeshCopyBySimd, MatchesPlainLoop)
{
    std::mt19937 rng(2024);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 600; ++round) {
        Scene s = make_scene(rng, kLayouts[round % 3], 70, 20, false);
        const Transfer t{pick(-30, 70), pick(-10, 20), pick(-30, 70), pick(-10, 20), pick(-3, 90), pick(-2, 24)};
        SCOPED_TRACE(testing::Message() << "round " << round << " sx " << t.sx << " sy " << t.sy << " dx " << t.dx
                                        << " dy " << t.dy << " w " << t.w << " h " << t.h);
        blit::mesh_copy(s.fast_src(), s.fast_dst(), t);
        plain_mesh_copy(s.plain_src(), s.plain_dst(), t);
        ASSERT_TRUE(s.same_results());
    }
}

INSTANTIATE_TEST_SUITE_P(Blit, MeshCopyBySimd, kEveryLevel, simd_name);

using MeshFillBySimd = SimdCapped;

TEST_P(MeshFillBySimd, MatchesPlainLoop)
{
    std::mt19937 rng(77);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 400; ++round) {
        Scene s = make_scene(rng, Layout::Separate, 70, 20, false);
        const std::int32_t x = pick(-40, 70), y = pick(-10, 20), w = pick(-3, 90), h = pick(-2, 24);
        const auto colour = static_cast<std::uint8_t>(pick(0, 255));
        SCOPED_TRACE(testing::Message() << "round " << round << " x " << x << " y " << y << " w " << w << " h " << h);
        blit::mesh_fill(s.fast_dst(), x, y, w, h, colour);
        plain_mesh_fill(s.plain_dst(), x, y, w, h, colour);
        ASSERT_TRUE(s.same_results());
    }
}

INSTANTIATE_TEST_SUITE_P(Blit, MeshFillBySimd, kEveryLevel, simd_name);

// The checkerboard rows go 16 or 32 bytes at a time from SSE2 and AVX2 on, with the rest
// pixel by pixel: under each level, every row length from 1 to 100 pixels (across the
// vector widths and their tails) at each start column 0 to 3 (both phases, both parities
// of the target's start) and from two rows (both row phases), copied between separate
// screens and filled, against the plain per-pixel loops.
using CheckerboardBySimd = SimdCapped;

TEST_P(CheckerboardBySimd, EveryRowLengthAndPhaseMatchesThePlainLoop)
{
    std::mt19937 rng(900u + static_cast<unsigned>(GetParam()));
    for (std::int32_t w = 1; w <= 100; ++w)
        for (std::int32_t x = 0; x < 4; ++x)
            for (const bool fill : {false, true}) {
                SCOPED_TRACE(testing::Message() << (fill ? "fill" : "copy") << " w " << w << " x " << x);
                GuardedScreen src = random_screen(rng, 110, 3, false), dst = random_screen(rng, 110, 3, false);
                Scene s{twin(src), twin(dst), std::move(src), std::move(dst), Layout::Separate};
                if (fill) {
                    blit::mesh_fill(s.fast_dst(), x, 1, w, 2, 77);
                    plain_mesh_fill(s.plain_dst(), x, 1, w, 2, 77);
                } else {
                    const Transfer t{3 - x, 0, x, 1, w, 2};
                    blit::mesh_copy(s.fast_src(), s.fast_dst(), t);
                    plain_mesh_copy(s.plain_src(), s.plain_dst(), t);
                }
                ASSERT_TRUE(s.same_results());
            }
}

INSTANTIATE_TEST_SUITE_P(Blit, CheckerboardBySimd, kEveryLevel, simd_name);

TEST(PatternRandom, MosaicMatchesPlainBlockOrder)
{
    std::mt19937 rng(31337);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 3000; ++round) {
        const Layout layout = kLayouts[round % 3];
        // Mostly screens wide enough for the 16-pixel groups of the small block sizes.
        Scene s = make_scene(rng, layout, 100, 30, round % 2 == 0, round % 4 == 0 ? 1 : 24);
        const Point from{pick(-12, s.src.width()), pick(-12, s.src.height())};
        // On one screen the target position is drawn close to the sampled area, so that
        // samples land in blocks drawn before them.
        const Point to = layout == Layout::Separate ? Point{pick(-12, s.dst.width()), pick(-12, s.dst.height())}
                                                    : Point{from.x + pick(-6, 6) * pick(0, 1), from.y + pick(-6, 6)};
        const std::int32_t w = pick(-3, 90), h = pick(-3, 35), block = pick(0, 9) == 0 ? pick(-1, 1) : pick(2, 18);
        // Keys that the few-valued screens hold, also above 255, which match by their low 8 bits.
        const int kind = pick(0, 9);
        const std::int32_t key = kind < 6 ? pick(-1, 3) : kind < 8 ? 256 + pick(0, 3) : pick(-2, 300);
        SCOPED_TRACE(testing::Message() << "round " << round << " layout " << static_cast<int>(layout) << " from "
                                        << from.x << "," << from.y << " to " << to.x << "," << to.y << " w " << w
                                        << " h " << h << " b " << block << " key " << key);
        blit::mosaic(s.fast_src(), from, s.fast_dst(), to, w, h, block, key);
        plain_mosaic(s.plain_src(), from, s.plain_dst(), to, w, h, block, key);
        ASSERT_TRUE(s.same_results());
    }
}

// Every block size from 1 to 40 under each level that the mosaic may choose (AVX2,
// SSSE3, SSE2 alone, plain), keyed and not, on separate screens, on one screen and
// on views that share bytes, mostly with the area on the screens and sometimes cut at
// their edges: the chunked middles of the block rows against the plain block order.
using MosaicBySimd = SimdCapped;

TEST_P(MosaicBySimd, EveryBlockSizeMatchesPlainBlockOrder)
{
    std::mt19937 rng(4000u + static_cast<unsigned>(GetParam()));
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (std::int32_t block = 1; block <= 40; ++block)
        for (int round = 0; round < 24; ++round) {
            const Layout layout = kLayouts[round % 3];
            const bool keyed = round / 3 % 2 == 1, cut = round % 4 == 3;
            Scene s = make_scene(rng, layout, 240, 3 * block + 3, keyed, 2 * block);
            const std::int32_t w = pick(1, s.dst.width() + (cut ? block : 0));
            const std::int32_t h = pick(1, s.dst.height() + (cut ? block : 0));
            const Point from{pick(cut ? -block : 0, std::max(0, s.src.width() - w)),
                             pick(cut ? -block : 0, std::max(0, s.src.height() - h))};
            // On one screen, half the time at the sampled columns, where the chunks may go.
            const Point to = layout == Layout::Separate
                                 ? Point{pick(cut ? -block : 0, std::max(0, s.dst.width() - w)),
                                         pick(cut ? -block : 0, std::max(0, s.dst.height() - h))}
                                 : Point{from.x + pick(-6, 6) * pick(0, 1), from.y + pick(-6, 6)};
            const std::int32_t key = keyed ? (pick(0, 3) == 0 ? 256 + pick(0, 3) : pick(0, 3)) : -1;
            SCOPED_TRACE(testing::Message() << "block " << block << " round " << round << " layout "
                                            << static_cast<int>(layout) << " from " << from.x << "," << from.y
                                            << " to " << to.x << "," << to.y << " w " << w << " h " << h << " key "
                                            << key << " on " << s.dst.width() << "x" << s.dst.height());
            blit::mosaic(s.fast_src(), from, s.fast_dst(), to, w, h, block, key);
            plain_mosaic(s.plain_src(), from, s.plain_dst(), to, w, h, block, key);
            ASSERT_TRUE(s.same_results());
        }
}

INSTANTIATE_TEST_SUITE_P(Blit, MosaicBySimd, kEveryLevel, simd_name);

TEST(PatternRandom, WrapCopyMatchesFourPlainUnitCopies)
{
    std::mt19937 rng(640480);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 60; ++round) {
        Scene s = make_scene(rng, round % 3 == 1 ? Layout::Same : Layout::Separate, 700, 520, false);
        s.src.set_cursor(pick(-20, 60), pick(-20, 40));
        const Point c{pick(-60, 60), pick(-40, 40)};
        // Landing positions mostly within the window's limits, some beyond them.
        const bool beyond = round % 4 == 3;
        const std::int32_t lx = c.x + (beyond ? pick(-700, 1400) : pick(0, 640));
        const std::int32_t ly = c.y + (beyond ? pick(-500, 1000) : pick(0, 480));
        const std::int32_t sx = pick(-60, 60), sy = pick(-40, 40);
        SCOPED_TRACE(testing::Message() << "round " << round << " c " << c.x << "," << c.y << " l " << lx << ","
                                        << ly << " s " << sx << "," << sy);
        blit::wrap_copy(s.fast_src(), s.fast_dst(), c, lx, ly, sx, sy);
        plain_wrap_copy(s.plain_src(), s.plain_dst(), c, lx, ly, sx, sy);
        ASSERT_TRUE(s.same_results());
    }
}

// The chunks of the small block sizes read 16 or more source bytes at a time, past the
// end of their source row into the next one in memory, but never past the pixels: on a
// source held in an allocation of exactly its size, with one row (the first and the last
// in memory) or two (sampling the first in memory and the last), samples at both ends of
// the row must not make them read outside it, under any instruction set, keyed or not.
// The sanitizer build sees any byte read outside.
TEST(Mosaic, ChunksReadNothingOutsideTheSourcePixels)
{
    reset_all_state();
    for (const Simd simd : {Simd::Avx2, Simd::Ssse3, Simd::Sse2, Simd::Plain}) {
        const ScopedSimdCap cap(simd);
        for (std::int32_t block = 2; block <= 16; ++block)
            for (const std::int32_t width : {15, 16, 17, 31, 32, 33, 47, 48, 49, 64, 65})
                for (const std::int32_t rows : {1, 2})
                    for (std::int32_t sample_row = 0; sample_row < rows; ++sample_row)
                        for (const std::int32_t from_x : {-block / 2, -1, 0, 1})
                            for (const std::int32_t key : {-1, 0}) {
                                std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * rows));
                                for (std::size_t i = 0; i < pixels.size(); ++i)
                                    pixels[i] = static_cast<std::uint8_t>(i % 5 == 0 ? 0 : i * 7 + 1);
                                const Plane src = screen::packed_plane(pixels.data(), width, rows, 1);
                                GuardedScreen dst(80, block), want(80, block);
                                dst.fill(9);
                                want.fill(9);
                                const Point from{from_x, sample_row - block / 2};
                                blit::mosaic(src, from, plane_of(dst), {0, 0}, 80, block, block, key);
                                plain_mosaic(src, from, plane_of(want), {0, 0}, 80, block, block, key);
                                EXPECT_EQ(dst.picture(), want.picture())
                                    << "simd " << simd_name(simd) << " block " << block << " width " << width
                                    << " rows " << rows << " sampling row " << sample_row << " x " << from_x
                                    << " key " << key;
                            }
    }
}

// Within its limits the wrap-around copy shows the source area shifted with wrap-around,
// except for the columns that the 4-pixel units leave: those keep their contents.
TEST(WrapCopy, ShowsTheShiftedAreaAndKeepsTheUnitRemainders)
{
    GuardedScreen src(660, 500), dst(650, 490);
    src.fill_random(5);
    for (const auto& [dx, dy] : {std::pair{0, 0}, {100, 0}, {0, 100}, {101, 37}, {639, 479}, {640, 480}, {3, 1}}) {
        dst.fill(200);
        const Point c{7, 5};
        const std::int32_t sx = 13, sy = 11;
        blit::wrap_copy(plane_of(src), plane_of(dst), c, c.x + dx, c.y + dy, sx, sy);
        const std::int32_t right_units = (640 - dx) / 4 * 4, left_units = dx / 4 * 4;
        int wrong = 0;
        for (std::int32_t v = 0; v < 480; ++v)
            for (std::int32_t u = 0; u < 640; ++u) {
                const bool kept = u >= dx ? u - dx >= right_units : u >= left_units;
                const std::uint8_t want =
                    kept ? 200 : src.get(sx + (u - dx + 640) % 640, sy + (v - dy + 480) % 480);
                wrong += dst.get(c.x + u, c.y + v) != want;
            }
        EXPECT_EQ(wrong, 0) << "dx " << dx << " dy " << dy;
        EXPECT_EQ(dst.picture(0, 0, 8, 1), "200 200 200 200 200 200 200 200");  // outside the window
        EXPECT_TRUE(dst.guards_intact());
    }
}

// The rows of the wrap-around copy move in aligned stores between an unaligned first and
// last move: under every level, pieces of 4 to 636 bytes (across the move sizes 16, 32
// and 64) at every target and source alignment, some cut at the target's right edge,
// with rows of both bands (the bottom strip above, the source's top rows below).
using WrapCopyBySimd = SimdCapped;

TEST_P(WrapCopyBySimd, EveryPieceLengthAndAlignmentMatchesTheShiftedArea)
{
    GuardedScreen src(700, 480);
    src.fill_random(17);
    constexpr std::int32_t kDy = 3;
    for (const std::int32_t dx : {0, 4, 12, 16, 28, 32, 36, 60, 64, 68, 100, 101, 350, 572, 604, 612, 627, 636, 639})
        for (const std::int32_t width : {700, 660})
            for (std::int32_t at = 0; at < 32; ++at) {
                GuardedScreen dst(width, 6);
                dst.fill(200);
                const Point c{at, 0};
                const std::int32_t sx = at % 7, sy = 0;
                blit::wrap_copy(plane_of(src), plane_of(dst), c, c.x + dx, c.y + kDy, sx, sy);
                const std::int32_t right_units = (640 - dx) / 4 * 4, left_units = dx / 4 * 4;
                int wrong = 0;
                for (std::int32_t y = 0; y < dst.height(); ++y)
                    for (std::int32_t x = 0; x < width; ++x) {
                        const std::int32_t u = x - c.x, v = y - c.y;
                        const bool kept = u < 0 || u >= 640 || (u >= dx ? u - dx >= right_units : u >= left_units);
                        const std::uint8_t want =
                            kept ? 200 : src.get(sx + (u - dx + 640) % 640, sy + (v - kDy + 480) % 480);
                        wrong += dst.get(x, y) != want;
                    }
                ASSERT_EQ(wrong, 0) << "dx " << dx << " width " << width << " at " << at;
                ASSERT_TRUE(dst.guards_intact());
            }
}

INSTANTIATE_TEST_SUITE_P(Blit, WrapCopyBySimd, kEveryLevel, simd_name);

// Arguments and current positions from the edges of the int32 range and of the screens,
// in random combinations, on one screen and on two: nothing is written outside the pixels
// (and, in the sanitizer build, no arithmetic overflows and nothing is read outside).
TEST(PatternLimits, RandomExtremeArgumentsKeepEveryGuard)
{
    constexpr std::int32_t kValues[] = {INT32_MIN, INT32_MIN + 1, -1000000, -641, -481, -17, -2, -1, 0, 1, 2, 3,
                                        4, 7, 9, 479, 480, 481, 639, 640, 641, 1000000, INT32_MAX - 1, INT32_MAX};
    const char* kOps[] = {"zuvo_meshcpy", "zuvo_meshboxs", "zuvo_mozcopy", "zuvo_fillcopy"};
    std::mt19937 rng(4096);
    const auto any = [&rng, &kValues] {
        return kValues[std::uniform_int_distribution<std::size_t>(0, std::size(kValues) - 1)(rng)];
    };
    reset_all_state();
    CallRunner run(native_op);
    run.make_screens("a 9x7 random 1; b 13x5 random 2");
    for (int round = 0; round < 4000; ++round) {
        const bool same = round % 2 == 1;
        run.screen("a").set_cursor(any(), any());
        run.screen("b").set_cursor(any(), any());
        const bool on_screen_b = round % 5 == 4;  // zuvo_MeshBOX takes its screen first
        std::string call = on_screen_b ? "zuvo_MeshBOX b" : kOps[round % 4];
        for (int slot = on_screen_b ? 1 : 0; slot < 4; ++slot)
            call.append(" ").append(std::to_string(any()));
        run.run(std::string("zuvo_fset a; zuvo_tset ") + (same ? "a; " : "b; ") + call);
        ASSERT_TRUE(run.guards_intact()) << call << (same ? " on one screen" : "");
    }
}

TEST(PatternLimits, ExtremeArgumentsStayOnTheScreens)
{
    reset_all_state();
    CallRunner run(native_op);
    run.make_screens("src 8x8 pattern cursor 2147483647 -2147483648; dst 8x8 fill 0 cursor -2147483648 2147483647");
    const char* extremes[] = {
        "zuvo_meshcpy -2147483648 2147483647 2147483647 2147483647",
        "zuvo_meshcpy 2147483647 -2147483648 -2147483648 2147483647",
        "zuvo_meshboxs 2147483647 2147483647 7",
        "zuvo_MeshBOX dst 2147483647 2147483647 -1",
        "zuvo_mozcopy 2147483647 2147483647 1 -2147483648",
        "zuvo_mozcopy 2147483647 2147483647 2 5",
        "zuvo_mozcopy 2147483647 2147483647 2147483647 -1",
        "zuvo_mozcopy -2147483648 -2147483648 -2147483648 -1",
        "zuvo_fillcopy 2147483647 -2147483648 2147483647 -2147483648",
        "zuvo_fillcopy -2147483648 2147483647 -2147483648 2147483647",
    };
    for (const char* call : extremes) {
        run.run(std::string("zuvo_fset src; zuvo_tset dst; ") + call);
        EXPECT_EQ(run.screen("dst").picture(), GuardedScreen(8, 8).picture()) << call;
        EXPECT_TRUE(run.guards_intact()) << call;
    }

    // Huge areas whose visible part is on the screens: only that part is drawn.
    run.run("@cursor src 0 0; @cursor dst -3 -3; zuvo_meshboxs 2147483647 2147483647 7");
    EXPECT_EQ(run.screen("dst").picture(0, 0, 4, 2), "7 0 7 0 / 0 7 0 7");
    run.run("@cursor dst 0 0; zuvo_mozcopy 2147483647 2147483647 4 -1");
    EXPECT_EQ(run.screen("dst").picture(0, 0, 5, 1), "23 23 23 23 27");
    run.run("zuvo_meshcpy 0 0 2147483647 2147483647");
    EXPECT_EQ(run.screen("dst").picture(0, 7, 4, 1), "63 72 63 74");
    EXPECT_TRUE(run.guards_intact());
}

}  // namespace
}  // namespace quorvel::test
