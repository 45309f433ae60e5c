// qvx_tool_test.cpp -- qvtool qvx build, list and extract: animations stored as the
// four-way saver stores them, drawn member by member through the plug-in's container
// loader, round trips, damaged containers and the progress line.
#include <string>
#include <vector>

#include "quorvel.h"
#include "support/qvx_writer.h"
#include "tool_fixture.h"

namespace quorvel::test {
namespace {

// Frames of a small animation: a block moving across a patterned background.
std::vector<Indexed> frames(std::int32_t w, std::int32_t h, int count)
{
    std::vector<Indexed> out;
    for (int f = 0; f < count; ++f) {
        Indexed p = make_picture(Kind::blobs, w, h);
        for (std::int32_t y = 2; y < 6 && y < h; ++y)
            for (std::int32_t x = 3 * f; x < 3 * f + 5 && x < w; ++x)
                p.pixels[static_cast<std::size_t>(y * w + x)] = 15;
        out.push_back(p);
    }
    return out;
}

using QvxTool = ToolTest;

TEST_F(QvxTool, AnAnimationDrawsFrameAfterFrameThroughTheContainerLoader)
{
    const auto anim = frames(20, 9, 4);
    std::vector<std::string> args = {"qvx", "build", "--diff", "-o", "anim.qvx"};
    for (std::size_t i = 0; i < anim.size(); ++i) {
        write("f" + std::to_string(i) + ".png", png_of(anim[i]));
        args.push_back("f" + std::to_string(i) + ".png");
    }
    const ToolRun r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(starts_with(r.out, "anim.qvx: 4 members, ")) << r.out;

    GuardedScreen s(26, 12, 1, 0xEE);
    s.set_cursor(5, 1);
    for (std::size_t i = 0; i < anim.size(); ++i) {
        const auto index = static_cast<QvSlot>(i);
        EXPECT_EQ(zuvo_PCP2BLoad(s.slot(), text("anim.qvx"), index, text("")), 0) << i;
        EXPECT_EQ(area_of(s, 5, 1, 20, 9).pixels, anim[i].pixels) << "frame " << i;
        // The first frame is a complete image; the others differ from it in a few pixels.
        EXPECT_EQ(zuvo_GetQVXFormat(0, text("anim.qvx"), index, text("")), i == 0 ? -48 : -49) << i;
    }
    EXPECT_EQ(s.get(4, 1), 0xEE);
    EXPECT_TRUE(s.guards_intact());

    // Each member is what zuvo_PCPSaveD writes for its frame against the one before.
    for (std::size_t i = 1; i < anim.size(); ++i) {
        GuardedScreen two(42, 9);
        put_picture(two, anim[i - 1], 0, 0);
        put_picture(two, anim[i], 22, 0);
        two.set_cursor(22, 0);
        ASSERT_EQ(zuvo_PCPDiffPos(0, 0, 0, 0), 0);
        ASSERT_LE(zuvo_PCPSaveD(two.slot(), text("saved.pcp"), 20, 9), 0);
        ASSERT_EQ(run({"qvx", "extract", "-f", "-m", std::to_string(i), "-o", "member.pcp", "anim.qvx"}).status, 0);
        EXPECT_EQ(read("member.pcp"), read("saved.pcp")) << i;
    }
}

TEST_F(QvxTool, FramesAndImagesRoundTripByteForByte)
{
    const auto anim = frames(16, 8, 3);
    for (std::size_t i = 0; i < anim.size(); ++i)
        write("f" + std::to_string(i) + ".png", png_of(anim[i]));
    ASSERT_EQ(run({"qvx", "build", "-d", "-q", "-o", "anim.qvx", "f0.png", "f1.png", "f2.png"}).status, 0);
    const ToolRun x = run({"qvx", "extract", "--png", "-p", "f0.png", "-o", "out%d.png", "anim.qvx"});
    ASSERT_EQ(x.status, 0) << x.err;
    for (std::size_t i = 0; i < anim.size(); ++i)
        EXPECT_EQ(read("out" + std::to_string(i) + ".png"), read("f" + std::to_string(i) + ".png")) << i;

    // PCP files go in as they are and come out as they went in.
    ASSERT_EQ(run({"pcp", "encode", "-q", "-o", "a.pcp", "f0.png"}).status, 0);
    ASSERT_EQ(run({"pcp", "encode", "-q", "-r", "f0.png", "-o", "b.pcp", "f1.png"}).status, 0);
    ASSERT_EQ(run({"qvx", "build", "-q", "-o", "mixed.qvx", "a.pcp", "b.pcp", "f2.png"}).status, 0);
    ASSERT_EQ(run({"qvx", "extract", "mixed.qvx"}).status, 0);
    EXPECT_EQ(read("mixed_000.pcp"), read("a.pcp"));
    EXPECT_EQ(read("mixed_001.pcp"), read("b.pcp"));
    ASSERT_EQ(run({"pcp", "encode", "-q", "-o", "c.pcp", "f2.png"}).status, 0);
    EXPECT_EQ(read("mixed_002.pcp"), read("c.pcp")) << "a PNG frame without --diff: the two-way saver's choice";
    // A difference member drawn alone needs the picture before it, which a PNG of the
    // member before gives.
    ASSERT_EQ(run({"qvx", "extract", "--png", "-m", "1", "-o", "one.png", "-p", "f0.png", "mixed.qvx"}).status, 0);
    EXPECT_EQ(read("one.png"), read("f1.png"));
}

TEST_F(QvxTool, ListGivesEachMembersPlaceLayoutAndSize)
{
    write("box.qvx", build_qvx({pcp_stream("QV00", 2, 1, 0, {10, 11}), pcp_stream("QV11", 8, 8, 19, from_hex("40 00 00 00 00 00"))}));
    const ToolRun r = run({"qvx", "list", "box.qvx"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "box.qvx: QVX container, 2 members\n"
              "  member     offset  tag   size               bytes\n"
              "       0         16  QV00  2 x 1                 21  complete\n"
              "       1         37  QV11  8 x 8                 25  difference\n");
}

struct DamagedBox {
    const char* name;
    Bytes file;
    int list_status;
    const char* says;  // in the list's output, or on stderr when the file is no container
};

std::vector<DamagedBox> damaged_boxes()
{
    const Bytes good = pcp_stream("QV00", 2, 1, 0, {10, 11});
    QvxLayout negative;
    negative.offsets = {16, -8};
    QvxLayout more;
    more.count = 5;
    QvxLayout other_magic;
    other_magic.magic = "ZUVO";
    QvxLayout below;
    below.count = -2;
    return {
        {"wrong_magic", build_qvx({good}, other_magic), 1, "qvtool: box.qvx: offset 0: the magic is 'ZUVO', not 'ZUvo'"},
        {"cut_in_the_count", from_hex("5A 55 76 6F 01 00"), 1, "qvtool: box.qvx: offset 0: the file ends inside"},
        {"negative_member_offset", build_qvx({good, good}, negative), 1,
         "       1  damaged: offset 12: the member offset -8 is negative"},
        {"table_cut_by_the_file_end", build_qvx({}, more), 1,
         "       0  damaged: offset 8: the file ends inside the offset table"},
        {"negative_count", build_qvx({}, below), 1, "damaged    offset 4: the member count -2 is below 0"},
        {"damaged_member", build_qvx({good, pcp_stream("QV00", 4, 1, 19, from_hex("05 05 00 00 00 00 00"))}), 1,
         "damaged: offset 56: the fill run of 5 pixels in the record here reaches beyond the last pixel"},
        {"member_length_beyond_the_file", build_qvx({pcp_stream("QV00", 2, 1, 0, {10, 11}, 400)}), 1,
         "refused: offset 16: the length field claims 400 bytes"},
    };
}

class DamagedContainer : public ToolTest, public testing::WithParamInterface<DamagedBox> {};

TEST_P(DamagedContainer, IsListedWithThePlaceAndReasonAndNotExtracted)
{
    const DamagedBox& c = GetParam();
    write("box.qvx", c.file);
    const ToolRun r = run({"qvx", "list", "box.qvx"});
    EXPECT_EQ(r.status, c.list_status);
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
    // Every member is checked before any file is written: a damaged second member leaves
    // not even the first one behind, as PCP files or as PNG frames.
    const auto before = listing(dir());
    for (const std::vector<std::string>& extract :
         {std::vector<std::string>{"qvx", "extract", "box.qvx"}, {"qvx", "extract", "--png", "-p", "pal.png", "box.qvx"}}) {
        write("pal.png", png_of(make_picture(Kind::blobs, 2, 2)));
        const ToolRun x = run(extract);
        EXPECT_EQ(x.status, 1) << x.out;
        EXPECT_TRUE(starts_with(x.err, "qvtool: box.qvx: ")) << x.err;
        std::filesystem::remove(dir() / "pal.png");
        EXPECT_EQ(listing(dir()), before) << extract.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Tool, DamagedContainer, testing::ValuesIn(damaged_boxes()),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(QvxTool, BuildRefusesWhatTheLoadersWouldNotDraw)
{
    const auto anim = frames(16, 8, 2);
    write("f0.png", png_of(anim[0]));
    write("small.png", png_of(make_picture(Kind::blobs, 8, 8)));
    write("bad.pcp", pcp_stream("QV00", 4, 1, 19, from_hex("05 05 00 00 00 00 00")));
    write("good.pcp", pcp_stream("QV00", 2, 1, 0, {10, 11}));
    const auto before = listing(dir());
    const std::vector<Refusal> cases = {
        {{"qvx", "build", "-o", "x.qvx", "good.pcp", "bad.pcp"}, "qvtool: bad.pcp: offset 19: "},
        {{"qvx", "build", "-d", "-o", "x.qvx", "f0.png", "good.pcp"}, "qvtool: good.pcp: not a picture: with --diff every frame is a picture"},
        {{"qvx", "build", "-d", "-o", "x.qvx", "f0.png", "small.png"}, "qvtool: small.png: the frame is 8 x 8, the one before it 16 x 8"},
        {{"qvx", "build", "-o", "x.qvx", "good.pcp", "missing.pcp"}, "qvtool: missing.pcp: cannot read it: no such file"},
    };
    expect_refusals(cases, 1);
    EXPECT_EQ(listing(dir()), before);
    // Bytes behind a stream's length are left out, with a warning.
    Bytes longer = pcp_stream("QV00", 2, 1, 0, {10, 11});
    longer.insert(longer.end(), {1, 2, 3});
    write("longer.pcp", longer);
    const ToolRun r = run({"qvx", "build", "-q", "-o", "x.qvx", "longer.pcp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "qvtool: warning: longer.pcp: the 3 bytes behind the stream's length are left out\n");
    EXPECT_EQ(read("x.qvx"), build_qvx({pcp_stream("QV00", 2, 1, 0, {10, 11})}));
}

TEST_F(QvxTool, ProgressShowsOnATerminalOrWhenAskedFor)
{
    const auto anim = frames(16, 8, 3);
    for (std::size_t i = 0; i < anim.size(); ++i)
        write("f" + std::to_string(i) + ".png", png_of(anim[i]));
    const ToolRun quiet = run({"qvx", "build", "-q", "-o", "a.qvx", "f0.png", "f1.png", "f2.png"});
    EXPECT_EQ(quiet.err, "");
    const ToolRun loud = run({"qvx", "build", "-qf", "--progress", "-o", "a.qvx", "f0.png", "f1.png", "f2.png"});
    EXPECT_EQ(loud.err, "qvx build: 1/3 f0.png\nqvx build: 2/3 f1.png\nqvx build: 3/3 f2.png\n");
    const ToolRun x = run({"qvx", "extract", "--progress", "-m", "2", "-m", "0", "a.qvx"});
    EXPECT_EQ(x.err, "qvx extract: 1/2 a_000.pcp\nqvx extract: 2/2 a_002.pcp\n");
    const ToolRun none = run({"qvx", "extract", "-qf", "--progress", "--no-progress", "a.qvx"});
    EXPECT_EQ(none.err, "");
    // On a terminal, one line rewritten in place, and erased once the work is done, so
    // that the success line on stdout starts a line of its own.
    // (Under Wine a terminal is Wine's console, which redraws the text in escape sequences of its own.)
    if (!tool_is_emulated()) {
        const ToolRun tty = run({"qvx", "build", "-f", "-o", "a.qvx", "f0.png", "f1.png", "f2.png"}, true);
        EXPECT_EQ(tty.status, 0);
        EXPECT_TRUE(starts_with(tty.err, "\rqvx build: 1/3 f0.png\x1b[K")) << tty.err;
        EXPECT_TRUE(tty.err.ends_with("\rqvx build: 3/3 f2.png\x1b[K\r\x1b[K")) << tty.err;
        EXPECT_TRUE(starts_with(tty.out, "a.qvx: 3 members, ")) << tty.out;
    }
    EXPECT_EQ(run({"qvx", "build", "-q", "--no-progress", "-o", "b.qvx", "f0.png"}, true).err, "");
    EXPECT_EQ(run({"qvx", "extract", "-m", "3", "a.qvx"}).err,
              "qvtool: a.qvx: there is no member 3: the container holds 3 (numbered from 0)\n");
}

}  // namespace
}  // namespace quorvel::test
