// software_device_test.cpp -- the POSIX software device, driven by an injected clock: the
// play cursor's advance at the buffer's frequency, looping, stopping at the end, status
// flags and frequency changes, through the operations a script calls.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <filesystem>

#include "sound/posix/software_device.h"
#include "sound/sound.h"
#include "support/call_script.h"
#include "support/native_ops.h"
#include "support/temp_dir.h"
#include "support/wave_writer.h"

namespace quorvel::test {
namespace {

using Results = std::vector<std::int32_t>;

// The core is built without type information, which the sanitizer's vptr check needs to
// follow a virtual call into it; calls from here into the device go through this.
#if defined(__clang__)
#define QV_INTO_CORE __attribute__((no_sanitize("vptr")))
#else
#define QV_INTO_CORE
#endif

template <typename Call>
auto on_slot_buffer(Call call)
{
    return call(sound::state().slots[0].buffer);
}

std::uint32_t g_now = 0;
std::uint32_t test_clock() noexcept { return g_now; }

// 1000 frames of 16-bit stereo at 10000 Hz: 4000 bytes, a tenth of a second.
const PcmShape kShape{2, 10000, 16};

class SoftwareDevice : public testing::Test {
protected:
    void SetUp() override
    {
        reset_all_state();
        g_now = 0xFFFFFF00u;  // close to wrapping, so that every test crosses it
        sound::state().clock = test_clock;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        dir_.write("a.wav", pcm_wave(kShape, counting_bytes(4000)));
        run_.make_screens("scr 4x4");
        run_.screen("scr").record()->window = reinterpret_cast<void*>(0x10);
        ASSERT_EQ(run("zuvo_dsinit scr 44100 2 16; zuvo_dsload \"a.wav\" 10000 0 \"\""), (Results{0, 0}));
    }
    void TearDown() override
    {
        reset_all_state();
        std::filesystem::current_path(previous_);
    }

    Results run(const std::string& calls) { return run_.run(calls); }
    std::int32_t one(const std::string& call) { return -run_.run(call).at(0); }
    std::int32_t position() { return one("zuvo_dsgetpos &w 0"); }
    std::int32_t write_position() { return run_.var("w"); }
    static void wait(std::uint32_t ms) { g_now += ms; }

    CallRunner run_{native_op};
    TempDir dir_;
    std::filesystem::path previous_;
};

TEST_F(SoftwareDevice, CursorAdvancesAtTheBuffersFrequency)
{
    EXPECT_EQ(one("zuvo_dsgetfreq 0"), 10000);
    EXPECT_EQ(run("zuvo_dsplay 0 0 0"), Results{0});
    EXPECT_EQ(position(), 0);
    wait(25);  // 250 frames of 4 bytes
    EXPECT_EQ(position(), 1000);
    EXPECT_EQ(one("zuvo_dsstat 0"), 1);
    // Ten reads a millisecond apart land where one read after ten milliseconds would.
    for (int i = 0; i < 10; ++i) {
        wait(1);
        position();
    }
    EXPECT_EQ(position(), 1400);
    EXPECT_EQ(write_position(), 1400 + 100 * 4) << "the write cursor runs 10 ms ahead";
}

TEST_F(SoftwareDevice, OneShotStopsAtTheEndAndStandsAtTheStart)
{
    EXPECT_EQ(run("zuvo_dsplay 0 2000 0"), Results{0});
    wait(49);
    EXPECT_EQ(position(), 2000 + 490 * 4);
    EXPECT_EQ(one("zuvo_dsstat 0"), 1);
    wait(1);
    EXPECT_EQ(one("zuvo_dsstat 0"), 0);
    EXPECT_EQ(position(), 0);
    wait(500);
    EXPECT_EQ(position(), 0);
}

TEST_F(SoftwareDevice, LoopingWrapsAroundAndStopHoldsThePosition)
{
    EXPECT_EQ(run("zuvo_dsplay 0 0 1"), Results{0});
    EXPECT_EQ(one("zuvo_dsstat 0"), 5);
    wait(100 * 3 + 7);  // three whole turns and 70 frames
    EXPECT_EQ(position(), 280);
    EXPECT_EQ(one("zuvo_dsstat 0"), 5);
    EXPECT_EQ(run("zuvo_dsstop 0"), Results{0});
    EXPECT_EQ(one("zuvo_dsstat 0"), 0);
    wait(1000);
    EXPECT_EQ(position(), 280);
    EXPECT_EQ(write_position(), 280);
    // Stopping every sound keeps it loaded: it starts again from where it is set.
    EXPECT_EQ(run("zuvo_dsplay 0 0 1; zuvo_dsstopall; zuvo_dsplay 0 400 0"), (Results{0, 0, 0}));
    EXPECT_EQ(one("zuvo_dsstat 0"), 1);
}

TEST_F(SoftwareDevice, FrequencyChangeAppliesFromTheMomentItIsMade)
{
    EXPECT_EQ(run("zuvo_dsplay 0 0 0"), Results{0});
    wait(10);  // 100 frames at 10000 Hz
    EXPECT_EQ(run("zuvo_dssetfreq 0 20000"), Results{0});
    EXPECT_EQ(one("zuvo_dsgetfreq 0"), 20000);
    wait(10);  // 200 more frames
    EXPECT_EQ(position(), 300 * 4);
    // 0 goes back to the format's own rate; a rate out of range is refused, unreported.
    EXPECT_EQ(run("zuvo_dssetfreq 0 0; zuvo_dssetfreq 0 50; zuvo_dssetfreq 0 300000"), (Results{0, 0, 0}));
    EXPECT_EQ(one("zuvo_dsgetfreq 0"), 10000);
}

TEST_F(SoftwareDevice, PositionsAreAlignedToFramesAndBoundedByTheBuffer)
{
    EXPECT_EQ(run("zuvo_dsplay 0 1003 0"), Results{0});
    EXPECT_EQ(position(), 1000);
    EXPECT_EQ(run("zuvo_dsstop 0; zuvo_dsplay 0 4000 0"), (Results{0, 0}));
    EXPECT_EQ(position(), 1000) << "a position past the end is refused; the cursor stays";
}

TEST_F(SoftwareDevice, DuplicateSharesTheSamplesButPlaysOnItsOwn)
{
    EXPECT_EQ(run("zuvo_dsdup 0 1; zuvo_dssetfreq 1 20000; zuvo_dsplay 1 0 1; zuvo_dsfree 0"), (Results{0, 0, 0, 0}));
    wait(10);
    EXPECT_EQ(one("zuvo_dsgetpos 0 1"), 800);
    EXPECT_EQ(one("zuvo_dsstat 1"), 5);
    EXPECT_EQ(one("zuvo_dsstat 0"), 0);
}

TEST_F(SoftwareDevice, ControlsAreKeptWithinTheirRanges)
{
    using sound::kErrInvalidParam;
    using sound::kOk;
    const auto results = on_slot_buffer([](sound::Buffer* b) QV_INTO_CORE {
        return std::vector<sound::HResult>{b->set_volume(-10000), b->set_volume(1), b->set_pan(10000),
                                           b->set_pan(-10001), b->play(1, 0, 0)};
    });
    EXPECT_EQ(results, (std::vector<sound::HResult>{kOk, kErrInvalidParam, kOk, kErrInvalidParam, kErrInvalidParam}));
}

TEST_F(SoftwareDevice, LockWrapsAroundTheBufferEnd)
{
    on_slot_buffer([](sound::Buffer* b) QV_INTO_CORE {
        sound::LockedRegion r;
        ASSERT_EQ(b->lock(3000, 2000, r, 0), sound::kOk);
        EXPECT_EQ(r.first_bytes, 1000u);
        EXPECT_EQ(r.second_bytes, 1000u);
        ASSERT_NE(r.second, nullptr);
        EXPECT_EQ(static_cast<const std::uint8_t*>(r.second)[5], 5) << "the second part is the buffer's start";
        EXPECT_EQ(b->unlock(r), sound::kOk);
        EXPECT_EQ(b->lock(4000, 4, r, 0), sound::kErrInvalidParam);
        EXPECT_EQ(b->lock(0, 4001, r, 0), sound::kErrInvalidParam);
    });
}

TEST_F(SoftwareDevice, PrimaryFormatNeedsThePriorityLevelAndAPlayableFormat)
{
    // Opened at the normal level, the device has no primary buffer; at the priority level
    // a format it cannot play is refused with the matching status.
    EXPECT_EQ(run("zuvo_dsinit scr -1"), Results{0});
    EXPECT_EQ(sound::state().device.primary, nullptr);
    EXPECT_EQ(run("zuvo_dsinit scr 22050 1 8; zuvo_dsinit scr 22050 3 8; zuvo_dsinit scr 22050 2 12"),
              (Results{0, -41, -41}));
    EXPECT_EQ(run("zuvo_dsload \"a.wav\" 10000 0 \"\"; zuvo_dsexit; zuvo_dsexit"), (Results{0, 0, -1}));
}

TEST_F(SoftwareDevice, NoWindowNoDevice)
{
    EXPECT_EQ(run("zuvo_dsinit 0 -1"), Results{-2});
    EXPECT_EQ(run("zuvo_dsplay 0 0 0"), Results{-1});
}

}  // namespace
}  // namespace quorvel::test

#endif  // !_WIN32
