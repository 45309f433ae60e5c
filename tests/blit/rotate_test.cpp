// rotate_test.cpp -- the rotated copy: the angle tables, worked cases, the rotation state,
// the chosen behaviour outside the limits, and the span path against a plain loop.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "blit/copy.h"
#include "blit/rotate.h"
#include "blit/shape_support.h"
#include "blit/state.h"
#include "cases/shape_cases.h"
#include "common/wrap.h"
#include "support/simd_levels.h"

namespace quorvel::test {
namespace {

using blit::RotationState;

// Checks the rotated copy in three ways: fixed expectations for tables, state and table-driven
// cases, comparison with a slow plain loop on random input, and extreme arguments where the checks
// are mostly on the guards. The plain loop recomputes sines and cosines itself, so a wrong table
// entry cannot cancel out between the two sides. Rotation state is shared and changes with use: a
// copy reads the centre and then overwrites it with the window corner. Tests therefore set the
// state again before a copy whose pixels they compare, and the random comparisons run both sides
// from the same starting state.
class Rotate : public testing::TestWithParam<CallCase> {};
TEST_P(Rotate, DrawsExpectedPixelsAndNothingElse) { expect_native_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Blit, Rotate, testing::ValuesIn(kRotateCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The cast drops the fraction toward zero rather than rounding. For i = 1 the sine is 6.28 and
// gives 6, while the negated cosine below is -255.92 and gives -255, where rounding would give
// -256.
std::int32_t sin256(int i) { return static_cast<std::int32_t>(256.0 * std::sin(2.0 * std::numbers::pi * i / 256.0)); }
std::int32_t negcos256(int i) { return static_cast<std::int32_t>(-256.0 * std::cos(2.0 * std::numbers::pi * i / 256.0)); }

TEST(RotateTables, HoldTruncatedSinesAndNegatedCosines)
{
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(blit::SIN256[i], sin256(i)) << "SIN256[" << i << "]";
        EXPECT_EQ(blit::NEGCOS256[i], negcos256(i)) << "NEGCOS256[" << i << "]";
    }
    // Literal values guard against the helpers and the tables sharing one mistake. They cover the
    // start of the circle, where truncation shows, and the lines below add the quarter turns,
    // where the results are exact.
    const std::int32_t sin_start[] = {0, 6, 12, 18, 25, 31};
    const std::int32_t negcos_start[] = {-256, -255, -255, -255, -254};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(blit::SIN256[i], sin_start[i]);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(blit::NEGCOS256[i], negcos_start[i]);
    EXPECT_EQ(blit::SIN256[64], 256);
    EXPECT_EQ(blit::SIN256[128], 0);
    EXPECT_EQ(blit::SIN256[192], -256);
    EXPECT_EQ(blit::NEGCOS256[64], 0);
    EXPECT_EQ(blit::NEGCOS256[128], 256);
    EXPECT_EQ(blit::NEGCOS256[192], 0);
}

TEST(RotateState, SettersStoreTheirSlotsAndTheAngleModulo256)
{
    reset_all_state();
    // A reference to the live state, so the checks below see what each later setter call stored.
    const RotationState& rs = blit::state().rotation;
    blit::rotset(-5, 7, 300);
    EXPECT_EQ(rs.centre_x, -5);
    EXPECT_EQ(rs.centre_y, 7);
    // 300 - 256 = 44. Negative angles wrap upward too, so -1 becomes 255 below, which keeps the
    // angle a valid index into the 256-entry tables.
    EXPECT_EQ(rs.angle, 44);
    blit::rotset(1, 2, -1);
    EXPECT_EQ(rs.angle, 255);
    blit::rotset(1, 2, 256);
    EXPECT_EQ(rs.angle, 0);
    blit::rotpos(-1, 2, -3, 4);
    blit::rotclip(5, -6, 7, -8);
    // Negative positions and sizes are stored unchanged; their meaning is settled when the copy
    // runs.
    EXPECT_EQ((std::array{rs.rect_x, rs.rect_y, rs.rect_width, rs.rect_height}), (std::array{-1, 2, -3, 4}));
    EXPECT_EQ((std::array{rs.clip_x, rs.clip_y, rs.clip_width, rs.clip_height}), (std::array{5, -6, 7, -8}));
}

// One row for the centre test: the window corner and output size to pass in, and the centre
// expected after the copy. The window's size is fixed at 3 by 3 in the test body.
struct CentreCase {
    const char* name;
    std::int32_t clip_x, clip_y;
    std::int32_t dw, dh;
    bool select_screens;
    std::int32_t want_x, want_y;
};

// A negative clip_x alone selects the default window, so clip_y 9 or 100 is ignored and the centre
// becomes 0, 0. The rows with empty or negative sizes, or with no screens selected, show that the
// centre moves even when there is nothing to draw.
constexpr CentreCase kCentreCases[] = {
    {"default_window", -1, 9, 4, 4, true, 0, 0},
    {"explicit_window", 2, 3, 4, 4, true, 2, 3},
    {"window_off_source", -0x7fffffff, 100, 4, 4, true, 0, 0},
    {"explicit_window_off_source", 100, -100, 4, 4, true, 100, -100},
    {"zero_width", 2, 2, 0, 4, true, 2, 2},
    {"zero_height", 2, 2, 4, 0, true, 2, 2},
    {"negative_size", 2, 2, -4, -4, true, 2, 2},
    {"no_screens_selected", 2, 2, 4, 4, false, 2, 2},
};

class RotateCentre : public testing::TestWithParam<CentreCase> {};

TEST_P(RotateCentre, EveryCallMovesTheCentreToTheWindowCorner)
{
    const CentreCase& c = GetParam();
    reset_all_state();
    GuardedScreen src = GuardedScreen::pattern(8, 8), dst(4, 4);
    if (c.select_screens) {
        blit::select_source(src.record());
        blit::select_target(dst.record());
    }
    // The starting centre -1, 5 differs from the expected result of every row, so a copy that left
    // the centre alone would fail.
    blit::rotset(-1, 5, 70);
    blit::rotpos(2, 2, 4, 4);
    blit::rotclip(c.clip_x, c.clip_y, 3, 3);
    blit::rotcopy(c.dw, c.dh, 99, -1);
    const RotationState& rs = blit::state().rotation;
    EXPECT_EQ(rs.centre_x, c.want_x);
    EXPECT_EQ(rs.centre_y, c.want_y);
    // Nothing else changes.
    EXPECT_EQ(rs.angle, 70);
    EXPECT_EQ((std::array{rs.rect_x, rs.rect_y, rs.rect_width, rs.rect_height}), (std::array{2, 2, 4, 4}));
    EXPECT_EQ((std::array{rs.clip_x, rs.clip_y, rs.clip_width, rs.clip_height}), (std::array{c.clip_x, c.clip_y, 3, 3}));
    EXPECT_TRUE(src.guards_intact());
    EXPECT_TRUE(dst.guards_intact());
}

INSTANTIATE_TEST_SUITE_P(Blit, RotateCentre, testing::ValuesIn(kCentreCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The rotated copy as the algorithm states it, one pixel at a time with every test in
// place, with the angle tables recomputed, an explicit window cut to the source, and
// target pixels off the target not written. `src` and `dst` may be the same screen.
void plain_rotcopy(GuardedScreen& src, GuardedScreen& dst, RotationState& rs, std::int32_t dw, std::int32_t dh,
                   std::int32_t fill, std::int32_t key)
{
    // The centre is taken relative to the rectangle, and a negative one means the middle of it.
    // The two axes decide separately, so centre_x may be automatic while centre_y is given. This
    // must be read before the centre is overwritten further down.
    const std::int32_t ox = rs.centre_x < 0 ? rs.rect_width / 2 : wrap_sub(rs.centre_x, rs.rect_x);
    const std::int32_t oy = rs.centre_y < 0 ? rs.rect_height / 2 : wrap_sub(rs.centre_y, rs.rect_y);
    const std::int32_t sn = sin256(rs.angle), cs = negcos256(rs.angle);
    // Turns an offset from the centre by the angle, in 1/256 units, then moves it back by the
    // centre. At angle 128 cs is 256 and sn is 0, so the offset comes back unchanged; at angle 0
    // cs is -256 and the picture is turned by half a circle.
    const auto mx = [&](std::int32_t px, std::int32_t py) {
        return wrap_add(wrap_sub(wrap_mul(cs, px), wrap_mul(sn, py)) >> 8, ox);
    };
    const auto my = [&](std::int32_t px, std::int32_t py) {
        return wrap_add(wrap_add(wrap_mul(cs, py), wrap_mul(sn, px)) >> 8, oy);
    };
    // Three turned corners are enough: a is the top left, b the top right and d the bottom left. a
    // to b gives the step along an output row, a to d the step from row to row.
    const std::int32_t ax = mx(-ox, -oy), ay = my(-ox, -oy);
    const std::int32_t bx = mx(wrap_sub(rs.rect_width, ox), -oy), by = my(wrap_sub(rs.rect_width, ox), -oy);
    const std::int32_t dx = mx(-ox, wrap_sub(rs.rect_height, oy)), dy = my(-ox, wrap_sub(rs.rect_height, oy));
    const auto in_window = [&](std::int32_t sx, std::int32_t sy) {
        // The default window leaves out the last column and row, so an 8 by 8 source offers 0 to
        // 6, and a source one pixel wide offers nothing. An explicit window may reach the last
        // column and row.
        if (rs.clip_x < 0)
            return sx >= 0 && sy >= 0 && sx < src.width() - 1 && sy < src.height() - 1;
        // The right and bottom edges are summed in 64 bits, so a corner plus a huge size cannot
        // wrap. A zero or negative size gives an empty window.
        return sx >= rs.clip_x && sy >= rs.clip_y && sx < std::int64_t{rs.clip_x} + rs.clip_width &&
               sy < std::int64_t{rs.clip_y} + rs.clip_height && sx >= 0 && sy >= 0 && sx < src.width() &&
               sy < src.height();
    };
    // Done before the early return, because calls with a zero size move the centre as well.
    rs.centre_x = rs.clip_x < 0 ? 0 : rs.clip_x;
    rs.centre_y = rs.clip_x < 0 ? 0 : rs.clip_y;
    // Keeps the divisions below from dividing by zero. Negative sizes pass this test and draw
    // nothing, as the loops then run no rounds.
    if (dw == 0 || dh == 0)
        return;
    // The extra 256 is one whole source pixel, added to every difference, even a zero one. A
    // rectangle 4 wide at angle 128 with dw 4 gives (4 * 256 + 256) / 4 = 320, not 256.
    const std::int32_t step_xx = wrap_div(wrap_add(wrap_mul(wrap_sub(bx, ax), 256), 256), dw);
    const std::int32_t step_yx = wrap_div(wrap_add(wrap_mul(wrap_sub(by, ay), 256), 256), dw);
    const std::int32_t step_xy = wrap_div(wrap_add(wrap_mul(wrap_sub(dx, ax), 256), 256), dh);
    const std::int32_t step_yy = wrap_div(wrap_add(wrap_mul(wrap_sub(dy, ay), 256), 256), dh);
    std::int32_t rx = wrap_mul(wrap_add(ax, rs.rect_x), 256), ry = wrap_mul(wrap_add(ay, rs.rect_y), 256);
    // 64-bit cursors keep the target position exact when a cursor near the int32 limit is added to
    // a large row or column number.
    const std::int64_t cx = dst.record()->cursor_x, cy = dst.record()->cursor_y;
    for (std::int32_t r = 0; r < dh; ++r) {
        const std::int64_t ty = cy + r;
        if (ty >= 0 && ty < dst.height()) {
            std::int32_t x8 = rx, y8 = ry;
            for (std::int32_t u = 0; u < dw; ++u) {
                const std::int64_t tx = cx + u;
                // The walk steps before it samples, so the row's start point itself is not read.
                // With a start of 512 and a step of 320, the columns read are 3, 4, 5 and 7. The
                // step also comes before the target test, so columns cut off on the left still
                // advance the source position.
                x8 = wrap_add(x8, step_xx);
                y8 = wrap_add(y8, step_yx);
                // The shift rounds down, so -1 in 1/256 units becomes pixel -1 and falls outside
                // the window instead of landing on column 0.
                const std::int32_t sx = x8 >> 8, sy = y8 >> 8;
                if (tx < 0 || tx >= dst.width())
                    continue;
                const auto x = static_cast<std::int32_t>(tx), y = static_cast<std::int32_t>(ty);
                if (in_window(sx, sy)) {
                    const std::uint8_t p = src.get(sx, sy);
                    // A pixel equal to the key leaves the target as it was; it does not get the
                    // fill. The comparison uses the full int32 key, so 256 or -1 matches no pixel.
                    if (p != key)
                        dst.set(x, y, p);
                } else if (fill >= 0) {
                    // The fill keeps its low 8 bits, so 300 writes 44. A negative fill leaves
                    // pixels outside the window untouched.
                    dst.set(x, y, static_cast<std::uint8_t>(fill));
                }
            }
        }
        // Advances for rows above or below the target too, otherwise the first visible row would
        // sample the wrong source line.
        rx = wrap_add(rx, step_xy);
        ry = wrap_add(ry, step_yy);
    }
}

// Runs the rotated copy with `start` from src onto dst (onto src itself when `same`) and
// checks it against the plain loop: the pixels, the new centre and every guard.
void expect_plain_rotation(GuardedScreen& src, GuardedScreen& dst, bool same, const RotationState& start,
                           std::int32_t dw, std::int32_t dh, std::int32_t fill, std::int32_t key)
{
    GuardedScreen& target = same ? src : dst;
    // Both copies are taken before the real call draws, and they carry the cursor along, which the
    // plain loop reads from its target.
    GuardedScreen want = copy_of(target);
    GuardedScreen want_src = copy_of(src);
    blit::select_source(src.record());
    blit::select_target(target.record());
    // Writes the state directly, bypassing the setters and their wrap of the angle, so callers
    // pass angles from 0 to 255.
    blit::state().rotation = start;
    blit::rotcopy(dw, dh, fill, key);

    RotationState plain = start;
    // On one screen the plain loop reads and writes the same copy, so later samples can see pixels
    // already drawn. The real copy has to reproduce that order, row by row from left to right.
    plain_rotcopy(same ? want : want_src, want, plain, dw, dh, fill, key);
    ASSERT_EQ(target.packed(), want.packed());
    ASSERT_EQ(blit::state().rotation.centre_x, plain.centre_x);
    ASSERT_EQ(blit::state().rotation.centre_y, plain.centre_y);
    ASSERT_TRUE(src.guards_intact());
    ASSERT_TRUE(dst.guards_intact());
}

// Mixes automatic and explicit centres and windows, with rectangles that may be negative, off the
// source, or large enough to make the fixed-point arithmetic wrap.
RotationState random_rotation(Dice& d, int angle)
{
    RotationState rs;
    rs.rect_x = d.coordinate(-20, 60);
    rs.rect_y = d.coordinate(-20, 50);
    rs.rect_width = d.coordinate(-40, 90);
    rs.rect_height = d.coordinate(-40, 70);
    rs.centre_x = d.chance(40) ? -1 : d.coordinate(-30, 70);
    // Takes -1 to -5, since any negative value must mean the middle, not just -1.
    rs.centre_y = d.chance(40) ? -d.pick(1, 5) : d.coordinate(-30, 60);
    rs.angle = angle;
    rs.clip_x = d.chance(35) ? -d.pick(1, 9) : d.coordinate(-10, 50);
    rs.clip_y = d.coordinate(-10, 50);
    rs.clip_width = d.coordinate(-10, 80);
    rs.clip_height = d.coordinate(-10, 80);
    return rs;
}

// Every angle several times, on separate screens and on one screen.
TEST(RotateRandom, MatchesThePlainLoop)
{
    Dice d(4321);
    for (int round = 0; round < 256 * 8; ++round) {
        // The mode switches after each full circle of 256 rounds, so every angle gets four rounds
        // on separate screens and four on one. Round 300, for example, is angle 44 on one screen.
        const bool same = (round / 256) % 2 == 1;
        const RotationState start = random_rotation(d, round % 256);
        // About 4 in 100 rounds use a size from -2 to 0, where no pixel may change but the centre
        // must still move.
        const std::int32_t dw = d.chance(4) ? d.pick(-2, 0) : d.pick(1, 110);
        const std::int32_t dh = d.chance(4) ? d.pick(-2, 0) : d.pick(1, 90);
        const std::int32_t fill = d.fill(), key = d.key();
        SCOPED_TRACE(testing::Message()
                     << "round " << round << (same ? " same screen" : "") << " angle " << start.angle << " rect "
                     << start.rect_x << "," << start.rect_y << "," << start.rect_width << "," << start.rect_height
                     << " centre " << start.centre_x << "," << start.centre_y << " clip " << start.clip_x << ","
                     << start.clip_y << "," << start.clip_width << "," << start.clip_height << " dw " << dw << " dh "
                     << dh << " fill " << fill << " key " << key);

        // Mostly sources large enough for the rectangles above to lie on them.
        const bool small = d.chance(20);
        GuardedScreen src = sparse_screen(small ? d.pick(1, 8) : d.pick(20, 80), small ? d.pick(1, 8) : d.pick(20, 60),
                                          static_cast<std::uint32_t>(round));
        // In one-screen rounds this copy is not drawn on; it just gives the helper a second screen
        // whose guards can be checked.
        GuardedScreen dst = same ? copy_of(src) : sparse_screen(d.pick(1, 70), d.pick(1, 50), round + 5u);
        (same ? src : dst).set_cursor(d.pick(-60, 60), d.pick(-50, 50));

        reset_all_state();
        // A fatal assertion leaves only the helper that made it, so this wrapper is what ends the
        // test at the first failing round, with its trace.
        ASSERT_NO_FATAL_FAILURE(expect_plain_rotation(src, dst, same, start, dw, dh, fill, key));
    }
}

// The sample loops under each level:
// output rows long enough for many groups of eight, of every length modulo 8, on
// separate screens and on one screen, keyed and not, with outputs cut at the target's
// edges and windows that cut the rows short.
using RotateBySimd = SimdCapped;

TEST_P(RotateBySimd, MatchesThePlainLoop)
{
    // The level is part of the seed, so different levels run different random rounds.
    Dice d(900u + static_cast<unsigned>(GetParam()));
    for (int round = 0; round < 600; ++round) {
        const bool same = round % 3 == 2;
        const std::int32_t sw = d.pick(60, 220), sh = d.pick(40, 160);
        RotationState start;
        start.angle = d.pick(0, 255);
        start.rect_x = d.pick(-10, sw / 2);
        start.rect_y = d.pick(-10, sh / 2);
        start.rect_width = d.pick(1, sw);
        start.rect_height = d.pick(1, sh);
        start.centre_x = d.chance(50) ? -1 : d.pick(0, sw);
        start.centre_y = d.chance(50) ? -1 : d.pick(0, sh);
        start.clip_x = d.chance(50) ? -1 : d.pick(0, sw / 3);
        start.clip_y = d.pick(0, sh / 3);
        start.clip_width = d.pick(1, sw);
        start.clip_height = d.pick(1, sh);
        const std::int32_t dw = d.pick(1, 240), dh = d.pick(1, 60);
        const std::int32_t fill = d.fill(), key = d.key();
        SCOPED_TRACE(testing::Message() << "round " << round << (same ? " same screen" : "") << " angle "
                                        << start.angle << " dw " << dw << " dh " << dh << " fill " << fill
                                        << " key " << key);
        GuardedScreen src = sparse_screen(sw, sh, static_cast<std::uint32_t>(round) + 77u);
        GuardedScreen dst = same ? copy_of(src) : sparse_screen(d.pick(8, 240), d.pick(8, 70), round + 5u);
        (same ? src : dst).set_cursor(d.chance(70) ? d.pick(0, 8) : d.pick(-40, 40), d.pick(-10, 10));
        ASSERT_NO_FATAL_FAILURE(expect_plain_rotation(src, dst, same, start, dw, dh, fill, key));
    }
}

INSTANTIATE_TEST_SUITE_P(Blit, RotateBySimd, kEveryLevel, simd_name);

TEST(RotateLimits, ExtremeArgumentsStayOnTheScreens)
{
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    reset_all_state();
    GuardedScreen src = GuardedScreen::pattern(8, 8), dst(8, 6);
    blit::select_source(src.record());
    blit::select_target(dst.record());

    // The whole int32 range of output sizes: only the pixels on the target are visited.
    blit::rotset(-1, -1, 128);
    blit::rotpos(2, 2, 4, 4);
    blit::rotclip(-1, 0, 0, 0);
    // Far too large for the plain loop, so the expected result is worked out by hand. At angle 128
    // the turned corner is 0, 0 relative to the rectangle, which puts it at source 2, 2.
    blit::rotcopy(kMax, kMax, 9, -1);
    // Steps of 1280 / (2^31 - 1) are 0: every sample is the turned corner, source (2, 2).
    EXPECT_EQ(dst.picture(0, 0, 8, 1), "23 23 23 23 23 23 23 23");
    EXPECT_EQ(dst.picture(7, 5, 1, 1), "23");

    const std::int32_t values[] = {kMin, kMin + 1, -1, 0, 1, 255, kMax - 1, kMax};
    for (const std::int32_t a : values)
        for (const std::int32_t b : values) {
            // The angle a ^ b ranges over the int32 values as well and relies on the setter's
            // wrap.
            blit::rotset(a, b, a ^ b);
            blit::rotpos(b, a, a, b);
            blit::rotclip(a, b, b, a);
            // Some pairs start the output left of or above the target, so the skipped part in
            // front is tested together with extreme sizes.
            dst.set_cursor(a == kMin ? -3 : 0, b == kMax ? -2 : 0);
            blit::rotcopy(a, b, a, b);
            // The copy before this one has already moved the centre to the window corner, so this
            // call starts from a different centre unless a is 0 or more.
            blit::rotcopy(kMax, kMax, 5, -1);
            // With b above 0, corner plus size passes the int32 limit, which tests the window's
            // far edges.
            blit::rotclip(b, a, kMax, kMax);
            blit::rotcopy(b, kMax, 5, 1);
            // Puts the cursor itself at the extremes, where cursor plus output size no longer fits
            // in int32.
            dst.set_cursor(a, b);
            blit::rotcopy(kMax, kMax, 5, -1);
        }
    // No pixels are compared for these 64 pairs; the test asks that the calls return and write
    // nothing into the guards.
    EXPECT_TRUE(src.guards_intact());
    EXPECT_TRUE(dst.guards_intact());
}

}  // namespace
}  // namespace quorvel::test
