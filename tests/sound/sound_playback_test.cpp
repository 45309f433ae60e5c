// sound_playback_test.cpp -- playback control over the scripted backend: the calls each
// operation makes with its arguments, empty and out-of-table slots, and the queries.
#include "sound_fixture.h"

namespace quorvel::test {
namespace {

using sound::HResult;
using Results = std::vector<std::int32_t>;

// A list of playback calls on chosen slots, with the result of each call and the backend calls
// they lead to together.
struct PlayCase {
    const char* name;
    std::vector<int> loaded;  // slots holding b1, b2, ... in this order
    const char* calls;
    // Codes for a named backend call, used in order, one per call.
    std::vector<std::pair<const char*, std::vector<HResult>>> failures;
    Results results;
    const char* log;
};

// A play sets the position and then starts, and it reports neither failure; only an empty or
// out-of-table slot gives 2. Stopping and the three controls report 0 even there. Numbers pass
// unchecked as 32-bit words, so -1 arrives as 4294967295, while any nonzero loop flag becomes 1.
// With slots {3, 1, 200} holding b1, b2 and b3, stopping all goes by slot and gives b2, b1, b3.
const std::vector<PlayCase> kPlayCases = {
    {"play_once", {0}, "zuvo_dsplay 0 100 0", {}, {0}, "b1.set_position 100; b1.play 0 0 0"},
    {"play_looping_for_any_nonzero_flag", {0}, "zuvo_dsplay 0 0 7; zuvo_dsplay 0 0 -1", {}, {0, 0},
     "b1.set_position 0; b1.play 0 0 1; b1.set_position 0; b1.play 0 0 1"},
    {"play_again_while_playing_does_not_stop", {0}, "zuvo_dsplay 0 0 0; zuvo_dsplay 0 50 0", {}, {0, 0},
     "b1.set_position 0; b1.play 0 0 0; b1.set_position 50; b1.play 0 0 0"},
    {"play_position_passes_through", {0}, "zuvo_dsplay 0 -1 0", {}, {0}, "b1.set_position 4294967295; b1.play 0 0 0"},
    {"play_results_ignored", {0}, "zuvo_dsplay 0 999 0",
     {{"set_position", {sound::kErrInvalidParam}}, {"play", {sound::kErrBufferLost}}}, {0},
     "b1.set_position 999 -> 0x80070057; b1.play 0 0 0 -> 0x88780096"},
    {"play_empty_slot", {0}, "zuvo_dsplay 1 0 0", {}, {-2}, ""},
    {"play_outside_the_table", {0}, "zuvo_dsplay -1 0 0; zuvo_dsplay 256 0 0", {}, {-2, -2}, ""},
    {"stop", {0}, "zuvo_dsstop 0", {}, {0}, "b1.stop"},
    {"stop_empty_and_outside", {0}, "zuvo_dsstop 1; zuvo_dsstop 256; zuvo_dsstop -5", {}, {0, 0, 0}, ""},
    {"stop_all_in_slot_order_keeps_the_sounds", {3, 1, 200}, "zuvo_dsstopall; zuvo_dsplay 200 0 0", {}, {0, 0},
     "b2.stop; b1.stop; b3.stop; b3.set_position 0; b3.play 0 0 0"},
    {"stop_all_with_no_sounds", {}, "zuvo_dsstopall", {}, {0}, ""},
    {"volume_pan_frequency_pass_through", {0},
     "zuvo_dssetvol 0 -10000; zuvo_dssetpan 0 -2500; zuvo_dssetfreq 0 11025; zuvo_dssetfreq 0 -1", {}, {0, 0, 0, 0},
     "b1.set_volume -10000; b1.set_pan -2500; b1.set_frequency 11025; b1.set_frequency 4294967295"},
    {"refused_values_not_reported", {0}, "zuvo_dssetvol 0 5; zuvo_dssetpan 0 20000; zuvo_dssetfreq 0 5",
     {{"set_volume", {sound::kErrInvalidParam}},
      {"set_pan", {sound::kErrInvalidParam}},
      {"set_frequency", {sound::kErrInvalidParam}}},
     {0, 0, 0}, "b1.set_volume 5 -> 0x80070057; b1.set_pan 20000 -> 0x80070057; b1.set_frequency 5 -> 0x80070057"},
    {"controls_on_empty_and_outside_slots", {0},
     "zuvo_dssetvol 1 0; zuvo_dssetpan 256 0; zuvo_dssetfreq -1 22050", {}, {0, 0, 0}, ""},
};

class Playback : public SoundTest, public testing::WithParamInterface<PlayCase> {};

// The device is opened at the normal level, so b1 is the first slot listed in the row and not a
// primary buffer.
TEST_P(Playback, MakesItsCallsAndReportsItsStatus)
{
    const PlayCase& c = GetParam();
    open_with(c.loaded);
    for (const auto& [call, codes] : c.failures)
        script().fail(call, codes);
    EXPECT_EQ(run(c.calls), c.results);
    // An empty expected log matters as much as a full one: it shows that a slot that is empty or
    // outside the table never reaches the backend.
    EXPECT_EQ(script().log(), c.log);
}

INSTANTIATE_TEST_SUITE_P(Sound, Playback, testing::ValuesIn(kPlayCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The queries hand back what the buffer reports; a failed query, an empty slot, and a
// value that would come back to the script as a negative status all give 0.
struct QueryCase {
    const char* name;
    const char* call;
    const char* query;  // the backend call it makes
    // What the backend would answer. The rows for empty and outside slots set it too, so that a 0
    // there cannot come from the buffer.
    std::uint32_t word;
    HResult code;
    // The value before negation: a status word of 5 reaches the script as -5.
    std::int32_t status;
    const char* log;
};

// The limit is 0x7FFFFFFF, the largest value a positive status can hold, and it still passes.
// 0x80000001 lies above it and gives 0, although the backend call itself succeeded.
const QueryCase kQueries[] = {
    {"status_flags_pass_through", "zuvo_dsstat 0", "get_status", 5, sound::kOk, 5, "b1.get_status"},
    {"status_unknown_bits_pass_through", "zuvo_dsstat 0", "get_status", 0x1002, sound::kOk, 0x1002, "b1.get_status"},
    {"status_failed", "zuvo_dsstat 0", "get_status", 5, sound::kErrGeneric, 0, "b1.get_status -> 0x80004005"},
    {"status_beyond_a_status", "zuvo_dsstat 0", "get_status", 0x80000001u, sound::kOk, 0, "b1.get_status"},
    {"status_empty_slot", "zuvo_dsstat 1", "get_status", 5, sound::kOk, 0, ""},
    {"status_outside_the_table", "zuvo_dsstat 256", "get_status", 5, sound::kOk, 0, ""},
    {"frequency", "zuvo_dsgetfreq 0", "get_frequency", 44100, sound::kOk, 44100, "b1.get_frequency"},
    {"frequency_largest_status", "zuvo_dsgetfreq 0", "get_frequency", 0x7FFFFFFF, sound::kOk, 0x7FFFFFFF, "b1.get_frequency"},
    {"frequency_failed", "zuvo_dsgetfreq 0", "get_frequency", 44100, sound::kErrGeneric, 0, "b1.get_frequency -> 0x80004005"},
    {"frequency_empty_slot", "zuvo_dsgetfreq 7", "get_frequency", 44100, sound::kOk, 0, ""},
};

class Query : public SoundTest, public testing::WithParamInterface<QueryCase> {};

// Each row makes one query on a device that has a sound in slot 0 alone.
TEST_P(Query, ReportsTheBuffersAnswerAsItsStatus)
{
    const QueryCase& c = GetParam();
    open_with({0});
    // Both words are set because a row asks for either the status or the frequency; the other one
    // is simply not read.
    script().status_word = c.word;
    script().frequency_word = c.word;
    // Rows that expect success script kOk, which leaves the call successful.
    script().fail(c.query, {c.code});
    EXPECT_EQ(run(c.call), Results{-c.status});
    EXPECT_EQ(script().log(), c.log);
}

INSTANTIATE_TEST_SUITE_P(Sound, Query, testing::ValuesIn(kQueries),
                         [](const auto& i) { return std::string(i.param.name); });

// The play position is the result and the write position goes out through the variable, so the two
// have to be checked apart.
TEST_F(SoundTest, PositionQueryFillsTheWriteVariableOnlyWhenItCan)
{
    open_with({0});
    script().play_position = 1234;
    script().write_position = 1300;
    runner().var_bytes("w")[0] = 0x5A;

    // The slot comes second; the first argument is the variable, which may be null.
    EXPECT_EQ(run("zuvo_dsgetpos &w 0; zuvo_dsgetpos 0 0"), (Results{-1234, -1234}));
    // Without a variable the backend is handed a null pointer for the write position, and the play
    // position still comes back.
    EXPECT_EQ(script().log(), "b1.get_position write; b1.get_position null");
    // 1300 has replaced the mark set before the call.
    EXPECT_EQ(runner().var("w"), 1300);

    runner().var_bytes("v")[0] = 0x5A;
    script().clear_log();
    script().fail("get_position", {sound::kErrGeneric});
    // A failed query, an empty slot and a slot outside the table all give 0. Only the first makes
    // a backend call, and none of them may write to v.
    EXPECT_EQ(run("zuvo_dsgetpos &v 0; zuvo_dsgetpos &v 1; zuvo_dsgetpos &v 256"), (Results{0, 0, 0}));
    EXPECT_EQ(script().log(), "b1.get_position write -> 0x80004005");
    EXPECT_EQ(runner().var("v"), 0x5A);
}

}  // namespace
}  // namespace quorvel::test
