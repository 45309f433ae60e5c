// cli_test.cpp -- qvhost as a script writer meets it: messages for faulty scripts (with
// file and line), exit statuses, the transcript, what the host notices of the plug-in,
// files and the showcase index.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "host/host_support.h"

namespace quorvel::test {
namespace {

namespace fs = std::filesystem;

// Every script of tests/host/errors stops with exactly this message. The same scripts run
// through both builds in the win32 preset, which compares the messages between them.
struct ErrorCase {
    // Names the script without its extension. The same text becomes part of the scratch folder and
    // the name of the test instance, so it must be unique and hold just letters, digits and
    // underscores, as GoogleTest demands of parameter names.
    const char* file;
    // In this table 2 goes with messages that say "error:" and 1 with those that say "check
    // failed:".
    int code;
    const char* message;  // after "<path>:"
    // True for the rows whose transcript must show a call before the stop. The default lets the
    // other rows leave it out.
    bool calls_ran = false;
};

// A new script in tests/host/errors needs a row here, or the folder test below fails. Two rows sit
// right on a limit: 4294967296 is 2^32, one more than 32 bits can hold, and pixels from (6, 0) on
// a screen 8 wide have room for two values, at x 6 and 7.
constexpr ErrorCase kErrorScripts[] = {
    {"area_off_screen", 2, "2: error: expect: the area is not on the 8 x 8 screen 's'"},
    {"bad_escape", 2, "1: error: unknown escape \\q in a quoted text"},
    {"bad_integer", 2, "1: error: screen: <height> must be an integer, not ten"},
    {"bare_operation", 2, "3: error: unknown command zuvo_fset (operations are called with: call zuvo_fset ...)"},
    {"call_too_wide", 2, "1: error: call: argument 1 does not fit in 32 bits: 4294967296"},
    {"check_pixels", 1, "3: check failed: pixel (2, 1) of s is 13, expected 99 (the row reads 11 12 13)"},
    {"check_status", 1, "3: check failed: status is 0, expected 1", true},
    {"check_text", 1, "2: check failed: b holds \"\", expected \"0.1.7.12\""},
    {"colour_out_of_range", 2, "2: error: fill: <colour> must be 0..255 on the 8-bit screen 's', not 300"},
    {"defined_twice", 2, "3: error: screen: 's' is already defined (line 1)"},
    {"expect_without_call", 2, "2: error: expect: no call before this check"},
    {"extra_argument", 2, "2: error: pos: unexpected argument 3"},
    {"fifth_argument", 2, "1: error: call: zuvo_gcopy takes four arguments; 1 is a fifth"},
    {"ink_missing", 2, "2: error: art: no ink for 'X' (define it with: ink X <colour>)"},
    {"int_slot_screen", 2, "2: error: call: argument 1 of zuvo_gcopy takes an integer; 's' is a screen"},
    {"int_slot_text", 2, "1: error: call: argument 1 of zuvo_copyset takes an integer, not a quoted text"},
    {"missing_argument", 2, "2: error: rect: missing <height>"},
    {"missing_copy_source", 2, "1: error: copy: cannot read nothing-here.bin: No such file or directory"},
    {"missing_image", 2, "4: error: fill: cannot read does-not-exist.png: No such file or directory", true},
    {"palette_on_24bit", 2, "2: error: palette: 's' is a 24-bit screen; only 8-bit screens have a palette"},
    {"pixels_off_screen", 2, "2: error: expect: the pixels from (6, 0) reach off the 8 x 8 screen 's'"},
    {"screen_slot_integer", 2,
     "2: error: call: argument 1 of zuvo_fset takes a screen, not the integer 5 (null passes no address)"},
    {"size_out_of_range", 2, "1: error: screen: <width> must be 1..32768, not 0"},
    {"unclosed_quote", 2, "1: error: quoted text is not closed"},
    {"undefined_name", 2, "2: error: fill: no screen named 't'"},
    {"unknown_command", 2, "4: error: unknown command frobnicate"},
    {"unknown_operation", 2, "3: error: call: unknown operation zuvo_nothing"},
    {"wrong_kind", 2, "2: error: fill: 'v' is a var, not a screen"},
    {"write_into_missing_folder", 2, "2: error: write: cannot write no folder/x.bin: there is no folder no folder"},
};

// Adds nothing to its base; TEST_P needs a class of its own to carry the parameter type and to tie
// the instantiation to the test.
class ErrorScripts : public testing::TestWithParam<ErrorCase> {};

// Runs one faulty script through the real plug-in and compares the folder, the status, the error
// text and, by way of the transcript, whether a call was made before the stop.
TEST_P(ErrorScripts, StopWithTheirMessageAndStatus)
{
    const ErrorCase& c = GetParam();
    // The path is kept in a variable because the host puts it, exactly as given, in front of its
    // message.
    const std::string path = std::string(QV_SOURCE_DIR) + "/tests/host/errors/" + c.file + ".qvs";
    const std::string dir = scratch(std::string("errors-") + c.file);
    const fs::path before = fs::current_path();
    const HostRun r = run_qvhost({"--plugin", QVHOST_PLUGIN, "--transcript", "--dir", dir, path});
    EXPECT_EQ(fs::current_path(), before) << "the host returns to the folder it started in";
    EXPECT_EQ(r.code, c.code);
    // Equality, not a search: the host has to print this one line and nothing more, so a second
    // message after the first fault would fail here.
    EXPECT_EQ(r.err, path + ":" + c.message + "\n");
    // A fault that checking finds stops the script before its first call (unknown_command
    // and unknown_operation have calls before the faulty line); faults found while running
    // (a missing file, a failed expectation) come after the calls before them.
    EXPECT_EQ(r.out.find(": call ") != std::string::npos, c.calls_ran) << r.out;
}

// The name function gives each case the name of its script, so a failure or a test filter shows
// bad_escape and not an index.
INSTANTIATE_TEST_SUITE_P(Host, ErrorScripts, testing::ValuesIn(kErrorScripts),
                         [](const auto& i) { return std::string(i.param.file); });

// Guards the table against the folder. The parameterised tests are registered under
// Host/ErrorScripts, so this plain TEST can use the name ErrorScripts without mixing two fixture
// classes in one suite.
TEST(ErrorScripts, EveryFileOfTheFolderIsInTheTable)
{
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(std::string(QV_SOURCE_DIR) + "/tests/host/errors")) {
        ++files;
        const std::string stem = e.path().stem().string();
        EXPECT_TRUE(std::any_of(std::begin(kErrorScripts), std::end(kErrorScripts),
                                [&](const ErrorCase& c) { return stem == c.file; }))
            << stem;
    }
    // The loop shows that each file has a row; the equal count then shows that no row is left
    // without a file. Anything else put in the folder is counted too and fails the test.
    EXPECT_EQ(files, std::size(kErrorScripts));
}

// The fill pattern puts 10 * y + x + 1 at (x, y), so 11 to 18 is row 1 of src. Finding it in row 0
// of dst shows that the copy took the row it was asked for and did not merely copy the top one.
TEST(Host, ReportsCallsAndChecksOfAPassingScript)
{
    const HostRun r = run_script("passing", "screen src 8 4\nscreen dst 8 4\nfill src pattern\n"
                                            "call zuvo_fset src\ncall zuvo_tset dst\ncall zuvo_gcopy 0 1 8 1\n"
                                            "expect status 0\nexpect pixels dst 0 0 11 12 13 14 15 16 17 18\n");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The summary counts the expect commands as checks: one on the status, one on the pixels.
    EXPECT_NE(r.out.find("passing.qvs: 3 calls, 2 checks passed\n"), std::string::npos) << r.out;
}

// Compares the whole transcript, so any change to its format shows here. Values with one exact
// result are printed, while those the script checks by a range are replaced by that range, which
// keeps the transcript the same when such a value varies.
TEST(Host, TranscriptShowsStatusesChangesAndEveryByteAtTheEnd)
{
    // The stand-in returns status a for "zuvo_gcopy 0 a" and stores 42 for "zuvo_gcopy2 3 v".
    const HostRun r = run_script("transcript",
                                 "screen s 3 2\n"
                                 "var v 7\n"
                                 "var t\n"
                                 "buffer b 4 255\n"
                                 "call zuvo_fset s\n"
                                 "call zuvo_gcopy 0 5\n"
                                 "call zuvo_gcopy 0 6\n"
                                 "expect status 1..9\n"
                                 "call zuvo_gcopy2 3 v\n"
                                 "call zuvo_gcopy2 3 t\n"
                                 "expect var t 40..50\n"
                                 "call zuvo_gcopy 5 200\n"
                                 "call zuvo_gcopy2 3 b\n",
                                 {"--transcript"}, QVHOST_FAKE_PLUGIN);
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string path = std::string(QVHOST_TMP) + "/transcript/transcript.qvs";
    // The second zuvo_gcopy call returns 6, but the range check after it makes the line read 1..9.
    // In the same way t gets 42 like v, yet has no change line and ends as "checked by range". The
    // buffer starts as four bytes of 255 and takes 42 as a little-endian 32-bit integer, 2a 00 00
    // 00. Pixel 200 is c8, and the screen's hash is the same at the end because the last call
    // touches just the buffer.
    EXPECT_EQ(r.out, "== " + path + "\n"
                     "5: call zuvo_fset s -> status 0\n"
                     "6: call zuvo_gcopy 0 5 -> status 5\n"
                     "7: call zuvo_gcopy 0 6 -> status in 1..9\n"
                     "9: call zuvo_gcopy2 3 v -> status 0\n"
                     "  var v = 42\n"
                     "10: call zuvo_gcopy2 3 t -> status 0\n"
                     "12: call zuvo_gcopy 5 200 -> status 0\n"
                     "  screen s fnv 2d6344c40e804dc5\n"
                     "13: call zuvo_gcopy2 3 b -> status 0\n"
                     "  buffer b = 2a 00 00 00\n"
                     "end: 7 calls, 2 checks\n"
                     "screen s 3x2 8-bit fnv 2d6344c40e804dc5\n"
                     "  0: c8 00 00\n"
                     "  1: 00 00 00\n"
                     "var v = 42\n"
                     "var t checked by range\n"
                     "buffer b = 2a 00 00 00\n");
}

// The stand-in writes byte stride x (height - 1) of the array: with rows stored bottom-up,
// that is the first pixel of the top row.
TEST(Host, ScreensAreBottomUpAsThePlugInSeesThem)
{
    // With rows padded to a multiple of four bytes, as in a DIB, a row of 6 pixels takes 8 bytes,
    // so the write lands at byte 8 * 2 = 16 of the array. It must read back as pixel (0, 0), and
    // the area check makes sure that the two rows below stay 0.
    const HostRun r = run_script("bottom_up",
                                 "screen s 6 3\ncall zuvo_fset s\ncall zuvo_gcopy 5 77\n"
                                 "expect pixels s 0 0 77 0 0 0 0 0\nexpect area s 0 1 6 2 0\n",
                                 {}, QVHOST_FAKE_PLUGIN);
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST(Host, ScreenRecordsCarryAWindowUnlessToldNot)
{
    // The fake plug-in's zuvo_gcopy 6 answers 1 for the ordinary screen and 0 for the one made
    // with nowindow, so its status tells the two records apart.
    const HostRun r = run_script("window",
                                 "screen s 4 4\nscreen bare 4 4 nowindow\n"
                                 "call zuvo_fset s\ncall zuvo_gcopy 6\nexpect status 1\n"
                                 "call zuvo_fset bare\ncall zuvo_gcopy 6\nexpect status 0\n",
                                 {}, QVHOST_FAKE_PLUGIN);
    EXPECT_EQ(r.code, 0) << r.err;
}

// One kind of stray write: the call that makes the fake plug-in commit it, and what the host must
// say.
struct OutOfBounds {
    // Used for the script's name as well as the test's, so it has to be unique and fit for both.
    const char* name;
    // Must be a single line. It becomes the fifth line of the script, and the test looks for the
    // message at that position.
    const char* calls;
    const char* message;
};

// The first four rows damage the selected screen, the others an argument passed by address. A
// quoted text has no name to report, so its message is worded differently from that of the named
// text t.
constexpr OutOfBounds kOutOfBounds[] = {
    {"before_pixels", "call zuvo_gcopy 1", "zuvo_gcopy wrote outside what it was given: screen 's': bytes before the pixel array were written"},
    {"after_pixels", "call zuvo_gcopy 2", "zuvo_gcopy wrote outside what it was given: screen 's': bytes after the pixel array were written"},
    {"row_padding", "call zuvo_gcopy 3", "zuvo_gcopy wrote outside what it was given: screen 's': the padding of row 2 was written"},
    {"record", "call zuvo_gcopy 4", "zuvo_gcopy wrote outside what it was given: screen 's': the screen record was changed"},
    {"variable", "call zuvo_gcopy2 1 v", "zuvo_gcopy2 wrote outside what it was given: var 'v': bytes outside it were written"},
    {"text", "call zuvo_gcopy2 2 t", "zuvo_gcopy2 wrote outside what it was given: text 't': the text was written"},
    {"quoted_text", "call zuvo_gcopy2 2 \"abc\"", "zuvo_gcopy2 wrote into a quoted text it was given: the text was written"},
};

// Carries an OutOfBounds row to the test below.
class HostNotices : public testing::TestWithParam<OutOfBounds> {};

// None of these scripts has an expect command: the host itself must look around the memory it
// handed out and stop at the call that damaged it.
TEST_P(HostNotices, WritesOutsideWhatThePlugInWasGiven)
{
    const OutOfBounds& c = GetParam();
    // Four lines of setup come before the call, the same for each row, with v and t declared even
    // where the call does not use them. A width of 6 leaves padding at the end of the rows, which
    // the row_padding case needs.
    const HostRun r = run_script(std::string("bounds_") + c.name,
                                 std::string("screen s 6 3\nvar v\ntext t \"name\"\ncall zuvo_fset s\n") + c.calls + "\n",
                                 {}, QVHOST_FAKE_PLUGIN);
    // A stray write counts as a failed check, status 1, not as a faulty script, status 2.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(".qvs:5: check failed: " + std::string(c.message) + "\n"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Host, HostNotices, testing::ValuesIn(kOutOfBounds),
                         [](const auto& i) { return std::string(i.param.name); });

// The call to zuvo_fset comes first and the fake plug-in does export it. That it still does not
// run shows that all names are looked up beforehand, not each at its own call.
TEST(Host, BindsEveryOperationBeforeTheFirstCall)
{
    // The stand-in exports no zuvo_tset: the script stops before its first call runs.
    const HostRun r = run_script("missing_export", "screen s 4 4\ncall zuvo_fset s\ncall zuvo_tset s\n", {"--transcript"},
                                 QVHOST_FAKE_PLUGIN);
    EXPECT_EQ(r.code, 2);
    // The message names the plug-in by file name alone, so the folder is stripped from the
    // expected text.
    EXPECT_NE(r.err.find(".qvs:3: error: call: " + fs::path(QVHOST_FAKE_PLUGIN).filename().string() +
                         " has no export zuvo_tset\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find(": call "), std::string::npos) << r.out;
}

// The fake plug-in hands the second argument of zuvo_gcopy 0 back as the status, so each expect
// reads what really arrived.
TEST(Host, PassesValuesOfVariablesAndAddressesByKind)
{
    // $n is read when the call runs: 9 at first, -3 after the set. 0x7fffffff is the greatest
    // signed 32-bit value and comes back unchanged. 4294967295 is accepted as 32 bits, all of them
    // set, and reads as -1 when the status is taken as signed; one more is refused, as the
    // call_too_wide script shows.
    const HostRun r = run_script("values",
                                 "screen s 4 4\nvar n 9\ncall zuvo_fset s\ncall zuvo_gcopy 0 $n\nexpect status 9\n"
                                 "set n -3\ncall zuvo_gcopy 0 $n\nexpect status -3\n"
                                 "call zuvo_gcopy 0 0x7fffffff\nexpect status 2147483647\n"
                                 "call zuvo_gcopy 0 4294967295\nexpect status -1\n",
                                 {}, QVHOST_FAKE_PLUGIN);
    EXPECT_EQ(r.code, 0) << r.err;
}

// Both scripts go to one run of the host, and their order matters: the second must not see state
// that the first left in the plug-in.
TEST(Host, EachScriptMeetsAFreshlyLoadedPlugIn)
{
    const std::string scripts = std::string(QV_SOURCE_DIR) + "/tests/scripts/";
    const std::string dir = scratch("fresh");
    const HostRun r = run_qvhost(
        {"--plugin", QVHOST_PLUGIN, "--dir", dir, scripts + "state_a_select.qvs", scripts + "state_b_fresh.qvs"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The first script's checks alone would give status 0 too, so the second one's summary is
    // looked for to show that it ran to its end.
    EXPECT_NE(r.out.find("state_b_fresh.qvs: 8 calls, 5 checks passed"), std::string::npos) << r.out;
}

TEST(Host, ShowsAScreenArea)
{
    // The pattern is 10 * y + x + 1, so the area from (1, 1) starts with 12 and its next row with
    // 22. Without an area, show prints the whole screen, and a 24-bit screen is printed in
    // hexadecimal.
    const HostRun r = run_script("show", "screen s 4 3\nfill s pattern\nshow s 1 1 3 2\nscreen d 2 1 24\nfill d 0x0a0b0c\nshow d\n");
    EXPECT_EQ(r.code, 0) << r.err;
    // The host's summary begins with the script's path, which lies under QVHOST_TMP. Cutting there
    // leaves just what the two show commands printed.
    EXPECT_EQ(r.out.substr(0, r.out.find(std::string(QVHOST_TMP))),
              "s (1, 1) 3 x 2:\n   12  13  14\n   22  23  24\nd (0, 0) 2 x 1:\n  0x0a0b0c 0x0a0b0c\n");
}

// Takes files through each direction: bytes written, copied and checked, and screens of both
// depths saved as PNG and loaded again without loss.
TEST(Host, WritesReadsAndComparesFiles)
{
    const std::string dir = scratch("files");
    write_text(dir, "input.bin", std::string("\x01\x02\x03", 3));
    // The script's files land in a folder named after it below --dir, here work/files. The prefix
    // script: reaches the folder of the script itself, where input.bin was written. The raw file
    // has 30 * 5 = 150 bytes without padding, the array 32 * 5 = 160 with it.
    const HostRun r = run_qvhost({"--plugin", QVHOST_PLUGIN, "--dir", dir + "/work",
                                  write_text(dir, "files.qvs",
                                             "write made.bin 00ff 10 20\n"
                                             "expect file made.bin 00 ff 10 20\n"
                                             "expect size made.bin 4\n"
                                             "copy script:input.bin copied.bin\n"
                                             "expect file copied.bin 010203\n"
                                             "screen s 30 5\nfill s random 3\npalette s ramp 0 255 0 0 0 255 128 0\n"
                                             "save s png s.png\nsave s raw s.raw\nsave s array s.dib\n"
                                             "expect size s.raw 150\nexpect size s.dib 160\n"
                                             "screen back 30 5\nfill back image s.png\nexpect same s back\n"
                                             "palette back image s.png\n"
                                             "screen deep 30 5 24\nfill deep random 4\nsave deep png deep.png\n"
                                             "screen deep2 30 5 24\nfill deep2 image deep.png\nexpect same deep deep2\n")});
    EXPECT_EQ(r.code, 0) << r.err;
    // The array as the host holds it: the bottom row first, each row padded to 32 bytes.
    const std::string raw = read_text(dir + "/work/files/s.raw");
    const std::string dib = read_text(dir + "/work/files/s.dib");
    // The sizes are asserted before the rows are cut out, because substr throws when its start
    // lies past the end of the string.
    ASSERT_EQ(raw.size(), 150u);
    ASSERT_EQ(dib.size(), 160u);
    // The raw file starts with the top row, so its bottom row is at 4 * 30 = 120, and the array
    // must begin with it.
    EXPECT_EQ(dib.substr(0, 30), raw.substr(120, 30));
    // The last row of the array starts at 4 * 32 = 128 and must be the top row of the raw file.
    EXPECT_EQ(dib.substr(128, 30), raw.substr(0, 30));
    // After a finished save no file with the added .part may be left beside the PNG.
    EXPECT_FALSE(fs::exists(dir + "/work/files/s.png.part"));
}

// None of the three image colours is in the palette exactly, so a search for equal colours would
// find nothing.
TEST(Host, ImagesOnAnIndexedScreenTakeTheNearestColourOfItsPalette)
{
    // The ramp first makes all 256 entries the same grey, which leaves 9, 10 and 0 as the sole
    // rivals. Red ff0000 is 5 away from entry 9 in each channel, green 10f010 is 16, 15 and 16
    // away from entry 10, and black is 1 away from entry 0 in each, hence 9 10 0.
    const HostRun r = run_script("nearest",
                                 "screen deep 3 1 24\nfill deep 0xff0000\nrect deep 1 0 1 1 0x10f010\nrect deep 2 0 1 1 0x000000\n"
                                 "save deep png deep.png\n"
                                 "screen s 3 1\npalette s ramp 0 255 128 128 128 128 128 128\n"
                                 "palette s set 9 250 5 5\npalette s set 10 0 255 0\npalette s set 0 1 1 1\n"
                                 "fill s image deep.png\nexpect pixels s 0 0 9 10 0\n");
    EXPECT_EQ(r.code, 0) << r.err;
}

// Status 3 stands for a command line or plug-in the host cannot start with, 2 for a script that
// cannot be opened, and 0 for help and version.
TEST(Host, CommandLineFaults)
{
    const std::string dir = scratch("command_line");
    const std::string good = write_text(dir, "good.qvs", "screen s 4 4\n");
    // The C library's own file (through its link map: under a sanitizer the C functions
    // this program calls are the sanitizer's), which every host process has loaded.
    void* c_handle = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD gives a handle just when the library is already in the process and null
    // otherwise, so this also checks what the case below relies on.
    ASSERT_NE(c_handle, nullptr);
    link_map* c_map = nullptr;
    ASSERT_EQ(dlinfo(c_handle, RTLD_DI_LINKMAP, &c_map), 0);
    // Copied into a string while the handle is still held, since the link map belongs to the
    // loader.
    const std::string c_library = c_map->l_name;
    // Gives back the reference that dlopen took; the C library itself stays loaded.
    dlclose(c_handle);
    struct {
        std::vector<std::string> args;
        int code;
        // A part of the error text, not all of it: some messages begin with a path, and others go
        // on with the loader's own words.
        std::string err;
    } const cases[] = {
        {{"--frobnicate", good}, 3, "qvhost: unknown option --frobnicate\n"},
        {{}, 3, "qvhost: no script given\n"},
        {{"--dir"}, 3, "qvhost: --dir needs a value\n"},
        {{"--dir", dir, "--showcase", dir, good}, 3, "qvhost: --dir and --showcase do not go together"},
        {{"--plugin", QVHOST_PLUGIN, "--plain-names", good}, 3, "cannot load the plug-in: --plain-names is for the Windows build"},
        {{"--plugin", dir + "/none.so", good}, 3, "cannot load the plug-in: "},
        // Libraries that load but are not the plug-in: one of the host's own (already in
        // the process) and one that is not.
        {{"--plugin", c_library, good}, 3, c_library + " is not the quorvel plug-in: it has no zuvo_fset\n"},
        {{"--plugin", QVHOST_OTHER_LIBRARY, good}, 3,
         "qvhost_other_library.so is not the quorvel plug-in: it has no zuvo_fset\n"},
        {{"--plugin", QVHOST_PLUGIN, dir + "/absent.qvs"}, 2, "absent.qvs: error: cannot open the script\n"},
        {{"--plugin", QVHOST_PLUGIN, dir + "/work"}, 2, "work: error: cannot open the script\n"},
    };
    // Made before the runs, for the check after the loop.
    fs::create_directories(dir + "/empty");
    for (const auto& c : cases) {
        const HostRun r = run_qvhost(c.args);
        EXPECT_EQ(r.code, c.code) << c.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // A folder stands for the scripts in it, so an empty one leaves nothing to run and gets the
    // status of a command line without a script.
    const HostRun empty = run_qvhost({dir + "/empty"});
    EXPECT_EQ(empty.code, 3);
    EXPECT_NE(empty.err.find("no *.qvs script in"), std::string::npos) << empty.err;
    // Help and version are asked for, not faults, so they are looked for in the ordinary output.
    const HostRun help = run_qvhost({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("usage: qvhost"), std::string::npos);
    const HostRun version = run_qvhost({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, std::string("qvhost ") + QV_VERSION_TEXT + " (native)\n");
}

// A script is read a line at a time in each pass: one of any length runs, with as many
// quoted texts in its calls as it likes; only a single line is held whole, and one longer
// than 16 MiB is refused with its number.
struct LongScript {
    // Names the script, its folder and the test instance.
    const char* name;
    std::string text;
    int code;
    // Empty for a script that is refused, and then nothing at all may be printed.
    std::string out;  // after "<path>: ", when it runs
    // Empty for a script that runs, and then the error output must be empty too.
    std::string err;  // after "<path>:", when it stops
};

// Builds the texts in code because they are over 16 MiB each. GoogleTest calls this when it
// registers the tests, even if a filter leaves these out.
std::vector<LongScript> long_scripts()
{
    // Each of the 20000 calls carries a different quoted text, so none can stand for another.
    std::string calls = "screen s 8 4\n";
    for (int i = 0; i < 20000; ++i)
        calls += "call zuvo_fset s \"" + std::to_string(i) + "\"\n";
    // Comment lines of 1 KiB take it past 16 MiB.
    std::string padded = calls;
    // One '#', 1022 letters and the newline make 1024 bytes.
    const std::string comment = "#" + std::string(1022, 'x') + "\n";
    // Stops beyond 17 MiB, well clear of the 16 MiB that apply to a single line.
    while (padded.size() <= (17u << 20))
        padded += comment;
    // This call and check come after the padding, so the count of 20001 calls and 1 check is
    // reached only if the script is read to its end.
    padded += "call zuvo_tset s \"last\"\nexpect status 0\n";
    // The '#' and the space bring the second line to 16 MiB + 2 bytes, just over the limit. Being
    // a comment does not spare it.
    const std::string long_line = "screen s 8 4\n# " + std::string(16u << 20, 'x') + "\nfill s 3\n";
    return {
        {"over_16_mib", padded, 0, "20001 calls, 1 checks passed\n", ""},
        {"line_over_16_mib", long_line, 2, "", "2: error: the line is longer than 16 MiB\n"},
    };
}

class LongScripts : public testing::TestWithParam<LongScript> {};

// Both outputs are compared whole, so a refused script may not print a summary and one that runs
// may not print a warning.
TEST_P(LongScripts, RunInOnePieceOrStopAtTheLongLine)
{
    const LongScript& c = GetParam();
    const HostRun r = run_script(c.name, c.text);
    const std::string path = std::string(QVHOST_TMP) + "/" + c.name + "/" + c.name + ".qvs";
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(r.out, c.out.empty() ? "" : path + ": " + c.out);
    EXPECT_EQ(r.err, c.err.empty() ? "" : path + ":" + c.err);
}

INSTANTIATE_TEST_SUITE_P(Host, LongScripts, testing::ValuesIn(long_scripts()),
                         [](const auto& i) { return std::string(i.param.name); });

// Follows the plug-in's trace into the three places where the host shows it: the transcript, the
// plain output and the showcase index.
TEST(Host, TraceShowsWhatThePlugInRefused)
{
    // Both refused calls still return status 0, so the status alone cannot tell that nothing was
    // drawn. The last call is not refused and must leave no trace.
    const std::string script = "screen s 3 1\n"
                               "call zuvo_PCP2Load s \"none.pcp\" null \"\"\n"
                               "expect status 0\n"
                               "call chibi_Put s 4\n"
                               "call zuvo_fset s\n";
    // The trace lists the screen by size and depth and leaves out the null argument between the
    // two texts.
    const std::string load_line =
        "zuvo_PCP2Load(3x1 8-bit, \"none.pcp\", \"\"): none.pcp: the file cannot be opened, nothing drawn\n";
    const std::string put_line = "chibi_Put(3x1 8-bit, 4): slot 4 is empty, nothing drawn\n";

    // In a transcript each trace line has to follow its call directly, under the same script line
    // number, which is why the call and its trace are searched as one text.
    const HostRun transcript = run_script("trace", script, {"--trace", "--transcript"});
    EXPECT_EQ(transcript.code, 0) << transcript.err;
    EXPECT_NE(transcript.out.find("2: call zuvo_PCP2Load s \"none.pcp\" null \"\" -> status 0\n2: trace: " + load_line),
              std::string::npos)
        << transcript.out;
    EXPECT_NE(transcript.out.find("4: call chibi_Put s 4 -> status 0\n4: trace: " + put_line), std::string::npos)
        << transcript.out;
    EXPECT_EQ(transcript.out.find("5: trace:"), std::string::npos) << transcript.out;
    // Also means that this test has to be started without QUORVEL_TRACE set.
    EXPECT_EQ(std::getenv("QUORVEL_TRACE"), nullptr) << "the host leaves the environment as it found it";

    // Without a transcript there are no call lines to follow, so each trace line carries the
    // script's path, and the two stand next to each other.
    const HostRun plain = run_script("trace", script, {"--trace"});
    const std::string path = (fs::path(QVHOST_TMP) / "trace" / "trace.qvs").string();
    EXPECT_NE(plain.out.find(path + ":2: trace: " + load_line + path + ":4: trace: " + put_line), std::string::npos)
        << plain.out;

    // Without --trace the same refusals stay silent.
    const HostRun untraced = run_script("trace", script, {"--transcript"});
    EXPECT_EQ(untraced.out.find("trace:"), std::string::npos) << untraced.out;

    const std::string dir = scratch("trace-showcase");
    const std::string file = write_text(dir, "refusals.qvs", script);
    const HostRun shown = run_qvhost({"--plugin", QVHOST_PLUGIN, "--trace", "--showcase", dir + "/out", file});
    EXPECT_EQ(shown.code, 0) << shown.err;
    const std::string index = read_text(dir + "/out/index.html");
    // The index gives the number of lines and then each with its script line number, but without
    // the word "trace:".
    EXPECT_NE(index.find("the plug-in's trace: 2 lines"), std::string::npos) << index;
    EXPECT_NE(index.find("4: chibi_Put(3x1 8-bit, 4): slot 4 is empty, nothing drawn"), std::string::npos) << index;
}

// Runs the same folder twice into the same output folder, first with a faulty a_scene and then
// with it corrected, and reads the index after the second run.
TEST(Host, ShowcaseIndexShowsEachImageBesideItsLines)
{
    const std::string dir = scratch("showcase");
    fs::create_directories(dir + "/examples");
    write_text(dir + "/examples", "a_scene.qvs",
               "# A scene.\n#\n# Second paragraph.\n\nscreen s 8 8\nfill s 3\nsave s png one.png\n\n"
               "rect s 0 0 4 4 <9>\nsave s png two.png\nsave s png \"three & more.png\"\nfill s 1\n");
    // The failing check stands between two saves, so first.png is written and never.png is not.
    write_text(dir + "/examples", "b_failing.qvs", "screen s 8 8\nsave s png first.png\nexpect area s 0 0 8 8 5\nsave s png never.png\n");
    // Without the .qvs extension it must not be taken for a script; the summary still counts two.
    write_text(dir + "/examples", "notes.txt", "not a script");
    const HostRun r = run_qvhost({"--plugin", QVHOST_PLUGIN, "--showcase", dir + "/out", dir + "/examples"});
    // a_scene has a fault on its line 9 and does not run; b_failing runs up to its check.
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("a_scene.qvs:9: error: rect: <colour> must be an integer, not <9>\n"), std::string::npos) << r.err;
    // The count is of the saves in scripts that got past checking, written or not: none from
    // a_scene, and first.png and never.png from b_failing.
    EXPECT_NE(r.out.find("showcase: 2 scripts, 2 images; index at " + dir + "/out/index.html"), std::string::npos) << r.out;

    // Fix the fault; the failing check of b_failing stays.
    write_text(dir + "/examples", "a_scene.qvs",
               "# A scene.\n#\n# Second paragraph.\n\nscreen s 8 8\nfill s 3\nsave s png one.png\n\n"
               "rect s 0 0 4 4 9\nsave s png two.png\nsave s png \"three & more.png\"\nfill s 1\n");
    const HostRun again = run_qvhost({"--plugin", QVHOST_PLUGIN, "--showcase", dir + "/out", dir + "/examples"});
    EXPECT_EQ(again.code, 1) << again.err;
    // The three saves of a_scene now join the two of b_failing, which gives 5, although never.png
    // is still not written.
    EXPECT_NE(again.out.find("showcase: 2 scripts, 5 images"), std::string::npos) << again.out;
    const std::string html = read_text(dir + "/out/index.html");
    // The comment at the head of a script becomes its text in the index, and a bare '#' starts a
    // new paragraph.
    EXPECT_NE(html.find("<p>A scene.\n</p>\n<p>Second paragraph.\n</p>"), std::string::npos) << html;
    // A block holds the lines since the last save, up to and including the save that made the
    // image beside it.
    EXPECT_NE(html.find("<pre>screen s 8 8\nfill s 3\nsave s png one.png</pre>\n<figure><img src=\"a_scene/one.png\""),
              std::string::npos)
        << html;
    // Saves that follow each other share one block.
    EXPECT_NE(html.find("<pre>rect s 0 0 4 4 9\nsave s png two.png\nsave s png &quot;three &amp; more.png&quot;</pre>\n"
                        "<figure><img src=\"a_scene/two.png\""),
              std::string::npos)
        << html;
    // The name is percent-encoded in the image address, while the script's lines above escape the
    // same '&' as &amp;.
    EXPECT_NE(html.find("<img src=\"a_scene/three%20%26%20more.png\""), std::string::npos) << html;
    // Lines after the last save get a block of their own without an image, so the index shows the
    // script in full.
    EXPECT_NE(html.find("<pre>fill s 1</pre>\n</div>"), std::string::npos) << html;
    EXPECT_NE(html.find("b_failing.qvs:3: check failed: pixel (0, 0) of s is 0, expected 5"), std::string::npos) << html;
    EXPECT_NE(html.find("<img src=\"b_failing/first.png\""), std::string::npos) << html;
    // An image the script did not get to keeps its place and caption, marked as not written.
    EXPECT_NE(html.find("<p class=\"missing\">not written</p><figcaption>never.png"), std::string::npos) << html;
    // On disk the file has its plain name; the encoding is for the page alone.
    EXPECT_TRUE(fs::exists(dir + "/out/a_scene/three & more.png"));
}

}  // namespace
}  // namespace quorvel::test
