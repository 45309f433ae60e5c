// png_test.cpp -- the host's PNG codec over zlib (the Windows build's) against libpng: what one
// writes the other reads back pixel for pixel, and damaged files fail cleanly.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <random>

#include "files.h"
#include "host/host_support.h"
#include "platform.h"
#include "png_codec.h"

namespace quorvel::test {
namespace {

using qvhost::Image;
using qvhost::Rgb;

// The seed fixes every byte, so a failing size can be run again with the same image. Pixels are
// packed without row padding: one palette index each when indexed, three bytes otherwise.
Image random_image(std::int32_t w, std::int32_t h, bool indexed, unsigned seed)
{
    std::mt19937 rng(seed);
    Image img;
    img.width = w;
    img.height = h;
    img.indexed = indexed;
    // Runs of equal bytes as well as noise, so that compressed files use back references.
    img.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * (indexed ? 1u : 3u));
    // Of every three blocks of 97 bytes, the first repeats its block number and the other two are
    // noise: bytes 0 to 96 are 0, 97 to 290 are random, and 291 to 387 are all 3.
    for (std::size_t i = 0; i < img.pixels.size(); ++i)
        img.pixels[i] = (i / 97) % 3 == 0 ? static_cast<std::uint8_t>(i / 97) : static_cast<std::uint8_t>(rng());
    // With all 256 entries present, any random pixel byte is a valid index. True-colour images
    // keep an empty palette, which expect_same compares too.
    if (indexed)
        for (int i = 0; i < 256; ++i)
            img.palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(rng())});
    return img;
}

void expect_same(const Image& a, const Image& b)
{
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.indexed, b.indexed);
    // Comparing inside EXPECT_TRUE keeps a mismatch to a short message instead of a listing of
    // elements.
    EXPECT_TRUE(a.pixels == b.pixels);
    EXPECT_TRUE(a.palette == b.palette);
}

TEST(PngCodec, ChecksumsHaveTheirKnownValues)
{
    const std::string digits = "123456789";
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size());
    EXPECT_EQ(qvhost::crc32(bytes), 0xCBF43926u);
    EXPECT_EQ(qvhost::adler32(bytes), 0x091E01DEu);
    // The low sum starts at 1 and the high sum at 0, so no input at all gives 1.
    EXPECT_EQ(qvhost::adler32({}), 1u);
    // Long inputs pass the point where the sums must be reduced.
    const std::vector<std::uint8_t> ff(100000, 0xFF);
    // A plain reference that reduces after each byte and so cannot overflow. Left unreduced, the
    // high sum over these 100000 bytes would reach about 1.27 million million, far past 32 bits.
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t v : ff) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(qvhost::adler32(ff), (b << 16) | a);
}

// What the Windows build writes, libpng (through the native build's reader) reads back.
TEST(PngCodec, LibpngReadsWhatTheOwnWriterWrites)
{
    const std::string dir = scratch("png_own_writer");
    const struct {
        std::int32_t w, h;
        // The two largest images hold 307200 and 1092000 bytes, more than the 65535 that one
        // stored deflate block can carry.
        bool indexed;
    } sizes[] = {{1, 1, true}, {1, 1, false}, {3, 2, true}, {30, 5, false}, {640, 480, true}, {700, 520, false}};
    for (const auto& s : sizes) {
        const Image img = random_image(s.w, s.h, s.indexed, static_cast<unsigned>(s.w));
        const std::vector<std::uint8_t> file = qvhost::encode_png(img);
        const std::string path = dir + "/own.png";
        std::string error;
        ASSERT_TRUE(qvhost::write_file(path, file, error)) << error;
        Image back;
        ASSERT_TRUE(qvhost::platform::read_image(path, back, error)) << s.w << "x" << s.h << ": " << error;
        expect_same(back, img);
        // And the own reader takes its own writer's files.
        Image own;
        ASSERT_TRUE(qvhost::decode_png(file, own, error)) << error;
        expect_same(own, img);
    }
}

// libpng writes with compression and every filter; the own reader must agree with it.
struct LibpngFile {
    // Names both the test instance and its scratch folder, so it must be unique and use only
    // letters, digits and underscores.
    const char* name;
    int colour;
    int depth;
    int compression;
    bool interlaced = false;  // Adam7
};

// DamagedFilesFailWithAReason picks entry 3, rgb8, by position, so new entries belong at the end.
constexpr LibpngFile kLibpngFiles[] = {
    {"palette8", PNG_COLOR_TYPE_PALETTE, 8, 9},   {"palette4", PNG_COLOR_TYPE_PALETTE, 4, 6},
    {"palette1", PNG_COLOR_TYPE_PALETTE, 1, 1},   {"rgb8", PNG_COLOR_TYPE_RGB, 8, 9},
    {"rgb8_fast", PNG_COLOR_TYPE_RGB, 8, 1},      {"rgb16", PNG_COLOR_TYPE_RGB, 16, 6},
    {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, 6},    {"gray8", PNG_COLOR_TYPE_GRAY, 8, 9},
    {"gray2", PNG_COLOR_TYPE_GRAY, 2, 6},         {"gray16", PNG_COLOR_TYPE_GRAY, 16, 6},
    {"gray_alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 6}, {"stored", PNG_COLOR_TYPE_RGB, 8, 0},
    {"interlaced_palette4", PNG_COLOR_TYPE_PALETTE, 4, 6, true}, {"interlaced_rgb16", PNG_COLOR_TYPE_RGB, 16, 6, true},
    {"interlaced_gray1", PNG_COLOR_TYPE_GRAY, 1, 6, true},
};

// Encodes a file in memory. The pixels depend only on depth, colour type and size, so rgb8,
// rgb8_fast and stored hold the same image and differ only in compression level.
std::vector<std::uint8_t> libpng_file(const LibpngFile& f, std::int32_t w, std::int32_t h)
{
    const int channels = f.colour == PNG_COLOR_TYPE_RGB ? 3 : f.colour == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                         : f.colour == PNG_COLOR_TYPE_GRAY_ALPHA                              ? 2
                                                                                              : 1;
    // Rows are packed by bits and rounded up to whole bytes: 7 pixels of 4 bits are 28 bits and
    // take 4 bytes.
    const std::size_t row_bytes = (static_cast<std::size_t>(w) * static_cast<std::size_t>(channels * f.depth) + 7) / 8;
    std::mt19937 rng(static_cast<unsigned>(f.depth * 31 + f.colour));
    std::vector<std::uint8_t> pixels(row_bytes * static_cast<std::size_t>(h));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (i / 50) % 2 == 0 ? static_cast<std::uint8_t>(i / 50) : static_cast<std::uint8_t>(rng());
    // Only 8-bit indices can exceed their palette, which has 200 entries. Smaller depths get a
    // full palette of 2 to the depth, so every value is valid there.
    if (f.colour == PNG_COLOR_TYPE_PALETTE && f.depth == 8)
        for (auto& p : pixels)
            p = static_cast<std::uint8_t>(p % 200);  // indices within the palette

    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng delivers the file in pieces, and each is appended to out through the io pointer. out
    // must therefore stay alive until png_write_end has returned.
    png_set_write_fn(png, &out, [](png_structp p, png_bytep data, png_size_t n) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + n);
    }, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), f.depth, f.colour,
                 f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> plte;
    for (int i = 0; i < 200; ++i)
        plte.push_back({static_cast<png_byte>(i), static_cast<png_byte>(i * 7), static_cast<png_byte>(255 - i)});
    if (f.colour == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, plte.data(), f.depth == 8 ? 200 : 1 << f.depth);
    // Level and filters have to be set before the first row is compressed.
    png_set_compression_level(png, f.compression);
    png_set_filter(png, 0, PNG_ALL_FILTERS);
    png_write_info(png, info);
    // libpng picks the seven Adam7 passes out of whole rows, so the row pointers below are the
    // same as for a plain file.
    if (f.interlaced)
        png_set_interlace_handling(png);
    // These point into pixels, which must not be resized before png_write_image returns.
    std::vector<png_bytep> rows;
    for (std::int32_t y = 0; y < h; ++y)
        rows.push_back(pixels.data() + static_cast<std::size_t>(y) * row_bytes);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

class OwnReader : public testing::TestWithParam<LibpngFile> {};

TEST_P(OwnReader, ReadsWhatLibpngReads)
{
    const std::string dir = scratch(std::string("png_reader_") + GetParam().name);
    // At 1 x 1 only the first Adam7 pass holds a pixel. Widths 7 and 301 leave part of the last
    // byte of a row unused at low depths.
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{301, 123}}) {
        const std::vector<std::uint8_t> file = libpng_file(GetParam(), w, h);
        std::string error;
        ASSERT_TRUE(qvhost::write_file(dir + "/f.png", file, error));
        Image want, got;
        // The expected image comes from libpng's reader, not from the source pixels, because
        // 16-bit, grey and alpha files are converted on reading and both readers must convert
        // alike.
        ASSERT_TRUE(qvhost::platform::read_image(dir + "/f.png", want, error)) << error;
        ASSERT_TRUE(qvhost::decode_png(file, got, error)) << w << "x" << h << ": " << error;
        expect_same(got, want);
    }
}

INSTANTIATE_TEST_SUITE_P(Host, OwnReader, testing::ValuesIn(kLibpngFiles),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(PngCodec, DamagedFilesFailWithAReason)
{
    const std::vector<std::uint8_t> good = libpng_file(kLibpngFiles[3], 40, 30);
    Image img;
    std::string error;
    // The whole file must decode first, or the failures below would prove nothing.
    ASSERT_TRUE(qvhost::decode_png(good, img, error)) << error;

    // Every shorter file fails, and so does every single flipped byte past the signature
    // (each chunk is covered by its CRC); none reads out of bounds (ASan in sanitize).
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(qvhost::decode_png(std::span(good).first(n), img, error)) << n;
    // Each round damages a fresh copy, so exactly one bit is wrong at a time. The loop starts at
    // byte 0 and so covers the signature as well.
    for (std::size_t i = 0; i < good.size(); ++i) {
        std::vector<std::uint8_t> bad = good;
        bad[i] ^= 0x10;
        EXPECT_FALSE(qvhost::decode_png(bad, img, error)) << i;
        EXPECT_FALSE(error.empty());
    }
}

TEST(PngCodec, InflateRefusesBrokenStreams)
{
    std::vector<std::uint8_t> out;
    std::string error;
    // expected is the exact output size, not an upper limit. Calls share error, so each message is
    // checked before the next call.
    const auto inflate = [&](std::vector<std::uint8_t> z, std::size_t expected) {
        return qvhost::zlib_inflate(z, expected, out, error);
    };
    // A stored block of "abc" with its Adler-32.
    const std::vector<std::uint8_t> abc = {0x78, 0x01, 0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c', 0x02, 0x4D, 0x01, 0x27};
    // Bytes 3 and 4 hold the length 3, and 5 and 6 its complement. The checksum is 0x024D0127: the
    // low sum is 1 + 97 + 98 + 99 = 295, the high sum 98 + 196 + 295 = 589.
    EXPECT_TRUE(inflate(abc, 3)) << error;
    EXPECT_FALSE(inflate(abc, 2));
    EXPECT_EQ(error, "the image data is longer than the image");
    EXPECT_FALSE(inflate(abc, 4));
    EXPECT_EQ(error, "the image data is shorter than the image");
    auto bad = abc;
    // Changes the last checksum byte; the block itself still unpacks to three bytes.
    bad[13] ^= 1;
    EXPECT_FALSE(inflate(bad, 3));
    EXPECT_EQ(error, "the compressed data fails its Adler-32 check");
    bad = abc;
    // 0xFC becomes 0xFD, no longer the complement of length byte 0x03.
    bad[5] ^= 1;
    EXPECT_FALSE(inflate(bad, 3));
    EXPECT_EQ(error, "damaged compressed data (invalid stored block lengths)");
    bad = abc;
    bad[2] = 0x07;  // final block of the reserved type
    EXPECT_FALSE(inflate(bad, 3));
    EXPECT_EQ(error, "damaged compressed data (invalid block type)");
    // A zlib header read as a big-endian number must be a multiple of 31: 0x7801 is 31 x 991, and
    // 0x7802 is one more.
    EXPECT_FALSE(inflate({0x78, 0x02, 0x01, 0x03, 0x00, 0xFC, 0xFF, 'a'}, 3));
    EXPECT_EQ(error, "the compressed data has no valid zlib header");
    // A fixed-code block whose first symbol copies from before the start: literal
    // codes 0x30..0xBF are 8 bits; length code 257 (7 bits, 0000001) then distance 0.
    EXPECT_FALSE(inflate({0x78, 0x01, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, 10));
    // Bits are taken from the low end: 0x03 gives the final bit and type 1, and its five zeros
    // with the next two bits make code 257, length 3. Distance code 0 means one byte back, but
    // nothing has been written yet.
    EXPECT_EQ(error, "damaged compressed data (invalid distance too far back)");
}

}  // namespace
}  // namespace quorvel::test
