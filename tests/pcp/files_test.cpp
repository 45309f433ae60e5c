// files_test.cpp -- PCP files and QVX containers through the operations: the shared cases,
// the reasons a stream or a container is refused, memory failures and safe saving.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "cases/pcp_cases.h"
#include "common/memory.h"
#include "common/replace_file.h"
#include "pack/pack.h"
#include "pcp/codec.h"
#include "pcp/container.h"
#include "pcp/container_writer.h"
#include "pcp/files.h"
#include "support/call_script.h"
#include "support/guarded_screen.h"
#include "support/native_ops.h"
#include "support/pack_writer.h"
#include "support/pcp_case_check.h"
#include "support/pcp_case_runner.h"
#include "support/qvx_writer.h"
#include "support/temp_dir.h"

namespace quorvel::test {
namespace {

// Exercises the PCP stream and QVX container operations on real files in temporary folders, both
// through the exported calls and through the readers and writer beneath them. Table-driven suites
// pair a parameterized fixture with a list of named cases, while single tests build their own
// files, act on a guarded screen and compare statuses, pictures and file bytes. The tests share
// process-wide state: the library state, the injected allocation failure, the allocation limit and
// the current folder. Fixtures therefore reset the library before each test and undo the
// injections afterwards, even when an assertion ends the body early.
class PcpFiles : public testing::TestWithParam<PcpFileCase> {
protected:
    void SetUp() override { reset_all_state(); }
    void TearDown() override { mem::fail_allocation_after(0); }
};

TEST_P(PcpFiles, GiveTheStatusesPicturesAndFilesOfTheCase)
{
    const PcpFileCase& c = GetParam();
    TempDir dir;
    const PcpCaseOutcome out = run_pcp_file_case(c, native_op, dir.path());
    expect_pcp_outcome(c, out);
}

INSTANTIATE_TEST_SUITE_P(Pcp, PcpFiles, testing::ValuesIn(kPcpFileCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Each case is a small script: screens are made, calls run on them, and one named screen is
// compared as a whole, so changes outside the filtered area show up too.
class RowFilter : public testing::TestWithParam<CallCase> {
protected:
    void SetUp() override { reset_all_state(); }
};

TEST_P(RowFilter, ChangesTheAreaInPlace)
{
    const CallCase& c = GetParam();
    CallRunner run(native_op);
    run.make_screens(c.screens);
    // Every call of the script must answer 0, not just the last one.
    for (const std::int32_t r : run.run(c.calls))
        EXPECT_EQ(r, 0);
    EXPECT_EQ(run.screen(c.check).picture(), c.want);
    EXPECT_TRUE(run.guards_intact());
}

INSTANTIATE_TEST_SUITE_P(Pcp, RowFilter, testing::ValuesIn(kRowFilterCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Reads four bytes in little-endian order, so 15 00 00 00 gives 21. The at() calls throw when
// fewer than four bytes remain instead of reading past the end.
std::uint32_t load_u32(const Bytes& b, std::size_t at)
{
    // Each byte is widened to unsigned 32 bits before it is shifted; left as a promoted int, a
    // byte of 0x80 or more shifted by 24 would reach the sign bit.
    return static_cast<std::uint32_t>(b.at(at)) | (static_cast<std::uint32_t>(b.at(at + 1)) << 8) |
           (static_cast<std::uint32_t>(b.at(at + 2)) << 16) | (static_cast<std::uint32_t>(b.at(at + 3)) << 24);
}

// The files of a folder, for checking that nothing was left behind.
std::vector<std::string> listing(const TempDir& dir)
{
    std::vector<std::string> names;
    // Not recursive: a subfolder appears as one name and its contents are not listed.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    // Directory iteration has no specified order, so the names are sorted to compare equal to a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Makes a fresh temporary folder the current one, which lets tests hand bare names such as "a.pcp"
// to the calls while dir_ writes and reads the same files.
class PcpFileOps : public testing::Test {
protected:
    void SetUp() override
    {
        reset_all_state();
        // Must be remembered before the switch on the next line, as TearDown returns to it.
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    void TearDown() override
    {
        mem::fail_allocation_after(0);
        // TearDown runs before dir_ is destroyed, so the process has already left the temporary
        // folder by then.
        std::filesystem::current_path(previous_);
    }

    // The calls take text as a pointer carried in an integer argument. The characters must outlive
    // the call, which string literals do.
    static QvSlot text(const char* s) { return reinterpret_cast<QvSlot>(s); }

    TempDir dir_;
    std::filesystem::path previous_;
};

// Both loaders must answer -100 and leave the screen at 9 9. The container load is then repeated
// with the failure switched off, which proves that the file itself was good.
TEST_F(PcpFileOps, LoadersAnswer100WhenTheStreamsMemoryFails)
{
    dir_.write("a.pcp", pcp_stream("QV00", 2, 1, 0, from_hex("0A 0B")));
    dir_.write("box.qvx", build_qvx({pcp_stream("QV00", 2, 1, 0, from_hex("0A 0B"))}));
    GuardedScreen s(2, 1, 1, 9);
    mem::fail_allocation_after(1);
    EXPECT_EQ(zuvo_PCP2Load(s.slot(), text("a.pcp"), 0, text("")), -100);
    // Armed anew so that the second loader meets its own failure, whatever the first load used up.
    mem::fail_allocation_after(1);
    EXPECT_EQ(zuvo_PCP2BLoad(s.slot(), text("box.qvx"), 0, text("")), -100);
    EXPECT_EQ(s.picture(), "9 9");
    mem::fail_allocation_after(0);
    EXPECT_EQ(zuvo_PCP2BLoad(s.slot(), text("box.qvx"), 0, text("")), 0);
    EXPECT_EQ(s.picture(), "10 11");
}

// The stream memory of one load serves the next one that fits in it; a longer stream
// needs memory of its own (and answers 100 without it), and a damaged one costs nothing.
TEST_F(PcpFileOps, AStreamsMemoryServesTheNextLoadThatFits)
{
    dir_.write("a.pcp", pcp_stream("QV00", 2, 1, 0, from_hex("0A 0B")));
    dir_.write("b.pcp", pcp_stream("QV00", 2, 1, 0, from_hex("0C 0D")));
    dir_.write("wide.pcp", pcp_stream("QV00", 4, 1, 0, from_hex("01 02 03 04")));
    GuardedScreen s(4, 1, 1, 9);
    // Runs with memory available, so that a buffer large enough for a 21-byte stream (19 of
    // header, 2 of pixels) exists before the failure is armed.
    ASSERT_EQ(zuvo_PCP2Load(s.slot(), text("a.pcp"), 0, text("")), 0);
    mem::fail_allocation_after(1);
    // b.pcp is also 21 bytes long and fits the kept buffer, so the armed failure is not reached.
    EXPECT_EQ(zuvo_PCP2Load(s.slot(), text("b.pcp"), 0, text("")), 0);
    EXPECT_EQ(s.picture(), "12 13 9 9");
    // This stream has 23 bytes, two more than the buffer holds, so memory is requested and the
    // failure still pending from above strikes. The picture of b.pcp must survive it.
    EXPECT_EQ(zuvo_PCP2Load(s.slot(), text("wide.pcp"), 0, text("")), -100);
    EXPECT_EQ(s.picture(), "12 13 9 9");
    mem::fail_allocation_after(0);
    EXPECT_EQ(zuvo_PCP2Load(s.slot(), text("wide.pcp"), 0, text("")), 0);
    EXPECT_EQ(s.picture(), "1 2 3 4");
}

TEST_F(PcpFileOps, ALengthTheFileCannotBackIsRefusedBeforeAnyAllocation)
{
    // Were memory asked for, the injected failure would answer 100.
    dir_.write("huge.pcp", pcp_stream("QV00", 2, 1, 0, from_hex("0A 0B"), 0x7FFFFFF0));
    // The member claims 4000 bytes, but the whole container is 33: 8 of header, 4 of offset table
    // and 21 of stream.
    dir_.write("box.qvx", build_qvx({pcp_stream("QV00", 2, 1, 0, from_hex("0A 0B"), 4000)}));
    GuardedScreen s(2, 1, 1, 9);
    mem::fail_allocation_after(1);
    // A refused stream answers 0 just as a drawn one does, so the status alone proves nothing; the
    // untouched 9 9 below is what shows the refusal.
    EXPECT_EQ(zuvo_PCP2Load(s.slot(), text("huge.pcp"), 0, text("")), 0);
    EXPECT_EQ(zuvo_PCP2BLoad(s.slot(), text("box.qvx"), 0, text("")), 0);
    EXPECT_EQ(s.picture(), "9 9");
}

// ---- length fields that claim far more than decoding can need --------------------------

// A stream whose length field claims what a sparse file of 2 GiB - 1 bytes backs: every
// loader reads and allocates no more than the picture can need (the allocation limit
// would otherwise answer 100), and draws it.
struct BoundedCase {
    const char* name;
    Bytes stream;         // written at the start of the file, or as member 0 of a container
    bool in_container;
    const char* calls;    // with screen `dst`
    const char* want;     // dst afterwards
    std::size_t limit;    // the allocation limit: what decode_bound() allows the stream
};

// Builds cases whose true streams are tiny while their length fields claim nearly 2 GiB. The first
// four allow only the usual bound, the last two need the larger one for records of length 0.
std::vector<BoundedCase> bounded_cases()
{
    constexpr std::int32_t kClaim = 0x7FFFFFFF;
    // 10 x 1, the worked example: eight 1s as one fill record, then 2 and 3. A stream of
    // fill records can need 19 + 7 bytes a pixel.
    const Bytes example = from_hex("01 08 00 00 00 00 00 02 03");
    // 2 x 1 behind four fill records of length 0 (19, 26, 33, 40): 49 bytes, more than
    // 19 + 7 x 2, which only the bound for records of length 0 allows.
    const Bytes empty_runs = from_hex("05 00 00 00 1A 00 00 05 00 00 00 21 00 00 05 00 00 00 28 00 00"
                                      "05 00 00 00 00 00 00 0C 0D");
    // 89 bytes for 10 x 1 pixels. The example stream takes only 28 (19 + 9), so it fits whole
    // within this limit.
    const std::size_t example_usual = 19 + 7 * 10;
    // 16,777,224 bytes: the pixel count 2, plus 0xFFFFFF, plus 7, the same sum that PcpDecodeBound
    // checks for the larger bound.
    const std::size_t empty_most = 2 + 0xFFFFFF + 7;
    const char* load = R"(zuvo_PCP2Load dst "big.bin" 0 "")";
    const char* member = R"(zuvo_PCP2BLoad dst "big.bin" 0 "")";
    // Slot loads do not draw on a screen, so chibi_Put copies slot 3 to dst and the same picture
    // check serves file and slot loaders.
    const char* slot = R"(chibi_LoadQV 3 "big.bin" -1 ""; chibi_Put dst 3)";
    const char* slot_member = R"(chibi_LoadQVX 3 "big.bin" 0 -1; chibi_Put dst 3)";
    const Bytes ex = pcp_stream("QV00", 10, 1, 19, example, kClaim);
    // In a container with one member the stream starts at 8 + 4 = 12. Claiming 12 bytes less makes
    // it end exactly at the file's last byte; the full claim would run past it.
    const Bytes ex_member = pcp_stream("QV00", 10, 1, 19, example, kClaim - 12);
    const Bytes runs = pcp_stream("QV01", 2, 1, 19, empty_runs, kClaim);
    const char* ex_picture = "1 1 1 1 1 1 1 1 2 3";
    return {
        {"file_load", ex, false, load, ex_picture, example_usual},
        {"container_member_load", ex_member, true, member, ex_picture, example_usual},
        {"slot_load", ex, false, slot, ex_picture, example_usual},
        {"slot_container_member_load", ex_member, true, slot_member, ex_picture, example_usual},
        {"file_load_through_empty_records", runs, false, load, "12 13 9 9 9 9 9 9 9 9", empty_most},
        {"slot_load_through_empty_records", runs, false, slot, "12 13 9 9 9 9 9 9 9 9", empty_most},
    };
}

class BoundedLoad : public PcpFileOps, public testing::WithParamInterface<BoundedCase> {
protected:
    void TearDown() override
    {
        // Lifted here as well as in the test body, because a failed ASSERT leaves the body early
        // and the limit would otherwise hold for later tests.
        mem::limit_allocations(0);
        PcpFileOps::TearDown();
    }
};

TEST_P(BoundedLoad, ReadsNoMoreThanThePictureCanNeed)
{
    const BoundedCase& c = GetParam();
    const Bytes head = c.in_container ? build_qvx({c.stream}) : c.stream;
    // Guards the case table: a limit above what the header permits would let a loader that reads
    // too much pass. Only the 19 header bytes are handed over, as the bound depends on nothing
    // behind them.
    ASSERT_GE(pcp::decode_bound({c.stream.data(), 19}).most, c.limit);
    const std::string path = dir_.write("big.bin", head);
    std::filesystem::resize_file(path, 0x7FFFFFFF);  // sparse: no disk space is taken
    CallRunner run(native_op);
    run.make_screens("dst 10x1 fill 9");
    // Set after the file and the screens have been made and lifted before the pictures are
    // compared, so the limit covers the loader calls and not the test's own work.
    mem::limit_allocations(c.limit);
    for (const std::int32_t r : run.run(c.calls))
        EXPECT_EQ(r, 0);
    mem::limit_allocations(0);
    EXPECT_EQ(run.screen("dst").picture(), c.want);
    EXPECT_TRUE(run.guards_intact());
}

INSTANTIATE_TEST_SUITE_P(Pcp, BoundedLoad, testing::ValuesIn(bounded_cases()),
                         [](const auto& i) { return std::string(i.param.name); });

// Checks both bounds of decode_bound: "usual", a fixed cost per pixel, and "most", which leaves
// room for records of length 0.
TEST(PcpDecodeBound, FollowsFromTheHeader)
{
    struct Case {
        const char* tag;
        std::int32_t w, h;
        std::size_t usual, most;
    };
    // With '0' as the tag's third character a pixel can cost 7 bytes, with '1' it costs 6: 4 x 3
    // under QV01 gives 19 + 84, and 10 x 1 under QV10 gives 19 + 60. For 4000 x 4000 the product
    // would be 112,000,000, so "usual" is capped at "most", 32,777,222.
    const Case cases[] = {
        {"QV00", 10, 1, 19 + 70, 10 + 0xFFFFFF + 7},
        {"QV01", 4, 3, 19 + 84, 12 + 0xFFFFFF + 7},
        {"QV10", 10, 1, 19 + 60, 10 + 0xFFFFFF + 6},
        {"QV11", 1, 1, 19 + 6, 1 + 0xFFFFFF + 6},
        // Large pictures: W x H x 7 would pass the bound for records of length 0.
        {"QV00", 4000, 4000, 16000000 + 0xFFFFFF + 7, 16000000 + 0xFFFFFF + 7},
        // Headers pcp_decode refuses need no byte behind them.
        {"QV02", 10, 1, 19, 19},
        {"QV00", 0, 1, 19, 19},
        {"QV00", 8192, 4096, 19, 19},
    };
    for (const Case& c : cases) {
        // The stream is built with no pixel data at all, since the bound has to follow from the
        // header alone.
        const Bytes s = pcp_stream(c.tag, c.w, c.h, 0, {});
        const pcp::DecodeBound b = pcp::decode_bound(s);
        EXPECT_EQ(b.usual, c.usual) << c.tag << " " << c.w << "x" << c.h;
        EXPECT_EQ(b.most, c.most) << c.tag << " " << c.w << "x" << c.h;
    }
    // Four bytes are less than a header, yet the answer is still 19, the size a caller has to read
    // before it can learn more.
    EXPECT_EQ(pcp::decode_bound(from_hex("51 56 30 30")).most, 19u);
}

// Both savers must answer -100 without having touched the target, and the folder listing shows
// that no partly written file was left beside it.
TEST_F(PcpFileOps, SaversAnswer100WhenMemoryFailsAndKeepTheOldFile)
{
    dir_.write("old.pcp", from_hex("00 11 22"));
    GuardedScreen s(4, 4, 1, 5);
    for (const auto save : {&zuvo_PCPSaveA, &zuvo_PCPSaveD}) {
        // Armed inside the loop so that each saver faces the failure on its own first allocation.
        mem::fail_allocation_after(1);
        EXPECT_EQ(save(s.slot(), text("old.pcp"), 4, 4), -100);
        EXPECT_EQ(to_hex(dir_.read("old.pcp")), "00 11 22");
        EXPECT_EQ(listing(dir_), std::vector<std::string>{"old.pcp"});
    }
}

TEST_F(PcpFileOps, AFailedWriteKeepsWhatStoodThereAndLeavesNoPartialFile)
{
    // A folder cannot be replaced by a file; the folder and what it holds stay.
    std::filesystem::create_directory(dir_.path() / "taken");
    // Gives the folder some content, so that a saver which deleted or emptied it on the way to
    // failing would be noticed.
    dir_.write("taken/inner.txt", from_hex("01"));
    GuardedScreen s(4, 4, 1, 5);
    EXPECT_EQ(zuvo_PCPSaveA(s.slot(), text("taken"), 4, 4), -101);
    EXPECT_EQ(zuvo_PCPSaveD(s.slot(), text("taken"), 4, 4), -101);
    EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / "taken"));
    EXPECT_EQ(to_hex(dir_.read("taken/inner.txt")), "01");
    // A null name gets the same -101 as a target that cannot be replaced.
    EXPECT_EQ(zuvo_PCPSaveA(s.slot(), 0, 4, 4), -101);
    EXPECT_EQ(zuvo_PCPSaveA(s.slot(), text(""), 4, 4), -101);
    // Checked once at the end, so it covers every failed save above, including those without a
    // usable name.
    EXPECT_EQ(listing(dir_), std::vector<std::string>{"taken"});
}

TEST_F(PcpFileOps, ReplaceFileLeavesNoScratchFileBehind)
{
    ASSERT_TRUE(replace_file("a.bin", std::vector<std::uint8_t>{1, 2, 3}));
    // Replaces three bytes with one; if the old file were overwritten in place without being cut,
    // its tail 02 03 would remain.
    ASSERT_TRUE(replace_file("a.bin", std::vector<std::uint8_t>{4}));
    EXPECT_EQ(to_hex(dir_.read("a.bin")), "04");
    // No data is a valid content: the call succeeds and leaves a file of length 0.
    ASSERT_TRUE(replace_file("empty.bin", {}));
    EXPECT_EQ(dir_.read("empty.bin").size(), 0u);
    // Folders on the way are not created; the call fails instead.
    EXPECT_FALSE(replace_file("no/such/folder/a.bin", std::vector<std::uint8_t>{1}));
    // 5000 characters exceed what common file systems accept as a file name, so this must come
    // back as false.
    EXPECT_FALSE(replace_file(std::string(5000, 'x').c_str(), std::vector<std::uint8_t>{1}));
    EXPECT_EQ(listing(dir_), (std::vector<std::string>{"a.bin", "empty.bin"}));
}

// Saves random areas with both savers, checks the header against the returned status, then loads
// each file back and compares whole screens. It links the savers, the reference position and the
// loader in one round trip.
TEST_F(PcpFileOps, EverySavedFileHoldsOneStreamWhoseLengthIsTheFileSize)
{
    // A fixed seed repeats the same sequence on every run, so the round number in a failure
    // message is enough to find the case again.
    std::mt19937 rng(5);
    for (int round = 0; round < 60; ++round) {
        const std::int32_t w = 1 + static_cast<std::int32_t>(rng() % 40), h = 1 + static_cast<std::int32_t>(rng() % 30);
        // The margins of 8 and 5 match the largest cursor and reference positions drawn below (0
        // to 8 and 0 to 5), so both areas lie within the screen whatever is drawn.
        GuardedScreen s(w + 8, h + 5);
        // The number of different pixel values cycles from 1 to 4 with the round, which covers
        // plain areas with long runs as well as busier ones.
        for (std::int32_t y = 0; y < s.height(); ++y)
            for (std::int32_t x = 0; x < s.width(); ++x)
                s.set(x, y, static_cast<std::uint8_t>(rng() % (1 + round % 4)));
        s.set_cursor(static_cast<std::int32_t>(rng() % 9), static_cast<std::int32_t>(rng() % 6));
        zuvo_PCPDiffPos(static_cast<QvSlot>(rng() % 9), static_cast<QvSlot>(rng() % 6), 0, 0);
        // Odd rounds use zuvo_PCPSaveD, whose status may go down to -3; zuvo_PCPSaveA answers only
        // 0 or -1 here.
        const bool four = round % 2 == 1;
        const std::int32_t r = (four ? zuvo_PCPSaveD : zuvo_PCPSaveA)(s.slot(), text("x.pcp"), w, h);
        ASSERT_LE(r, 0);
        ASSERT_GE(r, four ? -3 : -1);
        const Bytes file = dir_.read("x.pcp");
        ASSERT_EQ(file.size(), load_u32(file, 4));
        // The negated status names the stream kind: 0 is QV00, -1 is QV01, -2 is QV10 and -3 is
        // QV11. From -2 down the third character is '1', and odd values set the fourth.
        ASSERT_EQ(file[2], r <= -2 ? '1' : '0');
        ASSERT_EQ(file[3], (-r) % 2 == 1 ? '1' : '0');

        // Loading it back at the area's own place gives the area (onto the reference for
        // difference images, which the screen still holds).
        GuardedScreen back(s.width(), s.height());
        for (std::int32_t y = 0; y < s.height(); ++y)
            for (std::int32_t x = 0; x < s.width(); ++x)
                back.set(x, y, s.get(x, y));
        // The cursor is where the area was saved from and where the load will draw it.
        const std::int32_t cx = s.record()->cursor_x, cy = s.record()->cursor_y;
        const pcp::PcpState ref = pcp::state();
        // A difference image needs the reference pixels beneath it, so they are copied into the
        // target area first. They are read from s and not from back, because the two areas can
        // overlap and back is being overwritten. For other images the area is cleared, so that
        // nonzero pixels can come only from the file.
        if (r <= -2)
            for (std::int32_t y = 0; y < h; ++y)
                for (std::int32_t x = 0; x < w; ++x)
                    back.set(cx + x, cy + y, s.get(ref.reference.x + x, ref.reference.y + y));
        else
            for (std::int32_t y = 0; y < h; ++y)
                for (std::int32_t x = 0; x < w; ++x)
                    back.set(cx + x, cy + y, 0);
        back.set_cursor(cx, cy);
        ASSERT_EQ(zuvo_PCP2Load(back.slot(), text("x.pcp"), 0, text("")), 0);
        // Compares the full screens, so a load that wrote into the margins around the area would
        // fail too.
        ASSERT_EQ(back.packed(), s.packed()) << "round " << round;
    }
}

// ---- the reasons, one by one ------------------------------------------------------------

struct ReadCase {
    const char* name;
    Bytes file;
    std::int32_t offset;
    pcp::ReadStatus want;
};

// Builds one file for each reason read_stream can give once the file is open. The good stream is
// 21 bytes long, which makes the claimed length of 22 the smallest one the file cannot back.
std::vector<ReadCase> read_cases()
{
    const Bytes good = pcp_stream("QV00", 2, 1, 0, from_hex("0A 0B"));
    Bytes behind = good;
    behind.insert(behind.begin(), 100, 0x77);
    // Placed at offset 100, a length of 0x7FFFFFFF would end beyond the int32 range. This must be
    // reported as out_of_reach, not as beyond_file.
    Bytes far = pcp_stream("QV00", 2, 1, 0, from_hex("0A 0B"), 0x7FFFFFFF);
    far.insert(far.begin(), 100, 0x77);
    // The tag cases turn on the characters next to the digits: ':' follows '9' and '/' precedes
    // '0'. For offset_beyond_reach, INT32_MAX - 3 leaves no room even for the four tag bytes.
    return {
        {"whole_stream", good, 0, pcp::ReadStatus::ok},
        {"stream_behind_other_data", behind, 100, pcp::ReadStatus::ok},
        {"tag_cut_short", from_hex("51 56"), 0, pcp::ReadStatus::short_field},
        {"length_cut_short", from_hex("51 56 30 30 15 00"), 0, pcp::ReadStatus::short_field},
        {"tag_above_the_range", pcp_stream("QV0:", 2, 1, 0, from_hex("0A 0B")), 0, pcp::ReadStatus::tag_refused},
        {"letters_pass_on_the_fourth_byte", pcp_stream("QVA0", 2, 1, 0, from_hex("0A 0B")), 0, pcp::ReadStatus::ok},
        {"tag_below_the_range", pcp_stream("QV/0", 2, 1, 0, from_hex("0A 0B")), 0, pcp::ReadStatus::tag_refused},
        {"length_0", pcp_stream("QV00", 2, 1, 0, from_hex("0A 0B"), 0), 0, pcp::ReadStatus::no_length},
        {"length_beyond_the_file", pcp_stream("QV00", 2, 1, 0, from_hex("0A 0B"), 22), 0, pcp::ReadStatus::beyond_file},
        {"offset_beyond_reach", good, INT32_MAX - 3, pcp::ReadStatus::out_of_reach},
        {"offset_negative", good, -4, pcp::ReadStatus::out_of_reach},
        {"length_beyond_reach", far, 100, pcp::ReadStatus::out_of_reach},
    };
}

class ReadStream : public PcpFileOps, public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadStream, GivesItsReason)
{
    const ReadCase& c = GetParam();
    dir_.write("f.bin", c.file);
    pcp::StreamBuffer buf;
    // Compares names instead of enum values so that a failure prints the readable reason.
    EXPECT_STREQ(pcp::read_status_name(pcp::read_stream("f.bin", c.offset, buf)), pcp::read_status_name(c.want));
    // The buffer must hold bytes exactly when the status is ok; a refused stream leaves it empty.
    EXPECT_EQ(buf.bytes().empty(), c.want != pcp::ReadStatus::ok);
}

INSTANTIATE_TEST_SUITE_P(Pcp, ReadStream, testing::ValuesIn(read_cases()),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(PcpFileOps, ReadStreamOfAMissingFileCannotOpen)
{
    pcp::StreamBuffer buf;
    EXPECT_EQ(pcp::read_stream("missing.pcp", 0, buf), pcp::ReadStatus::cannot_open);
    // A null name is reported like a file that does not exist.
    EXPECT_EQ(pcp::read_stream(nullptr, 0, buf), pcp::ReadStatus::cannot_open);
}

struct MemberCase {
    const char* name;
    Bytes file;
    std::int32_t index;
    pcp::ContainerStatus want;
    std::int32_t offset;
};

// Builds containers whose count or offsets may disagree with the members really present, using
// QvxLayout to override them. In the sound one with two members, the first starts at 8 + 2 x 4 =
// 16 and the second at 16 + 3 = 19.
std::vector<MemberCase> member_cases()
{
    const Bytes a = from_hex("01 02 03"), b = from_hex("04 05");
    // Claims three members while no table follows the header, so the lookup of index 1 runs off
    // the end of the file.
    QvxLayout count_only;
    count_only.count = 3;
    QvxLayout negative;
    negative.offsets = {-8};
    QvxLayout zero;
    zero.count = 0;
    QvxLayout below;
    below.count = -2;
    QvxLayout huge;
    // Lets index INT32_MAX - 1 pass the index check. Its table entry would lie at 8 + 4 x
    // 2,147,483,646 = 8,589,934,592, which 32-bit arithmetic would wrap to a small, wrong
    // position.
    huge.count = INT32_MAX;
    return {
        {"first_member", build_qvx({a, b}), 0, pcp::ContainerStatus::ok, 16},
        {"last_member", build_qvx({a, b}), 1, pcp::ContainerStatus::ok, 19},
        {"index_equal_to_N", build_qvx({a, b}), 2, pcp::ContainerStatus::bad_index, 0},
        {"index_negative", build_qvx({a, b}), -1, pcp::ContainerStatus::bad_index, 0},
        {"no_members", build_qvx({}, zero), 0, pcp::ContainerStatus::bad_index, 0},
        {"negative_count", build_qvx({}, below), 0, pcp::ContainerStatus::bad_index, 0},
        {"table_ends_with_the_file", build_qvx({}, count_only), 1, pcp::ContainerStatus::short_table, 0},
        {"entry_beyond_int32_reach", build_qvx({}, huge), INT32_MAX - 1, pcp::ContainerStatus::short_table, 0},
        {"negative_member_offset", build_qvx({a}, negative), 0, pcp::ContainerStatus::bad_offset, 0},
        {"wrong_magic", from_hex("5A 55 56 6F 01 00 00 00 0C 00 00 00"), 0, pcp::ContainerStatus::wrong_magic, 0},
        {"magic_only", from_hex("5A 55 76 6F"), 0, pcp::ContainerStatus::short_header, 0},
        {"count_cut_short", from_hex("5A 55 76 6F 01 00"), 0, pcp::ContainerStatus::short_header, 0},
    };
}

class FindMember : public PcpFileOps, public testing::WithParamInterface<MemberCase> {};

TEST_P(FindMember, GivesItsReason)
{
    const MemberCase& c = GetParam();
    dir_.write("box.qvx", c.file);
    // Starts at 0, the value each refused case expects, so a lookup that fails must not leave a
    // stray offset behind.
    std::int32_t offset = 0;
    EXPECT_STREQ(pcp::container_status_name(pcp::find_member("box.qvx", c.index, offset)),
              pcp::container_status_name(c.want));
    EXPECT_EQ(offset, c.offset);
}

INSTANTIATE_TEST_SUITE_P(Pcp, FindMember, testing::ValuesIn(member_cases()),
                         [](const auto& i) { return std::string(i.param.name); });

// Takes a container from write_container through the header reader, the member lookup and the
// loaders, and also matches it byte for byte with the tests' own builder.
TEST_F(PcpFileOps, AWrittenContainerServesEveryMemberToTheLoaders)
{
    const Bytes a = pcp_stream("QV00", 2, 1, 0, from_hex("0A 0B"));
    const Bytes b = pcp_stream("QV10", 2, 1, 0, from_hex("0C 0D"));
    const pcp::MemberBytes members[] = {a, b, a};
    const std::size_t size = pcp::container_bytes(members);
    ASSERT_EQ(size, 8u + 12 + 3 * 21);
    // The 0xEE filler makes any write visible when the call below has to refuse.
    Bytes file(size + 4, 0xEE);
    // One byte too few has to give 0 with the output untouched, so the size is checked before the
    // first byte is written.
    EXPECT_EQ(pcp::write_container(std::span(members).first(3), std::span(file).first(size - 1)), 0u)
        << "too small an output";
    EXPECT_EQ(file, Bytes(size + 4, 0xEE)) << "nothing written";
    ASSERT_EQ(pcp::write_container(members, file), size);
    // Cuts off the four spare bytes, as the builder's result has exactly the container's size.
    file.resize(size);
    EXPECT_EQ(file, build_qvx({a, b, a})) << "the tests' container builder gives the same bytes";
    dir_.write("box.qvx", file);
    std::int32_t count = 0, offset = 0;
    ASSERT_EQ(pcp::read_container_header("box.qvx", count), pcp::ContainerStatus::ok);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(pcp::find_member("box.qvx", 2, offset), pcp::ContainerStatus::ok);
    // The pixel streams start at 8 + 3 x 4 = 20, and two members of 21 bytes come before the
    // third, giving 62.
    EXPECT_EQ(offset, 20 + 2 * 21);
    GuardedScreen s(2, 1, 1, 9);
    EXPECT_EQ(zuvo_PCP2BLoad(s.slot(), text("box.qvx"), 1, text("")), 0);
    EXPECT_EQ(s.picture(), "12 13");
    EXPECT_EQ(zuvo_GetQVXFormat(0, text("box.qvx"), 1, text("")), -49);
    EXPECT_EQ(zuvo_PCP2BLoad(s.slot(), text("box.qvx"), 2, text("")), 0);
    EXPECT_EQ(s.picture(), "10 11");
    // An array cannot have zero elements in standard C++, so an empty span is taken from an array
    // of one. Without members only the 8 header bytes remain.
    const pcp::MemberBytes none[1] = {};
    EXPECT_EQ(pcp::container_bytes(std::span(none).first(0)), 8u);
}

// Every loader opens its file once, on the disk or in the open pack alike: one open
// serves the container's table, the stream's header, the size check and the stream.
struct OpenCountCase {
    const char* name;
    std::int32_t (*load)(QvSlot screen, QvSlot spec);
    std::int32_t want_status;
    const char* want_picture;  // the screen afterwards, or the slot's first row for slot loads
};

// Free counterpart of PcpFileOps::text, needed because the table below is built outside the
// fixture, where that protected member cannot be reached.
QvSlot as_text(const char* s) { return reinterpret_cast<QvSlot>(s); }

// Lambdas without captures convert to plain function pointers, which gives calls with different
// parameters one common shape. The last entry ignores spec because chibi_LoadQVX is called without
// one.
const OpenCountCase kOpenCounts[] = {
    {"pcp_load", [](QvSlot s, QvSlot spec) { return zuvo_PCP2Load(s, as_text("a.pcp"), 0, spec); }, 0, "10 11"},
    {"member_load", [](QvSlot s, QvSlot spec) { return zuvo_PCP2BLoad(s, as_text("box.qvx"), 1, spec); }, 0,
     "12 13"},
    {"member_format", [](QvSlot, QvSlot spec) { return zuvo_GetQVXFormat(0, as_text("box.qvx"), 1, spec); }, -49,
     "9 9"},
    {"slot_load", [](QvSlot, QvSlot spec) { return chibi_LoadQV(4, as_text("a.pcp"), -1, spec); }, 0, "10 11"},
    {"slot_member_load", [](QvSlot, QvSlot) { return chibi_LoadQVX(4, as_text("box.qvx"), 0, -1); }, 0, "10 11"},
};

class OpenCounts : public PcpFileOps, public testing::WithParamInterface<OpenCountCase> {};

TEST_P(OpenCounts, OneOpenPerLoad)
{
    const Bytes a = pcp_stream("QV00", 2, 1, 0, from_hex("0A 0B"));
    const Bytes b = pcp_stream("QV10", 2, 1, 0, from_hex("0C 0D"));
    const Bytes box = build_qvx({a, b});
    // other.bin comes first in the pack, so the files under test do not sit at the start of its
    // data, where a wrongly handled base offset could go unnoticed.
    dir_.write("game.dpm", build_pack({{"other.bin", from_hex("01 02 03")}, {"box.qvx", box}, {"a.pcp", a}}));
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "from the pack" : "from the disk");
        // Clears what the previous pass loaded, above all slot 4, whose pixels decide further down
        // whether something is put on the screen.
        reset_all_state();
        if (packed) {
            // With the loose copies gone, only the pack can supply the files in this pass.
            std::filesystem::remove(dir_.path() / "a.pcp");
            std::filesystem::remove(dir_.path() / "box.qvx");
            ASSERT_EQ(pack::pack_open("game.dpm"), 0);
        } else {
            dir_.write("a.pcp", a);
            dir_.write("box.qvx", box);
        }
        GuardedScreen s(2, 1, 1, 9);
        // Read after the setup and after pack_open, so that only opens made by the load itself
        // count in the difference.
        const std::uint64_t before = pack::files_opened();
        EXPECT_EQ(GetParam().load(s.slot(), as_text(packed ? "game.dpm" : "")), GetParam().want_status);
        EXPECT_EQ(pack::files_opened() - before, 1u);
        const bank::ChibiSlot* slot = bank::slot_at(4);
        // Only the slot loads fill slot 4; for the other cases it stays empty after the reset, and
        // the screen is compared as the load left it.
        if (slot->pixels != nullptr)
            chibi_Put(s.slot(), 4, 0, 0);
        EXPECT_EQ(s.picture(), GetParam().want_picture);
    }
}

INSTANTIATE_TEST_SUITE_P(Pcp, OpenCounts, testing::ValuesIn(kOpenCounts),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(PcpFileOps, FindMemberOfAMissingFileCannotOpen)
{
    std::int32_t offset = 0;
    EXPECT_EQ(pcp::find_member("missing.qvx", 0, offset), pcp::ContainerStatus::cannot_open);
}

TEST(PcpTags, TheAcceptedRangeIsOnSignedIntegers)
{
    // Packs four characters with the first in the lowest byte, so the fourth weighs most in
    // comparisons. Going through uint8_t first keeps characters such as \xFF from being
    // sign-extended where char is signed.
    const auto tag = [](const char* s) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[0])) |
               (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[1])) << 8) |
               (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[2])) << 16) |
               (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[3])) << 24);
    };
    EXPECT_TRUE(pcp::tag_accepted(tag("QV00")));
    EXPECT_TRUE(pcp::tag_accepted(tag("QV99")));
    EXPECT_TRUE(pcp::tag_accepted(tag("QV02")));
    // The literal is split because a hex escape takes in all hex digits that follow, so "\x035"
    // would be read as one escape. The tag passes on its fourth byte '5' alone, whatever the lower
    // three hold.
    EXPECT_TRUE(pcp::tag_accepted(tag("\x01\x02\x03" "5")));
    EXPECT_FALSE(pcp::tag_accepted(tag("QV0/"))) << "fourth byte below '0' and not above";
    EXPECT_TRUE(pcp::tag_accepted(tag("\xFF\xFF\xFF" "0"))) << "above QV00 on the fourth byte's tie";
    // Ties with QV00 on the fourth byte, but the lower bytes are smaller, so the value falls just
    // below the range.
    EXPECT_FALSE(pcp::tag_accepted(tag("\x00\x00\x00" "0")));
    EXPECT_FALSE(pcp::tag_accepted(tag("QV9:")));
    // Setting the top bit turns the value negative as a signed integer. An unsigned comparison
    // would put it above the range instead; both refuse it, but for different reasons.
    EXPECT_FALSE(pcp::tag_accepted(0x80000000u | tag("QV00"))) << "negative values lie below the range";
}

}  // namespace
}  // namespace quorvel::test
