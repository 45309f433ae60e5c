// pack_tool_test.cpp -- qvtool pack build, list, extract and find: DPM2 and DPMX packs the
// plug-in's reader serves (behind other data too), names it would never find refused,
// round trips, encrypted members, damaged packs, and names that would leave the output
// folder, also through a symbolic link.
#include <cstdlib>
#include <string>
#include <vector>

#include "pack/pack.h"
#include "quorvel.h"
#include "common/byte_cursor.h"
#include "support/pack_writer.h"
#include "support/qvx_writer.h"
#include "tool_fixture.h"

namespace quorvel::test {
namespace {

// Runs qvtool's pack commands in the fixture's folder and checks the exit status, the two output
// streams and the files left behind. Packs come from two sources: 'pack build' itself, and
// build_pack, which also stores names and sizes the tool would refuse. Where a test asks what the
// plug-in sees, pack_open must succeed first, because read_member names no pack and reads from the
// one last opened. Other tests compare raw bytes or patch single header fields at fixed offsets,
// so they depend on the 16-byte DPMX header, the 32-byte DPM2 header and the 32-byte entries of
// both.
Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Needs an earlier successful pack_open. The buffer has 8 bytes more than asked for, and the
// result is cut to what was read, at most count. A failed read (zero or negative) gives an empty
// vector and a short read a shorter one, so comparing with the expected bytes fails in both cases;
// bytes past count take no part in the comparison.
Bytes read_member(const char* name, std::size_t count)
{
    Bytes out(count + 8);
    const std::int32_t got = pack::read_file_at(name, out.data(), static_cast<std::int32_t>(out.size()), 0);
    out.resize(got > 0 ? std::min<std::size_t>(static_cast<std::size_t>(got), count) : 0);
    return out;
}

using PackTool = ToolTest;

// Follows one DPMX pack through build, find, the plug-in's reader, list and extract. The 777 bytes
// in front make every absolute place differ from its pack-relative one, so a command that forgot
// the base offset would read the wrong bytes.
TEST_F(PackTool, APackBehindOtherDataServesEveryMemberThroughThePluginsReader)
{
    std::filesystem::create_directory(dir() / "se");
    const Indexed pic = make_picture(Kind::blobs, 12, 6);
    write("title.png", png_of(pic));
    ASSERT_EQ(run({"pcp", "encode", "-q", "title.png"}).status, 0);
    write("se/jump.wav", bytes_of("RIFF-ish bytes"));
    // A member of length zero: it must still get an entry, and extracting it must create an empty
    // file.
    write("empty.bin", {});
    write("game.exe", Bytes(777, 0x4D));
    // Kept in memory because title.pcp is deleted from the disk further down, while the extracted
    // copy is compared with it after that.
    const Bytes title = read("title.pcp");
    // Two ways to name a member are mixed here: a plain path, whose leading './' is dropped from
    // the stored name, and NAME=FILE, which stores empty.bin as data/none.bin.
    const ToolRun r = run({"pack", "build", "--format", "dpmx", "-o", "game.bin", "--behind", "game.exe", "./title.pcp",
                           "se/jump.wav", "data/none.bin=empty.bin"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "game.bin,777\n") << "the text a script opens the pack with";
    EXPECT_EQ(run({"pack", "find", "game.bin"}).out, "game.bin,777\n") << "a DPMX pack is found as well";

    const Bytes whole = read("game.bin");
    // The data in front must be copied unchanged, so that an executable used as the front part
    // stays the same file up to byte 777.
    EXPECT_EQ(Bytes(whole.begin(), whole.begin() + 777), read("game.exe"));
    ASSERT_EQ(pack::pack_open("game.bin,777"), 0);
    EXPECT_EQ(read_member("se/jump.wav", 14), read("se/jump.wav"));
    EXPECT_EQ(read_member("SE/JUMP.WAV", 14), read("se/jump.wav")) << "requests are lower-cased";
    EXPECT_EQ(read_member("title.pcp", title.size()), title);
    // The plug-in's loader draws the image straight from the pack.
    std::filesystem::remove(dir() / "title.pcp");
    // With title.pcp gone from the disk, a return of 0 and the right pixels can come only from the
    // pack.
    GuardedScreen s(12, 6, 1, 0xEE);
    EXPECT_EQ(zuvo_PCP2Load(s.slot(), text("title.pcp"), 0, text("game.bin,777")), 0);
    EXPECT_EQ(area_of(s, 0, 0, 12, 6).pixels, pic.pixels);

    const ToolRun l = run({"pack", "list", "--offset", "777", "game.bin"});
    EXPECT_EQ(l.status, 0) << l.err;
    // The length of title.pcp depends on the encoder, so the expected text is built around it.
    // Offsets count from the data area: title.pcp at 0, jump.wav at title_size, none.bin at
    // title_size + 14. Each number is padded on the left to 10 columns.
    const std::string title_size = std::to_string(title.size());
    // 889 is 777 for the data in front, 16 for the header and 3 * 32 for the entries.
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
    // The listing includes folders, and the file takes the stored lower-case name rather than the
    // spelling of the request.
    EXPECT_EQ(listing(dir() / "one"), (std::vector<std::string>{"se", "se/jump.wav"}));
}

// Compares whole files with bytes written out by hand, so a change in a field, its order or the
// padding shows up even if the tool's own reader would accept it.
TEST_F(PackTool, WritesEachFormatAsItsRealWriterLaysItOut)
{
    write("a", bytes_of("xyz"));
    ASSERT_EQ(run({"pack", "build", "-q", "--format", "dpmx", "-o", "p.dpm", "a"}).status, 0);
    // The second header field, 48, is where the data begins: 16 + 1 * 32. The name takes 16 bytes
    // including its NUL, which is why this writer has room for 15. The member's offset is 0
    // because it counts from byte 48, not from the start of the file.
    const Bytes dpmx = {'D', 'P', 'M', 'X', 48, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,  // header
                        'a', 0,   0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // name field
                        0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,                       // the older writer's mark
                        0,   0,   0,   0,   3,  0, 0, 0,                          // offset, length
                        'x', 'y', 'z'};
    EXPECT_EQ(read("p.dpm"), dpmx);

    write("b", bytes_of("BB"));
    // Without --format the tool writes DPM2. The capitals and the backslash in the member name,
    // and the capitals in the pack's own name, are there to be normalised.
    ASSERT_EQ(run({"pack", "build", "-q", "-o", "Q.DPM", "a", "Se\\B.wav=b"}).status, 0);
    // Header: 2 entries, names at 0x60 = 32 + 2 * 32, data at 0x80, and 13, the place of "q.dpm"
    // in the name table. In an entry, +4 is the name's place, +8 the size, +16 the data offset and
    // +24 the folder's place. So se/b.wav has name 7 and folder 3, and its data starts at 3,
    // behind "xyz". The names take 19 bytes and 13 zeros fill them up to 32.
    const Bytes dpm2 = from_hex(
        "44504d32 02000000 60000000 80000000 0d000000 00000000 00000000 00000000"
        "1100 0000 01000000 0300000000000000 0000000000000000 00000000 00000000"  // a: present, flat
        "0100 0000 07000000 0200000000000000 0300000000000000 03000000 00000000"  // se/b.wav
        "00 6100 73652f00 622e77617600 712e64706d00 00000000000000000000000000"  // "", a, se/, b.wav, q.dpm
        "78797a 4242");
    EXPECT_EQ(read("Q.DPM"), dpm2);
}

// Each refusal must come before anything is written, which the folder listing taken before and
// after shows. The expected texts may be just the beginning of a message, as the one for the
// 260-letter name is.
TEST_F(PackTool, NamesThePluginWouldNeverFindAreRefused)
{
    write("Title.PNG", {1});
    write("a.bin", {2});
    write("b.bin", {3});
    // DPMX cases. A repeated name is reported with the file that took it first in brackets, even
    // with another member in between. '=a.bin' has nothing before the '=', so the whole text is
    // taken as a file name.
    const std::vector<Refusal> cases = {
        {{"Title.PNG"}, "qvtool: Title.PNG: the member name 'Title.PNG' holds capital letters"},
        {{std::string(24, 'x') + "=a.bin"}, "qvtool: a.bin: the member name 'xxxxxxxxxxxxxxxxxxxxxxxx' is longer than the 23"},
        {{"a.bin", "x=b.bin", "a.bin"}, "qvtool: a.bin: the member name 'a.bin' is given twice (a.bin)"},
        {{"=a.bin"}, "qvtool: =a.bin: cannot read it: no such file"},
        {{"missing.bin"}, "qvtool: missing.bin: cannot read it: no such file"},
    };
    const auto before = listing(dir());
    expect_refusals(cases, 1, {"pack", "build", "--format", "dpmx", "-o", "p.dpm"});
    // The common arguments leave out --format here, so these run as DPM2 unless a case brings its
    // own.
    const std::vector<Refusal> more = {
        // DPM2 stores names lower-cased, so names that differ only in case are one name.
        {{"Title.PNG", "title.png=a.bin"}, "qvtool: a.bin: the member name 'title.png' is given twice (Title.PNG)"},
        {{"data/=a.bin"}, "qvtool: a.bin: the member name 'data/' has no name after its last folder"},
        {{std::string(260, 'n') + "=a.bin"}, "qvtool: a.bin: the member name 'nnnn"},
        {{"--format", "dpmx", "sixteen_bytes.xy=a.bin"},
         "qvtool: a.bin: the member name 'sixteen_bytes.xy' has 16 bytes or more: the older runtime's writer keeps only 15"},
        {{"--format", "zip", "a.bin"}, "qvtool pack build: --format is dpm2 or dpmx, not 'zip'"},
    };
    // An unknown format is a wrong command line and exits with 2; a name that cannot be stored
    // exits with 1.
    for (const Refusal& r : more)
        expect_refusals({r}, r.args[0] == "--format" && r.args[1] == "zip" ? 2 : 1, {"pack", "build", "-o", "p.dpm"});
    EXPECT_EQ(listing(dir()), before) << "no pack is written";
    // 15 bytes is the longest name the DPMX writer takes, one less than the name refused above.
    ASSERT_EQ(run({"pack", "build", "-q", "--format", "dpmx", "-o", "p.dpm", "fifteen_byte.xy=a.bin"}).status, 0);
    std::filesystem::remove(dir() / "p.dpm");
    ASSERT_EQ(run({"pack", "build", "-q", "--lower-case", "-o", "p.dpm", "Title.PNG"}).status, 0);
    ASSERT_EQ(pack::pack_open("p.dpm"), 0);
    // The stored name is title.png. Both spellings find it because the reader lower-cases the
    // request.
    EXPECT_EQ(read_member("Title.PNG", 1), Bytes{1});
    EXPECT_EQ(read_member("title.png", 1), Bytes{1});
}

// build_pack stores the names as given, which 'pack build' would refuse to do. An entry that no
// script can reach is still no damage, so list exits with 0 and puts the reason behind the name.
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
    // The whole error text is compared, so this is the one warning: the entries with capitals or
    // with a name that fills its field are not left out. Just the second 'twice' is, since both
    // would be written to the same file.
    EXPECT_EQ(x.err, "qvtool: warning: p.dpm: entry 2 is left out: never found: entry 1 has the same name\n");
    EXPECT_EQ(read("out/twice"), bytes_of("1"));
    EXPECT_EQ(read("out/Capital.bin"), bytes_of("C"));
}

// One damaged file and what the tool must say about it. The name becomes part of the test's name,
// so it must be unique and hold only letters, digits and underscores. The text in says may appear
// on either output stream.
struct DamagedPack {
    const char* name;
    Bytes file;
    std::string says;
    int extract_status;  // of extracting member "a"
};

// Starts from well-formed packs and spoils one thing in each, so that a message can be traced to a
// single cause. The offsets are written as header size plus place in the entry.
std::vector<DamagedPack> damaged_packs()
{
    PackLayout no_magic;
    no_magic.magic = "DPMY";
    PackLayout more;
    // The header promises 9 entries while the file holds one. The second would start at 16 + 32 =
    // 48, the offset the message gives.
    more.entry_count = 9;
    Bytes beyond = build_pack({{"a", bytes_of("AAAA")}});
    beyond[16 + 28] = 200;  // the member's length
    Bytes negative = build_pack({{"a", bytes_of("AAAA")}});
    // The field is little-endian, so its fourth byte is the highest: 0xFF there turns the offset
    // into a negative 32-bit number. A check of offset plus length against the file size alone
    // would let it pass.
    negative[16 + 24 + 3] = 0xFF;  // the member's offset
    PackLayout dpm2;
    dpm2.dpm2 = true;
    Bytes dpm2_short_data = build_pack({{"a", bytes_of("AAAA")}}, dpm2);
    store_u32le(&dpm2_short_data[12], 500);  // the data area beyond the file
    Bytes dpm2_long = build_pack({{"a", bytes_of("AAAA")}}, dpm2);
    dpm2_long[32 + 8] = 9;  // a size past the end of the file
    Bytes dpm2_cut = build_pack({{"a", bytes_of("AAAA")}}, dpm2);
    // 24 bytes keep the magic but end inside the 32-byte header, so the format is recognised and
    // the header is not complete.
    dpm2_cut.resize(24);
    return {
        {"dpm2_data_area_beyond_the_file", dpm2_short_data,
         "qvtool: p.dpm: offset 0: +12: the data area at 500 lies beyond the end of the file", 1},
        {"dpm2_member_beyond_the_file", dpm2_long, "damaged: its bytes are not all in the file", 1},
        {"dpm2_header_cut", dpm2_cut, "qvtool: p.dpm: offset 0: the file ends inside the 32-byte DPM2 header", 1},
        {"no_magic", build_pack({{"a", bytes_of("A")}}, no_magic), "qvtool: p.dpm: offset 0: no \"DPMX\" or \"DPM2\" magic",
         1},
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

// list exits with 1 for damage anywhere in the pack, while extract is judged by the one member
// asked for. That is why the pack with the cut directory fails the first and passes the second.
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

// Names that would leave the output folder, or that are no safe file name on Windows and
// Linux alike: the whole extraction is refused before anything is written, and the good
// members still come out when named.
TEST_F(PackTool, NamesThatAreNoSafeFileNameInTheOutputFolderAreRefused)
{
    const std::string outside = "the name is no path inside the output folder";
    const struct {
        std::string name;
        std::string why;
    } cases[] = {
        {"../evil", outside},
        {"/tmp/evil", outside},
        {"a//b", outside},
        {"./x", outside},
        {"se/../../evil", outside},
        {"line\nbreak.bin", "the name holds a control character (byte 0x0A at 4, a line break)"},
        {"cr\r", "the name holds a control character (byte 0x0D at 2, a line break)"},
        {"tab\there", "the name holds a control character (byte 0x09 at 3)"},
        {"del\x7f", "the name holds a control character (byte 0x7F at 3)"},
        {"bad\xff.bin", "the name is no UTF-8 or Shift-JIS text (byte 0xFF at 3)"},
        {"cut\xe3", "the name is no UTF-8 or Shift-JIS text (byte 0xE3 at 3)"},
        {"a\\..\\..\\evil", "the name holds '\\', which a Windows file name cannot hold"},
        {"c:evil", "the name holds ':', which a Windows file name cannot hold"},
        {"what?.txt", "the name holds '?'"},
        {"a|b", "the name holds '|'"},
        {"con", "'con' is the name of a Windows device, not of a file"},
        {"nul.txt", "'nul.txt' is the name of a Windows device"},
        {"se/COM1.wav", "'COM1.wav' is the name of a Windows device"},
        {"trail.", "a part of the name ends in a dot or a space"},
        {"dir /x", "a part of the name ends in a dot or a space"},
    };
    for (const auto& c : cases) {
        write("p.dpm", build_pack({{"fine.bin", bytes_of("FINE")}, {c.name, bytes_of("EVIL")}}));
        const ToolRun x = run({"pack", "extract", "-C", "out/in", "p.dpm"});
        EXPECT_EQ(x.status, 1) << c.name;
        EXPECT_TRUE(starts_with(x.err, "qvtool: p.dpm: entry 1 '")) << x.err;
        EXPECT_NE(x.err.find("': " + c.why), std::string::npos) << x.err;
        EXPECT_NE(x.err.find("nothing is written (name the members to extract the others)\n"), std::string::npos) << x.err;
        EXPECT_EQ(x.err.find('\n'), x.err.size() - 1) << "the name is shown escaped, on one line: " << x.err;
        EXPECT_EQ(listing(dir()), (std::vector<std::string>{"p.dpm"})) << c.name;
    }
    // Names in any language are names like others; a member named on its own comes out.
    write("p.dpm", build_pack({{"\xE7\x94\xBB\xE5\x83\x8F/a b.bin", bytes_of("FINE")}, {"nul", bytes_of("EVIL")}}));
    ASSERT_EQ(run({"pack", "extract", "-q", "-C", "out", "p.dpm", "\xE7\x94\xBB\xE5\x83\x8F/a b.bin"}).status, 0);
    EXPECT_EQ(read("out/\xE7\x94\xBB\xE5\x83\x8F/a b.bin"), bytes_of("FINE"));
}

// The names a Japanese Windows stores, in Shift-JIS, as its scripts ask for them: listed
// and extracted as their text, asked for in UTF-8 on the command line, and stored so by
// pack build --names shift-jis for the plug-in to find.
TEST_F(PackTool, ShiftJisNamesAreListedExtractedAndStoredAsTheirText)
{
    const std::string picture = "\xE7\x94\xBB\xE5\x83\x8F.bmp", sound = "\xE9\x9F\xB3.wav";  // 画像.bmp, 音.wav
    const std::string picture_sjis = "\x89\xE6\x91\x9C.bmp", sound_sjis = "\x89\xB9.wav";
    write("p.dpm", build_pack({{picture_sjis, bytes_of("PICTURE")}, {sound_sjis, bytes_of("SOUND")}}));
    ToolRun r = run({"pack", "list", "p.dpm"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  " + picture + "\n"), std::string::npos) << r.out;
    r = run({"pack", "extract", "-C", "out", "p.dpm"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("out/" + picture), bytes_of("PICTURE"));
    EXPECT_EQ(read("out/" + sound), bytes_of("SOUND"));
    r = run({"pack", "extract", "-C", "one", "p.dpm", sound});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listing(dir() / "one"), std::vector<std::string>{sound});
    r = run({"pack", "extract", "--names", "utf-8", "-C", "none", "p.dpm"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "qvtool: p.dpm: entry 0 '\\x89\\xE6\\x91\\x9C.bmp': the name is no UTF-8 text (byte 0x89 at 0); "
                     "nothing is written (name the members to extract the others)\n");
    EXPECT_FALSE(exists("none"));

    // Built from files of those names: Shift-JIS when asked for, UTF-8 (with a warning) otherwise.
    for (const std::string format : {"dpm2", "dpmx"}) {
        r = run({"pack", "build", "-q", "--format", format, "--names", "shift-jis", "-o", format + ".dpm",
                 "out/" + picture + "=out/" + picture, picture + "=out/" + picture});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        pack::reset_state();  // the reader keeps the first pack it opens
        ASSERT_EQ(pack::pack_open((format + ".dpm").c_str()), 0);
        EXPECT_EQ(read_member(picture_sjis.c_str(), 7), bytes_of("PICTURE")) << format;
        EXPECT_EQ(read_member(picture.c_str(), 7), Bytes{}) << format << ": not under the UTF-8 bytes";
    }
    r = run({"pack", "build", "-q", "-o", "utf8.dpm", picture + "=out/" + picture});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(starts_with(r.err, "qvtool: warning: out/" + picture + ": the member name '" + picture +
                                       "' is stored as UTF-8")) << r.err;
    pack::reset_state();
    ASSERT_EQ(pack::pack_open("utf8.dpm"), 0);
    EXPECT_EQ(read_member(picture.c_str(), 7), bytes_of("PICTURE"));
    r = run({"pack", "build", "--names", "shift-jis", "-o", "ko.dpm", "\xED\x95\x9C.bin=out/" + picture});  // 한
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("holds a character Shift-JIS lacks"), std::string::npos) << r.err;
    r = run({"pack", "list", "--names", "latin-1", "p.dpm"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(starts_with(r.err, "qvtool pack list: --names is utf-8 or shift-jis, not 'latin-1'")) << r.err;
}

// The DPM2 counterpart of the first test, with two additions: the search has to get past a false
// start, and names keep their folders through every command.
TEST_F(PackTool, ADpm2PackBehindOtherDataKeepsFoldersAndServesThePlugin)
{
    const Indexed pic = make_picture(Kind::rows, 8, 3);
    write("title.png", png_of(pic));
    ASSERT_EQ(run({"pcp", "encode", "-q", "title.png"}).status, 0);
    std::filesystem::create_directory(dir() / "se");
    write("se/jump.wav", bytes_of("RIFF-ish bytes"));
    // A stub holding a "DPMX" whose header does not check out: 'pack find' passes it by.
    Bytes stub(777, 0x4D);
    // The field behind the magic is the start of the data area, here 0x7fffffff, far beyond the
    // file. A search that trusted the four letters would answer 100 instead of 777.
    std::copy_n("DPMX\xff\xff\xff\x7f", 8, stub.begin() + 100);
    write("game.exe", stub);
    const ToolRun r = run({"pack", "build", "-o", "game.bin", "-b", "game.exe", "Data/Title.PCP=title.pcp", "se/jump.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "game.bin,777\n");

    const ToolRun f = run({"pack", "find", "game.bin"});
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(f.out, "game.bin,777\n");
    // The stub alone holds the false magic and no pack, so find must fail rather than report the
    // nearest match.
    const ToolRun none = run({"pack", "find", "game.exe"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "qvtool: game.exe: no DPMX or DPM2 pack whose header checks out\n");

    ASSERT_EQ(pack::pack_open("game.bin,777"), 0);
    EXPECT_EQ(pack::state().format, pack::PackFormat::dpm2);
    // Backslash and capitals are both turned into the stored form, so a script may write the path
    // either way.
    EXPECT_EQ(read_member("SE\\JUMP.WAV", 14), read("se/jump.wav"));
    std::filesystem::remove(dir() / "title.pcp");
    GuardedScreen s(8, 3, 1, 0xEE);
    EXPECT_EQ(zuvo_PCP2Load(s.slot(), text("data/title.pcp"), 0, text("game.bin,777")), 0);
    EXPECT_EQ(area_of(s, 0, 0, 8, 3).pixels, pic.pixels);

    const ToolRun l = run({"pack", "list", "--offset", "777", "game.bin"});
    EXPECT_EQ(l.status, 0) << l.err;
    EXPECT_TRUE(starts_with(l.out, "game.bin: DPM2 pack at base offset 777, 2 entries, data area at offset ")) << l.out;
    EXPECT_NE(l.out.find("   0009  data/title.pcp\n"), std::string::npos) << l.out;
    EXPECT_NE(l.out.find("         14   0009  se/jump.wav\n"), std::string::npos) << l.out;

    ASSERT_EQ(run({"pack", "extract", "--offset", "777", "-C", "out", "game.bin"}).status, 0);
    EXPECT_EQ(listing(dir() / "out"), (std::vector<std::string>{"data", "data/title.pcp", "se", "se/jump.wav"}));
    EXPECT_EQ(read("out/se/jump.wav"), read("se/jump.wav"));
    ASSERT_EQ(run({"pack", "extract", "--offset", "777", "-C", "one", "game.bin", "DATA\\title.pcp"}).status, 0);
    EXPECT_EQ(listing(dir() / "one"), (std::vector<std::string>{"data", "data/title.pcp"}));
}

TEST_F(PackTool, EncryptedMembersAreShownAndNeverExtracted)
{
    PackLayout l;
    l.dpm2 = true;
    Bytes p = build_pack({{"open.bin", bytes_of("OPEN")}, {"bgm/locked.bin", bytes_of("LOCK")}}, l);
    // Entry 1 starts at 32 + 32 = 64 and its key is at +28. A key other than 0 is enough to mark
    // the member as encrypted; its bytes stay plain, as no command here gets to read them.
    store_u32le(&p[64 + 28], 0x5a5a);  // entry 1 carries a key
    write("p.dpm", p);
    const ToolRun r = run({"pack", "list", "p.dpm"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  bgm/locked.bin  encrypted: the plug-in leaves the name to the disk\n"), std::string::npos)
        << r.out;
    // Asked for everything, the tool leaves the entry out with a warning and succeeds. Asked for
    // that entry by name, below, it fails and does not even create the output folder.
    const ToolRun all = run({"pack", "extract", "-C", "out", "p.dpm"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.err, "qvtool: warning: p.dpm: entry 1 is left out: encrypted: the plug-in leaves the name to the disk\n");
    EXPECT_EQ(listing(dir() / "out"), (std::vector<std::string>{"open.bin"}));
    const ToolRun one = run({"pack", "extract", "-C", "two", "p.dpm", "BGM/locked.bin"});
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(one.err, "qvtool: p.dpm: entry 1 'bgm/locked.bin': encrypted: the plug-in leaves the name to the disk\n");
    EXPECT_FALSE(exists("two"));
}

TEST_F(PackTool, ExtractNeverWritesThroughALinkInTheOutputFolder)
{
    for (const bool dpm2 : {false, true}) {
        PackLayout l;
        l.dpm2 = dpm2;
        write("p.dpm", build_pack({{"fine.bin", bytes_of("FINE")}, {"lnk/evil", bytes_of("EVIL")}}, l));
        std::filesystem::create_directories(dir() / "out");
        std::filesystem::create_directories(dir() / "outside");
        std::filesystem::create_directory_symlink("../outside", dir() / "out" / "lnk");
        const ToolRun x = run({"pack", "extract", "-C", "out", "p.dpm"});
        EXPECT_EQ(x.status, 1) << dpm2;
        EXPECT_TRUE(starts_with(x.err, "qvtool: p.dpm: entry 1 'lnk/evil': " + shown_path("out/lnk") + " is a symbolic link"))
            << x.err;
        EXPECT_EQ(listing(dir() / "outside"), std::vector<std::string>{}) << "nothing written outside";
        EXPECT_FALSE(exists("out/fine.bin")) << "nothing written at all";
        // A link in place of the member itself is refused too.
        std::filesystem::remove(dir() / "out" / "lnk");
        std::filesystem::create_symlink("../outside/fine.bin", dir() / "out" / "fine.bin");
        const ToolRun member = run({"pack", "extract", "-C", "out", "p.dpm", "fine.bin"});
        // Wine shows a link to a file that does not exist as no file at all, so the Windows
        // build finds nothing there to refuse; that nothing lands outside holds on both.
        if (std::getenv("QVTOOL_EMULATOR") == nullptr) {
            EXPECT_EQ(member.status, 1);
        }
        EXPECT_FALSE(exists("outside/fine.bin"));
        std::filesystem::remove_all(dir() / "out");
        std::filesystem::remove_all(dir() / "outside");
    }
}

}  // namespace
}  // namespace quorvel::test
