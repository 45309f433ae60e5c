// levels_test.cpp -- the compressed slots' loops at every level of vector instructions:
// the encoder against a model of the form, and compression and drawing against the
// plain level, on random images and on a painted game screen.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "bank/compress_kernels.h"
#include "support/guarded_screen.h"
#include "support/simd_levels.h"

namespace quorvel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::int32_t pick(std::mt19937& rng, std::int32_t lo, std::int32_t hi)
{
    return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng);
}

// Words in stretches of 1 to 9 equal ones, drawn from few values, so that pairs and
// triples that start no run sit next to runs of four and more at every phase.
std::vector<std::uint32_t> stretchy_words(std::mt19937& rng, std::size_t n)
{
    std::vector<std::uint32_t> words;
    while (words.size() < n) {
        const auto value = static_cast<std::uint32_t>(pick(rng, 0, 3)) * 0x01000193u;
        for (std::int32_t k = pick(rng, 1, pick(rng, 0, 3) == 0 ? 9 : 3); k > 0 && words.size() < n; --k)
            words.push_back(value);
    }
    return words;
}

Bytes bytes_of(const std::vector<std::uint32_t>& words)
{
    Bytes out(4 * words.size());
    for (std::size_t i = 0; i < words.size(); ++i)
        bank::store_word(out.data() + 4 * i, words[i]);
    return out;
}

// The form of `w` as the format defines it, built word by word: four or more equal
// neighbouring words become a record (value, count, link to the next record), others
// stay literal, and the first word links to the first record.
std::vector<std::uint32_t> model_form(const std::vector<std::uint32_t>& w)
{
    std::vector<std::uint32_t> form{0};
    std::size_t link = 0;  // the word that takes the next record's offset
    for (std::size_t i = 0; i < w.size();) {
        std::size_t end = i;
        while (end < w.size() && w[end] == w[i])
            ++end;
        if (end - i < 4) {
            form.push_back(w[i++]);
            continue;
        }
        form[link] = static_cast<std::uint32_t>(4 * form.size());
        form.insert(form.end(), {w[i], static_cast<std::uint32_t>(end - i), 0});
        link = form.size() - 1;
        i = end;
    }
    return form;
}

using CompressLoopsBySimd = SimdCapped;

// Arrays of every length up to 70 words, encoded in place, give the model's form; those
// without a run are left as they were.
TEST_P(CompressLoopsBySimd, EncodeAsTheModelDoes)
{
    const bank::CompressKernels& k = bank::compress_kernels(GetParam());
    std::mt19937 rng(2800u + static_cast<unsigned>(GetParam()));
    for (int round = 0; round < 2000; ++round) {
        const std::vector<std::uint32_t> w = stretchy_words(rng, static_cast<std::size_t>(round % 71));
        const std::vector<std::uint32_t> want = model_form(w);
        // Held in a buffer of the image's own size, so that a write past it shows in the sanitizer build.
        Bytes buf = bytes_of(w);
        const std::size_t size = k.encode(buf.data(), w.size());
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << w.size() << " words");
        if (want.size() > w.size()) {
            ASSERT_EQ(size, 0u);
            ASSERT_EQ(buf, bytes_of(w));
            continue;
        }
        ASSERT_EQ(size, 4 * want.size());
        ASSERT_EQ(Bytes(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(size)), bytes_of(want));
    }
}

// A game screen as the bank meets it: a sky in bands of one colour, ground tiles with a
// dot every 8 pixels (no run of words), and round sprites in colour 0 surroundings whose
// rows repeat a four-pixel word.
void paint_game(GuardedScreen& s, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    const std::int32_t w = s.width(), h = s.height();
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            s.set(x, y,
                  static_cast<std::uint8_t>(y < h / 3 ? 200 + y * 8 / (h / 3 + 1)
                                                      : 40 + ((x / 16 + y / 16 * 7) % 5) * 10 + (((x ^ y) & 7) == 0)));
    for (int sprite = 0; sprite < 40; ++sprite) {
        const std::int32_t sx = pick(rng, -20, w), sy = pick(rng, -20, h), size = pick(rng, 8, 64);
        for (std::int32_t y = std::max(0, sy); y < std::min(h, sy + size); ++y)
            for (std::int32_t x = std::max(0, sx); x < std::min(w, sx + size); ++x) {
                const std::int32_t dx = x - sx - size / 2, dy = y - sy - size / 2;
                s.set(x, y, dx * dx + dy * dy < size * size / 5 ? static_cast<std::uint8_t>(100 + sprite % 8 * 12 + ((dx + dy) & 3)) : 0);
            }
    }
}

// Slot n's buffer as it stands: the form of a compressed slot.
Bytes slot_form(std::int32_t n, std::int32_t size)
{
    const bank::ChibiSlot* slot = bank::slot_at(n);
    return Bytes(slot->pixels, slot->pixels + size);
}

// Compresses a capture of the whole of `from` into slot n at the current level.
std::int32_t capture_compressed(GuardedScreen& from, std::int32_t n)
{
    from.set_cursor(0, 0);
    chibi_Get(from.slot(), n, from.width(), from.height());
    return -chibi_Compress(n, 0, 0, 0);
}

// The game screen at full size and a random image of runs, pairs and noise at every
// width: compressed at the level under test and at the plain level, the forms are the
// same bytes; drawn at the level under test onto screens of every size at every place,
// the pixels are those the plain level draws, and those of the plain slot.
TEST_P(CompressLoopsBySimd, CompressAndDrawAsThePlainLevel)
{
    std::mt19937 rng(2900u + static_cast<unsigned>(GetParam()));
    for (int round = 0; round < 60; ++round) {
        const bool game = round % 10 == 0;
        GuardedScreen image(game ? 640 : pick(rng, 1, 90) * 4, game ? 480 : pick(rng, 1, 24));
        if (game) {
            paint_game(image, static_cast<std::uint32_t>(round));
        } else {
            const std::vector<std::uint32_t> words = stretchy_words(rng, static_cast<std::size_t>(image.width()) / 4);
            for (std::int32_t y = 0; y < image.height(); ++y)
                for (std::int32_t x = 0; x < image.width(); ++x)
                    image.set(x, y, pick(rng, 0, 7) == 0 ? static_cast<std::uint8_t>(rng())
                                                         : static_cast<std::uint8_t>(words[static_cast<std::size_t>(x / 4 + y) % words.size()] >> (8 * (x & 3))));
        }
        const std::int32_t size = capture_compressed(image, 1);
        ASSERT_GT(size, 0);
        Bytes plain_form;
        {
            ScopedSimdCap plain(Simd::Plain);
            ASSERT_EQ(capture_compressed(image, 2), size) << "round " << round;
            plain_form = slot_form(2, size);
        }
        ASSERT_EQ(slot_form(1, size), plain_form) << "round " << round;
        image.set_cursor(0, 0);
        chibi_Get(image.slot(), 3, image.width(), image.height());

        for (int place = 0; place < 4; ++place) {
            const std::int32_t w = image.width(), h = image.height();
            GuardedScreen drawn(place == 0 ? w : pick(rng, 1, w + 20), place == 0 ? h : pick(rng, 1, h + 6));
            GuardedScreen by_plain(drawn.width(), drawn.height()), uncompressed(drawn.width(), drawn.height());
            const std::int32_t x = pick(rng, -w / 2, drawn.width()), y = pick(rng, -h / 2, drawn.height());
            for (GuardedScreen* s : {&drawn, &by_plain, &uncompressed}) {
                s->fill(0xEE);
                s->set_cursor(x, y);
            }
            chibi_Put(drawn.slot(), 1, 0, 0);
            chibi_Put(uncompressed.slot(), 3, 0, 0);
            {
                ScopedSimdCap plain(Simd::Plain);
                chibi_Put(by_plain.slot(), 1, 0, 0);
            }
            SCOPED_TRACE(testing::Message() << "round " << round << ": " << w << "x" << h << " at " << x << "," << y
                                            << " on " << drawn.width() << "x" << drawn.height());
            ASSERT_EQ(drawn.packed(), by_plain.packed());
            ASSERT_EQ(drawn.packed(), uncompressed.packed());
            ASSERT_TRUE(drawn.guards_intact());
        }
    }
}

// Long pieces, where the drawing leaves its blocks for longer moves and fills: each image
// is one band after another of a literal stretch of noise and a run of one colour, of
// lengths on both sides of the limits between the ways (256 bytes, 1 KiB, 4 KiB), drawn
// at targets of every alignment, whole and row by row. The pixels are those of the plain
// slot, and nothing beside the slot's place is written.
TEST_P(CompressLoopsBySimd, LongStretchesAndRunsDrawAsThePlainSlot)
{
    struct Band {
        std::size_t literal, run;
    };
    const Band bands[] = {{252, 68}, {260, 256}, {1020, 640}, {1028, 1024}, {4092, 4096}, {4100, 4100}, {640, 8192}};
    std::mt19937 rng(2929u + static_cast<unsigned>(GetParam()));
    for (const std::int32_t w : {640, 324, 1028}) {
        // Bands over and over, each run of a colour of its own, until the image is full.
        const std::int32_t h = 24;
        const std::size_t total = static_cast<std::size_t>(w) * h;
        Bytes pixels;
        for (std::size_t i = 0; pixels.size() < total; ++i) {
            const Band& band = bands[i % std::size(bands)];
            for (std::size_t k = 0; k < band.literal; ++k)
                pixels.push_back(static_cast<std::uint8_t>(rng()));
            pixels.insert(pixels.end(), band.run, static_cast<std::uint8_t>(10 + i));
        }
        GuardedScreen image(w, h);
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x)
                image.set(x, h - 1 - y, pixels[static_cast<std::size_t>(y * w + x)]);
        ASSERT_GT(capture_compressed(image, 1), 0);
        image.set_cursor(0, 0);
        chibi_Get(image.slot(), 3, w, h);
        for (const std::int32_t x : {0, 1, 2, 3, 5, 17, 31}) {
            const std::int32_t margin = x == 0 ? 0 : 40;
            GuardedScreen drawn(w + margin, h + margin / 8), uncompressed(w + margin, h + margin / 8);
            for (GuardedScreen* s : {&drawn, &uncompressed}) {
                s->fill(0xEE);
                s->set_cursor(x, margin / 16);
            }
            chibi_Put(drawn.slot(), 1, 0, 0);
            chibi_Put(uncompressed.slot(), 3, 0, 0);
            SCOPED_TRACE(testing::Message() << w << "x" << h << " at " << x);
            ASSERT_EQ(drawn.packed(), uncompressed.packed());
            ASSERT_TRUE(drawn.guards_intact());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Bank, CompressLoopsBySimd, kEveryLevel, simd_name);

}  // namespace
}  // namespace quorvel::test
