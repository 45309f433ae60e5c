// sound_device_test.cpp -- opening and closing the sound device: every status of
// zuvo_dsinit, the calls it makes in their order, and what closing releases.
#include "sound_fixture.h"

namespace quorvel::test {
namespace {

using sound::HResult;

// Names one backend call and the code it returns. The code is spent by a single call, so a later
// call of the same name succeeds again.
struct Failure {
    const char* call;
    HResult code;
};

// One opening of the device: the faults set up beforehand, and what must hold afterwards.
struct InitCase {
    const char* name;
    const char* call;               // the zuvo_dsinit call
    std::vector<Failure> failures;  // scripted before it
    // Must be "" and not null when unused, because the test reads its first character.
    const char* null_from;          // a call that succeeds without delivering, or ""
    // Kept positive here; the script sees it negated, so 41 comes back as -41.
    std::int32_t status;
    // Also true for the statuses 3, 31, 4 and 41 to 46: once the level is set, a primary buffer or
    // format that fails leaves the device open.
    bool open_after;
    std::string log;
};

// Stops short of the result of create_buffer, so that a row can append " -> b1", " -> null" or an
// error code. It has to stay above kInitCases, which is built from it at start-up in the order of
// definition.
const std::string kPriority = "create -> d1; d1.level 0x1234 2; d1.speaker 0x140004; d1.create_buffer 20 0x1 0 0 null";

// A negative rate sets level 1 and stops there; zero or more sets level 2 and asks for a primary
// buffer and format. In set_format the frame size is bits / 8 in whole numbers times channels, and
// the byte rate is that times the rate: 16 / 8 * 2 = 4 and 44100 * 4 = 176400, while 12 bits give
// 1 * 2 = 2. Channels and bits are cut first: 65538 becomes 2 and 65552 becomes 16. In the
// wrapping row, 2147483647 * 57345 mod 2^32 is 2^31 - 57345 = 2147426303.
const std::vector<InitCase> kInitCases = {
    {"normal_level", "zuvo_dsinit scr -1 2 16", {}, "", 0, true, "create -> d1; d1.level 0x1234 1"},
    {"normal_level_ignores_channels_and_bits", "zuvo_dsinit scr -2147483648 99 77", {}, "", 0, true,
     "create -> d1; d1.level 0x1234 1"},
    {"normal_level_refused", "zuvo_dsinit scr -1", {{"level", sound::kErrGeneric}}, "", 2, false,
     "create -> d1; d1.level 0x1234 1 -> 0x80004005; d1.release"},
    {"create_fails", "zuvo_dsinit scr 44100 2 16", {{"create", sound::kErrNoDriver}}, "", 1, false,
     "create -> 0x88780078"},
    {"create_delivers_no_device", "zuvo_dsinit scr -1", {}, "create", 1, false, "create -> null"},
    {"no_screen_fails_as_the_level_fails", "zuvo_dsinit 0 44100 2 16", {}, "", 2, false,
     "create -> d1; d1.release"},
    {"screen_without_window_fails_as_the_level_fails", "zuvo_dsinit nowin -1", {}, "", 2, false,
     "create -> d1; d1.release"},
    {"priority_stereo_16", "zuvo_dsinit scr 44100 2 16", {}, "", 0, true,
     kPriority + " -> b1; b1.set_format 1,2,44100,176400,4,16,0"},
    {"priority_mono_8", "zuvo_dsinit scr 22050 1 8", {}, "", 0, true,
     kPriority + " -> b1; b1.set_format 1,1,22050,22050,1,8,0"},
    {"twelve_bits_give_one_byte_per_channel", "zuvo_dsinit scr 11025 2 12", {}, "", 0, true,
     kPriority + " -> b1; b1.set_format 1,2,11025,22050,2,12,0"},
    {"channels_and_bits_keep_their_low_16_bits", "zuvo_dsinit scr 8000 65538 65552", {}, "", 0, true,
     kPriority + " -> b1; b1.set_format 1,2,8000,32000,4,16,0"},
    // (65528 / 8) * 65535 = 536797185, whose low 16 bits are 57345; times the rate, mod 2^32.
    {"products_wrap_to_their_fields", "zuvo_dsinit scr 2147483647 65535 65528", {}, "", 0, true,
     kPriority + " -> b1; b1.set_format 1,65535,2147483647,2147426303,57345,65528,0"},
    {"rate_zero_asks_for_a_primary_format", "zuvo_dsinit scr 0 2 16", {}, "", 0, true,
     kPriority + " -> b1; b1.set_format 1,2,0,0,4,16,0"},
    {"priority_level_refused", "zuvo_dsinit scr 44100 2 16", {{"level", sound::kErrInvalidParam}}, "", 2, false,
     "create -> d1; d1.level 0x1234 2 -> 0x80070057; d1.release"},
    {"speaker_config_result_ignored", "zuvo_dsinit scr 44100 2 16", {{"speaker", sound::kErrGeneric}}, "", 0, true,
     "create -> d1; d1.level 0x1234 2; d1.speaker 0x140004 -> 0x80004005; d1.create_buffer 20 0x1 0 0 null -> b1; "
     "b1.set_format 1,2,44100,176400,4,16,0"},
    {"primary_buffer_fails", "zuvo_dsinit scr 44100 2 16", {{"create_buffer", sound::kErrOutOfMemory}}, "", 3, true,
     kPriority + " -> 0x8007000e"},
    {"primary_buffer_not_delivered", "zuvo_dsinit scr 44100 2 16", {}, "create_buffer", 31, true,
     kPriority + " -> null"},
    {"format_bad", "zuvo_dsinit scr 44100 2 16", {{"set_format", sound::kErrBadFormat}}, "", 41, true,
     kPriority + " -> b1; b1.set_format 1,2,44100,176400,4,16,0 -> 0x88780064"},
    {"format_invalid_call", "zuvo_dsinit scr 44100 2 16", {{"set_format", sound::kErrInvalidCall}}, "", 42, true,
     kPriority + " -> b1; b1.set_format 1,2,44100,176400,4,16,0 -> 0x88780032"},
    {"format_invalid_param", "zuvo_dsinit scr 44100 2 16", {{"set_format", sound::kErrInvalidParam}}, "", 43, true,
     kPriority + " -> b1; b1.set_format 1,2,44100,176400,4,16,0 -> 0x80070057"},
    {"format_out_of_memory", "zuvo_dsinit scr 44100 2 16", {{"set_format", sound::kErrOutOfMemory}}, "", 44, true,
     kPriority + " -> b1; b1.set_format 1,2,44100,176400,4,16,0 -> 0x8007000e"},
    {"format_priority_level_needed", "zuvo_dsinit scr 44100 2 16", {{"set_format", sound::kErrPrioLevelNeeded}}, "",
     45, true, kPriority + " -> b1; b1.set_format 1,2,44100,176400,4,16,0 -> 0x88780046"},
    {"format_unsupported", "zuvo_dsinit scr 44100 2 16", {{"set_format", sound::kErrUnsupported}}, "", 46, true,
     kPriority + " -> b1; b1.set_format 1,2,44100,176400,4,16,0 -> 0x80004001"},
    {"format_other_failure", "zuvo_dsinit scr 44100 2 16", {{"set_format", sound::kErrGeneric}}, "", 4, true,
     kPriority + " -> b1; b1.set_format 1,2,44100,176400,4,16,0 -> 0x80004005"},
    {"format_buffer_lost_is_another_failure", "zuvo_dsinit scr 44100 2 16", {{"set_format", sound::kErrBufferLost}},
     "", 4, true, kPriority + " -> b1; b1.set_format 1,2,44100,176400,4,16,0 -> 0x88780096"},
};

// WithParamInterface adds just the row, since SoundTest is already a testing::Test; TestWithParam
// would bring in a second one.
class OpenDevice : public SoundTest, public testing::WithParamInterface<InitCase> {};

// The faults are scripted before the opening runs. After its result, log and device pointer are
// compared, a load and a close show whether the device really serves calls and whether anything
// stays alive.
TEST_P(OpenDevice, ReportsItsStatusAfterTheCallsInOrder)
{
    const InitCase& c = GetParam();
    for (const Failure& f : c.failures)
        script().fail(f.call, {f.code});
    if (*c.null_from != '\0')
        script().deliver_null(c.null_from);
    EXPECT_EQ(run(c.call), std::vector<std::int32_t>{-c.status});
    // One string comparison covers the order, the arguments and the number of calls, so an extra
    // or missing release fails the row.
    EXPECT_EQ(script().log(), c.log);
    EXPECT_EQ(sound::state().device.device != nullptr, c.open_after);

    // An open device serves loads whatever the status was; a closed one does not. Closing
    // releases the primary buffer with the device.
    script().clear_log();
    // The scripted faults are spent by now. In primary_buffer_fails, for example, the opening used
    // up the create_buffer error, so the load gets its buffer and both calls give 0.
    EXPECT_EQ(run("zuvo_dsload \"tone.wav\" 1000 0 \"\"; zuvo_dsexit"),
              (c.open_after ? std::vector<std::int32_t>{0, 0} : std::vector<std::int32_t>{-1, -1}));
    // Zero is right for both outcomes: a refused opening has already released its device, and an
    // open one is emptied by zuvo_dsexit.
    EXPECT_EQ(script().live_buffers(), 0);
    EXPECT_EQ(script().live_devices(), 0);
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sound, OpenDevice, testing::ValuesIn(kInitCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Slot order decides the releases, not the order of loading, and the primary buffer is released
// without a stop.
TEST_F(SoundTest, ClosingReleasesSlotsInOrderThenThePrimaryBufferThenTheDevice)
{
    // The primary buffer takes b1, so slot 255 holds b2, slot 0 holds b3 and slot 7 holds b4.
    // Walking the slots upwards therefore gives b3, b4, b2.
    prepare("zuvo_dsinit scr 44100 2 16; zuvo_dsload \"tone.wav\" 1000 255 \"\"; "
            "zuvo_dsload \"tone.wav\" 1000 0 \"\"; zuvo_dsload \"tone.wav\" 1000 7 \"\"");
    // The second close finds no device and reports 1; it must add nothing to the log compared
    // below.
    EXPECT_EQ(run("zuvo_dsexit; zuvo_dsexit"), (std::vector<std::int32_t>{0, -1}));
    EXPECT_EQ(script().log(), "b3.stop; b3.release; b4.stop; b4.release; b2.stop; b2.release; b1.release; d1.release");
}

TEST_F(SoundTest, ClosingAClosedDeviceChangesNothing)
{
    EXPECT_EQ(run("zuvo_dsexit"), std::vector<std::int32_t>{-1});
    EXPECT_EQ(script().log(), "");
}

// The old sounds and the old device go before the new one is created, so the two devices never
// exist together.
TEST_F(SoundTest, OpeningAgainClosesFirstAndEmptiesEverySlot)
{
    open_with({0, 42});
    // -2 means an empty slot on an open device, where -1 would mean that no device is open.
    // Neither play reaches the backend, so the log ends with the new level.
    EXPECT_EQ(run("zuvo_dsinit scr -1; zuvo_dsplay 0 0 0; zuvo_dsplay 42 0 0"), (std::vector<std::int32_t>{0, -2, -2}));
    EXPECT_EQ(script().log(), "b1.stop; b1.release; b2.stop; b2.release; d1.release; create -> d2; d2.level 0x1234 1");
}

TEST_F(SoundTest, AFailedOpenLeavesTheDeviceClosedForEveryOperation)
{
    open_with({3});
    // Scripted after open_with, whose own level call would otherwise use up the error.
    script().fail("level", {sound::kErrGeneric});
    EXPECT_EQ(run("zuvo_dsinit scr -1"), std::vector<std::int32_t>{-2});
    // Drops the calls of closing and of the failed opening, so that the empty log below speaks for
    // the three later operations alone.
    script().clear_log();
    EXPECT_EQ(run("zuvo_dsplay 3 0 0; zuvo_dsload \"tone.wav\" 1000 3 \"\"; zuvo_dsexit"),
              (std::vector<std::int32_t>{-1, -1, -1}));
    EXPECT_EQ(script().log(), "");
    EXPECT_EQ(script().live_buffers(), 0);
}

// With no device open, the operations that act report 1 and the queries 0; nothing is
// called and the variable of zuvo_dsgetpos keeps what it held.
TEST_F(SoundTest, ClosedDeviceAnswersEveryOperationWithoutACall)
{
    // A nonzero mark tells a variable left alone from one that was set to 0.
    runner().var_bytes("w")[0] = 0x5A;
    // Ten operations that act, then three queries. Stopping or freeing reports 1 here, although on
    // an open device an empty slot gives 0 for both.
    const std::vector<std::int32_t> want = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0};
    EXPECT_EQ(run("zuvo_dsexit; zuvo_dsload \"tone.wav\" 1000 0 \"\"; zuvo_dsdup 0 1; zuvo_dsfree 0; "
                  "zuvo_dsplay 0 0 0; zuvo_dsstop 0; zuvo_dsstopall; zuvo_dssetvol 0 0; zuvo_dssetpan 0 0; "
                  "zuvo_dssetfreq 0 22050; zuvo_dsstat 0; zuvo_dsgetfreq 0; zuvo_dsgetpos &w 0"),
              want);
    EXPECT_EQ(script().log(), "");
    EXPECT_EQ(runner().var("w"), 0x5A);
}

}  // namespace
}  // namespace quorvel::test
