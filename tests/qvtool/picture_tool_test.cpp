// picture_tool_test.cpp -- qvtool's picture inputs and outputs: BMP, GIF, PCX and PNG of
// every kind, indices and palettes kept exactly, full-colour pictures mapped onto a
// palette, BMP and tRNS on the way out, files made by another program, and the rules
// that keep every existing file safe.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "art_writers.h"
#include "image_files.h"
#include "support/qvx_writer.h"
#include "tool_fixture.h"

namespace quorvel::test {
namespace {

// A picture that uses every entry of its palette, in runs and in noise.
Indexed art(std::int32_t w, std::int32_t h, std::size_t entries)
{
    Indexed p = make_picture(Kind::blobs, w, h);
    // Every seventh pixel takes a value from its position, e.g. i = 7 gives 35 % 16 = 3 with 16
    // entries. The modulo covers both branches, so no index reaches past the palette, whatever
    // make_picture drew.
    for (std::size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = static_cast<std::uint8_t>((i % 7 == 0 ? i * 5 : p.pixels[i]) % entries);
    p.palette = test_palette(entries);
    return p;
}

// One input file for PictureInput, paired with the picture that reading it must give. The name
// becomes part of the test's name, so it has to be unique and made of letters, digits and
// underscores.
struct InputCase {
    const char* name;
    const char* file;  // the input's name (its extension says nothing to the reader)
    Bytes bytes;
    Indexed picture;   // what the file holds
    bool full_colour;  // needs --palette (the picture's own palette, so every colour is exact)
};

std::vector<InputCase> input_cases()
{
    // The odd widths make BMP rows need padding to four bytes: 13 pixels at 1 bit take 2 bytes and
    // are stored in 4, 11 at 4 bits take 6 and are stored in 8, 17 at 8 bits take 17 and are
    // stored in 20. A reader that forgets the padding shears the picture from the second row on.
    const Indexed two = art(13, 5, 2), sixteen = art(11, 6, 16), many = art(17, 9, 200), wide = art(9, 4, 16);
    return {
        {"bmp_1bit", "a.bmp", bmp_of(two, 1), two, false},
        {"bmp_4bit", "a.bmp", bmp_of(sixteen, 4), sixteen, false},
        {"bmp_4bit_core_header", "a.bmp", bmp_of(sixteen, 4, BmpRows::bottom_up, BmpCoding::plain, true), sixteen, false},
        {"bmp_8bit", "a.bmp", bmp_of(many, 8), many, false},
        {"bmp_8bit_top_down", "a.bmp", bmp_of(many, 8, BmpRows::top_down), many, false},
        {"bmp_rle8", "a.bmp", bmp_of(many, 8, BmpRows::bottom_up, BmpCoding::rle), many, false},
        {"bmp_rle4", "a.bmp", bmp_of(sixteen, 4, BmpRows::bottom_up, BmpCoding::rle), sixteen, false},
        {"bmp_24bit", "a.bmp", rgb_bmp_of(many, 24), many, true},
        {"bmp_24bit_top_down", "a.bmp", rgb_bmp_of(wide, 24, BmpRows::top_down), wide, true},
        {"bmp_32bit_bitfields", "a.bmp", rgb_bmp_of(many, 32), many, true},
        {"pcx_8bit", "a.pcx", pcx_of(many), many, false},
        {"gif", "a.gif", gif_of({many}), many, false},
        {"gif_small_palette", "a.gif", gif_of({two}), two, false},
        {"gif_interlaced", "a.gif", gif_of({art(7, 19, 16)}, true), art(7, 19, 16), false},
        {"png_palette_4bit", "a.png", png_of_depth(sixteen, 4), sixteen, false},
        {"png_rgb", "a.png", rgb_png_of(many), many, true},
        {"named_wrongly", "a.png", bmp_of(sixteen, 4), sixteen, false},
    };
}

// ToolTest already is a test fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second testing::Test base.
class PictureInput : public ToolTest, public testing::WithParamInterface<InputCase> {};

// Each input gives the very PCP file its indexed PNG gives (which the savers' own files
// match, see pcp_tool_test), and decodes back with the file's own palette.
TEST_P(PictureInput, KeepsIndicesAndPaletteExactly)
{
    const InputCase& c = GetParam();
    write(c.file, c.bytes);
    // This file has two uses: it is the reference the input is compared with, and for full-colour
    // cases it is the palette as well.
    write("same.png", png_of(c.picture));
    std::vector<std::string> encode = {"pcp", "encode", "-q", "-o", "in.pcp", c.file};
    // The options go in behind the two command words, giving "pcp encode -p same.png -q -o in.pcp
    // a.bmp".
    if (c.full_colour)
        encode.insert(encode.begin() + 2, {"-p", "same.png"});
    const ToolRun r = run(encode);
    ASSERT_EQ(r.status, 0) << r.err;
    // With -q a good input must leave stderr empty, so a stray warning about the file fails the
    // test too.
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(run({"pcp", "encode", "-q", "-o", "same.pcp", "same.png"}).status, 0);
    // Comparing whole files catches a flipped row order, a shifted index or a wrong size, without
    // the test having to know the PCP layout.
    EXPECT_EQ(read("in.pcp"), read("same.pcp"));

    // The input is also a palette file: the decoded picture takes its palette.
    const ToolRun d = run({"pcp", "decode", "-q", "-p", c.full_colour ? "same.png" : c.file, "-o", "back.png", "in.pcp"});
    ASSERT_EQ(d.status, 0) << d.err;
    const Indexed back = read_png(file("back.png"));
    EXPECT_EQ(back.pixels, c.picture.pixels);
    // PCX and GIF files pad their palettes (to 256 entries, to a power of 2) with black.
    ASSERT_GE(back.palette.size(), c.picture.palette.size());
    // The comparison covers just the picture's own entries, because the file may hold more. The
    // size assertion before it must stay an ASSERT: with a shorter palette this range would run
    // past the end.
    EXPECT_EQ(std::vector<qvhost::Rgb>(back.palette.begin(), back.palette.begin() + static_cast<std::ptrdiff_t>(c.picture.palette.size())),
              c.picture.palette);
    // For the 200-colour picture stored as PCX or GIF this checks entries 200 to 255; where the
    // sizes agree the loop does not run.
    for (std::size_t i = c.picture.palette.size(); i < back.palette.size(); ++i)
        EXPECT_EQ(back.palette[i], qvhost::Rgb{}) << i;
}

INSTANTIATE_TEST_SUITE_P(Tool, PictureInput, testing::ValuesIn(input_cases()),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ToolTest, EveryGifFrameBecomesAContainerMember)
{
    std::vector<Indexed> frames;
    for (std::uint32_t i = 0; i < 3; ++i) {
        Indexed f = art(12, 7, 16);
        // Frame i differs from the common picture at pixel i, so the frames differ from one
        // another and a swapped or repeated frame shows. XOR with 3 touches the two lowest bits
        // alone, which keeps the index below 16.
        f.pixels[i] ^= 3;
        frames.push_back(f);
        write("f" + std::to_string(i) + ".png", png_of(f));
    }
    write("anim.gif", gif_of(frames));
    // With -d a frame is stored against the one before it, so equal containers also prove that the
    // GIF frames were taken in the order f0, f1, f2.
    ASSERT_EQ(run({"qvx", "build", "-q", "-d", "-o", "gif.qvx", "anim.gif"}).status, 0);
    ASSERT_EQ(run({"qvx", "build", "-q", "-d", "-o", "png.qvx", "f0.png", "f1.png", "f2.png"}).status, 0);
    EXPECT_EQ(read("gif.qvx"), read("png.qvx"));
    // The first frame alone for a PCP image.
    ASSERT_EQ(run({"pcp", "encode", "-q", "-o", "first.pcp", "anim.gif"}).status, 0);
    ASSERT_EQ(run({"pcp", "encode", "-q", "-o", "f0.pcp", "f0.png"}).status, 0);
    EXPECT_EQ(read("first.pcp"), read("f0.pcp"));
}

// Frames as a viewer shows them: each drawn onto the screen at its place, transparent
// pixels leaving what was there, a frame's area back to the background when it says so.
TEST_F(ToolTest, GifFramesAreShownAsAViewerShowsThem)
{
    const std::vector<qvhost::Rgb> palette = test_palette(8);
    const auto filled = [&](std::int32_t w, std::int32_t h, std::vector<std::uint8_t> pixels) {
        return Indexed{w, h, std::move(pixels), palette};
    };
    const Indexed base = filled(6, 4, std::vector<std::uint8_t>(24, 1));
    // The numbers behind a picture are its x and y on the screen, then the transparent index, then
    // the GIF disposal code, where 2 means back to the background. The third and fourth frames
    // give no disposal, so what they draw stays.
    const std::vector<GifFrame> frames = {
        {base},
        {filled(2, 2, {3, 7, 7, 3}), 2, 1, 7, 2},  // transparent 7, then back to the background
        {filled(1, 1, {4}), 0, 0},
        {filled(3, 1, {6, 6, 6}), 4, 3},           // partly beyond the screen's right edge
    };
    // The screen is 6 x 4 and its background is index 5. That differs from the 1 of the base
    // picture, so a cleared area can be told from one put back to what was there before.
    write("anim.gif", gif_of(6, 4, palette, 5, frames));
    std::vector<Indexed> shown(4, base);
    // The 2 x 2 frame {3, 7, 7, 3} lands at (2, 1): its 3s fall on (2, 1) and (3, 2), and the two
    // 7s let the 1s of the base show through.
    shown[1].pixels[1 * 6 + 2] = 3;
    shown[1].pixels[2 * 6 + 3] = 3;
    shown[2] = base;
    // Clearing takes the frame's whole rectangle, including the two pixels it left transparent, so
    // four pixels become 5 and not just the two that were drawn.
    for (const auto& [x, y] : {std::pair{2, 1}, std::pair{3, 1}, std::pair{2, 2}, std::pair{3, 2}})
        shown[2].pixels[static_cast<std::size_t>(y * 6 + x)] = 5;
    shown[2].pixels[0] = 4;
    // The last frame is drawn over the third as it stands, with the cleared block and the 4 in the
    // corner still there.
    shown[3] = shown[2];
    // The frame covers columns 4 to 6 of row 3, and the screen ends at column 5. Two pixels are
    // drawn and the third is dropped; wrapped round, it would be pixel 24 of a 24-pixel screen.
    shown[3].pixels[3 * 6 + 4] = 6;
    shown[3].pixels[3 * 6 + 5] = 6;
    std::vector<std::string> build = {"qvx", "build", "-q", "-o", "png.qvx"};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        write("s" + std::to_string(i) + ".png", png_of(shown[i]));
        build.push_back("s" + std::to_string(i) + ".png");
    }
    ASSERT_EQ(run(build).status, 0);
    const ToolRun r = run({"qvx", "build", "-q", "-o", "gif.qvx", "anim.gif"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("gif.qvx"), read("png.qvx"));
}

struct MappingCase {
    const char* name;
    std::vector<qvhost::Rgb> palette;
    std::vector<qvhost::Rgb> pixels;  // one row
    std::vector<std::uint8_t> want;
    std::vector<std::uint8_t> opacity = {};  // an RGBA file with this opacity a pixel; none: RGB
    const char* key = nullptr;               // --key
    const char* warning = nullptr;           // the start of the one warning, or none
};

std::vector<MappingCase> mapping_cases()
{
    std::vector<qvhost::Rgb> game(256, qvhost::Rgb{0, 0, 0});
    for (std::size_t i = 1; i < 255; ++i)
        game[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 40};
    game[255] = {255, 0, 255};  // the key colour, last, as game art keeps it
    game[7] = {10, 200, 10};
    game[9] = {10, 200, 10};    // the same colour twice: the first takes it
    const qvhost::Rgb key{255, 0, 255};
    return {
        {"key_colour_keeps_index_255", game, {key, game[3], key}, {255, 3, 255}},
        {"a_colour_held_twice_takes_the_first", game, {{10, 200, 10}}, {7}},
        {"black_is_index_0", game, {{0, 0, 0}}, {0}},
        {"nearest_colour_otherwise", game, {{101, 153, 41}, {250, 10, 250}}, {101, 255}},
        {"ties_take_the_lowest_index", {{0, 0, 0}, {20, 0, 0}, {10, 0, 0}}, {{15, 0, 0}}, {1}},
        // A sprite: transparent pixels take the key, and no opaque one does, not even one
        // of the key's own colour (which then takes the nearest other).
        {"transparent_pixels_take_the_key", game, {{0, 0, 0}, game[3], key}, {255, 3, 254}, {0, 255, 255}, "255"},
        {"under_half_opacity_is_transparent", game, {game[5], game[6], game[7]}, {255, 6, 7}, {127, 128, 254}, "255"},
        {"the_key_may_be_index_0", game, {{0, 0, 0}, {0, 0, 0}}, {0, 127}, {0, 255}, "0"},
        {"an_opaque_picture_keeps_the_key_free", game, {key, game[4]}, {254, 4}, {}, "255"},
        {"an_opaque_rgba_picture_says_nothing", game, {game[4]}, {4}, {255}},
        // Without --key the colour is all there is, and the warning says so.
        {"without_a_key_transparency_is_dropped_with_a_warning", game, {{0, 0, 0}, game[3]}, {0, 3}, {0, 255}, nullptr,
         "qvtool: warning: in.png: 1 of 2 pixels are not opaque (1 of them under half opacity), and a PCP image "
         "holds no opacity: each took the palette colour nearest its own; give --key INDEX"},
        {"partly_transparent_pixels_are_counted", game, {game[3], game[4]}, {3, 4}, {100, 200}, nullptr,
         "qvtool: warning: in.png: 2 of 2 pixels are not opaque (1 of them under half opacity)"},
    };
}

class PaletteMapping : public ToolTest, public testing::WithParamInterface<MappingCase> {};

TEST_P(PaletteMapping, ExactColoursKeepTheirIndexAndOthersTakeTheNearest)
{
    const MappingCase& c = GetParam();
    Indexed rgb{static_cast<std::int32_t>(c.pixels.size()), 1, {}, c.pixels};
    for (std::size_t i = 0; i < c.pixels.size(); ++i)
        rgb.pixels.push_back(static_cast<std::uint8_t>(i));
    Indexed pal{1, 1, {0}, c.palette};
    write("in.png", c.opacity.empty() ? rgb_png_of(rgb) : rgba_png_of(rgb, c.opacity));
    write("pal.bmp", bmp_of(pal, 8));
    std::vector<std::string> encode = {"pcp", "encode", "-q", "-p", "pal.bmp", "in.png"};
    if (c.key != nullptr)
        encode.insert(encode.end(), {"--key", c.key});
    const ToolRun r = run(encode);
    ASSERT_EQ(r.status, 0) << r.err;
    if (c.warning != nullptr) {
        EXPECT_TRUE(starts_with(r.err, c.warning)) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    } else {
        EXPECT_EQ(r.err, "");
    }
    ASSERT_EQ(run({"pcp", "decode", "-q", "-p", "pal.bmp", "-o", "back.png", "in.pcp"}).status, 0);
    EXPECT_EQ(read_png(file("back.png")).pixels, c.want);
    // A container's frames are mapped the same way.
    std::vector<std::string> build = encode;
    build[0] = "qvx";
    build[1] = "build";
    build.insert(build.end(), {"-o", "in.qvx"});
    ASSERT_EQ(run(build).status, 0);
    EXPECT_EQ(read("in.qvx"), build_qvx({read("in.pcp")}));
}

INSTANTIATE_TEST_SUITE_P(Tool, PaletteMapping, testing::ValuesIn(mapping_cases()),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ToolTest, TheKeyIsAnIndexOfThePaletteAndOtherColoursRemain)
{
    write("in.png", rgba_png_of(art(2, 1, 2), {0, 255}));
    write("pal16.png", png_of(art(2, 1, 16)));
    write("pal1.png", png_of(art(1, 1, 1)));
    expect_refusals({{{"pcp", "encode", "-p", "pal16.png", "--key", "16", "in.png"},
                      "qvtool pcp encode: --key 16: the palette pal16.png has 16 entries, 0 to 15"},
                     {{"pcp", "encode", "-p", "pal1.png", "--key", "0", "in.png"},
                      "qvtool pcp encode: --key 0: the palette pal1.png has no colour besides the key"}},
                    2);
    EXPECT_FALSE(exists("in.pcp"));
    // An indexed picture keeps its indices: --key leaves it as it is, and says so.
    const ToolRun r = run({"pcp", "encode", "-q", "-p", "pal16.png", "--key", "5", "pal16.png", "-o", "x.pcp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(starts_with(r.err, "qvtool: warning: pal16.png: an indexed picture keeps its own indices")) << r.err;
    EXPECT_NE(r.err.find("--key is for full-colour pictures only"), std::string::npos) << r.err;
}

TEST_F(ToolTest, DitherMixesNeighboursAndLeavesExactColoursExact)
{
    const std::vector<qvhost::Rgb> bw = {{0, 0, 0}, {255, 255, 255}, {255, 0, 255}};
    Indexed pal{3, 1, {0, 1, 2}, bw};
    write("pal.png", png_of(pal));
    // A gray between black and white, and beside it the key colour.
    const std::int32_t w = 16, h = 8;
    Indexed gray{w, h, {}, {{128, 128, 128}, {255, 0, 255}}};
    for (std::int32_t i = 0; i < w * h; ++i)
        gray.pixels.push_back(i % w < 12 ? 0 : 1);
    write("gray.png", rgb_png_of(gray));
    ASSERT_EQ(run({"pcp", "encode", "-q", "-p", "pal.png", "-o", "plain.pcp", "gray.png"}).status, 0);
    ASSERT_EQ(run({"pcp", "encode", "-q", "-p", "pal.png", "--dither", "-o", "dither.pcp", "gray.png"}).status, 0);
    // Dithered with a key: the transparent pixels take it and spread no error, and no other pixel takes it.
    std::vector<std::uint8_t> opacity;
    for (std::int32_t i = 0; i < w * h; ++i)
        opacity.push_back(i % w < 6 ? 0 : 255);
    write("sprite.png", rgba_png_of(gray, opacity));
    ASSERT_EQ(run({"pcp", "encode", "-q", "-p", "pal.png", "--dither", "-k", "2", "-o", "key.pcp", "sprite.png"}).status, 0);
    ASSERT_EQ(run({"pcp", "decode", "-q", "-p", "pal.png", "-o", "key.png", "key.pcp"}).status, 0);
    const Indexed keyed = read_png(file("key.png"));
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            EXPECT_EQ(keyed.at(x, y) == 2, x < 6) << x << "," << y;
    ASSERT_EQ(run({"pcp", "decode", "-q", "-p", "pal.png", "-o", "plain.png", "plain.pcp"}).status, 0);
    ASSERT_EQ(run({"pcp", "decode", "-q", "-p", "pal.png", "-o", "dither.png", "dither.pcp"}).status, 0);
    const Indexed plain = read_png(file("plain.png")), dithered = read_png(file("dither.png"));
    std::size_t white = 0;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            if (x >= 12) {
                EXPECT_EQ(dithered.at(x, y), 2) << x << "," << y;
                EXPECT_EQ(plain.at(x, y), 2);
                continue;
            }
            EXPECT_EQ(plain.at(x, y), 1) << "128 lies nearer white";
            white += dithered.at(x, y) == 1 ? 1 : 0;
        }
    // Half the gray area, give or take the rounding at the edges.
    EXPECT_GE(white, 12u * 8u / 2u - 8u);
    EXPECT_LE(white, 12u * 8u / 2u + 8u);
}

TEST_F(ToolTest, PaletteFilesOfEveryKindGiveTheirColours)
{
    const Indexed pic = art(6, 3, 16);
    // The input is full colour, so its indices can come back right only if the palette file gave
    // its colours in the right order.
    write("in.png", rgb_png_of(pic));
    std::string jasc = "JASC-PAL\r\n0100\r\n16\r\n";
    Bytes raw;
    for (const qvhost::Rgb& c : pic.palette) {
        jasc += std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + "\r\n";
        raw.insert(raw.end(), {c.r, c.g, c.b});
    }
    Bytes act = raw;
    // 256 entries of 3 bytes: the 16 colours fill the first 48 bytes and the rest is black. Those
    // extra blacks cannot draw pixels away from a black among the first 16, since a repeated
    // colour goes to its lowest index.
    act.resize(768, 0);
    Bytes act_counted = act;
    // The four bytes behind the 768 begin with the number of colours, high byte first: 0, 16 is
    // 16.
    act_counted.insert(act_counted.end(), {0, 16, 0, 0});
    write("game.pal", Bytes(jasc.begin(), jasc.end()));
    write("game.act", act_counted);
    write("raw.pal", act);
    write("game.pcx", pcx_of(pic));
    write("game.gif", gif_of({pic}));
    // The .pal extension stands for two formats here, JASC text in game.pal and plain bytes in
    // raw.pal, so the content has to decide.
    for (const char* palette : {"game.pal", "game.act", "raw.pal", "game.pcx", "game.gif"}) {
        // The rounds share their output names, so -f is needed to write over the files of the
        // round before.
        ASSERT_EQ(run({"pcp", "encode", "-qf", "-p", palette, "-o", "out.pcp", "in.png"}).status, 0) << palette;
        ASSERT_EQ(run({"pcp", "decode", "-qf", "-p", palette, "-o", "back.png", "out.pcp"}).status, 0) << palette;
        const Indexed back = read_png(file("back.png"));
        EXPECT_EQ(back.pixels, pic.pixels) << palette;
        EXPECT_EQ(std::vector<qvhost::Rgb>(back.palette.begin(), back.palette.begin() + 16), pic.palette) << palette;
    }
    write("photo.bmp", rgb_bmp_of(pic, 24));
    const ToolRun r = run({"pcp", "encode", "-p", "photo.bmp", "in.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(starts_with(r.err, "qvtool: photo.bmp: a full-colour picture, so it has no palette to take")) << r.err;
}

TEST_F(ToolTest, DecodedPicturesKeepThePaletteAndItsOpacity)
{
    const Indexed pic = art(10, 4, 16);
    write("in.png", png_of(pic));
    ASSERT_EQ(run({"pcp", "encode", "-q", "in.png"}).status, 0);
    // A palette with tRNS: index 0 clear, index 1 half.
    qvhost::Image pal;
    pal.width = 1;
    pal.height = 1;
    pal.indexed = true;
    pal.pixels = {0};
    pal.palette = pic.palette;
    // Opacity is given for two of the 16 entries; in a PNG file the entries behind a short tRNS
    // list are opaque. The list must come back with these two values and not filled up to 16.
    pal.alpha = {0, 128};
    std::vector<std::uint8_t> pal_png;
    std::string error;
    ASSERT_TRUE(qvhost::platform::png_bytes(pal, pal_png, error)) << error;
    write("pal.png", pal_png);
    ASSERT_EQ(run({"pcp", "decode", "-q", "-p", "pal.png", "-o", "out.png", "in.pcp"}).status, 0);
    qvhost::Image back;
    ASSERT_TRUE(qvhost::platform::read_image(file("out.png").c_str(), back, error)) << error;
    EXPECT_EQ(back.alpha, pal.alpha);
    EXPECT_EQ(back.palette, pic.palette);
    EXPECT_EQ(back.pixels, pic.pixels);

    // An 8-bit BMP file: the interpreter's picture format, bottom-up, the palette whole.
    const ToolRun b = run({"pcp", "decode", "-p", "pal.png", "-o", "out.bmp", "in.pcp"});
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(b.out, "out.bmp: 10 x 4, QV01, a palette of 16 entries with opacity\n");
    // The lost opacity is a warning and no failure: the status above is 0 and the file is written.
    EXPECT_NE(b.err.find("a BMP file holds no palette opacity"), std::string::npos) << b.err;
    Bytes want = bmp_of(pic, 8);
    const Bytes got = read("out.bmp");
    // 54 bytes are the 14-byte file header and the 40-byte info header. The check guards the reads
    // below, and of the header the test compares just the depth, at 14 + 14 = 28.
    ASSERT_GE(got.size(), 54u);
    EXPECT_EQ(got[28], 8);  // bits a pixel
    EXPECT_EQ(Bytes(got.begin() + 54, got.end()), Bytes(want.begin() + 54, want.end())) << "palette and rows";
    ASSERT_EQ(run({"pcp", "encode", "-q", "-o", "again.pcp", "out.bmp"}).status, 0);
    EXPECT_EQ(read("again.pcp"), read("in.pcp"));
}

TEST_F(ToolTest, DecodingWithoutAPaletteWarnsThatTheColoursAreNotTheGames)
{
    write("in.png", png_of(art(5, 5, 16)));
    ASSERT_EQ(run({"pcp", "encode", "-q", "in.png"}).status, 0);
    const ToolRun r = run({"pcp", "decode", "-q", "-o", "out.png", "in.pcp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(starts_with(r.err, "qvtool: warning: out.png: no --palette given: the picture takes the default palette "
                                   "of a new screen"))
        << r.err;
    // art() gives the same picture for the same arguments, so calling it again stands in for
    // keeping a copy.
    EXPECT_EQ(read_png(file("out.png")).pixels, art(5, 5, 16).pixels) << "the indices are right all the same";
}

// Files another program wrote: ImageMagick's, made from the tests' own PNG file.
TEST_F(ToolTest, ReadsWhatAnotherProgramWrites)
{
    if (std::system("convert -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    const Indexed pic = art(23, 11, 16);
    write("in.png", png_of(pic));
    write("pal.png", png_of(pic));
    // The arguments end in ImageMagick's format prefix, and the file name is joined on without a
    // space, as in "BMP3:im8.bmp".
    const struct {
        const char* args;
        const char* file;
    } kinds[] = {
        {"-type palette BMP3:", "im8.bmp"},       {"-type palette -compress RLE BMP3:", "imrle.bmp"},
        {"-type truecolor BMP3:", "im24.bmp"},    {"-type truecolormatte BMP:", "im32.bmp"},
        {"-type palette PCX:", "im.pcx"},         {"GIF:", "im.gif"},
        {"-interlace GIF GIF:", "iminterlaced.gif"}, {"PNG24:", "im24.png"},
        {"-type palette PNG8:", "im8.png"},       {"-interlace PNG -type palette PNG8:", "iminterlaced.png"},
    };
    // Tells from the arguments whether the file has a palette of its own, which settles the
    // palette used for decoding and whether indices can be compared.
    const auto is_indexed = [](const std::string& args) {
        return args.find("palette") != std::string::npos || args.find("GIF") != std::string::npos;
    };
    for (const auto& k : kinds) {
        const std::string command = "cd '" + dir().string() + "' && convert in.png " + k.args + k.file;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // ImageMagick orders a palette as it likes: the colours are what must survive.
        const ToolRun e = run({"pcp", "encode", "-qf", "-p", "pal.png", "-o", "im.pcp", k.file});
        ASSERT_EQ(e.status, 0) << k.file << ": " << e.err;
        // An indexed file keeps its own indices even with -p given, so its own palette has to turn
        // them back into colours. A full-colour file was mapped onto pal.png and decodes with
        // that.
        ASSERT_EQ(run({"pcp", "decode", "-qf", "-p", is_indexed(k.args) ? k.file : "pal.png", "-o", "back.png", "im.pcp"}).status, 0);
        const Indexed back = read_png(file("back.png"));
        EXPECT_EQ(rgb_of(back), rgb_of(pic)) << k.file;
        if (!is_indexed(k.args)) {
            EXPECT_EQ(back.pixels, pic.pixels) << k.file << ": full colour mapped onto the palette exactly";
        }
    }
}

}  // namespace
}  // namespace quorvel::test
