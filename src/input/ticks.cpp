// ticks.cpp -- the input subsystem's state and the tick counters.
#include "input/ticks.h"

namespace quorvel::input {
namespace {
InputState g_state;
}

InputState& input_state() noexcept { return g_state; }

void reset_state() noexcept { g_state = InputState{}; }

std::uint32_t ticks_now() noexcept
{
    return g_state.ticks_override != nullptr ? g_state.ticks_override() : platform_ticks();
}

void count_set() noexcept { g_state.reference_tick = ticks_now(); }

std::uint32_t count() noexcept
{
    const std::uint32_t now = ticks_now();
    // Unsigned subtraction carries across a wrap: a reference of 0xFFFFFFF0 and a count of 0x10
    // give 32.
    const std::uint32_t elapsed = now - g_state.reference_tick;
    // Stores the value already read; a second reading could be later, and the time between the two
    // would be missing from both intervals.
    g_state.reference_tick = now;
    return elapsed;
}

std::uint32_t count_look() noexcept { return ticks_now() - g_state.reference_tick; }

std::uint32_t counter() noexcept { return ticks_now() & 0x7FFFFFFFu; }

}  // namespace quorvel::input
