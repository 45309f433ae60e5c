// pcp_tool_test.cpp -- qvtool pcp encode, decode and info, and the command line: the
// layouts the savers choose, round trips, loading through the plug-in's operations,
// damaged files refused with their place and reason, and nothing left half written.
#include <algorithm>
#include <string>
#include <vector>

#include "quorvel.h"
#include "support/qvx_writer.h"
#include "tool_fixture.h"

namespace quorvel::test {
namespace {

// Runs qvtool's pcp commands in the fixture's folder and measures them against the plug-in:
// encoded files must equal what zuvo_PCPSaveA and zuvo_PCPSaveD write from a screen, and must draw
// through zuvo_PCP2Load. Pictures start as generated index images, are written as PNG, and come
// back as PNG or as screen pixels for comparison. Damaged streams and wrong command lines are run
// from tables that pair the input with the expected text; status 1 stands for a file that cannot
// be processed, 2 for a wrong command line. Failures must also leave the folder as it was.
std::string tag_of(const Bytes& file) { return file.size() >= 4 ? std::string(file.begin(), file.begin() + 4) : ""; }

// The picture with a small block of it changed: a difference against the original wins.
Indexed touched(Indexed p)
{
    // Changes columns 1 to 3 of rows 1 and 2, at most 6 pixels. Flipping the lowest bit makes each
    // of them differ whatever its value was. A picture one pixel wide or high has no such block
    // and comes back unchanged, so its reference is then identical to it.
    for (std::int32_t y = 1; y < std::min(3, p.height); ++y)
        for (std::int32_t x = 1; x < std::min(4, p.width); ++x)
            p.pixels[static_cast<std::size_t>(y * p.width + x)] ^= 1;
    return p;
}

// A generated picture by kind and size; the name ends up in the test's name and so must be unique
// and without spaces or dashes.
struct PictureCase {
    const char* name;
    Kind kind;
    std::int32_t w, h;
};

// The sizes include the edges: a single pixel, where no run can form, and a single row, where
// nothing lies below to compare with.
const PictureCase kPictures[] = {
    {"rows", Kind::rows, 24, 12},        {"columns", Kind::columns, 24, 12}, {"uniform_tie", Kind::uniform, 9, 7},
    {"noise", Kind::noise, 13, 5},       {"blobs", Kind::blobs, 30, 17},     {"one_pixel", Kind::uniform, 1, 1},
    {"one_row", Kind::blobs, 40, 1},
};

class EncodeLikeTheSavers : public ToolTest, public testing::WithParamInterface<PictureCase> {};

// The same picture goes once through the tool and once through a screen and the plug-in's saver.
// The two files must agree in every byte, which covers the choice of layout as well as the coding.
TEST_P(EncodeLikeTheSavers, WritesTheFileZuvoPCPSaveAWrites)
{
    const PictureCase& c = GetParam();
    const Indexed pic = make_picture(c.kind, c.w, c.h);
    write("in.png", png_of(pic));
    const ToolRun r = run({"pcp", "encode", "in.png"});
    ASSERT_EQ(r.status, 0) << r.err;

    // The picture sits at (3, 2) with 2 spare columns to the right and 1 spare row below, so a
    // saver that started at the corner or ran too wide would store other pixels. The cursor tells
    // it where the picture begins.
    GuardedScreen s(c.w + 5, c.h + 3);
    put_picture(s, pic, 3, 2);
    s.set_cursor(3, 2);
    // The saver returns the layout as zero or a negative number; turned round, 0 means QV00 and 1
    // means QV01. A positive return becomes negative here and stops the test.
    const std::int32_t mode = -zuvo_PCPSaveA(s.slot(), text("saved.pcp"), c.w, c.h);
    ASSERT_GE(mode, 0);
    EXPECT_EQ(read("in.pcp"), read("saved.pcp"));
    EXPECT_TRUE(starts_with(r.out, "in.pcp: QV0" + std::to_string(mode) + " ")) << r.out;
}

TEST_P(EncodeLikeTheSavers, WithAReferenceWritesTheFileZuvoPCPSaveDWrites)
{
    const PictureCase& c = GetParam();
    const Indexed pic = make_picture(c.kind, c.w, c.h);
    write("in.png", png_of(pic));
    // Against a slightly different picture a difference layout wins; against an unrelated
    // one a complete layout does.
    for (const Indexed& ref : {touched(pic), make_picture(Kind::noise, c.w, c.h, 9)}) {
        // ref.png and diff.pcp are written again for the second reference, so encode is given -f.
        write("ref.png", png_of(ref));
        const ToolRun r = run({"pcp", "encode", "-f", "-r", "ref.png", "-o", "diff.pcp", "in.png"});
        ASSERT_EQ(r.status, 0) << r.err;
        // Reference and picture share one screen: the reference at column 0, the picture at w + 2,
        // both from row 1. For a width of 24 that is columns 0 to 23 and 26 to 49 of 52.
        GuardedScreen s(2 * c.w + 4, c.h + 2);
        put_picture(s, ref, 0, 1);
        put_picture(s, pic, c.w + 2, 1);
        s.set_cursor(c.w + 2, 1);
        // Tells the saver where the reference lies. This has to come before zuvo_PCPSaveD, which
        // is not given that place itself.
        EXPECT_EQ(zuvo_PCPDiffPos(0, 1, 0, 0), 0);
        const std::int32_t mode = -zuvo_PCPSaveD(s.slot(), text("saved.pcp"), c.w, c.h);
        ASSERT_GE(mode, 0);
        EXPECT_EQ(read("diff.pcp"), read("saved.pcp")) << "mode " << mode;
    }
}

// Runs both tests above for each picture in the table.
INSTANTIATE_TEST_SUITE_P(Tool, EncodeLikeTheSavers, testing::ValuesIn(kPictures),
                         [](const auto& i) { return std::string(i.param.name); });

using PcpTool = ToolTest;

// Forces each layout in turn instead of letting the encoder choose, so layouts that would lose on
// size for this picture are exercised too.
TEST_F(PcpTool, EveryLayoutRoundTripsByteForByte)
{
    const Indexed pic = make_picture(Kind::blobs, 21, 11);
    write("in.png", png_of(pic));
    write("ref.png", png_of(touched(pic)));
    // The index is the saver's mode number, so the order matters: from 2 on the layouts are
    // differences.
    const char* const tags[] = {"QV00", "QV01", "QV10", "QV11"};
    for (int mode = 0; mode < 4; ++mode) {
        const std::string pcp = std::string(tags[mode]) + ".pcp", png = std::string(tags[mode]) + ".png";
        std::vector<std::string> encode = {"pcp", "encode", "-q", "-l", tags[mode], "-o", pcp, "in.png"};
        // A PCP file holds indices without colours. Taking the palette from in.png is what lets
        // the decoded PNG equal the original byte for byte.
        std::vector<std::string> decode = {"pcp", "decode", "-p", "in.png", "-o", png, pcp};
        // Difference layouts need the same reference in both directions. It is inserted behind the
        // two command words, where options may stand.
        if (mode >= 2) {
            encode.insert(encode.begin() + 2, {"-r", "ref.png"});
            decode.insert(decode.begin() + 2, {"-r", "ref.png"});
        }
        const ToolRun e = run(encode);
        ASSERT_EQ(e.status, 0) << e.err;
        EXPECT_EQ(e.out, "");
        EXPECT_EQ(tag_of(read(pcp)), tags[mode]);
        const ToolRun d = run(decode);
        ASSERT_EQ(d.status, 0) << d.err;
        EXPECT_EQ(read(png), read("in.png")) << tags[mode];
    }
    // The saver's mode numbers name the layouts too.
    EXPECT_EQ(run({"pcp", "encode", "-q", "-l", "1", "-o", "m1.pcp", "in.png"}).status, 0);
    EXPECT_EQ(read("m1.pcp"), read("QV01.pcp"));
}

// Writes PNG files with 1, 2, 4 and 8 bits per pixel and checks that the index values survive, not
// merely the colours they show.
TEST_F(PcpTool, PalettePngFilesOfEveryBitDepthKeepTheirIndices)
{
    for (const int depth : {1, 2, 4, 8}) {
        Indexed pic = make_picture(Kind::noise, 19, 6, static_cast<std::uint32_t>(depth));
        // Brings the noise into the range of the palette: 2, 4 and 16 colours for depths 1, 2 and
        // 4, and again 16 for depth 8.
        for (std::uint8_t& v : pic.pixels)
            v = static_cast<std::uint8_t>(v % (1u << std::min(depth, 4)));
        pic.palette = test_palette(std::size_t{1} << std::min(depth, 4));
        write("in.png", png_of_depth(pic, depth));
        ASSERT_EQ(run({"pcp", "encode", "-f", "in.png"}).status, 0) << depth;
        ASSERT_EQ(run({"pcp", "decode", "-f", "-p", "in.png", "-o", "out.png", "in.pcp"}).status, 0) << depth;
        const Indexed back = read_png(file("out.png"));
        EXPECT_EQ(back.pixels, pic.pixels) << depth;
        EXPECT_EQ(back.palette, pic.palette) << depth;
    }
    // Without a palette, the one a new screen of the substitute host gets.
    ASSERT_EQ(run({"pcp", "decode", "-o", "default.png", "in.pcp"}).status, 0);
    // in.pcp is still the file of the last pass, depth 8.
    const qvhost::Palette p = qvhost::default_palette();
    EXPECT_EQ(read_png(file("default.png")).palette, std::vector<qvhost::Rgb>(p.begin(), p.end()));
}

TEST_F(PcpTool, ItsFilesDrawThroughThePluginsLoader)
{
    const Indexed pic = make_picture(Kind::blobs, 17, 9);
    const Indexed ref = touched(pic);
    write("in.png", png_of(pic));
    write("ref.png", png_of(ref));
    ASSERT_EQ(run({"pcp", "encode", "-o", "full.pcp", "in.png"}).status, 0);
    ASSERT_EQ(run({"pcp", "encode", "-r", "ref.png", "-o", "diff.pcp", "in.png"}).status, 0);
    // If the encoder had chosen a complete layout, the second half of this test would pass without
    // showing anything about differences.
    ASSERT_EQ(tag_of(read("diff.pcp")).substr(0, 3), "QV1");

    GuardedScreen s(24, 12, 1, 0xEE);
    s.set_cursor(4, 2);
    EXPECT_EQ(zuvo_PCP2Load(s.slot(), text("full.pcp"), 0, text("")), 0);
    EXPECT_EQ(area_of(s, 4, 2, 17, 9).pixels, pic.pixels);
    // The image covers columns 4 to 20 and rows 2 to 10. One pixel to the left of it and one past
    // its lower right corner must keep the fill value.
    EXPECT_EQ(s.get(3, 2), 0xEE);
    EXPECT_EQ(s.get(21, 11), 0xEE);
    // A difference image is right where the screen holds the reference.
    GuardedScreen d(24, 12, 1, 0xEE);
    // The loader changes just what differs, so the reference has to be on the screen first, at the
    // same place as the cursor.
    put_picture(d, ref, 4, 2);
    d.set_cursor(4, 2);
    EXPECT_EQ(zuvo_PCP2Load(d.slot(), text("diff.pcp"), 0, text("")), 0);
    EXPECT_EQ(area_of(d, 4, 2, 17, 9).pixels, pic.pixels);
    EXPECT_TRUE(s.guards_intact());
    EXPECT_TRUE(d.guards_intact());
}

TEST_F(PcpTool, InfoGivesHeaderItemsAndSize)
{
    // A row of eight 1s, then 2 and 3.
    write("ex.pcp", from_hex("51 56 30 30 1C 00 00 00 0A 00 00 00 01 00 00 00 13 00 00 01 08 00 00 00 00 00 02 03"));
    // The stream is 16 bytes of header, then a 3-byte offset, 0x13 = 19, to the first record. The
    // record there is value 1, run length 8 and next offset 0, which ends the chain. 02 and 03 are
    // the two literals. 8 + 2 gives the 10 pixels, and 28 bytes for 10 pixels is 280%.
    const ToolRun r = run({"pcp", "info", "ex.pcp"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "ex.pcp\n"
              "  tag        QV00: row by row, fill runs (a complete image)\n"
              "  size       10 x 1, 10 pixels\n"
              "  length     28 bytes in the length field, the file holds 28 bytes\n"
              "  records    1 fill record for 8 pixels\n"
              "  literals   2\n"
              "  stream     28 bytes, 280.0% of the raw 10\n"
              "  loaders    draw it\n");
    // A skip record has no value byte: length 0x40 = 64, then next offset 0, 6 bytes in all. It
    // covers the whole 8 x 8 picture, so the stream ends at 19 + 6 = 25 and the last two bytes
    // belong to nothing.
    write("skip.pcp", pcp_stream("QV11", 8, 8, 19, from_hex("40 00 00 00 00 00 AA BB")));
    const ToolRun s = run({"pcp", "info", "skip.pcp"});
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_NE(s.out.find("  records    1 skip record for 64 pixels\n"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("  stream     25 bytes, 39.1% of the raw 64; 2 bytes behind it unused\n"), std::string::npos)
        << s.out;
}

struct DamagedCase {
    const char* name;
    Bytes file;
    std::size_t offset;  // where the message places the fault
    const char* reason;  // the words that end the message
};

std::vector<DamagedCase> damaged_cases()
{
    const Bytes lit4 = from_hex("01 02 03 04");
    return {
        {"run_overrun", pcp_stream("QV00", 10, 1, 19, from_hex("01 5A 00 00 00 00 00")), 19,
         "the fill run of 90 pixels in the record here reaches beyond the last pixel"},
        {"chain_inside_item", pcp_stream("QV00", 10, 1, 19, from_hex("01 08 00 00 14 00 00 02 03")), 23,
         "lands inside the header or the record that holds it"},
        {"chain_backwards", pcp_stream("QV10", 4, 2, 19, from_hex("02 00 00 13 00 00 01 02 03 04 05 06")), 22,
         "lands on or before the record that holds it"},
        {"truncated", pcp_stream("QV00", 10, 1, 0, from_hex("01 02 03")), 19,
         "before the items from here cover the picture"},
        {"zero_width", pcp_stream("QV00", 0, 2, 0, lit4), 8, "the width 0 is below 1"},
        {"negative_height", pcp_stream("QV01", 2, -1, 0, lit4), 12, "the height -1 is below 1"},
        {"too_large", pcp_stream("QV10", 65536, 65536, 0, lit4), 8,
         "the image is 65536 x 65536, more than 16777196 pixels"},
        {"accepted_tag_of_no_layout", pcp_stream("QV02", 2, 2, 0, lit4), 0, "is none of the layouts QV00, QV01, QV10, QV11"},
        {"tag_outside_the_range", pcp_stream("ABCD", 2, 2, 0, lit4), 0, "lies outside QV00 to QV99, which the loaders take"},
        {"length_beyond_the_file", pcp_stream("QV00", 2, 2, 0, lit4, 5000), 4, "more than the file holds from offset 0"},
        {"length_zero", pcp_stream("QV00", 2, 2, 0, lit4, 0), 4, "the length field holds 0, which names no stream"},
        {"cut_inside_the_length", from_hex("51 56 30 30 10 00"), 4, "the file ends inside the length field"},
        {"empty", {}, 0, "the file ends inside the tag"},
    };
}

class DamagedPcp : public ToolTest, public testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedPcp, IsRefusedWithItsPlaceAndReasonAndWritesNothing)
{
    const DamagedCase& c = GetParam();
    write("bad.pcp", c.file);
    write("old.png", {1, 2, 3});
    const std::string place = "offset " + std::to_string(c.offset) + ": ";
    // The reason in words, with no code of the checker's behind it.
    const std::string reason = c.reason;

    const ToolRun d = run({"pcp", "decode", "bad.pcp"});
    EXPECT_EQ(d.status, 1);
    EXPECT_TRUE(starts_with(d.err, "qvtool: bad.pcp: " + place)) << d.err;
    EXPECT_NE(d.err.find(reason + "\n"), std::string::npos) << d.err;
    EXPECT_EQ(run({"pcp", "decode", "-o", "old.png", "bad.pcp"}).status, 1);
    EXPECT_EQ(read("old.png"), Bytes({1, 2, 3})) << "the file it would replace stays";
    EXPECT_EQ(listing(dir()), (std::vector<std::string>{"bad.pcp", "old.png"})) << "nothing else is written";

    const ToolRun i = run({"pcp", "info", "bad.pcp"});
    EXPECT_EQ(i.status, 1);
    EXPECT_NE(i.out.find(place), std::string::npos) << i.out;
    EXPECT_NE(i.out.find(reason), std::string::npos) << i.out;

    // A container member is refused the same way, at its place in the container.
    write("box.qvx", build_qvx({pcp_stream("QV00", 1, 1, 0, {7}), c.file}));
    const ToolRun x = run({"qvx", "extract", "-m", "1", "box.qvx"});
    EXPECT_EQ(x.status, 1);
    EXPECT_TRUE(starts_with(x.err, "qvtool: box.qvx: member 1: offset " + std::to_string(36 + c.offset) + ": "))
        << x.err;
    EXPECT_FALSE(exists("box_001.pcp"));
}

INSTANTIATE_TEST_SUITE_P(Tool, DamagedPcp, testing::ValuesIn(damaged_cases()),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(PcpTool, RefusesWhatItCannotEncodeOrWrite)
{
    const Indexed pic = make_picture(Kind::blobs, 8, 4);
    write("in.png", png_of(pic));
    write("rgb.png", rgb_png_of(pic));
    write("small.png", png_of(make_picture(Kind::blobs, 4, 4)));
    write("empty.png", png_of({0, 0, {}, test_palette(2)}));
    std::filesystem::create_directory(dir() / "folder.pcp");
    // A read-only output is refused even with --force, as a direct write would be.
    write("ro.pcp", {1, 2, 3});
    std::filesystem::permissions(dir() / "ro.pcp", std::filesystem::perms::owner_write |
                                                      std::filesystem::perms::group_write |
                                                      std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    const auto before = listing(dir());
    const std::vector<Refusal> cases = {
        {{"pcp", "encode", "rgb.png"}, "qvtool: rgb.png: a full-colour picture: PCP images hold palette indices, so give --palette FILE"},
        {{"pcp", "encode", "missing.png"}, "qvtool: missing.png: cannot read it"},
        {{"pcp", "encode", "-r", "small.png", "in.png"}, "qvtool: small.png: the reference is 4 x 4, in.png is 8 x 4"},
        {{"pcp", "encode", "-o", "no/such/folder/x.pcp", "in.png"},
         "qvtool: no/such/folder/x.pcp: cannot write it: there is no folder no/such/folder\n"},
        {{"pcp", "encode", "-o", "in.png/x.pcp", "in.png"}, "qvtool: in.png/x.pcp: cannot write it: in.png is a file, not a folder\n"},
        {{"pcp", "encode", "empty.png"}, "qvtool: empty.png: cannot read it as a picture: a PNG image of no pixels (0 x 0)\n"},
        {{"pcp", "encode", "-o", "folder.pcp", "in.png"}, "qvtool: folder.pcp: cannot write it: it is a folder"},
        {{"pcp", "encode", "--force", "-o", "ro.pcp", "in.png"}, "qvtool: ro.pcp: cannot write it: it is read-only"},
        {{"pcp", "decode", "folder.pcp"}, "qvtool: folder.pcp: cannot read it: it is a folder"},
        {{"pcp", "encode", "-o", "x.pcp", "folder.pcp"}, "qvtool: folder.pcp: cannot read it: it is a folder"},
    };
    expect_refusals(cases, 1);
    EXPECT_EQ(listing(dir()), before) << "no output, whole or partial, is left behind";
    // A difference image cannot be drawn without the picture it was stored against.
    write("ref.png", png_of(touched(pic)));
    ASSERT_EQ(run({"pcp", "encode", "-l", "QV10", "-r", "ref.png", "-o", "d.pcp", "in.png"}).status, 0);
    const ToolRun r = run({"pcp", "decode", "d.pcp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("give --reference"), std::string::npos) << r.err;
    EXPECT_FALSE(exists("d.png"));
}

TEST_F(PcpTool, AWrongCommandLineExitsWithStatus2AndSaysWhy)
{
    const std::vector<Refusal> cases = {
        {{}, "usage: qvtool <command>"},
        {{"nope"}, "qvtool: unknown command 'nope'"},
        {{"pcp"}, "qvtool: 'pcp' has the commands: encode decode info"},
        {{"pcp", "encode"}, "qvtool pcp encode: give the pictures to encode"},
        {{"pcp", "encode", "--bogus", "a.png"}, "qvtool pcp encode: unknown option --bogus"},
        {{"pcp", "encode", "--quiet=maybe", "a.png"}, "qvtool pcp encode: a switch takes no value, or only true or false: 'maybe'"},
        {{"pcp", "encode", "-o", "", "a.png"}, "qvtool pcp encode: option -o (--output) needs a FILE, and was given an empty text"},
        {{"pcp", "decode", "--output=", "a.pcp"}, "qvtool pcp decode: option -o (--output) needs a FILE, and was given an empty text"},
        {{"pcp", "encode", "-l", "QV10", "a.png"}, "qvtool pcp encode: the difference layouts QV10 and QV11 need --reference"},
        {{"pcp", "encode", "--layout=QV7", "a.png"}, "qvtool pcp encode: --layout takes QV00, QV01, QV10 or QV11"},
        {{"pcp", "decode", "a.pcp", "-o"}, "qvtool pcp decode: option -o needs a value (FILE)"},
        {{"pcp", "decode", "a.png"}, "qvtool pcp decode: the output would be a.png itself: give -o"},
        {{"pcp", "encode", "--key", "256", "a.png"}, "qvtool pcp encode: --key takes a number from 0 to 255, not '256'"},
        {{"pcp", "encode", "-k", "3", "a.png"}, "qvtool pcp encode: --key goes with --palette"},
        {{"qvx", "build", "-k", "-1", "-o", "a.qvx", "a.png"}, "qvtool qvx build: --key takes a number from 0 to 255"},
        {{"qvx", "build", "a.png"}, "qvtool qvx build: give the container to write with -o"},
        {{"qvx", "extract", "-m", "x", "a.qvx"}, "qvtool qvx extract: --member takes a number from 0"},
        {{"qvx", "extract", "-o", "a%d%d.pcp", "a.qvx"}, "qvtool qvx extract: an output pattern holds one %d"},
        {{"qvx", "extract", "-o", "a.pcp", "a.qvx"}, "qvtool qvx extract: an output pattern for more than one member"},
        {{"qvx", "extract", "--palette", "p.png", "a.qvx"}, "qvtool qvx extract: --palette and --reference go with --png"},
        {{"pack", "list", "--offset", "-1", "a.dpm"}, "qvtool pack list: --offset takes a number from 0 to 2147483647"},
        {{"pack", "build", "a.bin"}, "qvtool pack build: give the pack to write with -o"},
        {{"wave", "check", "--size", "12x", "a.wav"}, "qvtool wave check: --size takes a number"},
        {{"wave", "scramble", "a.wav"}, "qvtool wave scramble: give one WAVE file, and the file to write with -o"},
    };
    expect_refusals(cases, 2);
    EXPECT_TRUE(listing(dir()).empty());
}

TEST_F(PcpTool, EveryCommandDescribesItself)
{
    const ToolRun all = run({"--help"});
    ASSERT_EQ(all.status, 0);
    EXPECT_NE(all.out.find("\nDPM2 and DPMX packs\n  pack build "), std::string::npos) << "DPM2 first: the default";
    EXPECT_NE(all.out.find("The Linux and Windows builds (qvtool.exe) write the same bytes."), std::string::npos);
    const ToolRun version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("qvtool ") + QV_VERSION_TEXT + "\n");
    std::size_t commands = 0;
    for (const std::string group : {"pcp", "qvx", "pack", "wave"}) {
        for (std::size_t at = all.out.find("\n  " + group + " "); at != std::string::npos;
             at = all.out.find("\n  " + group + " ", at + 1)) {
            const std::size_t start = at + 3 + group.size() + 1;
            const std::string name = all.out.substr(start, all.out.find(' ', start) - start);
            const std::string usage = "usage: qvtool " + group + " " + name + " ";
            const ToolRun h = run({group, name, "--help"});
            EXPECT_EQ(h.status, 0) << group << " " << name;
            EXPECT_TRUE(starts_with(h.out, usage)) << h.out;
            EXPECT_EQ(run({"help", group, name}).out, h.out);
            ++commands;
        }
    }
    EXPECT_EQ(commands, 13u) << all.out;
}

}  // namespace
}  // namespace quorvel::test
