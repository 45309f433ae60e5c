// zoom_test.cpp -- the scaled and trapezoid copies: worked cases, the chosen behaviour
// outside the limits, and the span and row-repeat paths against plain per-pixel loops.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "blit/copy.h"
#include "blit/shape_support.h"
#include "blit/sample_copy.h"
#include "blit/state.h"
#include "blit/zoom.h"
#include "cases/shape_cases.h"
#include "common/wrap.h"
#include "support/simd_levels.h"

namespace quorvel::test {
namespace {

class ZoomCopy : public testing::TestWithParam<CallCase> {};
TEST_P(ZoomCopy, DrawsExpectedPixelsAndNothingElse) { expect_native_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Blit, ZoomCopy, testing::ValuesIn(kZoomCopyCases),
                         [](const auto& i) { return std::string(i.param.name); });

class PolyCopy : public testing::TestWithParam<CallCase> {};
TEST_P(PolyCopy, DrawsExpectedPixelsAndNothingElse) { expect_native_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Blit, PolyCopy, testing::ValuesIn(kPolyCopyCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Plain transcriptions of the two algorithms, one pixel at a time with every test in
// place, and the clipping rule: a target pixel off the target is not written. `src` and
// `dst` may be the same screen.
void plain_zoomcopy(GuardedScreen& src, GuardedScreen& dst, blit::CopyRect r, std::int32_t dw, std::int32_t dh,
                    std::int32_t fill, std::int32_t key)
{
    if (dw == 0 || dh == 0)
        return;
    const std::int32_t hstep = wrap_div(wrap_mul(r.width, 256), dw);
    const std::int32_t vstep = wrap_div(wrap_mul(r.height, 256), dh);
    const std::int64_t cx = dst.record()->cursor_x, cy = dst.record()->cursor_y;
    for (std::int32_t row = 0; row < dh; ++row) {
        const std::int64_t ty = cy + row;
        const std::int32_t sy = wrap_add(wrap_mul(r.y, 256), wrap_mul(row, vstep)) >> 8;
        if (ty < 0 || ty >= dst.height())
            continue;
        for (std::int32_t u = 0; u < dw; ++u) {
            const std::int64_t tx = cx + u;
            if (tx < 0 || tx >= dst.width())
                continue;
            const std::int32_t sx = wrap_add(wrap_mul(r.x, 256), wrap_mul(u, hstep)) >> 8;
            if (sx >= 0 && sx < src.width() && sy >= 0 && sy < src.height()) {
                const std::uint8_t p = src.get(sx, sy);
                if (!is_key(key) || p != key)
                    dst.set(static_cast<std::int32_t>(tx), static_cast<std::int32_t>(ty), p);
            } else if (fill >= 0) {
                dst.set(static_cast<std::int32_t>(tx), static_cast<std::int32_t>(ty), static_cast<std::uint8_t>(fill));
            }
        }
    }
}

void plain_polycopy(GuardedScreen& src, GuardedScreen& dst, blit::CopyRect r, std::int32_t w, std::int32_t n,
                    std::int32_t top, std::int32_t fill)
{
    if (n == 0)
        return;
    const std::int32_t vstep = wrap_div(wrap_mul(r.height, 256), n);
    const std::int32_t wstep = wrap_div(wrap_mul(wrap_sub(w, top) / 2, 256), n);
    std::int32_t cw = wrap_mul(top, 256);
    std::int32_t y8 = wrap_mul(r.y, 256);
    const std::int64_t cx = dst.record()->cursor_x, cy = dst.record()->cursor_y;
    for (std::int32_t row = 0; row < n; ++row) {
        const std::int32_t wr = cw >> 8;
        if (wr >= 1) {
            const std::int32_t t = wrap_div(wrap_mul(r.width, 256), wr);
            const std::int32_t m = wrap_sub(w, wr) / 2;
            std::int32_t x8 = wrap_sub(wrap_mul(r.x, 256), wrap_mul(m, t));
            const std::int32_t sy = y8 >> 8;
            const std::int64_t ty = cy + row;
            for (std::int32_t u = 0; u < w; ++u) {
                const std::int64_t tx = cx + u;
                const std::int32_t sx = x8 >> 8;
                if (tx >= 0 && tx < dst.width() && ty >= 0 && ty < dst.height()) {
                    const auto x = static_cast<std::int32_t>(tx), y = static_cast<std::int32_t>(ty);
                    if (sx >= 0 && sx < src.width() && sy >= 0 && sy < src.height())
                        dst.set(x, y, src.get(sx, sy));
                    else if (fill >= 0)
                        dst.set(x, y, static_cast<std::uint8_t>(fill));
                }
                x8 = wrap_add(x8, t);
            }
        }
        y8 = wrap_add(y8, vstep);
        cw = wrap_add(cw, wstep);
    }
}

blit::CopyRect random_rect(Dice& d)
{
    return {d.coordinate(-30, 70), d.coordinate(-20, 50), d.coordinate(-90, 90), d.coordinate(-60, 60)};
}

void select(GuardedScreen& src, GuardedScreen& dst, blit::CopyRect r)
{
    reset_all_state();
    blit::select_source(src.record());
    blit::select_target(dst.record());
    blit::set_copy_rect(r.x, r.y, r.width, r.height);
}

// Runs both the library and the plain loop, on separate screens (round even) or on one
// screen (round odd), and compares every pixel.
template <typename Draw, typename Plain>
void compare_with_plain(Dice& d, int round, Draw draw, Plain plain)
{
    const bool same = round % 2 == 1;
    GuardedScreen src = sparse_screen(d.pick(1, 60), d.pick(1, 40), static_cast<std::uint32_t>(round));
    GuardedScreen dst = same ? copy_of(src) : sparse_screen(d.pick(1, 60), d.pick(1, 40), round + 7u);
    GuardedScreen& target = same ? src : dst;
    target.set_cursor(d.pick(-50, 60), d.pick(-40, 45));
    GuardedScreen want = copy_of(target);
    GuardedScreen want_src = copy_of(src);
    const blit::CopyRect r = random_rect(d);
    select(src, target, r);
    draw();
    if (same)
        plain(want, want, r);
    else
        plain(want_src, want, r);
    ASSERT_EQ(target.packed(), want.packed());
    ASSERT_TRUE(src.guards_intact());
    ASSERT_TRUE(dst.guards_intact());
}

using ZoomCopyRandomBySimd = SimdCapped;

TEST_P(ZoomCopyRandomBySimd, MatchesThePlainLoop)
{
    Dice d(2024);
    for (int round = 0; round < 3000; ++round) {
        const std::int32_t dw = d.chance(5) ? 0 : d.pick(-3, 130), dh = d.chance(5) ? 0 : d.pick(-3, 100);
        const std::int32_t fill = d.fill(), key = d.key();
        SCOPED_TRACE(testing::Message() << "round " << round << " dw " << dw << " dh " << dh << " fill " << fill
                                        << " key " << key);
        compare_with_plain(d, round, [&] { blit::zoomcopy(dw, dh, fill, key); },
                           [&](GuardedScreen& s, GuardedScreen& t, blit::CopyRect r) {
                               plain_zoomcopy(s, t, r, dw, dh, fill, key);
                           });
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Blit, ZoomCopyRandomBySimd, kEveryLevel, simd_name);

// The row sampler apart (shuffling from SSSE3 on, doubling for a step of 128) against the
// plain walk, under every level, for steps at and around each number
// of 16-byte pieces 16 samples can span, every fraction of the first position, runs of
// every length around 16 and 32, and rows that end exactly at the end of the memory they sample
// (a source of exactly that many bytes, so that a read past it shows under the address
// checker): every pixel, and nothing outside the run.
class RowSamplesApart : public testing::TestWithParam<quorvel::Simd> {};

TEST_P(RowSamplesApart, MatchThePlainWalk)
{
    if (quorvel::processor_simd() < GetParam())
        GTEST_SKIP() << "the processor lacks " << quorvel::simd_name(GetParam());
    const std::uint32_t steps[] = {0, 1, 2, 37, 100, 128, 255, 256, 257, 300, 511, 512, 513, 700, 767, 768, 769, 1000, 1023, 1024};
    Dice d(8080);
    for (const std::uint32_t step : steps)
        for (int round = 0; round < 60; ++round) {
            const std::int64_t count = d.pick(0, 140), first = d.pick(0, 3);
            const std::uint32_t x8 = static_cast<std::uint32_t>(d.pick(0, 255)) + 256u * static_cast<std::uint32_t>(d.pick(0, 5));
            // The bytes the walk samples, and (half the time) nothing after them.
            const std::size_t needed = (x8 + static_cast<std::uint32_t>(first + count) * step) / 256 + 1;
            const std::size_t size = needed + (round % 2 == 0 ? 0 : static_cast<std::size_t>(d.pick(0, 70)));
            std::vector<std::uint8_t> source(size);
            for (std::size_t i = 0; i < size; ++i)
                source[i] = static_cast<std::uint8_t>(i * 29 + step + 3);
            blit::RowWalk walk(step);
            walk.x8 = x8;
            std::vector<std::uint8_t> got(static_cast<std::size_t>(first + count + 4), 0xEE), want = got;
            blit::sample_kernels(GetParam()).row_apart(source.data(), walk, got.data(), first, first + count, size);
            for (std::int64_t n = first; n < first + count; ++n)
                want[static_cast<std::size_t>(n)] = source[walk.offset_at(n)];
            ASSERT_EQ(got, want) << "step " << step << " x8 " << x8 << " first " << first << " count " << count
                                 << " size " << size;
        }
}

INSTANTIATE_TEST_SUITE_P(Blit, RowSamplesApart, kEveryLevel, simd_name);

// Planned rows (from SSSE3 on) against the plain walk: steps of one and two pieces and at
// the largest planned step, every fraction of the first position, runs shorter and
// longer than the plan holds, and rows whose plan reaches exactly to the end of the memory
// they sample: every planned pixel, nothing outside the groups, and no plan where the
// walk cannot have one.
class PlannedRows : public testing::TestWithParam<quorvel::Simd> {};

TEST_P(PlannedRows, MatchThePlainWalk)
{
    if (quorvel::processor_simd() < GetParam())
        GTEST_SKIP() << "the processor lacks " << quorvel::simd_name(GetParam());
    const blit::SampleKernels& k = blit::sample_kernels(GetParam());
    if (k.plan_row == nullptr)
        GTEST_SKIP() << "no planned rows at this level";
    const std::uint32_t steps[] = {1, 100, 127, 129, 160, 239, 240, 255, 257, 409, 494, 495};
    Dice d(7171);
    static blit::RowPlan plan;
    for (const std::uint32_t step : steps)
        for (int round = 0; round < 40; ++round) {
            const std::int64_t first = d.pick(0, 20), count = d.chance(10) ? d.pick(2100, 2300) : d.pick(16, 300);
            blit::RowWalk walk(step);
            walk.x8 = static_cast<std::uint32_t>(d.pick(0, 255)) + 256u * static_cast<std::uint32_t>(d.pick(0, 9));
            ASSERT_TRUE(k.plan_row(plan, walk, first, first + count)) << "step " << step;
            const std::int64_t planned = 16 * plan.groups;
            ASSERT_GT(planned, 0);
            ASSERT_LE(planned, count);
            std::vector<std::uint8_t> source(plan.reach);
            for (std::size_t i = 0; i < source.size(); ++i)
                source[i] = static_cast<std::uint8_t>(i * 31 + step);
            std::vector<std::uint8_t> got(static_cast<std::size_t>(first + count + 4), 0xEE), want = got;
            k.planned_row(plan, source.data(), got.data());
            for (std::int64_t n = first; n < first + planned; ++n)
                want[static_cast<std::size_t>(n)] = source.at(walk.offset_at(n));
            ASSERT_EQ(got, want) << "step " << step << " x8 " << walk.x8 << " first " << first << " count " << count;
        }
    blit::RowWalk wide(496), none(0);
    EXPECT_FALSE(k.plan_row(plan, wide, 0, 64));
    EXPECT_FALSE(k.plan_row(plan, none, 0, 64));
    EXPECT_FALSE(k.plan_row(plan, blit::RowWalk(200), 0, 15));
    EXPECT_FALSE(k.plan_row(plan, blit::RowWalk(128), 0, 64));
}

INSTANTIATE_TEST_SUITE_P(Blit, PlannedRows, kEveryLevel, simd_name);

// The scaled copy from src onto a separate dst against the plain loop: every pixel, and
// the guards.
void expect_plain_zoom(GuardedScreen& src, GuardedScreen& dst, const blit::CopyRect& r, std::int32_t dw,
                       std::int32_t dh, std::int32_t fill, std::int32_t key)
{
    GuardedScreen want = copy_of(dst);
    select(src, dst, r);
    blit::zoomcopy(dw, dh, fill, key);
    plain_zoomcopy(src, want, r, dw, dh, fill, key);
    ASSERT_EQ(dst.packed(), want.packed());
    ASSERT_TRUE(dst.guards_intact());
}

// Enlargements to exactly twice the width, which on separate screens take each source
// byte twice, 16 at a time: every phase of the first sample, rows long and short, cut at
// either screen's edges, keyed and not, under every level.
using DoublingBySimd = SimdCapped;

TEST_P(DoublingBySimd, MatchesThePlainLoop)
{
    Dice d(5150u + static_cast<unsigned>(GetParam()));
    for (int round = 0; round < 800; ++round) {
        GuardedScreen src = sparse_screen(d.pick(1, 120), d.pick(1, 30), static_cast<std::uint32_t>(round));
        GuardedScreen dst = sparse_screen(d.pick(1, 260), d.pick(1, 40), round + 11u);
        dst.set_cursor(d.chance(70) ? d.pick(-3, 3) : d.pick(-60, 60), d.pick(-5, 5));
        const blit::CopyRect r{d.pick(-20, 100), d.pick(-5, 25), d.pick(1, 125), d.pick(-30, 30)};
        const std::int32_t dw = 2 * r.width, dh = d.pick(1, 40);
        const std::int32_t fill = d.fill(), key = d.chance(80) ? -1 : d.key();
        SCOPED_TRACE(testing::Message() << "round " << round << " rect " << r.x << "," << r.y << " " << r.width << "x"
                                        << r.height << " dh " << dh << " fill " << fill << " key " << key);
        ASSERT_NO_FATAL_FAILURE(expect_plain_zoom(src, dst, r, dw, dh, fill, key));
    }
}

INSTANTIATE_TEST_SUITE_P(Blit, DoublingBySimd, kEveryLevel, simd_name);

// Keyed scaled copies onto a separate screen take each row's samples into a row buffer of
// 4096 pixels and copy that with the keyed loop, reusing it for rows that sample the same
// source row: rows shorter and longer than the buffer (taken piece by piece), every
// step (doubling included), cut at either screen's edges, under every level.
using KeyedScalingBySimd = SimdCapped;

TEST_P(KeyedScalingBySimd, MatchesThePlainLoop)
{
    Dice d(6262u + static_cast<unsigned>(GetParam()));
    for (int round = 0; round < 120; ++round) {
        const bool long_rows = round % 3 == 0;
        GuardedScreen src = sparse_screen(d.pick(1, 200), d.pick(1, 20), static_cast<std::uint32_t>(round));
        GuardedScreen dst = sparse_screen(long_rows ? d.pick(4000, 9000) : d.pick(1, 300), d.pick(1, 12), round + 3u);
        dst.set_cursor(d.chance(60) ? d.pick(-3, 3) : d.pick(-300, 300), d.pick(-3, 3));
        const blit::CopyRect r{d.pick(-20, 150), d.pick(-5, 15), d.pick(1, 200), d.pick(-20, 20)};
        const std::int32_t dw = d.chance(30) ? 2 * r.width : (long_rows ? d.pick(3000, 9500) : d.pick(1, 320));
        const std::int32_t dh = d.pick(1, 24);
        const std::int32_t fill = d.fill(), key = d.chance(80) ? d.pick(0, 5) : d.key();
        SCOPED_TRACE(testing::Message() << "round " << round << " rect " << r.x << "," << r.y << " " << r.width << "x"
                                        << r.height << " dw " << dw << " dh " << dh << " fill " << fill << " key "
                                        << key);
        ASSERT_NO_FATAL_FAILURE(expect_plain_zoom(src, dst, r, dw, dh, fill, key));
    }
}

INSTANTIATE_TEST_SUITE_P(Blit, KeyedScalingBySimd, kEveryLevel, simd_name);

using PolyCopyRandomBySimd = SimdCapped;

TEST_P(PolyCopyRandomBySimd, MatchesThePlainLoop)
{
    Dice d(77);
    for (int round = 0; round < 3000; ++round) {
        const std::int32_t w = d.pick(-3, 130), n = d.chance(5) ? 0 : d.pick(-3, 100);
        const std::int32_t top = d.chance(10) ? d.coordinate(-5, 5) : d.pick(-40, 160);
        const std::int32_t fill = d.fill();
        SCOPED_TRACE(testing::Message() << "round " << round << " w " << w << " n " << n << " top " << top
                                        << " fill " << fill);
        compare_with_plain(d, round, [&] { blit::polycopy(w, n, top, fill); },
                           [&](GuardedScreen& s, GuardedScreen& t, blit::CopyRect r) {
                               plain_polycopy(s, t, r, w, n, top, fill);
                           });
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Blit, PolyCopyRandomBySimd, kEveryLevel, simd_name);

// Trapezoids whose rows all stretch the rectangle to exactly twice its width (top equal
// to the row width), drawn on the screen they read: each pixel is read before the pixels
// after it are written, so rows that overlap their source rows give what the plain loop
// gives, under every level.
using PolyCopyOnOneScreenBySimd = SimdCapped;

TEST_P(PolyCopyOnOneScreenBySimd, DoublingRowsKeepThePlainOrder)
{
    Dice d(4040u + static_cast<unsigned>(GetParam()));
    for (int round = 0; round < 300; ++round) {
        GuardedScreen screen = sparse_screen(d.pick(20, 160), d.pick(4, 40), static_cast<std::uint32_t>(round));
        screen.set_cursor(d.pick(-4, 20), d.pick(-4, 10));
        GuardedScreen want = copy_of(screen);
        const blit::CopyRect r{d.pick(0, 40), d.pick(0, 10), d.pick(1, 60), d.pick(1, 30)};
        const std::int32_t w = 2 * r.width, n = d.pick(1, 30), fill = d.fill();
        SCOPED_TRACE(testing::Message() << "round " << round << " rect " << r.x << "," << r.y << " " << r.width << "x"
                                        << r.height << " n " << n << " fill " << fill);
        select(screen, screen, r);
        blit::polycopy(w, n, w, fill);
        plain_polycopy(want, want, r, w, n, w, fill);
        ASSERT_EQ(screen.packed(), want.packed());
        ASSERT_TRUE(screen.guards_intact());
    }
}

INSTANTIATE_TEST_SUITE_P(Blit, PolyCopyOnOneScreenBySimd, kEveryLevel, simd_name);

// Zooms at 1:1 (the size of the rectangle, so a step of one pixel each way), which onto a
// separate screen copy the source rows, keyed where keyed: rectangles partly off the
// source (the fill beside and above them), cut at the target's edges, on one screen too
// (where each pixel must still be read before the pixels after it are written), under
// every level.
using OneToOneBySimd = SimdCapped;

TEST_P(OneToOneBySimd, MatchesThePlainLoop)
{
    Dice d(3131u + static_cast<unsigned>(GetParam()));
    for (int round = 0; round < 400; ++round) {
        const bool same = round % 4 == 3;
        GuardedScreen src = sparse_screen(d.pick(1, 120), d.pick(1, 40), static_cast<std::uint32_t>(round));
        GuardedScreen dst = same ? copy_of(src) : sparse_screen(d.pick(1, 140), d.pick(1, 50), round + 9u);
        GuardedScreen& target = same ? src : dst;
        target.set_cursor(d.chance(60) ? d.pick(-3, 3) : d.pick(-60, 60), d.pick(-8, 8));
        const blit::CopyRect r{d.chance(70) ? d.pick(0, 20) : d.pick(-40, 110), d.pick(-10, 30), d.pick(1, 130),
                               d.pick(1, 45)};
        const std::int32_t fill = d.fill(), key = d.chance(50) ? -1 : d.key();
        SCOPED_TRACE(testing::Message() << "round " << round << (same ? " same screen" : "") << " rect " << r.x
                                        << "," << r.y << " " << r.width << "x" << r.height << " fill " << fill
                                        << " key " << key);
        GuardedScreen want = copy_of(target);
        GuardedScreen want_src = copy_of(src);
        select(src, target, r);
        blit::zoomcopy(r.width, r.height, fill, key);
        plain_zoomcopy(same ? want : want_src, want, r, r.width, r.height, fill, key);
        ASSERT_EQ(target.packed(), want.packed());
        ASSERT_TRUE(src.guards_intact());
        ASSERT_TRUE(dst.guards_intact());
    }
}

INSTANTIATE_TEST_SUITE_P(Blit, OneToOneBySimd, kEveryLevel, simd_name);

// Sizes, positions and rectangles at the ends of the int32 range: only the pixels on the
// target are visited, nothing lands outside either screen, and what is drawn is still
// the algorithm's.
TEST(ShapeCopyLimits, ExtremeArgumentsStayOnTheScreens)
{
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    reset_all_state();
    CallRunner run(native_op);
    run.make_screens("src 4x4 pattern; dst 8x6 fill 0");
    run.run("zuvo_fset src; zuvo_tset dst; zuvo_copyset 0 0 4 4; zuvo_zoomcopy 2147483647 2147483647 9 -1");
    // A step of 1024 / (2^31 - 1) is 0: every sample is source pixel (0, 0).
    EXPECT_EQ(run.screen("dst").picture(0, 0, 8, 1), "1 1 1 1 1 1 1 1");
    EXPECT_EQ(run.screen("dst").picture(7, 5, 1, 1), "1");

    const std::int32_t values[] = {kMin, kMin + 1, -1, 0, 1, kMax - 1, kMax};
    for (const std::int32_t a : values)
        for (const std::int32_t b : values) {
            blit::set_copy_rect(a, b, b, a);
            run.screen("dst").set_cursor(a == kMin ? -3 : 0, b == kMax ? -2 : 0);
            blit::zoomcopy(a, b, a, b);
            blit::zoomcopy(kMax, b, 5, -1);
            blit::polycopy(a, b, a, b);
            blit::polycopy(kMax, kMax, b, 5);
            blit::polycopy(b, kMax, a, 5);
            run.screen("dst").set_cursor(a, b);
            blit::zoomcopy(kMax, kMax, 5, -1);
            blit::polycopy(kMax, kMax, kMax, 5);
        }
    EXPECT_TRUE(run.guards_intact());
}

}  // namespace
}  // namespace quorvel::test
