// art_files_test.cpp -- qvtool's picture readers on damaged files: every cut and every
// changed header byte ends in a picture that holds exactly its pixels or a refusal with a
// reason (AddressSanitizer, in the sanitize preset, sees any read past the bytes), and
// damage that would still decode to a picture is refused naming the field and its offset.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "art_files.h"
#include "art_writers.h"

namespace quorvel::test {
namespace {

using Reader = std::function<bool(const Bytes&, std::vector<qvhost::Image>&, std::string&)>;

// The name becomes the last part of the test's name in gtest, so it must be unique and hold
// nothing but letters, digits and underscores.
struct DamageCase {
    const char* name;
    Bytes good;
    Reader read;
};

bool one(bool (*decode)(std::span<const std::uint8_t>, qvhost::Image&, std::string&), const Bytes& b,
         std::vector<qvhost::Image>& out, std::string& error)
{
    // Each decode starts from a fresh image, so pixels or a palette left by the previous damaged
    // file cannot be judged in its place.
    out.assign(1, {});
    return decode(b, out[0], error);
}

std::vector<DamageCase> damage_cases()
{
    // An odd width makes the row padding count: 9 pixels take 12 bytes a row in the 8-bit BMP and
    // 10 in the PCX file.
    Indexed p = make_picture(Kind::blobs, 9, 5);
    const Reader bmp = [](const Bytes& b, auto& out, auto& e) { return one(qvtool::decode_bmp, b, out, e); };
    const Reader pcx = [](const Bytes& b, auto& out, auto& e) { return one(qvtool::decode_pcx, b, out, e); };
    const Reader gif = [](const Bytes& b, auto& out, auto& e) { return qvtool::decode_gif(b, false, out, e); };
    return {
        {"bmp_8bit", bmp_of(p, 8), bmp},
        {"bmp_rle8", bmp_of(p, 8, BmpRows::bottom_up, BmpCoding::rle), bmp},
        {"bmp_rle4", bmp_of(p, 4, BmpRows::bottom_up, BmpCoding::rle), bmp},
        {"bmp_32bit", rgb_bmp_of(p, 32), bmp},
        {"pcx", pcx_of(p), pcx},
        {"gif_two_frames", gif_of({p, make_picture(Kind::rows, 9, 5)}), gif},
    };
}

class DamagedArt : public testing::TestWithParam<DamageCase> {};

// An ASSERT in here returns from this function alone, so the caller goes on to the next cut or
// changed byte.
void expect_sound(bool ok, const std::vector<qvhost::Image>& images, const std::string& error, const std::string& what)
{
    if (!ok) {
        EXPECT_FALSE(error.empty()) << what;
        return;
    }
    for (const qvhost::Image& i : images) {
        ASSERT_EQ(i.pixels.size(), std::size_t(i.width) * std::size_t(i.height) * std::size_t(i.bytes_per_pixel()))
            << what;
        // An index equal to the palette's size is already out of range: with 16 colours, 15 passes
        // and 16 fails.
        if (i.indexed) {
            for (const std::uint8_t v : i.pixels) {
                ASSERT_LT(v, i.palette.size()) << what;
            }
        }
    }
}

TEST_P(DamagedArt, EndsInAPictureOrAReason)
{
    const DamageCase& c = GetParam();
    std::vector<qvhost::Image> images;
    std::string error;
    // The undamaged file must decode first; a reader that refused everything would otherwise pass
    // all the checks below.
    ASSERT_TRUE(c.read(c.good, images, error)) << error;
    // The cuts run from an empty file to one that lacks just its last byte.
    for (std::size_t n = 0; n < c.good.size(); ++n) {
        const Bytes cut(c.good.begin(), c.good.begin() + static_cast<std::ptrdiff_t>(n));
        // A reason left over from the previous refusal would hide a refusal that gives none.
        error.clear();
        // The images and the error are passed by reference, so the check sees what this read left
        // in them, whichever argument is evaluated first.
        expect_sound(c.read(cut, images, error), images, error, "cut to " + std::to_string(n));
    }
    // 160 bytes cover the 128-byte PCX header and the start of its rows; a shorter file is changed
    // to its end.
    for (std::size_t i = 0; i < std::min<std::size_t>(c.good.size(), 160); ++i)
        for (const std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            Bytes bad = c.good;
            // The exclusive or changes the byte whatever it held: 0x28 becomes 0x29, 0xA8 and 0xD7
            // in turn.
            bad[i] ^= flip;
            error.clear();
            expect_sound(c.read(bad, images, error), images, error, "byte " + std::to_string(i));
        }
}

INSTANTIATE_TEST_SUITE_P(Tool, DamagedArt, testing::ValuesIn(damage_cases()),
                         [](const auto& i) { return std::string(i.param.name); });

// Headers that claim more than the file could hold are refused before anything is
// allocated for them.
TEST(ArtFiles, HeadersClaimingHugePicturesAreRefused)
{
    std::vector<qvhost::Image> images(1);
    std::string error;
    Bytes pcx = pcx_of(make_picture(Kind::uniform, 4, 2));
    // The last column and row are stored, counted from a first corner of 0, so 0xFFFF means 65536.
    pcx[8] = pcx[9] = pcx[10] = pcx[11] = 0xFF;  // 65536 x 65536
    pcx[66] = pcx[67] = 0xFF;
    EXPECT_FALSE(qvtool::decode_pcx(pcx, images[0], error));
    EXPECT_NE(error.find("PCX window of 65536 x 65536"), std::string::npos) << error;
    // 0x0FFF gives 4096 columns and the line length below is 0x1000, so the two agree and the
    // refusal has to come from the missing data.
    pcx[8] = 0xFF, pcx[9] = 0x0F, pcx[10] = 0xFF, pcx[11] = 0x0F;  // 4096 x 4096 from a few bytes
    pcx[66] = 0x00, pcx[67] = 0x10;
    EXPECT_FALSE(qvtool::decode_pcx(pcx, images[0], error));
    EXPECT_NE(error.find("more than its"), std::string::npos) << error;

    Bytes bmp = bmp_of(make_picture(Kind::uniform, 4, 2), 8);
    // The width's low half is at byte 18, after the 14-byte file header and the 4-byte header
    // size. 32768 x 2 needs 65536 bytes, and the file has 8.
    bmp[18] = 0x00, bmp[19] = 0x80;  // 32768 wide, 2 rows of data that are not there
    EXPECT_FALSE(qvtool::decode_bmp(bmp, images[0], error));
    EXPECT_NE(error.find("bytes of pixel data"), std::string::npos) << error;

    Bytes gif = gif_of({make_picture(Kind::uniform, 4, 2)});
    // Only the screen size changes; the frame inside still says 4 x 2.
    gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;  // a 65535 x 65535 screen
    EXPECT_FALSE(qvtool::decode_gif(gif, false, images, error));
    EXPECT_NE(error.find("GIF screen of 65535 x 65535"), std::string::npos) << error;
}

// Damage a lenient reader would turn into a picture: each file is refused with a
// message naming the file, the field and its offset, and nothing is written.
struct RefusedArt {
    const char* name;
    const char* file;
    Bytes bytes;
    const char* message;  // after "qvtool: <file>: cannot read it as a picture: "
};

std::vector<RefusedArt> refused_art()
{
    const std::vector<qvhost::Rgb> two = test_palette(2);
    // 4 x 2, two entries: the data begins at 14 + 40 + 2 * 4 = 62.
    const auto rle8 = [&](const Bytes& data) { return rle_bmp_of(4, 2, 8, two, data); };
    Bytes into_headers = bmp_of(make_picture(Kind::uniform, 4, 2), 8);  // 16 entries: the pixels at 118
    into_headers[10] = 54;  // the palette's offset

    // A 2 x 1 GIF with a two-entry global table: the image descriptor at 19, its LZW code
    // size at 29, then the data sub-blocks given.
    const auto gif = [](const Bytes& blocks) {
        Bytes g = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                   0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2};
        g.insert(g.end(), blocks.begin(), blocks.end());
        g.push_back(0x3B);
        return g;
    };
    // The 3-bit codes clear (4) and end (5), least significant bit first: 100 101.
    const Bytes clear_then_end = {1, 0x2C, 0};

    // A 4 x 2 PCX file, lines of 4 bytes, whose data is one run of 8.
    const Bytes pcx_good = pcx_of(make_picture(Kind::uniform, 4, 2));
    Bytes pcx_across(pcx_good.begin(), pcx_good.begin() + 128);
    pcx_across.insert(pcx_across.end(), {0xC8, 0x01});
    pcx_across.insert(pcx_across.end(), pcx_good.end() - 769, pcx_good.end());

    // A palette of two entries and a pixel of index 3: the PLTE chunk follows IHDR at 33,
    // IDAT follows PLTE at 33 + 12 + 6.
    Indexed past_palette = make_picture(Kind::uniform, 3, 2);
    past_palette.palette = two;
    std::fill(past_palette.pixels.begin(), past_palette.pixels.end(), 1);
    past_palette.pixels[4] = 3;

    return {
        {"bmp_rle8_cut", "a.bmp", rle8({4, 1, 0, 0}),
         "the RLE8 data ends at offset 66 (row 1 from the bottom, column 0) before its end-of-picture mark, 1 of 2 "
         "rows done"},
        {"bmp_rle8_cut_in_a_row", "a.bmp", rle8({4, 1, 0, 0, 2, 1}),
         "the RLE8 data ends at offset 68 (row 1 from the bottom, column 2) before its end-of-picture mark, 1 of 2 "
         "rows done"},
        {"bmp_rle8_run_past_the_row", "a.bmp", rle8({5, 1, 0, 1}),
         "the RLE8 run of 5 pixels at offset 62 (row 0 from the bottom, column 0) reaches past the end of its row of 4 "
         "(4 with the row's padding)"},
        {"bmp_rle8_literal_past_the_row", "a.bmp", rle8({2, 1, 0, 3, 1, 1, 1, 0, 0, 1}),
         "the RLE8 literal run of 3 pixels at offset 64 (row 0 from the bottom, column 2) reaches past the end of its "
         "row of 4 (4 with the row's padding)"},
        {"bmp_rle4_run_past_the_padding", "a.bmp", rle_bmp_of(3, 1, 4, two, {9, 0x11, 0, 1}),
         "the RLE4 run of 9 pixels at offset 62 (row 0 from the bottom, column 0) reaches past the end of its row of 3 "
         "(8 with the row's padding)"},
        {"bmp_rle8_move_off_the_picture", "a.bmp", rle8({0, 2, 1, 2, 0, 1}),
         "the RLE8 move by 1 right and 2 up at offset 62 (row 0 from the bottom, column 0) leaves the 4 x 2 picture"},
        {"bmp_rle8_rows_past_the_last", "a.bmp", rle8({4, 1, 0, 0, 4, 1, 0, 0, 4, 1, 0, 1}),
         "the RLE8 data goes on at offset 70 past the last of the picture's 2 rows"},
        {"bmp_offset_into_the_headers", "a.bmp", into_headers,
         "the BMP pixel data offset 54 (the field at offset 10) points inside the headers and palette, which end at "
         "offset 118"},
        {"gif_without_image_data", "a.gif", gif({0}), "the image data of GIF frame 0 at offset 29 ends after 0 of its 2 pixels"},
        {"gif_ended_before_its_pixels", "a.gif", gif(clear_then_end),
         "the image data of GIF frame 0 at offset 29 ends with its end code after 0 of its 2 pixels"},
        {"pcx_run_across_its_line", "a.pcx", pcx_across,
         "the PCX run of 8 bytes at offset 128 crosses the end of line 0, which has 4 of its 4 bytes left"},
        {"png_index_past_its_palette", "a.png", png_of(past_palette),
         "the PNG image data (the IDAT chunks from offset 51) gives pixel (1, 1) the index 3, beyond the 2 entries of "
         "the PLTE chunk at offset 33"},
    };
}

class RefusedArtFile : public ToolTest, public testing::WithParamInterface<RefusedArt> {};

TEST_P(RefusedArtFile, IsRefusedNamingTheFieldAndItsOffset)
{
    const RefusedArt& c = GetParam();
    write(c.file, c.bytes);
    const ToolRun r = run({"pcp", "encode", "-o", "out.pcp", c.file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("qvtool: ") + c.file + ": cannot read it as a picture: " + c.message + "\n");
    EXPECT_FALSE(exists("out.pcp"));
}

INSTANTIATE_TEST_SUITE_P(Tool, RefusedArtFile, testing::ValuesIn(refused_art()),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace quorvel::test
