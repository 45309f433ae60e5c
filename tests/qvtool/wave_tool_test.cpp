// wave_tool_test.cpp -- qvtool wave scramble, unscramble and check: scrambled files the
// plug-in's loader loads as their plain forms (over the software device and the scripted
// one), the check's verdict against the loader's own on every kind of file, and refusals.
#include <memory>
#include <string>
#include <vector>

#include "quorvel.h"
#include "sound/sound.h"
#include "support/scripted_sound.h"
#include "support/wave_writer.h"
#include "tool_fixture.h"

namespace quorvel::test {
namespace {

// One channel, 11025 Hz, 8 bits: each sample is one byte, so sizes in bytes and in samples agree.
const PcmShape kShape{1, 11025, 8};

// The LIST chunk stands before the format and has an odd size of 7 bytes, so a reader must both
// skip an unknown chunk and step over its pad byte to find the next one.
WaveBytes tone_with_list()
{
    return riff_wave({{"LIST", {'I', 'N', 'F', 'O', 'a', 'b', 'c'}},
                      {"fmt ", pcm_format(kShape)},
                      {"data", counting_bytes(150, 3)}});
}

// Joins the scratch folder with the plug-in's sound operations, so a test can put the tool's
// answer beside the loader's for the same file.
class WaveTool : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        // A made-up, non-null window handle for the screen that is passed to zuvo_dsinit; no real
        // window stands behind it.
        screen_.record()->window = reinterpret_cast<void*>(std::uintptr_t{0x1234});
    }
    void TearDown() override
    {
        // Closes the device for tests that leave it open, before the base class leaves the scratch
        // folder.
        zuvo_dsexit(0, 0, 0, 0);
        ToolTest::TearDown();
    }
    // zuvo_dsload of the whole file into slot 0 over the device open now; its status.
    std::int32_t load(const std::string& name, std::int32_t size = -1)
    {
        // Only a negative size stands for the whole file; 0 is passed on as it is.
        if (size < 0)
            size = static_cast<std::int32_t>(read(name).size());
        // The operation returns its status negated, so a refused load reads as 1 here. The name is
        // relative and works because SetUp made the scratch folder the current one.
        return -zuvo_dsload(text(name.c_str()), size, 0, text(""));
    }
    // Needed only for its slot and window record; no test here looks at its pixels.
    GuardedScreen screen_{4, 4};
};

// The tool's scrambled file is held against the test's own scramble(), and the way back must give
// the plain bytes again. Comparing only the round trip would miss an error that both directions
// share.
TEST_F(WaveTool, ScrambledFilesLoadAsTheirPlainForms)
{
    std::vector<std::pair<std::string, WaveBytes>> files = {{"tone.wav", tone_with_list()}};
#ifdef QV_WAVE_DIR
    // Files a real audio tool wrote, with their raw samples beside them.
    for (const char* name : {"u8_mono_22050", "s16_stereo_44100", "f32_mono_32000", "s24_stereo_48000"})
        files.emplace_back(std::string(name) + ".wav", read_file_bytes(std::string(QV_WAVE_DIR) + "/" + name + ".wav"));
#endif
    for (const auto& [name, plain] : files) {
        write(name, plain);
        // The output names are the same for each file, hence -f here and at the unscrambling.
        ASSERT_EQ(run({"wave", "scramble", "-f", "-o", "s.zuv", name}).status, 0) << name;
        EXPECT_EQ(read("s.zuv"), scramble(plain)) << name;
        ASSERT_EQ(run({"wave", "unscramble", "-f", "-o", "back.wav", "s.zuv"}).status, 0) << name;
        EXPECT_EQ(read("back.wav"), plain) << name;
        ASSERT_EQ(run({"wave", "check", "s.zuv"}).status, 0) << name;

        // The software device, natively the platform's: both load and play at the rate.
        ASSERT_EQ(zuvo_dsinit(screen_.slot(), -1, 0, 0), 0);
        EXPECT_EQ(load(name), 0) << name;
        // Read before the second load, since that one goes into slot 0 as well and replaces the
        // plain file's rate.
        const std::int32_t plain_rate = -zuvo_dsgetfreq(0, 0, 0, 0);
        EXPECT_EQ(load("s.zuv"), 0) << name;
        EXPECT_EQ(-zuvo_dsgetfreq(0, 0, 0, 0), plain_rate) << name;
        // Without this, two equally failed queries would pass as equal rates.
        EXPECT_GT(plain_rate, 0) << name;
        EXPECT_EQ(zuvo_dsexit(0, 0, 0, 0), 0);
    }
    // The scripted device shows the samples themselves.
    auto script = std::make_unique<ScriptedSound>();
    // The device is opened anew now that `script` exists; the loop closed the one it used.
    ASSERT_EQ(zuvo_dsinit(screen_.slot(), -1, 0, 0), 0);
    write("tone.wav", tone_with_list());
    // Scrambled again because s.zuv holds whichever file the loop handled last.
    ASSERT_EQ(run({"wave", "scramble", "-f", "-o", "s.zuv", "tone.wav"}).status, 0);
    EXPECT_EQ(load("s.zuv"), 0);
    // Equal rates say nothing about the sound itself; this shows that the device got the original
    // 150 sample bytes.
    EXPECT_EQ(script->contents(1), counting_bytes(150, 3));
    // Closed here and not left to TearDown, which runs only after `script` is gone.
    zuvo_dsexit(0, 0, 0, 0);
}

TEST_F(WaveTool, CheckWalksTheFileAsTheLoaderDoes)
{
    // The offsets below follow from the chunk sizes: LIST starts at 12 and ends at 12 + 8 + 7 =
    // 27, padded to 28; the format ends at 28 + 8 + 16 = 52; the samples start at 52 + 8 = 60 and
    // end at 210.
    write("tone.wav", tone_with_list());
    const ToolRun r = run({"wave", "check", "tone.wav"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "tone.wav: WAVE file\n"
              "  riff       the RIFF ends at offset 210\n"
              "  chunk      \"LIST\" at offset 12, 7 bytes: skipped\n"
              "  chunk      \"fmt \" at offset 28, 16 bytes: the format\n"
              "  chunk      \"data\" at offset 52, 150 bytes: the sample data\n"
              "  format     PCM, 1 channel, 11025 Hz, 8 bits, block align 1\n"
              "  handed     to the device as an 18-byte copy with cbSize 0\n"
              "  samples    150 bytes at offset 60, one buffer of that size\n"
              "  loader     loads it\n");
    write("tone.zuv", scramble(tone_with_list()));
    const ToolRun s = run({"wave", "check", "tone.zuv"});
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_NE(s.out.find("tone.zuv: scrambled WAVE file, the RIFF stream from offset 4\n"), std::string::npos);
    // The scrambled form has four bytes in front of the RIFF stream, and offsets count from the
    // start of the file, so 60 becomes 64.
    EXPECT_NE(s.out.find("  samples    150 bytes at offset 64, one buffer of that size\n"), std::string::npos) << s.out;
}

// One file and what is expected of it, for the check, the loader and the scrambler alike.
struct Verdict {
    const char* name;
    WaveBytes file;
    const char* says;     // "" for a file the loader loads
    bool walks = false;   // refused only after the chunk walk found format and data
};

std::vector<Verdict> verdicts()
{
    // In the plain layout the format's fields begin at offset 20, the data chunk's header at 36
    // and its bytes at 44. Most of the offsets in the messages come from this.
    const WaveBytes fmt = pcm_format(kShape), data = counting_bytes(10, 1);
    WaveBytes not_riff = riff_wave({{"fmt ", fmt}, {"data", data}});
    not_riff[0] = 'X';
    WaveBytes not_wave = riff_wave({{"fmt ", fmt}, {"data", data}});
    not_wave[8] = 'X';
    WaveBytes cut = riff_wave({{"fmt ", fmt}, {"LIST", {1, 2, 3, 4}}, {"data", data}});
    // The whole file has 66 bytes with the data header at 48. Cutting 14 leaves 52, so only 4 of
    // that header's 8 bytes remain.
    cut.resize(cut.size() - 14);
    WaveBytes float_fmt = pcm_format(kShape, 18);
    // Tag 3 makes it a non-PCM format, and the count at byte 16 then claims 22 further bytes,
    // though the 18-byte chunk ends right behind that count.
    float_fmt[0] = 3;
    float_fmt[16] = 22;
    // A format field changed at `at` (little-endian, `bytes` wide) in a plain PCM format.
    const auto changed = [&](std::size_t at, std::uint32_t value, std::size_t bytes) {
        WaveBytes f = fmt;
        // Low byte first: 200001 is 0x30D41 and is stored as 41 0D 03 00. A field at `at` shows in
        // the messages as offset 20 + `at`, so the rate at 4 is reported at 24.
        for (std::size_t i = 0; i < bytes; ++i)
            f[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return riff_wave({{"fmt ", f}, {"data", data}});
    };
    // Some cases fix which chunk counts: a short first format is refused even with a good one
    // behind it, while an empty data chunk is passed over for the next. In riff_end_at_the_data
    // the RIFF size is given as 36, so the RIFF ends at 8 + 36 = 44, exactly where the sample
    // bytes would begin.
    return {
        {"plain", riff_wave({{"fmt ", fmt}, {"data", data}}), ""},
        {"format_after_data", riff_wave({{"data", data}, {"fmt ", fmt}}), ""},
        {"empty_data_then_another", riff_wave({{"fmt ", fmt}, {"data", {}}, {"data", data}}), ""},
        {"not_riff", not_riff, "offset 0: the stream does not begin with \"RIFF\" and its size"},
        {"not_wave", not_wave, "offset 8: no \"WAVE\" behind the RIFF size"},
        {"short_format", riff_wave({{"fmt ", pcm_format(kShape, 12)}, {"fmt ", fmt}, {"data", data}}),
         "offset 12: the first \"fmt \" chunk holds 12 bytes, fewer than the 14 of a format"},
        {"no_format", riff_wave({{"data", data}}), "offset 30: the walk reaches the end without a \"fmt \" chunk"},
        {"no_data", riff_wave({{"fmt ", fmt}, {"data", {}}}),
         "offset 44: the walk reaches the end without a \"data\" chunk of non-zero size"},
        {"header_cut", cut, "offset 48: a chunk header is cut by the end of the file"},
        {"riff_end_at_the_data", riff_wave({{"fmt ", fmt}, {"data", data}}, 4 + 24 + 8),
         "offset 36: the chunk that completes format and sample data has its data at the RIFF end"},
        {"format_claiming_bytes_it_lacks", riff_wave({{"fmt ", float_fmt}, {"data", data}}),
         "offset 36: the format's cbSize counts more bytes than its chunk holds, and it is no PCM format", true},
        {"ms_adpcm", changed(0, 2, 2),
         "offset 20: the format tag 0x0002 is a compressed format: a sound buffer takes PCM (1), IEEE float (3) or "
         "extensible (0xFFFE) samples",
         true},
        {"no_channels", changed(2, 0, 2), "offset 22: the format has 0 channels", true},
        {"block_align_0", changed(12, 0, 2), "offset 32: the format's block align is 0", true},
        {"rate_too_low", changed(4, 99, 4), "offset 24: the sample rate 99 Hz lies outside 100 to 200000", true},
        {"rate_too_high", changed(4, 200001, 4), "offset 24: the sample rate 200001 Hz lies outside 100 to 200000",
         true},
        {"three_sample_bytes", riff_wave({{"fmt ", fmt}, {"data", {1, 2, 3}}}),
         "offset 44: a buffer of 3 bytes, and a device buffer holds 4 to 268435455 bytes", true},
        {"float", changed(0, 3, 2), ""},
    };
}

// Gives each case a fixture of its own, so a sound loaded for one can't affect the next.
class WaveVerdict : public WaveTool, public testing::WithParamInterface<Verdict> {};

// Asks four times for the same verdict: the check and the loader, each on the plain and on the
// scrambled file. A change to the loader's rules that the check doesn't follow fails here.
TEST_P(WaveVerdict, IsTheLoadersOwn)
{
    const Verdict& c = GetParam();
    write("a.wav", c.file);
    write("a.zuv", scramble(c.file));
    const bool loads = std::string(c.says).empty();
    const ToolRun r = run({"wave", "check", "a.wav"});
    EXPECT_EQ(r.status, loads ? 0 : 1);
    // For a refusal the reason must follow directly behind the label, so a right status with a
    // wrong reason or offset fails too.
    EXPECT_NE(r.out.find(loads ? std::string("  loader     loads it\n") : "  loader     refuses it: " + std::string(c.says)),
              std::string::npos)
        << r.out;
    ASSERT_EQ(zuvo_dsinit(screen_.slot(), -1, 0, 0), 0);
    EXPECT_EQ(load("a.wav"), loads ? 0 : 1) << "the loader agrees";
    EXPECT_EQ(load("a.zuv"), loads ? 0 : 1) << "scrambled too";
    EXPECT_EQ(run({"wave", "check", "a.zuv"}).status, loads ? 0 : 1);
    // Only files the loader takes are scrambled.
    const ToolRun s = run({"wave", "scramble", "-o", "out.zuv", "a.wav"});
    // Reads as (loads || c.walks) ? 0 : 1. The scrambler asks for less than the check: ms_adpcm is
    // scrambled though the loader refuses it, while no_format is turned down by both.
    EXPECT_EQ(s.status, loads || c.walks ? 0 : 1) << s.err;
    if (s.status != 0) {
        EXPECT_TRUE(starts_with(s.err, "qvtool: a.wav: the sound loader would refuse it: offset ")) << s.err;
        // A refused run must not leave an output file behind.
        EXPECT_FALSE(exists("out.zuv"));
    }
}

// The case names become test names, so they have to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Tool, WaveVerdict, testing::ValuesIn(verdicts()),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(WaveTool, CheckWarnsAboutADataChunkCutShort)
{
    WaveBytes file = riff_wave({{"fmt ", pcm_format(kShape)}, {"data", counting_bytes(10, 1)}});
    // The file shrinks from 54 to 50 bytes, and with the samples starting at 44 that leaves 6.
    file.resize(file.size() - 4);  // the data chunk declares 10 bytes, the file holds 6
    write("cut.wav", file);
    const ToolRun r = run({"wave", "check", "cut.wav"});
    EXPECT_EQ(r.status, 0) << "the loader still loads what is there";
    EXPECT_NE(r.out.find("  samples    6 bytes at offset 44, one buffer of that size\n"), std::string::npos) << r.out;
    // The warning goes to stderr while the report stays on stdout, and the status remains 0.
    EXPECT_NE(r.err.find("qvtool: warning: cut.wav: offset 36: the \"data\" chunk declares 10 bytes and the file holds 6 "
                         "of them: the loader plays only those"),
              std::string::npos)
        << r.err;
    // A whole file gives no warning.
    write("whole.wav", riff_wave({{"fmt ", pcm_format(kShape)}, {"data", counting_bytes(10, 1)}}));
    EXPECT_EQ(run({"wave", "check", "whole.wav"}).err, "");
}

TEST_F(WaveTool, CheckReadsAsManyBytesAsTheLoadersSizeAsks)
{
    write("tone.wav", tone_with_list());
    ASSERT_EQ(zuvo_dsinit(screen_.slot(), -1, 0, 0), 0);
    // The sizes end the file at telling places: nothing at all, inside the format's header (30),
    // inside its fields (40), just before the data header (52), right behind it (60), one sample
    // byte later (61), among the samples (100), and beyond the file's 210 bytes (1000).
    for (const std::int32_t size : {0, 30, 40, 52, 60, 61, 100, 1000}) {
        const ToolRun r = run({"wave", "check", "--size", std::to_string(size), "tone.wav"});
        // No verdicts are written down here: the loader, given the same size, is the measure for
        // the check.
        EXPECT_EQ(r.status, load("tone.wav", size) == 0 ? 0 : 1) << size << "\n" << r.out;
    }
    const ToolRun r = run({"wave", "check", "--size", "100", "tone.wav"});
    EXPECT_NE(r.out.find("  read       the first 100 bytes of the file's 210\n"), std::string::npos) << r.out;
    // Of the 100 bytes read, the samples start at 60, which leaves 40.
    EXPECT_NE(r.out.find("  samples    40 bytes at offset 60, one buffer of that size\n"), std::string::npos) << r.out;
}

// The two commands go by the "ZUVO" at the start of the file, each refusing what the other
// accepts, so a file can't be scrambled twice by mistake. The messages are compared whole, and
// neither refusal may create its output.
TEST_F(WaveTool, RefusesWhatIsNoScrambledFileOrScrambledAlready)
{
    write("tone.wav", tone_with_list());
    write("tone.zuv", scramble(tone_with_list()));
    const ToolRun a = run({"wave", "scramble", "-o", "x", "tone.zuv"});
    EXPECT_EQ(a.status, 1);
    EXPECT_EQ(a.err, "qvtool: tone.zuv: offset 0: it begins with \"ZUVO\": it is scrambled already\n");
    const ToolRun b = run({"wave", "unscramble", "-o", "x.wav", "tone.wav"});
    EXPECT_EQ(b.status, 1);
    EXPECT_EQ(b.err, "qvtool: tone.wav: offset 0: no \"ZUVO\": it is not a scrambled WAVE file\n");
    EXPECT_FALSE(exists("x"));
    EXPECT_FALSE(exists("x.wav"));
}

}  // namespace
}  // namespace quorvel::test
