// sound_load_test.cpp -- loading, duplicating and freeing sound slots over the scripted
// backend: the calls each operation makes, every failure path, and what a failure leaves.
#include "sound_fixture.h"

#include "pack/pack.h"
#include "support/pack_writer.h"

namespace quorvel::test {
namespace {

using sound::HResult;
using Results = std::vector<std::int32_t>;

// The log of a fill that works at the first try on the first buffer of a test: the whole 200 bytes
// are locked from offset 0, and the unlock reports 200 bytes in the first part and none in the
// second.
const std::string kToneFill = "b1.lock 0 200 0; b1.unlock 200 0";

struct LoadCase {
    const char* name;
    // Each call name is paired with the codes it returns on successive calls. Once they are used
    // up the call succeeds again, so a single kErrBufferLost for "lock" fails the first lock and
    // lets the second through.
    std::vector<std::pair<const char*, std::vector<HResult>>> failures;
    // Names a call that reports success but delivers no object. It is an empty string when unused,
    // never a null pointer, because the test reads its first character.
    const char* null_from;
    // Written as a positive number; the operation's result is its negative, so status 1 is
    // compared with -1.
    std::int32_t status;
    std::string log;
    bool filled;  // the slot holds the tone afterwards
};

// These strings are built at start-up from kToneFill, so the table has to stay below it: objects
// in one source file are initialised in the order they are defined.
const std::vector<LoadCase> kLoadCases = {
    {"plain", {}, "", 0, kToneBuffer + " -> b1; " + kToneFill, true},
    {"buffer_lost_once_restores_and_locks_again", {{"lock", {sound::kErrBufferLost}}}, "", 0,
     kToneBuffer + " -> b1; b1.lock 0 200 0 -> 0x88780096; b1.restore; " + kToneFill, true},
    {"restore_result_ignored", {{"lock", {sound::kErrBufferLost}}, {"restore", {sound::kErrBufferLost}}}, "", 0,
     kToneBuffer + " -> b1; b1.lock 0 200 0 -> 0x88780096; b1.restore -> 0x88780096; " + kToneFill, true},
    {"unlock_result_ignored", {{"unlock", {sound::kErrInvalidParam}}}, "", 0,
     kToneBuffer + " -> b1; b1.lock 0 200 0; b1.unlock 200 0 -> 0x80070057", true},
    // A buffer that could not be filled would play silence while the load reported success:
    // it is released and the load fails.
    {"buffer_lost_twice", {{"lock", {sound::kErrBufferLost, sound::kErrBufferLost}}}, "", 1,
     kToneBuffer + " -> b1; b1.lock 0 200 0 -> 0x88780096; b1.restore; b1.lock 0 200 0 -> 0x88780096; b1.release",
     false},
    {"lock_fails_without_restore", {{"lock", {sound::kErrInvalidParam}}}, "", 1,
     kToneBuffer + " -> b1; b1.lock 0 200 0 -> 0x80070057; b1.release", false},
    {"create_fails", {{"create_buffer", {sound::kErrBadFormat}}}, "", 1, kToneBuffer + " -> 0x88780064", false},
    {"create_delivers_no_buffer", {}, "create_buffer", 1, kToneBuffer + " -> null", false},
};

// SoundTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class LoadSlot : public SoundTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(LoadSlot, MakesItsCallsAndReportsItsStatus)
{
    const LoadCase& c = GetParam();
    open_with({});
    // The failures are scripted after open_with, so that the load under test meets them and not
    // the opening of the device.
    for (const auto& [call, codes] : c.failures)
        script().fail(call, codes);
    if (*c.null_from != '\0')
        script().deliver_null(c.null_from);
    // The size 1000 is larger than the file, so each row works with all 200 bytes of samples.
    EXPECT_EQ(run("zuvo_dsload \"tone.wav\" 1000 9 \"\""), Results{-c.status});
    EXPECT_EQ(script().log(), c.log);
    EXPECT_EQ(script().live_buffers(), c.filled ? 1 : 0);
    if (c.filled) {
        EXPECT_EQ(script().contents(1), tone_data());
    }
    // Playing tells a filled slot (0) from an empty one (-2). It comes after the log comparison
    // because a successful play adds calls of its own to the log.
    EXPECT_EQ(run("zuvo_dsplay 9 0 0"), Results{c.filled ? 0 : -2});
}

INSTANTIATE_TEST_SUITE_P(Sound, LoadSlot, testing::ValuesIn(kLoadCases),
                         [](const auto& i) { return std::string(i.param.name); });

// With the first part capped at 66 bytes, the other 134 arrive as the second part. The contents
// match only if the second copy goes on from sample byte 66 and does not start over.
TEST_F(SoundTest, LoadCopiesIntoBothPartsOfWhatLockDelivers)
{
    open_with({});
    script().lock_first_limit = 66;
    EXPECT_EQ(run("zuvo_dsload \"tone.wav\" 1000 0 \"\""), Results{0});
    EXPECT_EQ(script().log(), kToneBuffer + " -> b1; b1.lock 0 200 0; b1.unlock 66 134");
    EXPECT_EQ(script().contents(1), tone_data());
}

// The lock hands out 250 bytes for 200 bytes of samples. The copy has to be bounded by the
// samples, not by the region: going by the region would read 50 bytes past their end, whereas here
// the last 50 stay 0.
TEST_F(SoundTest, LoadCopiesNoMoreThanTheSamplesWhenLockDeliversMore)
{
    open_with({});
    script().lock_extra_bytes = 50;
    EXPECT_EQ(run("zuvo_dsload \"tone.wav\" 1000 0 \"\""), Results{0});
    WaveBytes want = tone_data();
    want.resize(250, 0);
    EXPECT_EQ(script().contents(1), want);
}

// The old buffer is stopped and released before the new one is created, and also before the file
// is found missing. That is why the second call fails with -1 and still leaves slot 4 empty, which
// the play reports as -2.
TEST_F(SoundTest, LoadIntoALoadedSlotEmptiesItFirstAndAFailureLeavesItEmpty)
{
    open_with({4});
    EXPECT_EQ(run("zuvo_dsload \"tone.wav\" 1000 4 \"\""), Results{0});
    EXPECT_EQ(script().log(), "b1.stop; b1.release; d1.create_buffer 20 0x181e0 200 0 1,1,22050,44100,2,16,0 -> b2; "
                              "b2.lock 0 200 0; b2.unlock 200 0");
    script().clear_log();
    EXPECT_EQ(run("zuvo_dsload \"missing.wav\" 1000 4 \"\"; zuvo_dsplay 4 0 0"), (Results{-1, -2}));
    EXPECT_EQ(script().log(), "b2.stop; b2.release");
}

// Each row: the call, and whether the slot (loaded before) was emptied on the way.
struct RefusedLoad {
    const char* name;
    const char* call;
    bool empties_slot;
};

// The rows pin down the order of the checks. A slot number outside 0 to 255 is refused before
// anything is touched; a bad name, size or file is refused only after the slot has been emptied.
const RefusedLoad kRefusedLoads[] = {
    {"missing_file", "zuvo_dsload \"missing.wav\" 1000 2 \"\"", true},
    {"negative_size", "zuvo_dsload \"tone.wav\" -1 2 \"\"", true},
    {"most_negative_size", "zuvo_dsload \"tone.wav\" -2147483648 2 \"\"", true},
    {"size_zero", "zuvo_dsload \"tone.wav\" 0 2 \"\"", true},
    {"no_name", "zuvo_dsload 0 1000 2 \"\"", true},
    {"slot_below_the_table", "zuvo_dsload \"tone.wav\" 1000 -1 \"\"", false},
    {"slot_above_the_table", "zuvo_dsload \"tone.wav\" 1000 256 \"\"", false},
    {"slot_far_outside", "zuvo_dsload \"tone.wav\" 1000 -2147483648 \"\"", false},
};

class RefuseLoad : public SoundTest, public testing::WithParamInterface<RefusedLoad> {};

TEST_P(RefuseLoad, ReportsStatusOneAndCreatesNothing)
{
    const RefusedLoad& c = GetParam();
    open_with({2});
    EXPECT_EQ(run(c.call), Results{-1});
    // No row may show a create_buffer call: a refused load gives up before it asks the device for
    // anything.
    EXPECT_EQ(script().log(), c.empties_slot ? "b1.stop; b1.release" : "");
    EXPECT_EQ(script().live_buffers(), c.empties_slot ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Sound, RefuseLoad, testing::ValuesIn(kRefusedLoads),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(SoundTest, LoadFailsCleanlyWithoutMemoryForTheLoadBlock)
{
    open_with({2});
    // Armed only after open_with, so that the first sound loads normally. The log then ends with
    // the release, which shows that the load gave up before creating a buffer.
    mem::fail_allocation_after(1);
    EXPECT_EQ(run("zuvo_dsload \"tone.wav\" 1000 2 \"\""), Results{-1});
    EXPECT_EQ(script().log(), "b1.stop; b1.release");
}

// The pack's tone.wav has another pitch and loudness than the tone.wav in the current folder, so
// the contents tell which one was read. The upper-case name must find the lower-case member, and
// the pack stays open after the load.
TEST_F(SoundTest, LoadReadsFromThePackTheSpecificationOpens)
{
    WaveBytes other = tone_samples(kToneShape, 1000.0, 100.0 / 22050, 0.25);
    dir().write("sounds.dpm", build_pack({{"tone.wav", pcm_wave(kToneShape, other)}}));
    open_with({});
    EXPECT_EQ(run("zuvo_dsload \"TONE.WAV\" 1000 0 \"sounds.dpm,0\""), Results{0});
    EXPECT_EQ(script().contents(1), other);
    EXPECT_EQ(pack::state().is_open, 1);
}

TEST_F(SoundTest, ASizeBeyondTheFileLoadsTheFileAndOneShortOfItLoadsWhatWasRead)
{
    open_with({});
    EXPECT_EQ(run("zuvo_dsload \"tone.wav\" 100000 0 \"\""), Results{0});
    EXPECT_EQ(script().contents(1), tone_data());
    // The last 20 bytes of the samples are not read: the buffer holds the 180 that were.
    script().clear_log();
    // The size counts bytes of the file, header included: 224 less the 44 bytes before the samples
    // leaves 180, and the buffer is created with 180 bytes, not the 200 the header announces.
    EXPECT_EQ(run("zuvo_dsload \"tone.wav\" 224 1 \"\""), Results{0});
    EXPECT_EQ(script().log(), "d1.create_buffer 20 0x181e0 180 0 1,1,22050,44100,2,16,0 -> b2; "
                              "b2.lock 0 180 0; b2.unlock 180 0");
    const WaveBytes tone = tone_data();
    EXPECT_EQ(script().contents(2), WaveBytes(tone.begin(), tone.begin() + 180));
}

// A size far beyond the file (or the pack member) reserves no more than the file can
// give: with every allocation above 64 KiB refused, each loads the whole sound.
struct SizeCase {
    const char* name;
    const char* call;
    bool dpm2;  // the pack, when the call names one, is a DPM2 pack
};

const SizeCase kSizesBeyondTheFile[] = {
    {"disk_file_size_100000", "zuvo_dsload \"tone.wav\" 100000 0 \"\"", false},
    {"disk_file_size_a_billion", "zuvo_dsload \"tone.wav\" 1000000000 0 \"\"", false},
    {"disk_file_size_int32_max", "zuvo_dsload \"tone.wav\" 2147483647 0 \"\"", false},
    {"dpmx_member_size_a_billion", "zuvo_dsload \"se/tone.wav\" 1000000000 0 \"sounds.dpm,0\"", false},
    {"dpm2_member_size_a_billion", "zuvo_dsload \"se/tone.wav\" 1000000000 0 \"sounds.dpm,0\"", true},
};

class SizeBeyondTheFile : public SoundTest, public testing::WithParamInterface<SizeCase> {
protected:
    // The limit has to be lifted here because SoundTest::TearDown resets only the failure
    // countdown; left in place, it would carry over into the tests that run next.
    void TearDown() override
    {
        mem::limit_allocations(0);
        SoundTest::TearDown();
    }
};

TEST_P(SizeBeyondTheFile, LoadsTheWholeFileWithoutReservingTheSize)
{
    const SizeCase& c = GetParam();
    PackLayout layout;
    layout.dpm2 = c.dpm2;
    dir().write("sounds.dpm", build_pack({{"se/tone.wav", tone_file()}}, layout));
    open_with({});
    // Set after the pack is written and the device opened, so that it weighs on the load alone. A
    // load that reserved the billion bytes asked for would be refused and return -1.
    mem::limit_allocations(64 * 1024);
    EXPECT_EQ(run(c.call), Results{0});
    EXPECT_EQ(script().contents(1), tone_data());
}

INSTANTIATE_TEST_SUITE_P(Sound, SizeBeyondTheFile, testing::ValuesIn(kSizesBeyondTheFile),
                         [](const auto& i) { return std::string(i.param.name); });

// Duplicating: the destination is emptied first; an empty source is no failure.
struct DupCase {
    const char* name;
    // The position in this list gives the buffer number, not the slot: {3} puts b1 in slot 3.
    std::vector<int> loaded;  // slots holding b1, b2, ... in this order
    const char* calls;
    std::vector<std::pair<const char*, std::vector<HResult>>> failures;
    const char* null_from;
    Results results;
    const char* log;
    // Counts every buffer not yet released, the source included, so a plain duplicate leaves 2.
    int live_after;
};

// Buffer numbers are not reused: with b1 and b2 loaded, the duplicate is b3 although b2 was
// released just before. Duplicating slot 3 onto itself empties it first, so the source is already
// gone when it is looked at; the result is 0, no duplicate call is made and no buffer is left.
const std::vector<DupCase> kDupCases = {
    {"duplicate", {0}, "zuvo_dsdup 0 1; zuvo_dsplay 1 5 0", {}, "", {0, 0},
     "d1.duplicate b1 -> b2; b2.set_position 5; b2.play 0 0 0", 2},
    {"destination_emptied_first", {0, 1}, "zuvo_dsdup 0 1", {}, "", {0},
     "b2.stop; b2.release; d1.duplicate b1 -> b3", 2},
    {"onto_itself_leaves_the_slot_empty", {3}, "zuvo_dsdup 3 3; zuvo_dsplay 3 0 0", {}, "", {0, -2},
     "b1.stop; b1.release", 0},
    {"empty_source_empties_the_destination", {1}, "zuvo_dsdup 0 1; zuvo_dsplay 1 0 0", {}, "", {0, -2},
     "b1.stop; b1.release", 0},
    {"source_outside_the_table_is_an_empty_source", {1}, "zuvo_dsdup 256 1", {}, "", {0}, "b1.stop; b1.release", 0},
    {"destination_outside_the_table_is_refused", {0}, "zuvo_dsdup 0 -1; zuvo_dsdup 0 256", {}, "", {-1, -1}, "", 1},
    // A duplication that did not happen is reported.
    {"duplication_fails", {0, 1}, "zuvo_dsdup 0 1; zuvo_dsplay 1 0 0", {{"duplicate", {sound::kErrOutOfMemory}}}, "",
     {-1, -2}, "b2.stop; b2.release; d1.duplicate b1 -> 0x8007000e", 1},
    {"duplication_delivers_nothing", {0}, "zuvo_dsdup 0 1; zuvo_dsplay 1 0 0", {}, "duplicate", {-1, -2},
     "d1.duplicate b1 -> null", 1},
    {"freeing_the_source_keeps_the_duplicate", {0}, "zuvo_dsdup 0 1; zuvo_dsfree 0; zuvo_dsplay 1 0 1", {}, "",
     {0, 0, 0}, "d1.duplicate b1 -> b2; b1.stop; b1.release; b2.set_position 0; b2.play 0 0 1", 1},
    {"free_empty_slot", {}, "zuvo_dsfree 0; zuvo_dsfree 255", {}, "", {0, 0}, "", 0},
    {"free_outside_the_table", {0}, "zuvo_dsfree -1; zuvo_dsfree 256", {}, "", {0, 0}, "", 1},
    {"free_results_ignored", {0}, "zuvo_dsfree 0", {{"stop", {sound::kErrGeneric}}}, "", {0},
     "b1.stop -> 0x80004005; b1.release", 0},
};

class DuplicateAndFree : public SoundTest, public testing::WithParamInterface<DupCase> {};

TEST_P(DuplicateAndFree, MakeTheirCallsAndReportTheirStatus)
{
    const DupCase& c = GetParam();
    open_with(c.loaded);
    // Scripted after the slots are loaded; open_with insists that each of its own calls succeeds.
    for (const auto& [call, codes] : c.failures)
        script().fail(call, codes);
    if (*c.null_from != '\0')
        script().deliver_null(c.null_from);
    EXPECT_EQ(run(c.calls), c.results);
    EXPECT_EQ(script().log(), c.log);
    EXPECT_EQ(script().live_buffers(), c.live_after);
}

INSTANTIATE_TEST_SUITE_P(Sound, DuplicateAndFree, testing::ValuesIn(kDupCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace quorvel::test
