// joystick.cpp -- joystick state words and rising-edge detection.
#include "input/joystick.h"

#include <cstring>

namespace quorvel::input {

std::uint32_t joy_state_word(const JoyReading& r) noexcept
{
    constexpr std::uint32_t low = 0x2000u;   // below: left / up
    constexpr std::uint32_t high = 0xE000u;  // above: right / down
    std::uint32_t word = r.buttons << kJoyButtonShift;
    if (r.x < low)
        word |= kJoyLeft;
    if (r.y < low)
        word |= kJoyUp;
    if (r.x > high)
        word |= kJoyRight;
    if (r.y > high)
        word |= kJoyDown;
    return word;
}

void joy_get(void* result, std::uint32_t edge_mask, std::int32_t joystick) noexcept
{
    if (result == nullptr)
        return;
    const auto store = [result](std::uint32_t v) noexcept { std::memcpy(result, &v, sizeof v); };

    // -1 (every bit set) until the reading has succeeded, and after it has failed.
    store(0xFFFFFFFFu);
    const int id = joystick == 1 ? 1 : 0;
    InputState& s = input_state();
    JoyReading reading;
    const bool ok = s.joystick_override != nullptr ? s.joystick_override(id, reading)
                                                   : platform_joystick(id, reading);
    if (!ok)
        return;

    const std::uint32_t now = joy_state_word(reading);
    // A masked bit that was already set at the last reading is cleared; every other bit
    // reads as it is now.
    store(now ^ (s.joystick_last[id] & now & edge_mask));
    s.joystick_last[id] = now;
}

}  // namespace quorvel::input
