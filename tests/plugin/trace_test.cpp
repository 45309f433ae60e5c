// trace_test.cpp -- the diagnostic trace: the line of each refusal, operations unchanged by
// it, and how it is bounded and turned off.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>
#endif

#include "cases/bank_load_cases.h"
#include "cases/pcp_cases.h"
#include "cases/trace_cases.h"
#include "common/memory.h"
#include "common/trace.h"
#include "plugin/trace_call.h"
#include "quorvel.h"
#include "support/file_fixtures.h"
#include "support/guarded_screen.h"
#include "support/native_ops.h"
#include "support/pcp_case_check.h"
#include "support/pcp_case_runner.h"
#include "support/temp_dir.h"
#include "support/trace_case_runner.h"
#include "support/trace_fixture.h"

namespace quorvel::test {
namespace {

// Sets QUORVEL_TRACE in the process environment (null: removes it).
void set_trace_variable(const std::string* value)
{
#if defined(_WIN32)
    // On Windows an assignment with nothing after the equals sign removes the variable, so the
    // null case needs no call of its own.
    _putenv(("QUORVEL_TRACE=" + (value != nullptr ? *value : std::string())).c_str());
#else
    if (value != nullptr)
        setenv("QUORVEL_TRACE", value->c_str(), 1);
    else
        unsetenv("QUORVEL_TRACE");
#endif
}

class TraceLine : public TraceTest, public testing::WithParamInterface<TraceCase> {};

TEST_P(TraceLine, WritesTheReasonOfEachRefusal)
{
    const TraceCase& c = GetParam();
    const std::filesystem::path file = trace_to_file();
    // The trace must already be on when the case runs; the runner gets the same path to hand back
    // the lines written there.
    const TraceCaseOutcome out = run_trace_case(c, native_op, files_.path(), file);
    EXPECT_EQ(out.results, c.results);
    EXPECT_EQ(out.lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(Native, TraceLine, testing::ValuesIn(kTraceCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Every PCP and bank load case gives the same statuses, pictures and files with the
// trace on as with it off.
class TraceChangesNothing : public TraceTest, public testing::WithParamInterface<PcpFileCase> {};

TEST_P(TraceChangesNothing, StatusesPicturesAndFilesStayTheSame)
{
    const PcpFileCase& c = GetParam();
    // Turns the trace off explicitly. Left at unread, the first use would consult QUORVEL_TRACE,
    // and a value in the environment could switch the trace on for the run that serves as the
    // baseline.
    trace::configure(nullptr);
    const TempDir off_dir;
    const PcpCaseOutcome off = run_pcp_file_case(c, native_op, off_dir.path());
    // Holds the baseline to the expected values of the case, so the comparison below cannot pass
    // with two equally wrong runs.
    expect_pcp_outcome(c, off);

    // Clears what the first run left in the bank. It has to come before trace_to_file, because the
    // reset also undoes the trace setting.
    reset_all_state();
    trace_to_file();
    const TempDir on_dir;
    const PcpCaseOutcome on = run_pcp_file_case(c, native_op, on_dir.path());
    // Checked after the run because a failed write turns the trace off, and the comparison would
    // then be between two runs without it.
    EXPECT_EQ(trace::mode(), trace::Mode::file);
    EXPECT_EQ(on.results, off.results);
    EXPECT_EQ(on.picture, off.picture);
    EXPECT_EQ(on.file_hex, off.file_hex);
    EXPECT_TRUE(on.guards_intact);
}

INSTANTIATE_TEST_SUITE_P(Pcp, TraceChangesNothing, testing::ValuesIn(kPcpFileCases),
                         [](const auto& i) { return std::string(i.param.name); });
INSTANTIATE_TEST_SUITE_P(BankLoad, TraceChangesNothing, testing::ValuesIn(kBankLoadCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(TraceTest, IsOffUntilTheSettingNamesAFile)
{
    set_trace_variable(nullptr);
    EXPECT_EQ(trace::mode(), trace::Mode::unread);
    // A missing file is a refusal, so this call makes the trace look up its setting: the mode is
    // unread before it and off after it. The status is 0 either way.
    EXPECT_EQ(run(R"(zuvo_PCP2Load dst "none.pcp" 0 "")"), "0");
    EXPECT_EQ(trace::mode(), trace::Mode::off);
    EXPECT_FALSE(trace::on());
    // With the trace off, the refusal above has left no reason behind.
    EXPECT_TRUE(trace::reasons().empty());
}

TEST_F(TraceTest, ReadsTheSettingOnceAtFirstUse)
{
    const std::string first = trace_dir_.file("first.txt");
    const std::string second = trace_dir_.file("second.txt");
    set_trace_variable(&first);
    EXPECT_EQ(run(R"(zuvo_PCP2Load dst "none.pcp" 0 "")"), "0");
    // Changed between two refusals of the same process: the second line must still go to
    // first.txt, and second.txt must not even be created.
    set_trace_variable(&second);
    EXPECT_EQ(run(R"(chibi_Put dst 9)"), "0");
    // The environment belongs to the process, so the variable is removed before later tests can
    // pick it up.
    set_trace_variable(nullptr);
    EXPECT_EQ(read_text_file(first),
              "zuvo_PCP2Load(3x1 8-bit, \"none.pcp\", \"\"): none.pcp: the file cannot be opened, nothing drawn\n"
              "chibi_Put(3x1 8-bit, 9): slot 9 is empty, nothing drawn\n");
    EXPECT_FALSE(trace_dir_.exists("second.txt"));
}

TEST_F(TraceTest, AppendsToAFileThatIsThere)
{
    // Stands for the output of an earlier session; opening the file for writing from the start
    // would lose this line.
    trace_dir_.write("trace.txt", {'o', 'l', 'd', '\n'});
    const std::filesystem::path file = trace_to_file();
    EXPECT_EQ(run("chibi_Put dst 3"), "0");
    EXPECT_EQ(read_text_file(file), "old\nchibi_Put(3x1 8-bit, 3): slot 3 is empty, nothing drawn\n");
}

// "-" is the debugger output: stderr here, OutputDebugString on Windows (which nothing
// here reads: the calls must simply be unchanged and the trace stay on).
TEST_F(TraceTest, DashWritesToTheDebuggerOutput)
{
    trace::configure("-");
#if defined(_WIN32)
    EXPECT_EQ(run("chibi_Put dst 3; chibi_Put dst 4"), "0 0");
    EXPECT_EQ(trace::mode(), trace::Mode::debugger);
#else
    // Both calls fall within one capture, so the comparison also covers their order and shows that
    // nothing else went to stderr.
    testing::internal::CaptureStderr();
    const std::string results = run("chibi_Put dst 3; chibi_Put dst 4");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(results, "0 0");
    EXPECT_EQ(err, "chibi_Put(3x1 8-bit, 3): slot 3 is empty, nothing drawn\n"
                   "chibi_Put(3x1 8-bit, 4): slot 4 is empty, nothing drawn\n");
#endif
}

TEST_F(TraceTest, FileThatCannotBeOpenedLeavesTheTraceOff)
{
    trace::configure(trace_dir_.path().string().c_str());  // a folder
    // The mode is off as soon as configure returns, before an operation has had anything to write.
    EXPECT_EQ(trace::mode(), trace::Mode::off);
    EXPECT_EQ(run("chibi_Put dst 3"), "0");
}

// What QUORVEL_TRACE may name: a regular file (new or there) turns the trace on; anything
// whose open or writes could hold the game up (a FIFO, with a reader or none, a device),
// a folder and a file that cannot be opened leave it off at once, with one line on the
// debugger output. Nothing is written anywhere else.
struct SettingCase {
    const char* name;
    std::string (*make)(const std::filesystem::path& dir, std::vector<int>& keep_open);  // the setting
    bool on;
    const char* why;  // the note's reason when off
};

constexpr const char* kNotRegular = "which is no regular file";
constexpr const char* kCannotOpen = "which cannot be opened";

const SettingCase kSettings[] = {
    {"new_file", [](const std::filesystem::path& d, std::vector<int>&) { return (d / "t.txt").string(); }, true, ""},
    {"folder", [](const std::filesystem::path& d, std::vector<int>&) { return d.string(); }, false, kNotRegular},
    {"file_in_a_missing_folder",
     [](const std::filesystem::path& d, std::vector<int>&) { return (d / "none" / "t.txt").string(); }, false,
     kCannotOpen},
#if defined(_WIN32)
    {"console_device", [](const std::filesystem::path&, std::vector<int>&) { return std::string("NUL"); }, false,
     kNotRegular},
#else
    {"character_device", [](const std::filesystem::path&, std::vector<int>&) { return std::string("/dev/null"); },
     false, kNotRegular},
    {"fifo_without_a_reader",
     [](const std::filesystem::path& d, std::vector<int>&) {
         const std::string p = (d / "fifo").string();
         return ::mkfifo(p.c_str(), 0600) == 0 ? p : std::string("mkfifo failed");
     },
     false, kNotRegular},
    {"fifo_with_a_reader",
     [](const std::filesystem::path& d, std::vector<int>& keep_open) {
         const std::string p = (d / "fifo").string();
         if (::mkfifo(p.c_str(), 0600) != 0)
             return std::string("mkfifo failed");
         keep_open.push_back(::open(p.c_str(), O_RDONLY | O_NONBLOCK));
         return p;
     },
     false, kNotRegular},
    {"link_to_a_fifo",
     [](const std::filesystem::path& d, std::vector<int>&) {
         const std::string p = (d / "fifo").string();
         if (::mkfifo(p.c_str(), 0600) != 0)
             return std::string("mkfifo failed");
         std::filesystem::create_symlink(p, d / "link.txt");
         return (d / "link.txt").string();
     },
     false, kNotRegular},
#endif
};

class TraceSetting : public TraceTest, public testing::WithParamInterface<SettingCase> {
protected:
    void TearDown() override
    {
        for (const int fd : keep_open_) {
#if defined(_WIN32)
            static_cast<void>(fd);
#else
            // A reader of a FIFO finds nothing in it: the plug-in wrote nothing there.
            char byte = 0;
            EXPECT_LE(::read(fd, &byte, 1), 0);
            ::close(fd);
#endif
        }
        TraceTest::TearDown();
    }
    std::vector<int> keep_open_;
};

TEST_P(TraceSetting, OnlyARegularFileIsWritten)
{
    const SettingCase& c = GetParam();
    const std::string setting = c.make(trace_dir_.path(), keep_open_);
    set_trace_variable(&setting);
#if !defined(_WIN32)
    testing::internal::CaptureStderr();
#endif
    EXPECT_EQ(run("chibi_Put dst 3"), "0");
#if !defined(_WIN32)
    const std::string note = testing::internal::GetCapturedStderr();
#endif
    set_trace_variable(nullptr);
    EXPECT_EQ(trace::mode(), c.on ? trace::Mode::file : trace::Mode::off);
    if (c.on) {
        EXPECT_EQ(read_text_file(setting), "chibi_Put(3x1 8-bit, 3): slot 3 is empty, nothing drawn\n");
    }
#if !defined(_WIN32)
    EXPECT_EQ(note, c.on ? std::string() : "quorvel: QUORVEL_TRACE names " + setting + ", " + c.why + ": the trace is off\n");
#endif
    EXPECT_EQ(trace::on(), c.on);
    EXPECT_EQ(run("chibi_Put dst 4"), "0");
}

INSTANTIATE_TEST_SUITE_P(Native, TraceSetting, testing::ValuesIn(kSettings),
                         [](const auto& i) { return std::string(i.param.name); });

// A write that fails (here: past the file size the process may write, as on a full
// disk) turns the trace off.
TEST_F(TraceTest, WriteFailureTurnsTheTraceOffAndChangesNoStatus)
{
#if defined(_WIN32)
    GTEST_SKIP() << "no file size limit to make a write fail";
#else
    const char* files = "z.pcp = pcp QV00 2 1 0 len 0 0A 0B";
    write_fixtures(files, files_.path());
    trace_to_file();
    ASSERT_EQ(trace::mode(), trace::Mode::file);
    rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = before;
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    const std::string first = run(R"(zuvo_PCP2Load dst "z.pcp" 0 "")");
    const trace::Mode after_first = trace::mode();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(first, "-100");
    EXPECT_EQ(after_first, trace::Mode::off);
    EXPECT_EQ(run(R"(zuvo_PCP2Load dst "z.pcp" 0 ""; chibi_Put dst 3)", files), "-100 0");
    EXPECT_EQ(trace::mode(), trace::Mode::off);
    EXPECT_TRUE(trace::reasons().empty());
#endif
}

// A name longer than a line, with a quote and a line break in it, still gives one line
// of kMaxLine bytes that ends in the cut mark. A long name inside a reason is cut as the
// call's texts are, so that the reason after it survives.
TEST_F(TraceTest, LinesAreCutAndStayOneLine)
{
    const std::filesystem::path file = trace_to_file();
    const std::string name = "a\"b\nc" + std::string(600, 'x') + ".pcp";
    EXPECT_EQ(run("zuvo_PCP2Load dst \"" + std::string(400, 'y') + "\" 0 \"\""), "0");
    const std::string text = read_text_file(file);
    EXPECT_EQ(text, "zuvo_PCP2Load(3x1 8-bit, \"" + std::string(trace::kMaxTextShown, 'y') + "...\", \"\"): " +
                        std::string(trace::kMaxNameShown, 'y') + "...: the file cannot be opened, nothing drawn\n");

    trace::clear_reasons();
    trace::note("%s", name.c_str());
    trace::write_line(trace::reasons());
    const std::string second = read_text_file(file).substr(text.size());
    EXPECT_EQ(second.size(), trace::kMaxLine + 1);
    EXPECT_EQ(second.rfind("a\"b?c", 0), 0u);
    EXPECT_EQ(second.find('\n'), second.size() - 1);
}

bool whole_utf8(std::string_view text);

// A 300-byte file name, in a call whose reasons name it up to twice, leaves every reason
// whole: the names inside the reasons are cut, and the arguments give way before them.
struct LongNameCase {
    const char* name;
    const char* call;    // "$" stands for the long name
    const char* ending;  // how the line ends: its last reason, whole
    const char* holds = "";  // a reason before it, whole
};

const LongNameCase kLongNames[] = {
    {"pack_fallback_then_the_disk", R"(zuvo_PCP2Load dst "$" 0 "game.dpm")",
     "...: the file cannot be opened, nothing drawn",
     "...: longer than a name in the pack game.dpm can be, read from the disk instead; nnn"},
    {"container_member", R"(zuvo_PCP2BLoad dst "$" 2 "")", "... member 2: the file cannot be opened, nothing drawn"},
    {"format_query", R"(zuvo_GetQVXFormat 0 "$" 0 "")", "... member 0: the file cannot be opened, no format"},
    {"bank_load", R"(chibi_LoadQV 3 "$" -1 "")", "...: the file cannot be opened, the slot is left as it was"},
    {"saver_into_a_missing_folder", R"(zuvo_PCPSaveA dst "$/x.pcp" 2 1)",
     "): the file could not be written, any old file of that name stays"},
    {"pack_that_cannot_be_opened", R"(zuvo_dpminit 0 0 0 "$")",
     "): no pack could be opened from it, files are read from the disk"},
};

class TraceLongName : public TraceTest, public testing::WithParamInterface<LongNameCase> {};

TEST_P(TraceLongName, KeepsEveryReasonWhole)
{
    const LongNameCase& c = GetParam();
    const std::string name = std::string(300, 'n') + ".pcp";
    std::string call = c.call;
    call.replace(call.find('$'), 1, name);
    const std::filesystem::path file = trace_to_file();
    run(call, "~a.pcp = pcp QV00 2 1 0 0A 0B; game.dpm = pack a.pcp");
    const std::string text = read_text_file(file);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;  // one line
    EXPECT_LE(text.size() - 1, trace::kMaxLine);
    const std::string ending = std::string(c.ending) + "\n";
    ASSERT_GE(text.size(), ending.size());
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending) << text;
    EXPECT_NE(text.find(c.holds), std::string::npos) << text;
    EXPECT_EQ(text.rfind(call.substr(0, call.find(' ')) + "(", 0), 0u) << text;
}

// Reasons that with the call's arguments would pass the line's end keep the line: the
// arguments are cut, after a whole character, and marked.
TEST_F(TraceTest, ArgumentsGiveWayToTheReasons)
{
    const std::filesystem::path file = trace_to_file();
    GuardedScreen screen(5, 2);
    // The cut falls inside the three-byte character.
    const std::string name = std::string(63, 'n') + "\xE6\x97\xA5" + std::string(40, 'n');
    const std::string reason = std::string(300, 'r') + " end";
    trace::note("%s", reason.c_str());
    plugin::write_call_line("zuvo_PCP2Load", screen.slot(), reinterpret_cast<QvSlot>(name.c_str()), 0,
                            reinterpret_cast<QvSlot>(name.c_str()));
    const std::string text = read_text_file(file);
    const std::string ending = "...): " + reason + "\n";
    ASSERT_GE(text.size(), ending.size());
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
    EXPECT_LE(text.size() - 1, trace::kMaxLine);
    EXPECT_GT(text.size() - 1, trace::kMaxLine - 3);
    EXPECT_EQ(text.rfind("zuvo_PCP2Load(5x2 8-bit, \"nnn", 0), 0u);
    EXPECT_TRUE(whole_utf8(text));
    EXPECT_TRUE(trace::reasons().empty());
}

INSTANTIATE_TEST_SUITE_P(Native, TraceLongName, testing::ValuesIn(kLongNames),
                         [](const auto& i) { return std::string(i.param.name); });

// Whether `text` is whole UTF-8: every lead byte followed by its continuation bytes.
bool whole_utf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || i + n > text.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

struct CutCase {
    const char* name;
    std::string text;
    std::size_t most;
    std::size_t want;
};

const CutCase kCuts[] = {
    {"fits", "abc", 3, 3},
    {"ascii", "abcdef", 4, 4},
    {"before_a_two_byte_character", "abc\xC3\xA9", 3, 3},
    {"inside_a_two_byte_character", "abc\xC3\xA9", 4, 3},
    {"inside_a_three_byte_character", "ab\xE6\x97\xA5", 4, 2},
    {"inside_a_four_byte_character", "a\xF0\x9F\x98\x80", 4, 1},
    {"after_a_whole_character", "\xE6\x97\xA5x", 3, 3},
    // Bytes that are no UTF-8 give back at most 3.
    {"continuation_bytes_only", "\x80\x80\x80\x80\x80\x80", 5, 5},
    {"shift_jis_pair", "\x93\xFA\x96\x7B", 1, 1},
};

class TraceCut : public testing::TestWithParam<CutCase> {};

TEST_P(TraceCut, KeepsWholeCharacters)
{
    const CutCase& c = GetParam();
    EXPECT_EQ(trace::character_cut(c.text, c.most), c.want);
}

INSTANTIATE_TEST_SUITE_P(Trace, TraceCut, testing::ValuesIn(kCuts),
                         [](const auto& i) { return std::string(i.param.name); });

// Texts of two-, three- and four-byte characters cut inside the line (at 96 bytes, in the
// call's arguments and in its reason) and at its end: the lines stay whole UTF-8, for
// every offset of the characters.
TEST_F(TraceTest, CutsNeverSplitAUtf8Character)
{
    const std::filesystem::path file = trace_to_file();
    for (const std::string unit : {"\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80"}) {
        for (std::size_t lead = 0; lead < 4; ++lead) {
            std::string name(lead, 'a');
            while (name.size() < 600)
                name += unit;
            const std::size_t before = read_text_file(file).size();
            EXPECT_EQ(run("zuvo_PCP2Load dst \"" + name + "\" 0 \"\""), "0");
            trace::clear_reasons();
            trace::note("%s", name.c_str());
            EXPECT_TRUE(whole_utf8(trace::reasons())) << unit.size() << " " << lead;
            trace::write_line(trace::reasons());
            trace::clear_reasons();
            const std::string lines = read_text_file(file).substr(before);
            EXPECT_TRUE(whole_utf8(lines)) << unit.size() << " " << lead;
            const std::size_t first_end = lines.find('\n');
            ASSERT_NE(first_end, std::string::npos);
            const std::string first = lines.substr(0, first_end);
            const std::string second = lines.substr(first_end + 1);
            // The call's line: the argument cut at up to 96 bytes, the name in the reason at
            // up to 48, then the reason whole.
            const std::size_t quote = first.find("...\"");
            ASSERT_NE(quote, std::string::npos);
            EXPECT_LE(quote, 26u + 96u);  // "zuvo_PCP2Load(3x1 8-bit, \"" and 96 bytes
            EXPECT_GT(quote, 26u + 96u - unit.size());
            const std::string reason = "...: the file cannot be opened, nothing drawn";
            const std::size_t subject = quote + 11;  // past `..."`, `, ""` and `): `
            ASSERT_GE(first.size(), subject + reason.size());
            const std::size_t name_bytes = first.size() - reason.size() - subject;
            EXPECT_LE(name_bytes, 48u);
            EXPECT_GT(name_bytes, 48u - unit.size());
            EXPECT_EQ(first.substr(subject), first.substr(26, name_bytes) + reason) << unit.size() << " " << lead;
            // The note's line: cut at the line's end.
            ASSERT_FALSE(second.empty());
            EXPECT_EQ(second.find('\n'), second.size() - 1);
            EXPECT_LE(second.size() - 1, trace::kMaxLine);
            EXPECT_GT(second.size() - 1, trace::kMaxLine - 3 - unit.size());
        }
    }
}

TEST_F(TraceTest, MemoryThatCannotBeHadIsToldApartFromALengthOf0)
{
    const std::filesystem::path file = trace_to_file();
    const char* files = "a.pcp = pcp QV00 2 1 0 0A 0B; z.pcp = pcp QV00 2 1 0 len 0 0A 0B";
    // Makes an allocation of the load fail. The file itself is sound, so the -100 comes from
    // memory alone, the same status that z.pcp gives for its length; only the trace lines tell the
    // two apart.
    mem::fail_allocation_after(1);
    EXPECT_EQ(run(R"(zuvo_PCP2Load dst "a.pcp" 0 "")", files), "-100");
    // Ends the forced failure, so the two refusals that follow come from the length field.
    mem::fail_allocation_after(0);
    EXPECT_EQ(run(R"(zuvo_PCP2Load dst "z.pcp" 0 ""; chibi_LoadQV 1 "z.pcp" -1 "")", files), "-100 -100");
    EXPECT_EQ(read_text_file(file),
              "zuvo_PCP2Load(3x1 8-bit, \"a.pcp\", \"\"): a.pcp: no memory for the length the stream gives, "
              "nothing drawn\n"
              "zuvo_PCP2Load(3x1 8-bit, \"z.pcp\", \"\"): z.pcp: the stream's length field is 0 or less, nothing "
              "drawn\n"
              "chibi_LoadQV(1, \"z.pcp\", -1, \"\"): z.pcp: the stream's length field is 0 or less, the slot is left "
              "empty\n");
}

TEST_F(TraceTest, CompressionWithoutMemoryTellsWhatItLeft)
{
    const std::filesystem::path file = trace_to_file();
    const char* files = "a.pcp = pcp QV00 2 1 0 0A 0B";
    EXPECT_EQ(run(R"(chibi_LoadQV 1 "a.pcp" -1 "")", files), "0");
    // Armed only after the load, so slot 1 holds a picture. Its 2 bytes do not fill a whole word,
    // and the rounding up needs the memory that is refused.
    mem::fail_allocation_after(1);
    // chibi_Compress returns 0 although it did nothing, so the two queries show the slot's state:
    // 0, and a reported 2 that comes back negated as -2.
    EXPECT_EQ(run("chibi_Compress 1; chibi_GetInfo 1 3; chibi_GetInfo 1 1"), "0 0 -2");
    mem::fail_allocation_after(0);
    EXPECT_EQ(read_text_file(file), "chibi_Compress(1): no memory to round the image up to whole words, the slot is "
                                    "as it was, not compressed\n");
}

// Without memory a capture leaves its slot empty and a save writes nothing; each says so.
TEST_F(TraceTest, CapturesAndSavesWithoutMemoryTellWhatTheyLeft)
{
    const std::filesystem::path file = trace_to_file();
    mem::fail_allocation_after(1);
    EXPECT_EQ(run("chibi_Get dst 2 4 1"), "0");
    mem::fail_allocation_after(1);
    EXPECT_EQ(run(R"(zuvo_PCPSaveD dst "out.pcp" 3 1)"), "-100");
    mem::fail_allocation_after(0);
    EXPECT_EQ(run("chibi_GetInfo 2 1"), "0");
    EXPECT_FALSE(files_.exists("out.pcp"));
    EXPECT_EQ(read_text_file(file), "chibi_Get(3x1 8-bit, 2, 4, 1): no memory for the 4x1 slot, the slot is left empty\n"
                                    "zuvo_PCPSaveD(3x1 8-bit, \"out.pcp\", 3, 1): no memory for the stream, nothing "
                                    "written\n");
}

// Quotes and backslashes inside a text are escaped, so that the text's end stays plain; a
// line break shows as '?'. A null text and a null screen are named as such.
TEST_F(TraceTest, ArgumentsShowAsTheScriptGaveThem)
{
    const std::filesystem::path file = trace_to_file();
    // Three bytes per pixel, which the trace shows as "24-bit".
    GuardedScreen screen(5, 2, 3);
    const std::string name = "a\"b\\c\nd.pcp";
    const char* empty = "";
    // Called directly and not through run, because the name holds a quote and a line break that
    // would have to survive the parsing of the call text.
    EXPECT_EQ(zuvo_PCP2Load(screen.slot(), reinterpret_cast<QvSlot>(name.c_str()), 0, reinterpret_cast<QvSlot>(empty)),
              0);
    // Zero in a slot is a null pointer for the screen and both texts. The call must still return 0
    // and write its line, with "(no name)" in place of the file.
    EXPECT_EQ(zuvo_PCP2BLoad(0, 0, -7, 0), 0);
    EXPECT_EQ(read_text_file(file),
              "zuvo_PCP2Load(5x2 24-bit, \"a\\\"b\\\\c?d.pcp\", \"\"): a\"b\\c?d.pcp: the file cannot be opened, "
              "nothing drawn\n"
              "zuvo_PCP2BLoad(no screen, null, -7, null): (no name) member -7: the file cannot be opened, nothing "
              "drawn\n");
}

TEST_F(TraceTest, ReasonsOfOneCallAreJoinedAndNotRepeated)
{
    trace::note("slot 11 is empty");
    trace::note("second");
    // Repeats a reason that is not the latest one, so comparing with the previous note alone would
    // not be enough; each reason keeps the place where it first appeared.
    trace::note("slot 11 is empty");
    // Differs from the first reason by a single digit and has to be kept as a reason of its own.
    trace::note("slot 1 is empty");
    trace::note("second");
    EXPECT_EQ(trace::reasons(), "slot 11 is empty; second; slot 1 is empty");
    trace::clear_reasons();
    EXPECT_TRUE(trace::reasons().empty());
}

}  // namespace
}  // namespace quorvel::test
