// levels_test.cpp -- the PCP codec at every level of vector instructions against its plain
// level: the encoded bytes, the counted lengths, the savers' choice and the decoded pixels,
// on random pictures and on real ones (a game-like frame and the repository's own title
// image), in every layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pcp/codec.h"
#include "pcp/files.h"
#include "screen/plane.h"
#include "support/guarded_screen.h"
#include "support/qvx_writer.h"
#include "support/simd_levels.h"
#include "support/temp_dir.h"

namespace quorvel::test {
namespace {

screen::Plane plane_of(GuardedScreen& s) { return screen::host_plane(s.record(), 1); }

// The w × h pixels at (x, y), rows top first.
Bytes pixels_of(const GuardedScreen& s, std::int32_t x0, std::int32_t y0, std::int32_t w, std::int32_t h)
{
    Bytes out;
    out.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (std::int32_t y = y0; y < y0 + h; ++y)
        for (std::int32_t x = x0; x < x0 + w; ++x)
            out.push_back(s.get(x, y));
    return out;
}

// Where two byte strings first differ ("same" when they do not), short enough to print.
std::string first_difference(const Bytes& a, const Bytes& b)
{
    const auto [i, j] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (i == a.end() && j == b.end())
        return "same";
    return "byte " + std::to_string(i - a.begin()) + " of " + std::to_string(a.size()) + " and " +
           std::to_string(b.size());
}

// A picture to encode: the area at `at` of `image`, and the reference area of the same
// size at `ref` of `previous` (the frame a difference image is taken against).
struct Picture {
    std::string name;
    std::unique_ptr<GuardedScreen> image, previous;
    screen::Point at, ref;
    std::int32_t w, h;
};

// A game-like frame: sky rows of a few colours, textured ground tiles, sprites; `shift`
// moves the sprites, so that two shifts make a frame and the one before it.
void paint_frame(GuardedScreen& s, int shift)
{
    const std::int32_t w = s.width(), h = s.height();
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            std::uint8_t v;
            if (y < h / 2)
                v = static_cast<std::uint8_t>(200 + y / 24);  // sky bands
            else
                v = static_cast<std::uint8_t>(16 + ((x / 16 + y / 16) % 4) * 8 + ((x * 3 + y) % 7 == 0 ? 1 : 0));
            s.set(x, y, v);
        }
    for (int k = 0; k < 24; ++k) {  // 20 × 24 sprites with a hole and an outline
        const std::int32_t sx = (k * 97 + shift * 5) % std::max(1, w - 20), sy = (k * 61) % std::max(1, h - 24);
        for (std::int32_t y = 0; y < 24 && sy + y < h; ++y)
            for (std::int32_t x = 0; x < 20 && sx + x < w; ++x)
                if ((x - 10) * (x - 10) + (y - 12) * (y - 12) < 90)
                    s.set(sx + x, sy + y, static_cast<std::uint8_t>(x == 0 || y == 0 ? 1 : 40 + k));
    }
}

// Random pixels in runs of random length (noise for a run length of 1).
void paint_runs(GuardedScreen& s, std::mt19937& rng, int longest)
{
    std::uniform_int_distribution<int> value(0, 255), length(1, longest);
    int left = 0;
    std::uint8_t v = 0;
    for (std::int32_t y = 0; y < s.height(); ++y)
        for (std::int32_t x = 0; x < s.width(); ++x) {
            if (left-- <= 0) {
                v = static_cast<std::uint8_t>(value(rng));
                left = length(rng);
            }
            s.set(x, y, v);
        }
}

// A copy of the image with about one pixel in `every` changed.
std::unique_ptr<GuardedScreen> changed_copy(GuardedScreen& s, std::mt19937& rng, unsigned every)
{
    auto copy = std::make_unique<GuardedScreen>(s.width(), s.height());
    for (std::int32_t y = 0; y < s.height(); ++y)
        for (std::int32_t x = 0; x < s.width(); ++x)
            copy->set(x, y, rng() % every == 0 ? static_cast<std::uint8_t>(s.get(x, y) + 1) : s.get(x, y));
    return copy;
}

// The repository's title image (a stream the command-line tool wrote), decoded at the
// plain level and laid side by side and upside down across a larger screen.
std::unique_ptr<GuardedScreen> tiled_title(std::int32_t w, std::int32_t h)
{
    const std::vector<std::uint8_t> stream =
        read_file_bytes(std::filesystem::path(QV_SOURCE_DIR) / "tests" / "scripts" / "qvtool_title.pcp");
    pcp::StreamHeader hd;
    if (pcp::read_header(stream, hd) != pcp::Status::ok)
        return nullptr;
    GuardedScreen title(hd.width, hd.height);
    {
        const ScopedSimdCap plain(Simd::Plain);
        if (pcp::pcp_decode(plane_of(title), {0, 0}, stream) != pcp::Status::ok)
            return nullptr;
    }
    auto s = std::make_unique<GuardedScreen>(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const std::int32_t ty = (y / hd.height) % 2 == 0 ? y % hd.height : hd.height - 1 - y % hd.height;
            s->set(x, y, title.get(x % hd.width, ty));
        }
    return s;
}

const std::vector<Picture>& pictures()
{
    static const std::vector<Picture> all = [] {
        std::vector<Picture> p;
        std::mt19937 rng(5150);
        const auto add = [&p](std::string name, std::unique_ptr<GuardedScreen> image,
                              std::unique_ptr<GuardedScreen> previous, screen::Point at, screen::Point ref,
                              std::int32_t w, std::int32_t h) {
            p.push_back({std::move(name), std::move(image), std::move(previous), at, ref, w, h});
        };
        // A 640 × 480 frame against the frame before it.
        auto frame = std::make_unique<GuardedScreen>(640, 480), before = std::make_unique<GuardedScreen>(640, 480);
        paint_frame(*frame, 1);
        paint_frame(*before, 0);
        add("game frame", std::move(frame), std::move(before), {0, 0}, {0, 0}, 640, 480);
        // Part of a frame, off the plane's edges and against another part of itself.
        auto part = std::make_unique<GuardedScreen>(333, 201);
        paint_frame(*part, 3);
        add("part of a frame", std::move(part), nullptr, {7, 3}, {11, 0}, 301, 187);
        auto title = tiled_title(347, 230);
        if (title != nullptr) {
            auto title_before = changed_copy(*title, rng, 13);
            add("title image tiled", std::move(title), std::move(title_before), {2, 5}, {2, 5}, 345, 225);
        }
        // Random pictures: noise, short and long runs, in shapes that cross the words,
        // the 16-column groups, the gather buffer and the bands unevenly.
        const struct {
            std::int32_t w, h;
            int longest;
        } shapes[] = {{640, 480, 1}, {1, 1, 1}, {17, 300, 9}, {300, 17, 40}, {65, 33, 6}, {129, 7, 300}, {3, 9000, 20}, {9000, 3, 12}};
        for (const auto& [w, h, longest] : shapes) {
            auto image = std::make_unique<GuardedScreen>(w + 3, h + 2);
            paint_runs(*image, rng, longest);
            auto previous = changed_copy(*image, rng, longest > 8 ? 29 : 5);
            add("random " + std::to_string(w) + "x" + std::to_string(h) + " runs " + std::to_string(longest),
                std::move(image), std::move(previous), {1, 2}, {1, 2}, w, h);
        }
        return p;
    }();
    return all;
}

// What the codec gives a picture at the level in force.
struct Answers {
    Bytes stream[4];
    pcp::StreamLengths lengths;
    std::int32_t chosen[2] = {};  // encode_shortest: the fill pair, then all four
    Bytes decoded[4];             // each stream drawn at (-3, 2) onto a copy of the reference picture
};

Answers answers_of(const Picture& p)
{
    Answers a;
    const pcp::AreaView area{plane_of(*p.image), p.at};
    GuardedScreen& previous = p.previous != nullptr ? *p.previous : *p.image;
    const pcp::AreaView reference{plane_of(previous), p.ref};
    for (int mode = 0; mode < 4; ++mode) {
        Bytes out(pcp::max_stream_bytes(p.w, p.h));
        out.resize(pcp::pcp_encode(area, reference, p.w, p.h, mode, out));
        a.stream[mode] = out;
        // Drawn partly off a screen holding the reference picture, so that skip runs show
        // what they leave and the band path clips.
        GuardedScreen onto(previous.width(), previous.height());
        for (std::int32_t y = 0; y < onto.height(); ++y)
            for (std::int32_t x = 0; x < onto.width(); ++x)
                onto.set(x, y, previous.get(x, y));
        pcp::pcp_decode(plane_of(onto), {-3, 2}, out);
        a.decoded[mode] = pixels_of(onto, 0, 0, onto.width(), onto.height());
    }
    a.lengths = pcp::stream_lengths(area, reference, p.w, p.h, true);
    const pcp::Candidates kinds[] = {pcp::Candidates::fill_layouts, pcp::Candidates::all_layouts};
    for (int k = 0; k < 2; ++k) {
        Bytes buffer(pcp::max_stream_bytes(p.w, p.h));
        std::size_t length = 0;
        a.chosen[k] = pcp::encode_shortest(area, reference, p.w, p.h, kinds[k], buffer, length);
    }
    return a;
}

class PcpByLevel : public SimdCapped {};

// The plain level's answers, worked out once for every level's run.
const std::vector<Answers>& plain_answers()
{
    static const std::vector<Answers> all = [] {
        const ScopedSimdCap capped(Simd::Plain);
        std::vector<Answers> a;
        for (const Picture& p : pictures())
            a.push_back(answers_of(p));
        return a;
    }();
    return all;
}

TEST_P(PcpByLevel, EncodesCountsAndDrawsAsThePlainLevel)
{
    for (std::size_t i = 0; i < pictures().size(); ++i) {
        const Picture& p = pictures()[i];
        SCOPED_TRACE(p.name);
        const Answers& plain = plain_answers()[i];
        const Answers here = answers_of(p);
        for (int mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE(testing::Message() << "mode " << mode);
            ASSERT_GT(here.stream[mode].size(), pcp::kHeaderBytes);
            ASSERT_EQ(first_difference(here.stream[mode], plain.stream[mode]), "same");
            EXPECT_EQ(here.lengths.of_mode[mode], here.stream[mode].size());
            EXPECT_EQ(here.lengths.of_mode[mode], plain.lengths.of_mode[mode]);
            EXPECT_EQ(first_difference(here.decoded[mode], plain.decoded[mode]), "same");
        }
        EXPECT_EQ(here.chosen[0], plain.chosen[0]);
        EXPECT_EQ(here.chosen[1], plain.chosen[1]);
    }
}

// Each level's streams give back the picture itself, whatever the plain level does: a
// fault both levels share shows here.
TEST_P(PcpByLevel, StreamsDecodeBackToTheirPicture)
{
    for (const Picture& p : pictures()) {
        SCOPED_TRACE(p.name);
        const pcp::AreaView area{plane_of(*p.image), p.at};
        GuardedScreen& previous = p.previous != nullptr ? *p.previous : *p.image;
        const pcp::AreaView reference{plane_of(previous), p.ref};
        const Bytes want = pixels_of(*p.image, p.at.x, p.at.y, p.w, p.h);
        for (int mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE(testing::Message() << "mode " << mode);
            Bytes out(pcp::max_stream_bytes(p.w, p.h));
            out.resize(pcp::pcp_encode(area, reference, p.w, p.h, mode, out));
            // Skip layouts draw onto the reference area, placed where the picture goes.
            GuardedScreen onto(p.w + 2, p.h + 1);
            onto.fill_random(static_cast<std::uint32_t>(mode + 1));
            if (mode >= 2)
                for (std::int32_t y = 0; y < p.h; ++y)
                    for (std::int32_t x = 0; x < p.w; ++x)
                        onto.set(1 + x, y, previous.get(p.ref.x + x, p.ref.y + y));
            ASSERT_EQ(pcp::pcp_decode(plane_of(onto), {1, 0}, out), pcp::Status::ok);
            ASSERT_EQ(first_difference(pixels_of(onto, 1, 0, p.w, p.h), want), "same");
            ASSERT_TRUE(onto.guards_intact());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pcp, PcpByLevel, kEveryLevel, simd_name);

}  // namespace
}  // namespace quorvel::test
