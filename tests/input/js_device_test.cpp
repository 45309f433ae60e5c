// js_device_test.cpp -- the Linux joystick backend over fake devices: a pipe that events
// arrive on over time, and a file of events standing for a device just opened.
#include <gtest/gtest.h>

#if defined(__linux__)

#include <fcntl.h>
#include <sys/stat.h>
#include <linux/joystick.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "input/joystick.h"
#include "input/posix/js_device.h"

namespace quorvel::test {
namespace {

using input::JoyReading;
using input::JsDevice;

// Builds one event as the kernel's joystick interface lays it out. The time is the same in each,
// so the tests tell events apart by type, number, value and order alone.
js_event ev(std::uint8_t type, std::uint8_t number, std::int16_t value)
{
    js_event e{};
    e.time = 1234;
    e.type = type;
    e.number = number;
    e.value = value;
    return e;
}

// A signed axis value and the unsigned position expected for it, which is value + 32768: -24577
// gives 8191.
struct AxisCase {
    std::int16_t value;
    std::uint32_t position;
};

TEST(JsDevice, AxesMapOntoTheFullUnsignedRange)
{
    // Covers both ends, the centre and the two sides of each direction threshold: positions 8191
    // and 57345 count as pushed, 8192 and 57344 do not.
    const AxisCase cases[] = {{-32768, 0}, {-32767, 1}, {-24577, 8191}, {-24576, 8192}, {0, 32768},
                              {24576, 57344}, {24577, 57345}, {32767, 65535}};
    for (const AxisCase& c : cases) {
        EXPECT_EQ(input::js_axis_position(c.value), c.position) << c.value;
        JoyReading r;
        input::apply_js_event(JS_EVENT_AXIS, 0, c.value, r);
        // JS_EVENT_INIT marks the events that report a device's state on opening; with the flag
        // set, an axis event must act like an ordinary one.
        input::apply_js_event(JS_EVENT_AXIS | JS_EVENT_INIT, 1, c.value, r);
        EXPECT_EQ(r.x, c.position);
        EXPECT_EQ(r.y, c.position);
    }
    // The stick's full throw reaches the direction bits; its centre does not.
    EXPECT_EQ(input::joy_state_word({input::js_axis_position(-32767), input::js_axis_position(32767), 0}),
              input::kJoyLeft | input::kJoyDown);
    EXPECT_EQ(input::joy_state_word({input::js_axis_position(0), input::js_axis_position(0), 0}), 0u);
}

TEST(JsDevice, ButtonsAndAxesBeyondTheFirstAreLeftOut)
{
    // Starting from the centre makes a wrongly accepted axis event visible in x or y.
    JoyReading r{input::kJsCentre, input::kJsCentre, 0};
    input::apply_js_event(JS_EVENT_BUTTON, 0, 1, r);
    input::apply_js_event(JS_EVENT_BUTTON | JS_EVENT_INIT, 3, 1, r);
    input::apply_js_event(JS_EVENT_BUTTON, 4, 1, r);
    input::apply_js_event(JS_EVENT_BUTTON, 31, 1, r);
    input::apply_js_event(JS_EVENT_AXIS, 2, -32767, r);
    input::apply_js_event(0x40, 0, -32767, r);  // an event type this backend does not know
    // Only buttons 0 and 3 leave a bit, 1 + 8 = 9; buttons 4 and 31 are dropped. Releasing button
    // 0 below clears its own bit and leaves 8.
    EXPECT_EQ(r.buttons, 0x9u);
    EXPECT_EQ(r.x, input::kJsCentre);
    EXPECT_EQ(r.y, input::kJsCentre);
    input::apply_js_event(JS_EVENT_BUTTON, 0, 0, r);
    EXPECT_EQ(r.buttons, 0x8u);
}

// Puts the read end of a pipe in the place of an opened device, while the test writes events into
// the other end. The device owns the read end and closes it through close_js_device; the fixture
// closes the writer.
class JsPipe : public testing::Test {
protected:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // Without O_NONBLOCK a poll of the empty pipe would wait for ever, since the writer stays
        // open.
        ASSERT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
        dev.fd = fds[0];
        writer = fds[1];
    }
    void TearDown() override
    {
        input::close_js_device(dev);
        if (writer >= 0)
            close(writer);
    }
    void send(const std::vector<js_event>& events)
    {
        // A failed assertion here leaves only send, not the test that called it.
        ASSERT_EQ(write(writer, events.data(), events.size() * sizeof(js_event)),
                  static_cast<ssize_t>(events.size() * sizeof(js_event)));
    }
    // The descriptor is already set, so the path is not needed; it names nothing that could be
    // opened by mistake.
    bool poll(JoyReading& out) { return input::poll_js_device(dev, "/nonexistent", out); }

    JsDevice dev;
    int writer = -1;
};

TEST_F(JsPipe, StateAccumulatesAcrossReadings)
{
    JoyReading r;
    // Nothing has arrived yet: the stick is centred, no button is down.
    ASSERT_TRUE(poll(r));
    EXPECT_EQ(r.x, 32768u);
    EXPECT_EQ(r.y, 32768u);
    EXPECT_EQ(r.buttons, 0u);

    // The opening state and two real changes arrive together, and the later events must win: x
    // becomes 1, which is left, and button 1 becomes 0x20 in the state word.
    send({ev(JS_EVENT_AXIS | JS_EVENT_INIT, 0, 0), ev(JS_EVENT_AXIS | JS_EVENT_INIT, 1, 0),
          ev(JS_EVENT_BUTTON | JS_EVENT_INIT, 0, 0), ev(JS_EVENT_BUTTON | JS_EVENT_INIT, 1, 0),
          ev(JS_EVENT_AXIS, 0, -32767), ev(JS_EVENT_BUTTON, 1, 1)});
    ASSERT_TRUE(poll(r));
    EXPECT_EQ(input::joy_state_word(r), input::kJoyLeft | 0x20u);

    // No new events: the same state again.
    ASSERT_TRUE(poll(r));
    EXPECT_EQ(input::joy_state_word(r), input::kJoyLeft | 0x20u);

    send({ev(JS_EVENT_AXIS, 1, -32767)});
    ASSERT_TRUE(poll(r));
    // Only the y axis was sent, so left and the button come from the kept state: 1 + 2 + 32 = 35.
    EXPECT_EQ(input::joy_state_word(r), input::kJoyLeft | input::kJoyUp | 0x20u);
    EXPECT_EQ(input::joy_state_word(r), 35u);

    send({ev(JS_EVENT_AXIS, 0, 0), ev(JS_EVENT_AXIS, 1, 32767), ev(JS_EVENT_BUTTON, 1, 0)});
    ASSERT_TRUE(poll(r));
    EXPECT_EQ(input::joy_state_word(r), input::kJoyDown);
}

TEST_F(JsPipe, EventSplitAcrossReadingsIsJoinedUp)
{
    const js_event e = ev(JS_EVENT_BUTTON, 2, 1);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&e);
    JoyReading r;
    // An event is 8 bytes long. The first 3 must change nothing and be kept until the other 5
    // arrive at the next poll.
    ASSERT_EQ(write(writer, bytes, 3), 3);
    ASSERT_TRUE(poll(r));
    EXPECT_EQ(r.buttons, 0u);
    ASSERT_EQ(write(writer, bytes + 3, 5), 5);
    ASSERT_TRUE(poll(r));
    EXPECT_EQ(r.buttons, 0x4u);
}

TEST_F(JsPipe, ManyEventsAtOnceAreAllTaken)
{
    std::vector<js_event> events;
    // These values put x between 32768 and 37758, so only a poll that gets as far as the last
    // event, -32767, can give 1.
    for (int k = 0; k < 500; ++k)
        events.push_back(ev(JS_EVENT_AXIS, 0, static_cast<std::int16_t>(k * 10)));
    events.push_back(ev(JS_EVENT_AXIS, 0, -32767));
    send(events);
    JoyReading r;
    ASSERT_TRUE(poll(r));
    EXPECT_EQ(r.x, 1u);
}

TEST_F(JsPipe, ReadErrorIsAFailedReadingAndClosesTheDevice)
{
    send({ev(JS_EVENT_BUTTON, 0, 1)});
    JoyReading r;
    ASSERT_TRUE(poll(r));
    // A descriptor that cannot be read stands for an unplugged joystick.
    const int wronly = dup(writer);
    ASSERT_GE(wronly, 0);
    // The pipe's read end is closed here because the device is about to lose its number. The
    // duplicate gives the device a descriptor of its own to close, so TearDown can still close
    // writer.
    close(dev.fd);
    dev.fd = wronly;
    EXPECT_FALSE(poll(r));
    EXPECT_EQ(dev.fd, -1);
    EXPECT_EQ(dev.state.buttons, 0u) << "a replugged joystick starts afresh";
}

// Gives a path in the folder named by QV_TEST_TMP, or in /tmp. The result of mkdir is ignored
// because the folder may well exist already, and the process id keeps test processes running side
// by side apart.
std::string temp_path(const char* leaf)
{
    const char* dir = std::getenv("QV_TEST_TMP");
    std::string base = dir != nullptr ? dir : "/tmp";
    mkdir(base.c_str(), 0700);
    return base + "/" + leaf + "-" + std::to_string(getpid());
}

TEST(JsDevice, OpensTheDeviceByPathAndReadsItsInitialState)
{
    const std::string path = temp_path("js-events");
    const js_event events[] = {ev(JS_EVENT_AXIS | JS_EVENT_INIT, 0, 32767), ev(JS_EVENT_AXIS | JS_EVENT_INIT, 1, 0),
                               ev(JS_EVENT_BUTTON | JS_EVENT_INIT, 0, 1), ev(JS_EVENT_BUTTON | JS_EVENT_INIT, 3, 1)};
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(events, sizeof events[0], std::size(events), f), std::size(events));
    // Closing flushes the buffered events to the file, which has to happen before the device is
    // opened.
    std::fclose(f);

    JsDevice dev;
    JoyReading r;
    // The device starts without a descriptor, so this poll opens the path and reads the events at
    // once. The end of the file must count as no more events, not as a failed reading.
    ASSERT_TRUE(input::poll_js_device(dev, path.c_str(), r));
    EXPECT_GE(dev.fd, 0);
    // Position 65535 is right, and buttons 0 and 3 give 0x10 and 0x80.
    EXPECT_EQ(input::joy_state_word(r), input::kJoyRight | 0x10u | 0x80u);
    input::close_js_device(dev);
    std::remove(path.c_str());
}

TEST(JsDevice, MissingDeviceIsAFailedReading)
{
    JsDevice dev;
    JoyReading r{1, 2, 3};
    EXPECT_FALSE(input::poll_js_device(dev, "/nonexistent/input/js0", r));
    EXPECT_EQ(dev.fd, -1);
    // The first failure must not leave the device looking open, or this second poll would not fail
    // in the same way.
    EXPECT_FALSE(input::poll_js_device(dev, "/nonexistent/input/js0", r)) << "and again at the next reading";
}

}  // namespace
}  // namespace quorvel::test

#endif
