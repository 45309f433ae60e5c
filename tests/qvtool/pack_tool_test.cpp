// pack_tool_test.cpp -- qvtool pack build, list and extract: packs the plug-in's reader
// serves (behind other data too), names it would never find refused, round trips,
// damaged packs and names that would leave the output folder.
#include <string>
#include <vector>

#include "pack/pack.h"
#include "quorvel.h"
#include "support/pack_writer.h"
#include "tool_fixture.h"

namespace quorvel::test {
namespace {

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes read_member(const char* name, std::size_t count)
{
    Bytes out(count + 8);
    const std::int32_t got = pack::read_file_at(name, out.data(), static_cast<std::int32_t>(out.size()), 0);
    out.resize(got > 0 ? std::min<std::size_t>(static_cast<std::size_t>(got), count) : 0);
    return out;
}

using PackTool = ToolTest;

TEST_F(PackTool, APackBehindOtherDataServesEveryMemberThroughThePluginsReader)
{
    std::filesystem::create_directory(dir() / "se");
    const Indexed pic = make_picture(Kind::blobs, 12, 6);
    write("title.png", png_of(pic));
    ASSERT_EQ(run({"pcp", "encode", "-q", "title.png"}).status, 0);
    write("se/jump.wav", bytes_of("RIFF-ish bytes"));
    write("empty.bin", {});
    write("game.exe", Bytes(777, 0x4D));
    const Bytes title = read("title.pcp");
    const ToolRun r = run({"pack", "build", "-o", "game.bin", "--behind", "game.exe", "./title.pcp", "se/jump.wav",
                           "data/none.bin=empty.bin"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "game.bin,777\n") << "the text a script opens the pack with";

    const Bytes whole = read("game.bin");
    EXPECT_EQ(Bytes(whole.begin(), whole.begin() + 777), read("game.exe"));
    ASSERT_EQ(pack::pack_open("game.bin,777"), 0);
    EXPECT_EQ(read_member("se/jump.wav", 14), read("se/jump.wav"));
    EXPECT_EQ(read_member("SE/JUMP.WAV", 14), read("se/jump.wav")) << "requests are lower-cased";
    EXPECT_EQ(read_member("title.pcp", title.size()), title);
    // The plug-in's loader draws the image straight from the pack.
    std::filesystem::remove(dir() / "title.pcp");
    GuardedScreen s(12, 6, 1, 0xEE);
    EXPECT_EQ(zuvo_PCP2Load(s.slot(), text("title.pcp"), 0, text("game.bin,777")), 0);
    EXPECT_EQ(area_of(s, 0, 0, 12, 6).pixels, pic.pixels);

    const ToolRun l = run({"pack", "list", "--offset", "777", "game.bin"});
    EXPECT_EQ(l.status, 0) << l.err;
    const std::string title_size = std::to_string(title.size());
    EXPECT_EQ(l.out, "game.bin: DPMX pack at base offset 777, 3 entries, data area at offset 889 (a script opens "
                     "it as game.bin,777)\n"
                     "  entry     offset     length  name\n"
                     "      0          0 " + std::string(10 - title_size.size(), ' ') + title_size + "  title.pcp\n"
                     "      1 " + std::string(10 - title_size.size(), ' ') + title_size + "         14  se/jump.wav\n"
                     "      2 " + std::string(10 - std::to_string(std::stoi(title_size) + 14).size(), ' ') +
                     std::to_string(std::stoi(title_size) + 14) + "          0  data/none.bin\n");

    const ToolRun x = run({"pack", "extract", "--offset", "777", "-C", "out", "game.bin"});
    ASSERT_EQ(x.status, 0) << x.err;
    EXPECT_EQ(read("out/se/jump.wav"), read("se/jump.wav"));
    EXPECT_EQ(read("out/data/none.bin"), Bytes{});
    EXPECT_EQ(read("out/title.pcp"), title);
    // One member, named as a script names it.
    ASSERT_EQ(run({"pack", "extract", "--offset", "777", "-C", "one", "game.bin", "SE/Jump.wav"}).status, 0);
    EXPECT_EQ(listing(dir() / "one"), (std::vector<std::string>{"se", "se/jump.wav"}));
}

TEST_F(PackTool, TheWriterFillsOnlyTheFieldsTheReaderKnows)
{
    write("a", bytes_of("xyz"));
    ASSERT_EQ(run({"pack", "build", "-q", "-o", "p.dpm", "a"}).status, 0);
    const Bytes want = {'D', 'P', 'M', 'X', 48, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,  // header
                        'a', 0,   0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // name field
                        0,   0,   0,   0,   0,  0, 0, 0,                          //
                        0,   0,   0,   0,   3,  0, 0, 0,                          // offset, length
                        'x', 'y', 'z'};
    EXPECT_EQ(read("p.dpm"), want);
}

TEST_F(PackTool, NamesThePluginWouldNeverFindAreRefused)
{
    write("Title.PNG", {1});
    write("a.bin", {2});
    write("b.bin", {3});
    const std::vector<Refusal> cases = {
        {{"Title.PNG"}, "qvtool: Title.PNG: the member name 'Title.PNG' holds capital letters"},
        {{std::string(24, 'x') + "=a.bin"}, "qvtool: a.bin: the member name 'xxxxxxxxxxxxxxxxxxxxxxxx' is longer than the 23"},
        {{"a.bin", "x=b.bin", "a.bin"}, "qvtool: a.bin: the member name 'a.bin' is given twice (a.bin)"},
        {{"=a.bin"}, "qvtool: =a.bin: cannot read it: no such file"},
        {{"missing.bin"}, "qvtool: missing.bin: cannot read it: no such file"},
    };
    const auto before = listing(dir());
    expect_refusals(cases, 1, {"pack", "build", "-o", "p.dpm"});
    EXPECT_EQ(listing(dir()), before) << "no pack is written";
    ASSERT_EQ(run({"pack", "build", "-q", "--lower-case", "-o", "p.dpm", "Title.PNG"}).status, 0);
    ASSERT_EQ(pack::pack_open("p.dpm"), 0);
    EXPECT_EQ(read_member("Title.PNG", 1), Bytes{1});
    EXPECT_EQ(read_member("title.png", 1), Bytes{1});
}

TEST_F(PackTool, ListShowsEntriesAScriptCouldNeverRead)
{
    write("p.dpm", build_pack({{"Capital.bin", bytes_of("C")},
                               {"twice", bytes_of("1")},
                               {"twice", bytes_of("2")},
                               {std::string(24, 'f'), bytes_of("F")},
                               {"fine", bytes_of("ok")}}));
    const ToolRun r = run({"pack", "list", "p.dpm"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  Capital.bin  never found: capital letters in the stored name\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  twice  never found: entry 1 has the same name\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  ffffffffffffffffffffffff  never found: the name fills its field, with no NUL\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  fine\n"), std::string::npos) << r.out;
    // Extracting every member leaves out the entry the earlier one of its name hides.
    const ToolRun x = run({"pack", "extract", "-C", "out", "p.dpm"});
    EXPECT_EQ(x.status, 0) << x.err;
    EXPECT_EQ(x.err, "qvtool: warning: p.dpm: entry 2 is left out: never found: entry 1 has the same name\n");
    EXPECT_EQ(read("out/twice"), bytes_of("1"));
    EXPECT_EQ(read("out/Capital.bin"), bytes_of("C"));
}

struct DamagedPack {
    const char* name;
    Bytes file;
    std::string says;
    int extract_status;  // of extracting member "a"
};

std::vector<DamagedPack> damaged_packs()
{
    PackLayout no_magic;
    no_magic.magic = "DPMY";
    PackLayout more;
    more.entry_count = 9;
    Bytes beyond = build_pack({{"a", bytes_of("AAAA")}});
    beyond[16 + 28] = 200;  // the member's length
    Bytes negative = build_pack({{"a", bytes_of("AAAA")}});
    negative[16 + 24 + 3] = 0xFF;  // the member's offset
    return {
        {"no_magic", build_pack({{"a", bytes_of("A")}}, no_magic), "qvtool: p.dpm: offset 0: no \"DPMX\" magic", 1},
        {"cut_header", Bytes{'D', 'P', 'M', 'X', 0}, "qvtool: p.dpm: offset 0: the file ends inside the 16-byte pack header",
         1},
        // The entries the file holds still serve, as they do the plug-in's reader.
        {"directory_cut", build_pack({{"a", bytes_of("A")}}, more),
         "damaged: offset 48: the directory ends with the file after 1 of 9 entries", 0},
        {"member_beyond_the_file", beyond, "damaged: its bytes are not all in the file", 1},
        {"negative_member_offset", negative, "damaged: its bytes are not all in the file", 1},
    };
}

class DamagedPackFile : public ToolTest, public testing::WithParamInterface<DamagedPack> {};

TEST_P(DamagedPackFile, IsReportedWithThePlaceAndNotExtracted)
{
    const DamagedPack& c = GetParam();
    write("p.dpm", c.file);
    const ToolRun r = run({"pack", "list", "p.dpm"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
    const ToolRun x = run({"pack", "extract", "-C", "out", "p.dpm", "a"});
    EXPECT_EQ(x.status, c.extract_status) << x.err;
    EXPECT_EQ(exists("out/a"), c.extract_status == 0);
}

INSTANTIATE_TEST_SUITE_P(Tool, DamagedPackFile, testing::ValuesIn(damaged_packs()),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(PackTool, NamesThatWouldLeaveTheOutputFolderAreRefused)
{
    for (const std::string name : {"../evil", "/tmp/evil", "a//b", "./x", "se/../../evil"}) {
        write("p.dpm", build_pack({{name, bytes_of("EVIL")}}));
        const ToolRun x = run({"pack", "extract", "-C", "out/in", "p.dpm"});
        EXPECT_EQ(x.status, 1) << name;
        EXPECT_NE(x.err.find("the name is no path inside the output folder"), std::string::npos) << x.err;
        EXPECT_EQ(listing(dir()), (std::vector<std::string>{"p.dpm"})) << name;
    }
}

}  // namespace
}  // namespace quorvel::test
