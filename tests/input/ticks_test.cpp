// ticks_test.cpp -- the tick counters over injected tick counts, and the platform's clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "input/ticks.h"
#include "support/native_ops.h"

namespace quorvel::test {
namespace {

std::uint32_t g_now = 0;
int g_reads = 0;

std::uint32_t injected_ticks() noexcept
{
    ++g_reads;
    return g_now;
}

std::int32_t call(const char* op)
{
    const plugin::OperationFn fn = native_op(op);
    EXPECT_NE(fn, nullptr) << op;
    // Slots the counters ignore hold junk.
    return fn != nullptr ? fn(-1, 0x1234, -7, 99) : 1;
}

struct TickStep {
    std::uint32_t now;  // the tick count during the call
    const char* op;
    std::int32_t want;  // the operation's return (minus the status)
};

struct TickCase {
    const char* name;
    std::vector<TickStep> steps;
};

const TickCase kTickCases[] = {
    {"first_reading_measures_from_reference_zero",
     {{1000, "zuvo_countlook", -1000}, {1500, "zuvo_count", -1500}, {1600, "zuvo_countlook", -100}}},
    {"count_measures_back_to_back_intervals",
     {{500, "zuvo_countset", 0},
      {520, "zuvo_count", -20},
      {537, "zuvo_count", -17},
      {537, "zuvo_count", 0},
      {600, "zuvo_countlook", -63}}},
    {"countlook_keeps_the_reference",
     {{100, "zuvo_countset", 0},
      {110, "zuvo_countlook", -10},
      {150, "zuvo_countlook", -50},
      {400, "zuvo_countlook", -300}}},
    {"interval_across_the_wrap",
     {{0xFFFFFF00u, "zuvo_countset", 0},
      {0x00000100u, "zuvo_countlook", -512},
      {0x00000100u, "zuvo_count", -512},
      {0x00000110u, "zuvo_countlook", -16}}},
    {"counter_clears_bit_31",
     {{0x80000005u, "zuvo_counter", -5},
      {0x7FFFFFFFu, "zuvo_counter", -0x7FFFFFFF},
      {0xFFFFFFFFu, "zuvo_counter", -0x7FFFFFFF},
      {0x80000000u, "zuvo_counter", 0},
      {12345, "zuvo_counter", -12345}}},
    {"counter_leaves_the_reference_alone",
     {{300, "zuvo_countset", 0}, {900, "zuvo_counter", -900}, {950, "zuvo_countlook", -650}}},
    // A status cannot carry 2^31 or more, and a positive return would read as an error:
    // such intervals report as 2^31 - 1.
    {"intervals_of_2_31_ms_or_more_saturate",
     {{0, "zuvo_countset", 0},
      {0x7FFFFFFFu, "zuvo_countlook", -0x7FFFFFFF},
      {0x80000000u, "zuvo_countlook", -0x7FFFFFFF},
      {0xFFFFFFFFu, "zuvo_countlook", -0x7FFFFFFF},
      {0xC0000000u, "zuvo_count", -0x7FFFFFFF},
      {0xC0000009u, "zuvo_count", -9}}},
    {"uptime_beyond_2_31_before_any_countset",
     {{0x90000000u, "zuvo_countlook", -0x7FFFFFFF}, {0x90000000u, "zuvo_counter", -0x10000000}}},
};

class TickCounters : public testing::TestWithParam<TickCase> {
protected:
    void SetUp() override
    {
        reset_all_state();
        input::input_state().ticks_override = injected_ticks;
    }
    void TearDown() override { reset_all_state(); }
};

TEST_P(TickCounters, ReturnTheElapsedTimeAsStatus)
{
    int i = 0;
    for (const TickStep& s : GetParam().steps) {
        g_now = s.now;
        g_reads = 0;
        const std::int32_t got = call(s.op);
        EXPECT_EQ(got, s.want) << "step " << i << ": " << s.op;
        EXPECT_LE(got, 0) << "step " << i;
        EXPECT_EQ(g_reads, 1) << "step " << i << ": " << s.op << " reads the tick count once";
        ++i;
    }
}

INSTANTIATE_TEST_SUITE_P(Input, TickCounters, testing::ValuesIn(kTickCases),
                         [](const auto& i) { return std::string(i.param.name); });

// zuvo_count takes its one reading both as the end of the interval and as the new
// reference: with a clock that moves on every read, no milliseconds fall between.
TEST(TickCounters, CountUsesOneReadingForIntervalAndReference)
{
    reset_all_state();
    input::input_state().ticks_override = []() noexcept { return g_now += 7; };
    g_now = 0;
    EXPECT_EQ(call("zuvo_countset"), 0);  // reference 7
    EXPECT_EQ(call("zuvo_count"), -7);    // reads 14
    EXPECT_EQ(input::input_state().reference_tick, 14u);
    EXPECT_EQ(call("zuvo_count"), -7);    // reads 21
    EXPECT_EQ(call("zuvo_countlook"), -7);
    reset_all_state();
}

TEST(TickCounters, PlatformClockCountsMilliseconds)
{
    reset_all_state();
    const std::uint32_t before = input::platform_ticks();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::uint32_t after = input::platform_ticks();
    // Ranges only: a loaded machine may sleep longer, and a coarse clock ticks in steps.
    EXPECT_GE(after - before, 20u);
    EXPECT_LT(after - before, 10000u);

    EXPECT_EQ(call("zuvo_countset"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::int32_t looked = call("zuvo_countlook");
    EXPECT_LE(looked, -20);
    EXPECT_GT(looked, -10000);

    // zuvo_counter is the clock with bit 31 cleared, read between the two readings here.
    const std::uint32_t t0 = input::platform_ticks();
    const std::uint32_t counted = static_cast<std::uint32_t>(0 - static_cast<std::int64_t>(call("zuvo_counter")));
    const std::uint32_t t1 = input::platform_ticks();
    EXPECT_LT(counted, 0x80000000u);
    EXPECT_LE((counted - t0) & 0x7FFFFFFFu, t1 - t0);
}

}  // namespace
}  // namespace quorvel::test
