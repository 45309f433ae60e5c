// art_files_test.cpp -- the BMP, GIF and PCX readers on damaged files: every cut and every
// changed header byte ends in a picture that holds exactly its pixels or a refusal with a
// reason (AddressSanitizer, in the sanitize preset, sees any read past the bytes).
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

}  // namespace
}  // namespace quorvel::test
