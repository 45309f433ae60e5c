// joystick_test.cpp -- zuvo_JoyGet over injected readings: the state word, its thresholds,
// rising edges, failed readings and the joystick numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "input/joystick.h"
#include "input/ticks.h"
#include "support/native_ops.h"

namespace quorvel::test {
namespace {

constexpr std::uint32_t C = 32768;  // centre position

// One reading as the joystick service delivers it; ok = false is a failed reading.
struct Reading {
    bool ok;
    std::uint32_t x, y, buttons;
};

// The readings of one call: what the service gives for joystick 0 and for joystick 1.
struct JoyStep {
    std::int32_t joystick;  // the script's joystick argument
    std::uint32_t mask;
    Reading reading;        // for the joystick actually read
    std::int32_t want;      // the variable afterwards
};

struct JoyCase {
    const char* name;
    std::vector<JoyStep> steps;
};

constexpr Reading centre{true, C, C, 0};
constexpr Reading failed{false, 0, 0, 0};
constexpr Reading button(std::uint32_t b) { return {true, C, C, b}; }
constexpr Reading at(std::uint32_t x, std::uint32_t y) { return {true, x, y, 0}; }

const JoyCase kJoyCases[] = {
    {"pushed_left_and_up_with_button_2_empty_mask", {{0, 0, {true, 0, 0, 2}, 35}}},
    {"first_reading_reports_masked_bits_too", {{0, 0xFF, {true, 0, 65535, 0xF}, 0xF9}}},
    {"held_masked_button_reported_on_its_rising_edge_only",
     {{0, 0x10, button(1), 0x10},
      {0, 0x10, button(1), 0},
      {0, 0x10, button(1), 0},
      {0, 0x10, centre, 0},
      {0, 0x10, button(1), 0x10}}},
    {"held_bit_outside_the_mask_reported_every_time",
     {{0, 0x10, button(3), 0x30}, {0, 0x10, button(3), 0x20}, {0, 0x10, button(2), 0x20}}},
    {"masked_direction_edges",
     {{0, input::kJoyLeft, at(0, C), 1},
      {0, input::kJoyLeft, at(0, 0), 2},
      {0, input::kJoyLeft, at(C, 0), 2},
      {0, input::kJoyLeft, at(0, 0), 3}}},
    {"x_thresholds",
     {{0, 0, at(8191, C), 1}, {0, 0, at(8192, C), 0}, {0, 0, at(57344, C), 0}, {0, 0, at(57345, C), 4}}},
    {"y_thresholds",
     {{0, 0, at(C, 8191), 2}, {0, 0, at(C, 8192), 0}, {0, 0, at(C, 57344), 0}, {0, 0, at(C, 57345), 8}}},
    // Positions are unsigned: the largest values are right and down, never left and up.
    {"positions_compare_unsigned", {{0, 0, at(0xFFFFFFFFu, 0x80000000u), 0xC}}},
    {"button_word_shifted_whole", {{0, 0, button(0x10), 0x100}, {0, 0, button(0x0FFFFFFF), -16}}},
    {"failed_reading_gives_minus_one_and_keeps_the_last_state",
     {{0, 0x10, button(1), 0x10}, {0, 0x10, failed, -1}, {0, 0x10, button(1), 0}, {0, 0x10, failed, -1},
      {0, 0x10, centre, 0}, {0, 0x10, button(1), 0x10}}},
    {"failed_first_reading", {{0, 0xFF, failed, -1}, {0, 0xFF, button(1), 0x10}}},
    {"joysticks_keep_their_own_last_state",
     {{0, 0x10, button(1), 0x10}, {1, 0x10, button(1), 0x10}, {1, 0x10, button(1), 0}, {0, 0x10, button(1), 0}}},
    {"joysticks_2_and_minus_1_are_joystick_0",
     {{2, 0x10, button(1), 0x10}, {0, 0x10, button(1), 0}, {-1, 0x10, button(1), 0}, {1, 0x10, button(1), 0x10},
      {0x7FFFFFFF, 0x10, centre, 0}, {-1, 0x10, button(1), 0x10}}},
    {"mask_of_every_bit", {{0, 0xFFFFFFFFu, button(0xF), 0xF0}, {0, 0xFFFFFFFFu, button(0xF), 0}}},
};

// The injected service: the step's reading, given to whichever joystick is asked for.
struct Service {
    Reading reading;
    int calls = 0;
    int last_id = -99;
    const void* var = nullptr;        // the script's variable, looked at during the reading
    std::int32_t var_during = 0;
};
Service g_service;

bool injected_joystick(int joystick, input::JoyReading& out) noexcept
{
    ++g_service.calls;
    g_service.last_id = joystick;
    if (g_service.var != nullptr)
        std::memcpy(&g_service.var_during, g_service.var, sizeof g_service.var_during);
    if (!g_service.reading.ok)
        return false;
    out = {g_service.reading.x, g_service.reading.y, g_service.reading.buttons};
    return true;
}

class JoyGet : public testing::TestWithParam<JoyCase> {
protected:
    void SetUp() override
    {
        reset_all_state();
        g_service = Service{};
        input::input_state().joystick_override = injected_joystick;
    }
    void TearDown() override { reset_all_state(); }

    static std::int32_t joy_get(void* var, std::int32_t mask, std::int32_t joystick)
    {
        return native_op("zuvo_JoyGet")(reinterpret_cast<QvSlot>(var), mask, joystick, 0x5555);
    }
};

TEST_P(JoyGet, GivesTheStateWordWithRisingEdges)
{
    int i = 0;
    for (const JoyStep& s : GetParam().steps) {
        g_service.reading = s.reading;
        g_service.calls = 0;
        std::int32_t var = 0x1234567;
        g_service.var = &var;
        EXPECT_EQ(joy_get(&var, static_cast<std::int32_t>(s.mask), s.joystick), 0) << "step " << i;
        EXPECT_EQ(var, s.want) << "step " << i;
        EXPECT_EQ(g_service.calls, 1) << "step " << i;
        EXPECT_EQ(g_service.last_id, s.joystick == 1 ? 1 : 0) << "step " << i;
        EXPECT_EQ(g_service.var_during, -1) << "step " << i << ": -1 is written before the reading";
        ++i;
    }
}

INSTANTIATE_TEST_SUITE_P(Input, JoyGet, testing::ValuesIn(kJoyCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(JoyGet, NullVariableDoesNothing)
{
    g_service.reading = button(1);
    EXPECT_EQ(joy_get(nullptr, 0x10, 0), 0);
    EXPECT_EQ(g_service.calls, 0);
    EXPECT_EQ(input::input_state().joystick_last[0], 0u);

    // The button is still new at the first real reading.
    std::int32_t var = 0;
    EXPECT_EQ(joy_get(&var, 0x10, 0), 0);
    EXPECT_EQ(var, 0x10);
}

TEST_F(JoyGet, WritesAnUnalignedVariableWithoutTouchingItsNeighbours)
{
    g_service.reading = {true, 0, 0, 2};
    unsigned char bytes[9];
    std::memset(bytes, 0xEE, sizeof bytes);
    EXPECT_EQ(joy_get(bytes + 3, 0, 0), 0);
    std::int32_t got = 0;
    std::memcpy(&got, bytes + 3, sizeof got);
    EXPECT_EQ(got, 35);
    for (const int k : {0, 1, 2, 7, 8})
        EXPECT_EQ(bytes[k], 0xEE) << k;
}

}  // namespace
}  // namespace quorvel::test
