// output_rules_test.cpp -- what keeps qvtool from losing a file: existing outputs only with
// --force, never an input, names whose extension lies refused, many files encoded at once
// or into a folder, standard input and output through "-", and the success lines.
#include <algorithm>
#include <string>
#include <vector>

#include "art_writers.h"
#include "support/qvx_writer.h"
#include "support/wave_writer.h"
#include "tool_fixture.h"

namespace quorvel::test {
namespace {

// The tests share these files by name: two indexed frames, a full-colour picture that PCP refuses,
// an older output, a sound, and title.pcp, the encoding of frame0.png that later outputs are
// compared with.
class OutputRules : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        write("frame0.png", png_of(make_picture(Kind::blobs, 8, 4)));
        write("frame1.png", png_of(make_picture(Kind::rows, 8, 4)));
        write("photo.png", rgb_png_of(make_picture(Kind::noise, 8, 4)));
        // The refusals need this file just to exist; the test of --force expects its three bytes
        // to be replaced.
        write("old.pcp", {1, 2, 3});
        write("tone.wav", pcm_wave({1, 8000, 8}, counting_bytes(16)));
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // title.pcp.
        ASSERT_EQ(run({"pcp", "encode", "-q", "-o", "title.pcp", "frame0.png"}).status, 0);
    }
};

// Every refusal leaves every file as it was.
TEST_F(OutputRules, RefusalsSayWhyAndTouchNothing)
{
    // The cases pair a command line with its message. Those with -f show which rules --force does
    // not lift: an output that is also an input is refused all the same, even when it is spelled
    // ./frame0.png.
    const std::vector<Refusal> cases = {
        // The slip the rules are for: -o swallowed the first frame's name.
        {{"qvx", "build", "-o", "frame0.png", "frame1.png"}, "qvtool: frame0.png: it exists already: give --force (-f)"},
        {{"qvx", "build", "-f", "-o", "frame0.png", "frame0.png", "frame1.png"},
         "qvtool: frame0.png: it is also an input: an output never replaces what is read (not even with --force)"},
        {{"pcp", "encode", "-o", "old.pcp", "frame0.png"}, "qvtool: old.pcp: it exists already: give --force (-f)"},
        {{"pcp", "encode", "-o", "x.png", "frame0.png"},
         "qvtool: x.png: a PCP image is written, and the name does not end in .pcp: give --force (-f)"},
        {{"pcp", "encode", "-f", "-r", "frame1.png", "-o", "frame1.png", "frame0.png"},
         "qvtool: frame1.png: it is also an input"},
        {{"pcp", "encode", "-f", "-o", "./frame0.png", "frame0.png"}, "qvtool: ./frame0.png: it is also an input"},
        {{"pcp", "decode", "-o", "x.txt", "title.pcp"},
         "qvtool: x.txt: an indexed PNG or BMP file is written, and the name does not end in .png or .bmp"},
        {{"pcp", "decode", "-o", "frame0.png", "title.pcp"}, "qvtool: frame0.png: it exists already"},
        {{"pcp", "encode", "photo.png"}, "qvtool: photo.png: a full-colour picture: PCP images hold palette indices, "
                                         "so give --palette FILE"},
        {{"qvx", "extract", "-f", "-o", "box.qvx", "-m", "0", "box.qvx"}, "qvtool: box.qvx: it is also an input"},
        {{"wave", "unscramble", "-o", "tone.txt", "tone.zuv"}, "qvtool: tone.txt: a plain WAVE file is written"},
        {{"wave", "scramble", "-f", "-o", "tone.wav", "tone.wav"}, "qvtool: tone.wav: it is also an input"},
        {{"pack", "build", "-o", "old.pcp", "frame0.png"}, "qvtool: old.pcp: it exists already"},
        {{"pack", "build", "-f", "-o", "frame0.png", "frame0.png"}, "qvtool: frame0.png: it is also an input"},
    };
    // Both files have to be there before the listing is taken, or they would count as changes
    // themselves.
    write("box.qvx", build_qvx({read("title.pcp")}));
    write("tone.zuv", {'Z', 'U', 'V', 'O'});
    const auto before = listing(dir());
    std::vector<Bytes> contents;
    for (const std::string& name : before)
        contents.push_back(read(name));
    expect_refusals(cases, 1);
    // The names show a file that was made or lost, and the contents below show one that was
    // rewritten under its old name.
    EXPECT_EQ(listing(dir()), before);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(read(before[i]), contents[i]) << before[i];
}

TEST_F(OutputRules, ForceReplacesAndWritesAnyName)
{
    // The output exists already, so this needs -f for the replacement; title.data below is new and
    // needs --force for its ending alone.
    ASSERT_EQ(run({"pcp", "encode", "-q", "-f", "-o", "old.pcp", "frame0.png"}).status, 0);
    EXPECT_EQ(read("old.pcp"), read("title.pcp"));
    ASSERT_EQ(run({"pcp", "encode", "-q", "--force", "-o", "title.data", "frame0.png"}).status, 0);
    EXPECT_EQ(read("title.data"), read("title.pcp"));
    // Decoding the reference with the first picture's palette has to give back that picture's file
    // byte for byte.
    ASSERT_EQ(run({"pcp", "decode", "-q", "-f", "-p", "frame0.png", "-o", "back.img", "title.pcp"}).status, 0);
    EXPECT_EQ(read("back.img"), read("frame0.png")) << "a PNG file under any name";
    // Extensions are told apart without regard to case.
    EXPECT_EQ(run({"pcp", "encode", "-q", "-o", "UPPER.PCP", "frame0.png"}).status, 0);
}

TEST_F(OutputRules, ManyPicturesEncodeEachToItsNameOrIntoAFolder)
{
    // No -o is given, so each picture is written to its own name with the extension changed. The
    // -f between the two shows that options may follow a file name.
    ToolRun r = run({"pcp", "encode", "frame1.png", "-f", "frame0.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(starts_with(r.out, "frame1.pcp: QV0")) << r.out;
    // The line break before the name proves a second line, in the order the pictures were given
    // and not sorted.
    EXPECT_NE(r.out.find("\nframe0.pcp: QV0"), std::string::npos) << r.out;
    EXPECT_EQ(read("frame0.pcp"), read("title.pcp"));
    std::filesystem::create_directory(dir() / "out");
    // The slash at the end makes the output a folder, which lets two pictures share one -o.
    r = run({"pcp", "encode", "-q", "-o", "out/", "frame0.png", "frame1.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("out/frame0.pcp"), read("frame0.pcp"));
    EXPECT_EQ(read("out/frame1.pcp"), read("frame1.pcp"));
    // One name for two files, or a file among them that cannot be encoded: nothing is written.
    const auto before = listing(dir());
    // Two pictures for a single file name are an error in the command line, with status 2; a
    // picture that cannot be encoded gives 1 below.
    EXPECT_EQ(run({"pcp", "encode", "-o", "both.pcp", "frame0.png", "frame1.png"}).status, 2);
    r = run({"pcp", "encode", "-o", "new/", "frame0.png", "photo.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(starts_with(r.err, "qvtool: photo.png: a full-colour picture")) << r.err;
    std::filesystem::create_directory(dir() / "new");
    // The same command runs again with the folder in place. frame0.png comes first and could be
    // encoded, so an empty folder shows that nothing is written until all the pictures have been
    // encoded.
    EXPECT_EQ(run({"pcp", "encode", "-o", "new/", "frame0.png", "photo.png"}).status, 1);
    EXPECT_TRUE(listing(dir() / "new").empty());
    // The folder is the test's own, so it has to go before the listings are compared.
    std::filesystem::remove(dir() / "new");
    EXPECT_EQ(listing(dir()), before);
    // A folder named without its slash is no output file.
    r = run({"pcp", "encode", "-o", "out", "frame0.png"});
    EXPECT_EQ(r.status, 1);
    // The whole error text is compared here, so any further line would fail the test.
    EXPECT_EQ(r.err, "qvtool: out: cannot write it: it is a folder\n");
}

TEST_F(OutputRules, DashIsStandardInputAndOutput)
{
    // A picture in, a PCP image out: the same bytes as through files, and no success line
    // among them.
    ToolRun r = run_with_input({"pcp", "encode", "-o", "-", "-"}, read("frame0.png"));
    ASSERT_EQ(r.status, 0) << r.err;
    // Comparing the entire output also catches a stray byte before or after the image.
    EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), read("title.pcp"));
    r = run({"pcp", "decode", "-p", "frame0.png", "-o", "-", "title.pcp"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), read("frame0.png"));
    r = run_with_input({"wave", "scramble", "-o", "-", "-"}, read("tone.wav"));
    ASSERT_EQ(r.status, 0) << r.err;
    // The bytes are copied because the next run overwrites r and needs them as its input.
    const Bytes scrambled(r.out.begin(), r.out.end());
    // Checking against scramble() as well as the way back matters: two commands that were wrong in
    // the same way would still undo each other.
    EXPECT_EQ(scrambled, scramble(read("tone.wav")));
    r = run_with_input({"wave", "unscramble", "-o", "-", "-"}, scrambled);
    EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), read("tone.wav"));
    r = run({"qvx", "build", "-o", "-", "title.pcp"});
    EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), build_qvx({read("title.pcp")}));
    // A file named "-" is written only as ./-; standard input has no default output name.
    EXPECT_FALSE(exists("-"));
    r = run_with_input({"pcp", "encode", "-"}, read("frame0.png"));
    // Status 2, as for two pictures with one output name: the command line lacks something,
    // whatever the input holds.
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(starts_with(r.err, "qvtool pcp encode: the input is standard input: give -o")) << r.err;
}

TEST_F(OutputRules, EachCommandThatWritesSaysWhatOnOneLine)
{
    // Two members, so that the %d pattern has to number its files, m0.pcp and m1.pcp.
    write("box.qvx", build_qvx({read("title.pcp"), read("title.pcp")}));
    // The order matters: pack extract reads the a.dpm that pack build has just written, and
    // unscramble reads the a.zuv from scramble.
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"pcp", "encode", "-o", "a.pcp", "frame0.png"}, "a.pcp: QV0"},
        {{"pcp", "decode", "-p", "frame0.png", "-o", "a.png", "title.pcp"}, "a.png: 8 x 4, QV0"},
        {{"qvx", "build", "-o", "a.qvx", "title.pcp"}, "a.qvx: 1 member, "},
        {{"qvx", "extract", "-o", "m%d.pcp", "box.qvx"}, "2 members written: m0.pcp to m1.pcp"},
        {{"pack", "build", "-o", "a.dpm", "title.pcp"}, "a.dpm,0"},
        {{"pack", "extract", "-C", "x", "a.dpm"}, "1 member written into x"},
        {{"wave", "scramble", "-o", "a.zuv", "tone.wav"}, "a.zuv: scrambled, "},
        {{"wave", "unscramble", "-o", "a.wav", "a.zuv"}, "a.wav: plain WAVE file, "},
    };
    for (const auto& c : cases) {
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.status, 0) << c.line << ": " << r.err;
        // The expected line is just a beginning; what follows it, such as sizes, is left open.
        EXPECT_TRUE(starts_with(r.out, c.line)) << r.out;
        // One line break in all, so a command that writes two members still reports them on a
        // single line.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        std::vector<std::string> quiet = c.args;
        // The options go in after the two command words, as in pcp encode -q -f -o a.pcp
        // frame0.png. The -f is needed because the first run has left its outputs behind.
        quiet.insert(quiet.begin() + 2, {"-q", "-f"});
        const ToolRun q = run(quiet);
        EXPECT_EQ(q.status, 0) << c.line << ": " << q.err;
        // With -q the success line goes, while the status still has to be 0.
        EXPECT_EQ(q.out, "") << c.line;
    }
}

// Names in Japanese (all of them characters Shift-JIS has), with spaces, and in a script
// Shift-JIS lacks: every command reads, writes, replaces, lists and extracts them as any
// other name. The Windows build runs here under a Japanese locale, where a program of the
// ANSI code page sees such names in Shift-JIS, or not at all.
TEST_F(OutputRules, FileNamesInAnyLanguageAndWithSpacesAreFilesLikeAnyOther)
{
    const Bytes title = read("title.pcp");
    for (const std::string folder : {"\xE7\xB4\xA0\xE6\x9D\x90",                      // 素材
                                     "my art",
                                     "\xED\x95\x9C\xEA\xB8\x80 \xF0\x9F\x8E\xAE"}) {  // 한글 🎮
        const std::string picture = folder + "/\xE3\x82\xA2\xE3\x82\xA4\xE3\x82\xB3\xE3\x83\xB3 1.png";  // アイコン 1.png
        const std::string pcp = folder + "/\xE3\x82\xA2\xE3\x82\xA4\xE3\x82\xB3\xE3\x83\xB3 1.pcp";
        std::filesystem::create_directory(dir() / folder);
        write(picture, read("frame0.png"));
        ToolRun r = run({"pcp", "encode", picture});
        ASSERT_EQ(r.status, 0) << folder << ": " << r.err;
        EXPECT_TRUE(starts_with(r.out, pcp + ": QV0")) << r.out;
        EXPECT_EQ(read(pcp), title);
        EXPECT_EQ(run({"pcp", "encode", picture}).status, 1) << "an existing file stays without --force";
        r = run({"pcp", "encode", "-q", "-f", "-o", pcp, picture});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(listing(dir() / folder).size(), 2u) << "replaced in place, nothing left beside it";
        r = run({"pcp", "decode", "-q", "-p", picture, "-o", folder + "/back.png", pcp});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read(folder + "/back.png"), read("frame0.png"));
        r = run({"pcp", "info", pcp});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(starts_with(r.out, pcp + "\n")) << r.out;

        const std::string box = folder + "/\xE7\x94\xBB\xE5\x83\x8F.qvx";  // 画像.qvx
        r = run({"qvx", "build", "-q", "-o", box, pcp, picture});
        EXPECT_EQ(r.status, 0) << r.err;
        r = run({"qvx", "extract", "-q", "-o", folder + "/\xE7\x94\xBB %d.pcp", box});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read(folder + "/\xE7\x94\xBB 1.pcp"), title);

        // Members keep the names as given; they come back out under them, into a folder of any name.
        const std::string pack = folder + "/data 1.dpm";
        r = run({"pack", "build", "-o", pack, pcp});
        EXPECT_EQ(r.status, 0) << r.err;
        r = run({"pack", "list", pack});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("  " + pcp + "\n"), std::string::npos) << "the name as it reads\n" << r.out;
        r = run({"pack", "extract", "-C", folder + "/out put", pack});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "1 member written into " + folder + "/out put\n");
        EXPECT_EQ(read(folder + "/out put/" + pcp), title);

        r = run({"wave", "scramble", "-q", "-o", folder + "/\xE9\x9F\xB3.zuv", "tone.wav"});  // 音.zuv
        EXPECT_EQ(r.status, 0) << r.err;
        r = run({"wave", "check", folder + "/\xE9\x9F\xB3.zuv"});
        EXPECT_EQ(r.status, 0) << r.err;

        // A folder that is not there is named as the reason.
        r = run({"pcp", "encode", "-o", folder + "/\xE3\x81\xAA\xE3\x81\x97/x.pcp", picture});  // なし
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "qvtool: " + folder + "/\xE3\x81\xAA\xE3\x81\x97/x.pcp: cannot write it: there is no folder " +
                             folder + "/\xE3\x81\xAA\xE3\x81\x97\n");
    }
}

}  // namespace
}  // namespace quorvel::test
