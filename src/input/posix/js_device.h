// js_device.h -- the Linux kernel joystick device (/dev/input/jsN) as a source of readings.
//
// The device delivers one 8-byte event per change of an axis or a button, and on opening
// one event per axis and button (flagged as initial) that gives the state at that moment.
// The device stays open between readings; each reading drains the pending events without
// blocking and folds them into the state kept beside the open descriptor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/ticks.h"

namespace quorvel::input {

inline constexpr std::uint32_t kJsCentre = 32768;
inline constexpr std::size_t kJsEventBytes = 8;
inline constexpr int kJsButtons = 4;  // buttons 1 to 4, as the state word reports them

struct JsDevice {
    int fd = -1;
    JoyReading state{kJsCentre, kJsCentre, 0};
    unsigned char pending[kJsEventBytes] = {};  // the start of an event that arrived in part
    std::size_t pending_bytes = 0;
};

// Maps a device axis value (-32768..32767, centre 0, negative left or up) onto 0..65535.
constexpr std::uint32_t js_axis_position(std::int16_t value) noexcept
{
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value) + 32768);
}

// Folds one event into `state`: axis 0 is X, axis 1 is Y, buttons 0 to 3 are bits 0 to 3;
// other axes and buttons are left out.
void apply_js_event(std::uint8_t type, std::uint8_t number, std::int16_t value, JoyReading& state) noexcept;

// Opens `path` when `dev` is closed, reads every pending event and gives the state in
// `out`. Returns false, and leaves `dev` closed and back at centre, when the device is
// missing or a read fails (the joystick was unplugged); the next call opens it again.
bool poll_js_device(JsDevice& dev, const char* path, JoyReading& out) noexcept;

void close_js_device(JsDevice& dev) noexcept;

}  // namespace quorvel::input
