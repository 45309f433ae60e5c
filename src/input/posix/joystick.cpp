// joystick.cpp -- joysticks on Linux, through the kernel joystick devices js0 and js1.
// Other POSIX systems have no joystick here: every reading fails.
#include "input/joystick.h"

#if defined(__linux__)

#include <errno.h>
#include <fcntl.h>
#include <linux/joystick.h>
#include <unistd.h>

#include <cstring>

#include "input/posix/js_device.h"

namespace quorvel::input {

// poll_js_device() cuts the byte stream into pieces of kJsEventBytes and copies each one into a
// js_event, so the two sizes must agree.
static_assert(sizeof(js_event) == kJsEventBytes);

void apply_js_event(std::uint8_t type, std::uint8_t number, std::int16_t value, JoyReading& state) noexcept
{
    // With the initial flag masked off, the events sent on opening set the state through the same
    // cases as later changes.
    switch (type & ~JS_EVENT_INIT) {
    case JS_EVENT_AXIS:
        if (number == 0)
            state.x = js_axis_position(value);
        else if (number == 1)
            state.y = js_axis_position(value);
        break;
    case JS_EVENT_BUTTON:
        if (number < kJsButtons) {
            // Button number 2 gives the mask 4; a press sets that bit, a release clears it, and
            // the other buttons keep theirs.
            const std::uint32_t bit = 1u << number;
            state.buttons = value != 0 ? (state.buttons | bit) : (state.buttons & ~bit);
        }
        break;
    default:
        break;
    }
}

void close_js_device(JsDevice& dev) noexcept
{
    if (dev.fd >= 0)
        close(dev.fd);
    // Resetting the whole struct also drops a partly received event, whose remaining bytes a newly
    // opened descriptor would not deliver.
    dev = JsDevice{};
}

bool poll_js_device(JsDevice& dev, const char* path, JoyReading& out) noexcept
{
    if (dev.fd < 0) {
        dev = JsDevice{};
        // O_NONBLOCK lets the read loop end with EAGAIN once the queue is empty; a blocking read
        // would wait there for the next event.
        dev.fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (dev.fd < 0)
            return false;
    }

    // Bounded, so that a source that never runs dry cannot hold the caller.
    constexpr int kMaxReads = 256;
    unsigned char buf[64 * kJsEventBytes];
    for (int reads = 0; reads < kMaxReads; ++reads) {
        // The kept start of an event goes in front of the new bytes: 5 pending and 11 read make
        // 16, two whole events with nothing left over.
        std::memcpy(buf, dev.pending, dev.pending_bytes);
        const ssize_t n = read(dev.fd, buf + dev.pending_bytes, sizeof buf - dev.pending_bytes);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            close_js_device(dev);
            return false;
        }
        if (n == 0)  // end of a file or pipe; a device never ends
            break;
        const std::size_t have = dev.pending_bytes + static_cast<std::size_t>(n);
        std::size_t at = 0;
        for (; have - at >= kJsEventBytes; at += kJsEventBytes) {
            js_event e;
            std::memcpy(&e, buf + at, sizeof e);
            apply_js_event(e.type, e.number, e.value, dev.state);
        }
        // Fewer than kJsEventBytes bytes are left after the loop, so they fit in pending.
        dev.pending_bytes = have - at;
        std::memcpy(dev.pending, buf + at, dev.pending_bytes);
    }
    // Filled even when no event came: the device reports changes only, so the kept state is still
    // the current one.
    out = dev.state;
    return true;
}

namespace {
JsDevice g_devices[2];
constexpr const char* kDevicePaths[2] = {"/dev/input/js0", "/dev/input/js1"};
}  // namespace

bool platform_joystick(int joystick, JoyReading& out) noexcept
{
    const int id = joystick == 1 ? 1 : 0;
    return poll_js_device(g_devices[id], kDevicePaths[id], out);
}

}  // namespace quorvel::input

#else

namespace quorvel::input {

bool platform_joystick(int, JoyReading&) noexcept { return false; }

}  // namespace quorvel::input

#endif
