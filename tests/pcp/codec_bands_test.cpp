// codec_bands_test.cpp -- PCP streams decoded in column bands against the per-pixel model,
// the lengths the savers count against the encoded ones, and the savers' choice.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "codec_models.h"
#include "pcp/codec.h"
#include "pcp/files.h"
#include "screen/plane.h"
#include "support/guarded_screen.h"
#include "support/qvx_writer.h"

namespace quorvel::test {
namespace {

using namespace codec_models;

// A stream of random items, sound but unlike the encoder's: runs of any length from 0 up,
// crossing column ends and band ends, literal stretches of any length (one item in
// `literal_odds` is a record), and sometimes bytes behind the last item.
Bytes random_stream(std::mt19937& rng, const char* tag, std::int32_t w, std::int32_t h, std::size_t literal_odds = 3)
{
    const bool fill = tag[2] == '0';
    auto pick = [&rng](std::size_t lo, std::size_t hi) { return std::uniform_int_distribution<std::size_t>(lo, hi)(rng); };
    const std::size_t total = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // Item lengths around a column, a tile and a few pixels.
    const std::size_t scale[] = {3, 16, static_cast<std::size_t>(h), static_cast<std::size_t>(3 * h), 40};
    Bytes body;
    std::size_t link = 16, n = 0;  // the pending link: an offset into the whole stream
    std::vector<std::pair<std::size_t, std::size_t>> links;  // (field offset, value)
    while (n < total) {
        const std::size_t len = std::min(total - n, pick(0, scale[pick(0, 4)]));
        if (pick(1, literal_odds) != 1) {
            for (std::size_t k = 0; k < len; ++k)
                body.push_back(static_cast<std::uint8_t>(pick(0, 3) == 0 ? pick(0, 255) : 7));
            n += len;
            continue;
        }
        const std::size_t at = 19 + body.size();
        links.emplace_back(link, at);
        if (fill)
            body.push_back(static_cast<std::uint8_t>(pick(0, 255)));
        for (int i = 0; i < 3; ++i)
            body.push_back(static_cast<std::uint8_t>(len >> (8 * i)));
        link = 19 + body.size();
        for (int i = 0; i < 3; ++i)
            body.push_back(0);
        n += len;
    }
    for (std::size_t k = pick(0, 1) * pick(0, 40); k > 0; --k)
        body.push_back(0xEE);
    Bytes s = pcp_stream(tag, w, h, 0, body);
    for (const auto& [field, value] : links)
        for (int i = 0; i < 3; ++i)
            s[field + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    return s;
}

TEST(PcpDecode, ColumnBandsDrawLikeThePerPixelModel)
{
    // Sizes up to 70 with odd ones, and sizes of several bands (16384 / H columns, in
    // tiles of 16, or narrower bands when H is above 1024); images placed inside the
    // screen, partly off each edge, or off it; screens with padded rows.
    std::mt19937 rng(4101);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const std::pair<std::int32_t, std::int32_t> large[] = {{300, 53}, {40, 700}, {3, 3000}, {37, 1100}, {250, 66}};
    for (int round = 0; round < 500; ++round) {
        const bool big = round % 10 == 9;
        const auto [w, h] = big ? large[(round / 10) % 5] : std::pair{pick(1, 70), pick(1, 70)};
        const char* tag = round % 2 == 0 ? "QV01" : "QV11";
        // Every fourth stream mostly literals, so that whole tiles of a difference image are written.
        const Bytes stream = random_stream(rng, tag, w, h, round % 4 == 3 ? 40 : 2);
        const std::int32_t sw = big ? w + 9 : pick(1, 80), sh = big ? h + 5 : pick(1, 80);
        screen::Point at{pick(-5, 5), pick(-5, 5)};
        switch (round % 5) {
        case 0: at = {pick(0, std::max(0, sw - w)), pick(0, std::max(0, sh - h))}; break;  // inside when it fits
        case 1: at.x = pick(-w, 0); break;                                                // off the left edge
        case 2: at.y = sh - pick(0, h); break;                                             // off the bottom
        case 3: at = {sw - pick(0, w), pick(-h, 0)}; break;                                // off the right and top
        default: break;
        }
        SCOPED_TRACE(testing::Message() << "round " << round << " " << tag << " " << w << "x" << h << " on " << sw << "x"
                                        << sh << " at " << at.x << "," << at.y);
        GuardedScreen fast(sw, sh), model(sw, sh);
        fast.fill_random(static_cast<std::uint32_t>(round));
        model.fill_random(static_cast<std::uint32_t>(round));
        const std::vector<std::uint8_t> exact(stream.begin(), stream.end());
        ASSERT_EQ(pcp::pcp_decode(plane_of(fast), at, exact), Status::ok);
        ASSERT_EQ(model_decode(model, at, stream), Status::ok);
        ASSERT_EQ(fast.packed(), model.packed());
        ASSERT_TRUE(fast.guards_intact());
    }
}

TEST(PcpDecode, ColumnBandsIntoAPackedSlotBuffer)
{
    // Packed rows: stride equal to the width, with tiles and without.
    std::mt19937 rng(88);
    for (const auto& [w, h] : {std::pair{16, 16}, {33, 47}, {64, 5}, {7, 70}}) {
        for (const char* tag : {"QV01", "QV11"}) {
            const Bytes stream = random_stream(rng, tag, w, h);
            std::vector<std::uint8_t> slot(static_cast<std::size_t>(w * h));
            for (auto& b : slot)
                b = static_cast<std::uint8_t>(rng());
            // The model draws on a host screen; its rows hold the slot's rows bottom-up.
            GuardedScreen model(w, h);
            for (std::int32_t y = 0; y < h; ++y)
                for (std::int32_t x = 0; x < w; ++x)
                    model.set(x, y, slot[static_cast<std::size_t>((h - 1 - y) * w + x)]);
            ASSERT_EQ(pcp::pcp_decode(screen::packed_plane(slot.data(), w, h, 1), {0, 0}, stream), Status::ok);
            ASSERT_EQ(model_decode(model, {0, 0}, stream), Status::ok);
            for (std::int32_t y = 0; y < h; ++y)
                for (std::int32_t x = 0; x < w; ++x)
                    ASSERT_EQ(slot[static_cast<std::size_t>((h - 1 - y) * w + x)], model.get(x, y)) << tag << " " << x << "," << y;
        }
    }
}

TEST(PcpDecode, ADamagedColumnStreamDrawsNothingOnTheBandPath)
{
    // A run that overruns in the last column is found before the first band is drawn.
    GuardedScreen s(40, 40);
    s.fill_pattern();
    const std::string before = s.picture();
    Bytes body(32 * 32 - 3, 5);
    for (const std::uint8_t b : from_hex("09 05 00 00 00 00 00"))
        body.push_back(b);
    const Bytes stream = pcp_stream("QV01", 32, 32, static_cast<std::uint32_t>(19 + 32 * 32 - 3), body);
    EXPECT_EQ(pcp::pcp_decode(plane_of(s), {2, 3}, stream), Status::run_overrun);
    EXPECT_EQ(s.picture(), before);
}

// The area at (ax, ay) of a screen, its reference anywhere on the same screen (overlapping
// it, partly off it, or the same area).
struct LengthCase {
    std::int32_t w, h;
    screen::Point at, ref;
};

TEST(PcpLengths, CountedLengthsAreTheEncodedLengths)
{
    std::mt19937 rng(31337);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<LengthCase> cases;
    for (int round = 0; round < 400; ++round) {
        const std::int32_t w = pick(1, 70), h = pick(1, 70);
        LengthCase c{w, h, {pick(0, 4), pick(0, 4)}, {pick(0, 4), pick(0, 4)}};
        if (round % 7 == 0)
            c.ref = c.at;  // the area itself
        if (round % 11 == 0)
            c.ref = {pick(4, w + 4), pick(0, h + 4)};  // partly off the screen
        cases.push_back(c);
    }
    // Columns taller than the hit counters hold (255), and wide areas of several blocks.
    cases.push_back({20, 300, {1, 2}, {2, 1}});
    cases.push_back({130, 600, {0, 0}, {3, 0}});
    cases.push_back({200, 9, {2, 0}, {0, 3}});
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const LengthCase& c = cases[i];
        GuardedScreen s(c.w + 8, c.h + 8);
        fill_image(s, static_cast<Image>(i % 4), rng);
        // Mostly equal to the reference: the area's pixels copied there, some changed.
        if (i % 3 != 0)
            for (std::int32_t y = 0; y < c.h && c.ref.y + y < s.height(); ++y)
                for (std::int32_t x = 0; x < c.w && c.ref.x + x < s.width(); ++x)
                    if (rng() % 9 != 0)
                        s.set(c.ref.x + x, c.ref.y + y, s.get(c.at.x + x, c.at.y + y));
        const pcp::AreaView area{plane_of(s), c.at}, ref{plane_of(s), c.ref};
        const bool ref_on = pcp::area_on_plane(ref, c.w, c.h);
        for (const bool with_skip : {true, false}) {
            const pcp::StreamLengths n = pcp::stream_lengths(area, ref, c.w, c.h, with_skip);
            for (int mode = 0; mode < 4; ++mode) {
                SCOPED_TRACE(testing::Message() << "case " << i << " " << c.w << "x" << c.h << " mode " << mode);
                const std::size_t want = mode < 2 || (with_skip && ref_on) ? encode(s, c.at, c.ref, c.w, c.h, mode).size() : 0;
                ASSERT_EQ(n.of_mode[mode], want);
            }
        }
    }
}

TEST(PcpLengths, NothingIsCountedForAnAreaTheEncoderRefuses)
{
    GuardedScreen s(8, 8);
    const pcp::AreaView inside{plane_of(s), {0, 0}};
    for (const auto& [area, w, h] : {std::tuple{inside, 9, 1}, {inside, 0, 3}, {pcp::AreaView{plane_of(s), {5, 5}}, 4, 2}})
        for (const std::size_t n : pcp::stream_lengths(area, inside, w, h, true).of_mode)
            EXPECT_EQ(n, 0u);
}

TEST(PcpSavers, ChooseWhatEncodingEveryCandidateWouldChoose)
{
    // The rule applied to the lengths of real encodes: the fill pair takes the column
    // layout on a tie, the four keep the lower mode; difference layouts only against a
    // reference wholly on the screen. Flat areas and areas equal to their reference tie.
    std::mt19937 rng(606);
    for (int round = 0; round < 200; ++round) {
        const std::int32_t w = 1 + static_cast<std::int32_t>(rng() % 40), h = 1 + static_cast<std::int32_t>(rng() % 40);
        GuardedScreen s(w + 6, h + 6);
        fill_image(s, static_cast<Image>(round % 4), rng);
        const screen::Point at{static_cast<std::int32_t>(rng() % 7), static_cast<std::int32_t>(rng() % 7)};
        screen::Point ref{static_cast<std::int32_t>(rng() % 7), static_cast<std::int32_t>(rng() % 7)};
        if (round % 5 == 0)
            ref = at;
        if (round % 13 == 0)
            ref.x = w + 1;  // off the screen
        const pcp::AreaView area{plane_of(s), at}, reference{plane_of(s), ref};
        std::size_t by_mode[4] = {};
        for (int mode = 0; mode < 4; ++mode)
            by_mode[mode] = encode(s, at, ref, w, h, mode).size();
        for (const auto candidates : {pcp::Candidates::fill_layouts, pcp::Candidates::all_layouts}) {
            std::int32_t want = by_mode[0] < by_mode[1] ? 0 : 1;
            if (candidates == pcp::Candidates::all_layouts) {
                want = 0;
                for (std::int32_t mode = 1; mode <= 3; ++mode)
                    if (by_mode[mode] != 0 && by_mode[mode] < by_mode[want])
                        want = mode;
            }
            SCOPED_TRACE(testing::Message() << "round " << round << " " << w << "x" << h << " want mode " << want);
            Bytes buffer(pcp::max_stream_bytes(w, h));
            std::size_t length = 0;
            ASSERT_EQ(pcp::encode_shortest(area, reference, w, h, candidates, buffer, length), want);
            buffer.resize(length);
            ASSERT_EQ(to_hex(buffer), to_hex(encode(s, at, ref, w, h, want)));
        }
    }
}

}  // namespace
}  // namespace quorvel::test
