// ticks.h -- the input subsystem's process-wide state and the millisecond tick counters.
#pragma once

#include <cstdint>

namespace quorvel::input {

// One reading of a joystick: the X and Y positions (0..65535, centre about 32768) and the
// button word, bit 0 for button 1 upwards.
struct JoyReading {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t buttons = 0;
};

// A tick source: the 32-bit millisecond count, which wraps to 0 after 2^32 ms.
using TickSource = std::uint32_t (*)() noexcept;
// A joystick source: fills `out` and returns true for joystick 0 or 1, or returns false
// when the joystick cannot be read.
using JoystickSource = bool (*)(int joystick, JoyReading& out) noexcept;

struct InputState {
    std::uint32_t reference_tick = 0;        // set by zuvo_countset and zuvo_count
    std::uint32_t joystick_last[2] = {0, 0};  // state word of each joystick's last good reading
    // Tests replace the platform's tick count and joystick readings here; null means the
    // platform's own.
    TickSource ticks_override = nullptr;
    JoystickSource joystick_override = nullptr;
};

InputState& input_state() noexcept;

// Back to the state at load: reference tick 0, no joystick seen, platform sources.
void reset_state() noexcept;

// The platform's tick count (win32/ or posix/, one of them is built).
std::uint32_t platform_ticks() noexcept;

// The tick count now, from the override when one is set. Every operation reads it once.
std::uint32_t ticks_now() noexcept;

// Remembers the tick count now as the reference tick.
void count_set() noexcept;

// Returns the milliseconds since the reference tick (modulo 2^32, so a wrap of the tick
// count in between still gives the true interval) and makes the same reading the new
// reference, so consecutive calls measure back-to-back intervals.
std::uint32_t count() noexcept;

// Returns the milliseconds since the reference tick and leaves the reference alone.
std::uint32_t count_look() noexcept;

// Returns the tick count now with bit 31 cleared (0 to 2^31 - 1).
std::uint32_t counter() noexcept;

}  // namespace quorvel::input
