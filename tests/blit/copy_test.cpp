// copy_test.cpp -- the rectangle copies: worked cases, clipping, and the block paths
// against plain per-pixel loops.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "blit/copy.h"
#include "blit/keyed_row.h"
#include "cases/blit_cases.h"
#include "screen/plane.h"
#include "support/call_script.h"
#include "support/guarded_screen.h"
#include "support/native_cases.h"
#include "support/native_ops.h"
#include "support/simd_levels.h"

namespace quorvel::test {
namespace {

// The keyed row of every level, for every length up to a few vectors: the target takes
// each source byte but the key, and keeps the key's places and every byte past the row.
using KeyedRows = SimdCapped;

TEST_P(KeyedRows, CopyEveryByteButTheKey)
{
    const blit::KeyedRow keyed_row = blit::keyed_row_kernels(GetParam()).row;
    // The seed depends on the level, so levels get different bytes but a failure at one level
    // repeats on the next run.
    std::mt19937 rng(31u + static_cast<unsigned>(GetParam()));
    // Length 0 is included: such a row must leave the target as it was.
    for (std::size_t n = 0; n <= 200; ++n)
        for (const std::uint8_t key : {0, 7, 255}) {
            // Both buffers are 8 bytes longer than the row. The comparison covers the whole
            // target, so a kernel that writes up to 8 bytes past the row changes bytes that `want`
            // keeps.
            std::vector<std::uint8_t> src(n + 8), dst(n + 8), want;
            // About a third of the source is forced to the key. Purely random bytes would equal it
            // only once in 256, too seldom to mix kept and copied bytes within one vector.
            for (auto& b : src)
                b = rng() % 3 == 0 ? key : static_cast<std::uint8_t>(rng());
            for (auto& b : dst)
                b = static_cast<std::uint8_t>(rng());
            want = dst;
            for (std::size_t i = 0; i < n; ++i)
                if (src[i] != key)
                    want[i] = src[i];
            keyed_row(src.data(), dst.data(), n, key);
            ASSERT_EQ(dst, want) << "length " << n << " key " << int{key};
        }
}

INSTANTIATE_TEST_SUITE_P(Blit, KeyedRows, kEveryLevel, simd_name);

class RectangleCopy : public testing::TestWithParam<CallCase> {};

TEST_P(RectangleCopy, DrawsExpectedPixelsAndNothingElse) { expect_native_case(GetParam()); }

// The case names become test names, so each must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Blit, RectangleCopy, testing::ValuesIn(kRectangleCopyCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Plain per-pixel references with the clipping rule: a pixel is copied when both its
// source and its target lie on their screens.
void reference_unit_copy(const GuardedScreen& src, GuardedScreen& dst, const screen::Transfer& t)
{
    // Only whole units of four columns are copied: a width of 11 copies 8 and leaves the last 3
    // alone, and a width of 3 or less copies nothing.
    const std::int32_t w = (t.w / 4) * 4;
    for (std::int32_t v = 0; v < t.h; ++v)
        for (std::int32_t u = 0; u < w; ++u) {
            // The sums are 64-bit, so a start near the int32 limit cannot overflow before the
            // bounds check.
            const std::int64_t sx = std::int64_t{t.sx} + u, sy = std::int64_t{t.sy} + v;
            const std::int64_t dx = std::int64_t{t.dx} + u, dy = std::int64_t{t.dy} + v;
            if (sx >= 0 && sy >= 0 && sx < src.width() && sy < src.height() && dx >= 0 && dy >= 0 &&
                dx < dst.width() && dy < dst.height())
                dst.set(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy),
                        src.get(static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy)));
        }
}

// Unlike the unit copy, this one takes every column of the width, with no rounding down to four.
void reference_keyed_copy(const GuardedScreen& src, GuardedScreen& dst, const screen::Transfer& t, std::int32_t key)
{
    for (std::int32_t v = 0; v < t.h; ++v)
        for (std::int32_t u = 0; u < t.w; ++u) {
            const std::int64_t sx = std::int64_t{t.sx} + u, sy = std::int64_t{t.sy} + v;
            const std::int64_t dx = std::int64_t{t.dx} + u, dy = std::int64_t{t.dy} + v;
            if (sx < 0 || sy < 0 || sx >= src.width() || sy >= src.height() || dx < 0 || dy < 0 ||
                dx >= dst.width() || dy >= dst.height())
                continue;
            const std::uint8_t p = src.get(static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy));
            // A key outside 0 to 255 turns keying off and is not reduced to its low byte: 256
            // copies every pixel rather than skipping those of value 0.
            if (key < 0 || key > 255 || p != key)
                dst.set(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy), p);
        }
}

screen::Plane plane_of(GuardedScreen& s) { return screen::host_plane(s.record(), 1); }

TEST(RectangleCopyRandom, BlockPathsMatchPlainLoops)
{
    std::mt19937 rng(1234);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 400; ++round) {
        GuardedScreen src(pick(1, 70), pick(1, 20)), dst(pick(1, 70), pick(1, 20));
        GuardedScreen want(dst.width(), dst.height());
        src.fill_random(static_cast<std::uint32_t>(round));
        // Sparse keys: pixels of a few values, so that runs of the key occur.
        for (std::int32_t y = 0; y < src.height(); ++y)
            for (std::int32_t x = 0; x < src.width(); ++x)
                src.set(x, y, static_cast<std::uint8_t>(src.get(x, y) % 4));
        // The offset of 1000 exceeds the number of rounds, so no target is filled from the same
        // seed as a source.
        dst.fill_random(static_cast<std::uint32_t>(round + 1000));
        // The expected screen must take the target's pixels before the copy runs, since pixels
        // outside the copied area have to match as well.
        for (std::int32_t y = 0; y < dst.height(); ++y)
            for (std::int32_t x = 0; x < dst.width(); ++x)
                want.set(x, y, dst.get(x, y));
        // The starts reach past all four edges, so rectangles get cut on any side or miss a screen
        // entirely. Zero or negative sizes must copy nothing.
        const screen::Transfer t{pick(-30, 70), pick(-10, 20), pick(-30, 70), pick(-10, 20), pick(-8, 90), pick(-2, 30)};
        // The source holds only 0 to 3, so -2 and -1 test keying switched off, 0 to 3 are keys
        // that can occur, and 4 is a valid key that never matches.
        const int key = pick(-2, 4);
        SCOPED_TRACE(testing::Message() << "round " << round << " sx " << t.sx << " sy " << t.sy << " dx " << t.dx
                                        << " dy " << t.dy << " w " << t.w << " h " << t.h << " key " << key);
        if (round % 2 == 0) {
            blit::unit_copy(plane_of(src), plane_of(dst), t);
            reference_unit_copy(src, want, t);
        } else {
            blit::keyed_copy(plane_of(src), plane_of(dst), t, key);
            reference_keyed_copy(src, want, t, key);
        }
        ASSERT_EQ(dst.packed(), want.packed());
        ASSERT_TRUE(dst.guards_intact());
        ASSERT_TRUE(src.guards_intact());
    }
}

TEST(RectangleCopyRandom, SameScreenFollowsTheDefinedOrder)
{
    std::mt19937 rng(99);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 300; ++round) {
        GuardedScreen s(pick(1, 40), pick(1, 12));
        s.fill_random(static_cast<std::uint32_t>(round));
        GuardedScreen want(s.width(), s.height());
        for (std::int32_t y = 0; y < s.height(); ++y)
            for (std::int32_t x = 0; x < s.width(); ++x)
                want.set(x, y, s.get(x, y));
        const screen::Transfer t{pick(-5, 40), pick(-3, 12), pick(-5, 40), pick(-3, 12), pick(0, 44), pick(0, 14)};
        SCOPED_TRACE(testing::Message() << "round " << round);
        if (round % 2 == 0) {
            blit::unit_copy(plane_of(s), plane_of(s), t);
            // The defined order on one screen: rows from the top, units from the left,
            // each unit read whole, then written.
            for (std::int32_t v = 0; v < t.h; ++v)
                for (std::int32_t u = 0; u + 4 <= t.w; u += 4) {
                    // The values are held as int so that -1 can mark a source pixel off the
                    // screen, apart from every real pixel value.
                    int held[4];
                    // All four reads must come before the writes when the areas overlap. With
                    // pixels 1 2 3 4 5 and a target one column right of the source, a unit gives 1
                    // 1 2 3 4, while copying pixel by pixel would give 1 1 1 1 1.
                    for (int j = 0; j < 4; ++j) {
                        const int sx = t.sx + u + j, sy = t.sy + v;
                        held[j] = (sx >= 0 && sy >= 0 && sx < s.width() && sy < s.height()) ? want.get(sx, sy) : -1;
                    }
                    for (int j = 0; j < 4; ++j) {
                        const int dx = t.dx + u + j, dy = t.dy + v;
                        if (held[j] >= 0 && dx >= 0 && dy >= 0 && dx < s.width() && dy < s.height())
                            want.set(dx, dy, static_cast<std::uint8_t>(held[j]));
                    }
                }
        } else {
            // Key -1 switches keying off, so this half checks only the order of the copy.
            blit::keyed_copy(plane_of(s), plane_of(s), t, -1);
            // Here each pixel is written before the next is read, so an overlap to the right
            // repeats: 1 2 3 4 copied one column right with width 3 becomes 1 1 1 1.
            for (std::int32_t v = 0; v < t.h; ++v)
                for (std::int32_t u = 0; u < t.w; ++u) {
                    const int sx = t.sx + u, sy = t.sy + v, dx = t.dx + u, dy = t.dy + v;
                    if (sx >= 0 && sy >= 0 && sx < s.width() && sy < s.height() && dx >= 0 && dy >= 0 &&
                        dx < s.width() && dy < s.height())
                        want.set(dx, dy, want.get(sx, sy));
                }
        }
        ASSERT_EQ(s.packed(), want.packed());
        ASSERT_TRUE(s.guards_intact());
    }
}

TEST(RectangleCopyLimits, HugeAndExtremeArgumentsStayOnTheScreens)
{
    reset_all_state();
    CallRunner run(native_op);
    run.make_screens("src 8x8 pattern; dst 8x8 fill 0 cursor 2147483647 -2147483648");
    run.run("zuvo_fset src; zuvo_tset dst; zuvo_gcopy -2147483648 2147483647 2147483647 2147483647;"
            "zuvo_copyset 2147483647 -2147483648 -2147483648 2147483647; zuvo_gcopy2 -1; zuvo_gcopy2e 0");
    // None of these calls may draw anything, so the target must still look like a new screen.
    EXPECT_EQ(run.screen("dst").picture(), GuardedScreen(8, 8).picture());
    // This run selects no screens and relies on the selection made by the run above. With the
    // cursor at -3,-3 the first three rows and columns are cut, so source pixel 3,3, which holds
    // 34, lands at 0,0, and five columns remain visible.
    run.run("@cursor dst -3 -3; zuvo_gcopy 0 0 2147483647 2147483647");
    EXPECT_EQ(run.screen("dst").picture(0, 0, 5, 2), "34 35 36 37 38 / 44 45 46 47 48");
    EXPECT_TRUE(run.guards_intact());
}

}  // namespace
}  // namespace quorvel::test
