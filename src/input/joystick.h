// joystick.h -- joystick reading with rising-edge detection.
#pragma once

#include <cstdint>

#include "input/ticks.h"

namespace quorvel::input {

// State word bits.
inline constexpr std::uint32_t kJoyLeft = 1u << 0;   // X below 8192
inline constexpr std::uint32_t kJoyUp = 1u << 1;     // Y below 8192
inline constexpr std::uint32_t kJoyRight = 1u << 2;  // X above 57344
inline constexpr std::uint32_t kJoyDown = 1u << 3;   // Y above 57344
inline constexpr int kJoyButtonShift = 4;            // button word, shifted left by 4

// The joystick state word of one reading: four direction bits, then the whole button
// word shifted left by 4. Positions from 8192 to 57344, both included, are centre.
std::uint32_t joy_state_word(const JoyReading& r) noexcept;

// The platform's reading of joystick 0 or 1 (win32/ or posix/, one of them is built).
bool platform_joystick(int joystick, JoyReading& out) noexcept;

// Reads joystick `joystick` (anything but 1 means 0) and stores into the 32-bit variable at
// `result` (which need not be aligned) its state word, in which each bit of `edge_mask` is
// set only on the reading where it turns on.
// The variable holds -1 from the start of the call and keeps it when the reading fails;
// the joystick's last state then stays as it was. A null `result` does nothing.
void joy_get(void* result, std::uint32_t edge_mask, std::int32_t joystick) noexcept;

}  // namespace quorvel::input
