// sound_dll_main.cpp -- quorvel.dll's sound under Wine, heard: the DLL meets Wine's real
// DirectSound, which plays through PulseAudio into a null sink whose monitor is recorded
// (the fixture tests/win32sound/pulse_fixture.sh starts all of that). Each test loads
// sounds through the exports, plays them, asks the queries while they play, and checks in
// the recording that what sounded is what was loaded: its level, its pitch, its length,
// and silence after a stop.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/host_record.h"
#include "support/guarded_screen.h"
#include "support/pack_writer.h"
#include "support/temp_dir.h"
#include "support/wave_writer.h"
#include "win32/dll_support.h"
#include "win32sound/monitor.h"

namespace quorvel::test {
namespace {

// Every wait of the test is bounded by these.
constexpr DWORD kLatencyMs = 900;     // from a buffer's end to its last sample in the recording
constexpr DWORD kPlayMarginMs = 3000; // beyond a sound's length, waiting for it to end
constexpr DWORD kLeadMs = 300;        // silence before each play (the sounds are 900 ms apart)

// The module op() calls: a fresh copy of the plug-in while a test needs one, else the
// plug-in this program loaded.
HMODULE g_calls = nullptr;

std::int32_t op(const char* name, QvSlot a = 0, QvSlot b = 0, QvSlot c = 0, QvSlot d = 0)
{
    const plugin::OperationFn fn = g_calls != nullptr ? operation(g_calls, decorated(name)) : host_op(name);
    if (fn == nullptr) {
        ADD_FAILURE() << "quorvel.dll has no " << name;
        return 1;
    }
    return fn(a, b, c, d);
}

QvSlot text(const std::string& s) { return reinterpret_cast<QvSlot>(s.c_str()); }

// A query's answer with the clock readings just before and just after it.
struct Timed {
    DWORD before;
    DWORD after;
    std::int32_t value;
};

template <typename Query>
Timed timed(Query query)
{
    const DWORD before = GetTickCount();
    const std::int32_t value = query();
    return {before, GetTickCount(), value};
}

void write_bytes(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> read_bytes(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One sound of the test: a file written here, and what it must sound like.
struct Sound {
    const char* name;     // file name in the current folder
    const char* source;   // a file the audio tool wrote, or "" for the generated tone
    bool scrambled;
    int rate;
    int block_align;
    double hz;
    double seconds;
    double amplitude;     // of the tone, 1 = full scale
};

// A 16-bit mono tone made here (1 kHz, half a second, half of full scale), and the files
// the audio tool wrote at build time, plain and scrambled.
const Sound kSounds[] = {
    {"gen_tone.wav", "", false, 22050, 2, 1000, 0.5, 0.5},
    {"gen_tone_z.wav", "", true, 22050, 2, 1000, 0.5, 0.5},
    {"u8_mono.wav", "u8_mono_22050", false, 22050, 1, 440, 0.6, 0.5},
    {"u8_stereo_z.wav", "u8_stereo_8000", true, 8000, 2, 330, 0.6, 0.5},
    {"s16_mono_z.wav", "s16_mono_11025", true, 11025, 2, 550, 0.6, 0.5},
    {"s16_stereo.wav", "s16_stereo_44100", false, 44100, 4, 660, 0.6, 0.5},
};

std::vector<std::uint8_t> file_of(const Sound& s)
{
    std::vector<std::uint8_t> plain;
    if (*s.source == '\0') {
        const PcmShape shape{1, 22050, 16};
        plain = pcm_wave(shape, tone_samples(shape, s.hz, s.seconds, s.amplitude));
    } else {
        plain = read_bytes(dos_path(env("QV_WAVE_DIR") + "/" + s.source + ".wav"));
    }
    return s.scrambled ? scramble(plain) : plain;
}

class DllSound : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A message-only window: a real window handle without a display.
        window_ = CreateWindowExW(0, L"STATIC", L"quorvel sound test", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  nullptr, nullptr);
        screen_.record()->window = window_;
    }

    static void TearDownTestSuite()
    {
        if (window_ != nullptr)
            DestroyWindow(window_);
        window_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(plugin_module(), nullptr) << "LoadLibrary(quorvel.dll) failed: " << GetLastError();
        ASSERT_NE(window_, nullptr) << "no message-only window: " << GetLastError();
        const std::string recording = env("QV_SOUND_RECORDING");
        ASSERT_FALSE(recording.empty()) << "QV_SOUND_RECORDING is not set: run this test through CTest, whose "
                                           "fixture starts PulseAudio and the recording";
        monitor_ = Monitor(dos_path(recording));
        const std::uint64_t before = monitor_.size();
        ASSERT_TRUE(monitor_.wait_for(before + 4410 * kMonitorFrameBytes, 2000))
            << "the recording " << recording << " of the null sink's monitor does not grow: PulseAudio or "
            << "parec is not running (see the output of the test pulse_start)";
        const std::int32_t opened = op("zuvo_dsinit", screen_.slot(), 44100, 2, 16);
        ASSERT_EQ(opened, 0) << "zuvo_dsinit reported status " << -opened
                             << (opened == -1 ? ": Wine's DirectSound found no device; winepulse cannot reach "
                                                "PulseAudio at XDG_RUNTIME_DIR=" + env("XDG_RUNTIME_DIR")
                                              : "");
    }

    void TearDown() override { op("zuvo_dsexit"); }

    // Loads a sound into a slot.
    void load(const Sound& s, int slot)
    {
        const std::vector<std::uint8_t> bytes = file_of(s);
        ASSERT_FALSE(bytes.empty()) << "cannot read the sample file " << s.source << " (QV_WAVE_DIR="
                                    << env("QV_WAVE_DIR") << ")";
        write_bytes(s.name, bytes);
        ASSERT_EQ(op("zuvo_dsload", text(s.name), static_cast<QvSlot>(bytes.size()), slot, text("")), 0) << s.name;
    }

    // Plays a slot once to its end, checking the queries while it plays, and returns what
    // the recording heard from just before the start to well after the end.
    Heard play_to_end(int slot, double seconds, int bytes_per_second, int buffer_bytes)
    {
        const std::uint64_t from = recent();
        const DWORD before_play = GetTickCount();
        EXPECT_EQ(op("zuvo_dsplay", slot, 0, 0), 0);
        const DWORD after_play = GetTickCount();
        Sleep(120);
        std::int32_t write = -1;
        const std::int32_t status = -op("zuvo_dsstat", slot);
        const Timed p1 = timed([&] { return -op("zuvo_dsgetpos", reinterpret_cast<QvSlot>(&write), slot); });
        Sleep(100);
        const Timed p2 = timed([&] { return -op("zuvo_dsgetpos", 0, slot); });
        EXPECT_EQ(status, 1) << "playing, not looping";
        EXPECT_GE(write, 0);
        EXPECT_LT(write, buffer_bytes);
        // The play cursor stands where the time since the start puts it, give or take the
        // device's mixing steps, and moves on at the buffer's rate. The bounds take the
        // clock readings on either side of each call, so a busy machine cannot fail them.
        const double rate_ms = bytes_per_second / 1000.0;
        const double slack = 60 * rate_ms;
        EXPECT_GE(p1.value, (p1.before - after_play) * rate_ms - slack);
        EXPECT_LE(p1.value, (p1.after - before_play) * rate_ms + slack);
        EXPECT_GE(p2.value - p1.value, (p2.before - p1.after) * rate_ms - slack);
        EXPECT_LE(p2.value - p1.value, (p2.after - p1.before) * rate_ms + slack);
        EXPECT_LT(p2.value, buffer_bytes);

        const DWORD start = GetTickCount();
        while (-op("zuvo_dsstat", slot) != 0 && GetTickCount() - start < seconds * 1000 + kPlayMarginMs)
            Sleep(20);
        EXPECT_EQ(-op("zuvo_dsstat", slot), 0) << "a sound played once ends by itself";
        Sleep(kLatencyMs);
        // The recording runs in real time; a busy machine may hold its last part back.
        const auto needed = static_cast<std::uint64_t>((kLeadMs + kLatencyMs) / 1000.0 * kMonitorRate + seconds * kMonitorRate);
        EXPECT_TRUE(monitor_.wait_for(from + needed * kMonitorFrameBytes, 5000)) << "the recording stopped growing";
        const Heard h = listen(monitor_.read(from, monitor_.size()));
        EXPECT_GT(h.start_s, 0.05) << "the recorded stretch must start in silence, before the sound";
        return h;
    }

    // Where the recording stood a moment ago. The null sink may take a sound in ahead of
    // time, so a stretch that is to hold all of a sound starts a little before its play.
    std::uint64_t recent() const
    {
        const std::uint64_t lead = kLeadMs * kMonitorRate / 1000 * kMonitorFrameBytes;
        const std::uint64_t now = monitor_.size();
        return now > lead ? now - lead : 0;
    }

    static HWND window_;
    static GuardedScreen screen_;  // a 1 x 1 palette screen with the test's window
    Monitor monitor_{""};
};

HWND DllSound::window_ = nullptr;
GuardedScreen DllSound::screen_{1, 1};

class DllSoundFiles : public DllSound, public testing::WithParamInterface<Sound> {};

TEST_P(DllSoundFiles, SoundAsLoaded)
{
    const Sound& s = GetParam();
    ASSERT_NO_FATAL_FAILURE(load(s, 3));
    EXPECT_EQ(-op("zuvo_dsgetfreq", 3), s.rate);
    EXPECT_EQ(-op("zuvo_dsstat", 3), 0);
    const int bytes = static_cast<int>(s.seconds * s.rate) * s.block_align;
    const Heard h = play_to_end(3, s.seconds, s.rate * s.block_align, bytes);
    std::printf("%s: %.3f s at %.3f s, rms %.3f (left %.3f, right %.3f), %.1f Hz\n", s.name, h.seconds, h.start_s,
                h.rms, h.left_rms, h.right_rms, h.hz);
    EXPECT_NEAR(h.seconds, s.seconds, 0.08);
    EXPECT_NEAR(h.hz, s.hz, s.hz * 0.02);
    // A sine of amplitude a has an RMS of a / sqrt(2); 8-bit samples and resampling cost
    // a little of it.
    EXPECT_NEAR(h.rms, s.amplitude / std::sqrt(2.0), 0.05);
    EXPECT_NEAR(h.left_rms, h.right_rms, 0.02) << "the same tone on both channels";
}

INSTANTIATE_TEST_SUITE_P(Wine, DllSoundFiles, testing::ValuesIn(kSounds), [](const auto& i) {
    std::string n = i.param.name;
    for (char& c : n)
        if (c == '.')
            c = '_';
    return n;
});

// The measure itself, on recordings made here: a tone that a busy sound server cut with
// short dropouts (inside the 10 ms windows, so that the windows still sound) keeps its
// pitch, and a tone played 5 % slow reads as slow.
std::vector<std::int16_t> recorded_tone(double hz, int dropouts)
{
    const double pi = std::acos(-1.0);
    std::vector<std::int16_t> stereo(2 * kMonitorRate / 5, 0);  // silence before
    const int frames = kMonitorRate * 6 / 10;
    for (int i = 0; i < frames; ++i) {
        // Each dropout is 4 ms of silence, spread over the tone.
        const bool dropped = dropouts > 0 && i % (frames / dropouts) < kMonitorRate * 4 / 1000;
        const auto v = static_cast<std::int16_t>(dropped ? 0 : 13000 * std::sin(2 * pi * hz * i / kMonitorRate));
        stereo.push_back(v);
        stereo.push_back(v);
    }
    stereo.resize(stereo.size() + 2 * kMonitorRate / 5, 0);  // and after
    return stereo;
}

TEST(Listen, ReadsThePitchThroughDropoutsAndAWrongRateAsWrong)
{
    for (const int dropouts : {0, 8, 20}) {
        const Heard h = listen(recorded_tone(660, dropouts));
        EXPECT_NEAR(h.hz, 660, 660 * 0.005) << dropouts << " dropouts";
        EXPECT_NEAR(h.seconds, 0.6, 0.02);
    }
    EXPECT_NEAR(listen(recorded_tone(627, 0)).hz, 627, 627 * 0.005);
    EXPECT_NEAR(listen(recorded_tone(330, 8)).hz, 330, 330 * 0.005);
}

TEST_F(DllSound, FrequencyAndVolumeControlsChangePitchLengthAndLevel)
{
    ASSERT_NO_FATAL_FAILURE(load(kSounds[0], 0));
    ASSERT_EQ(op("zuvo_dssetfreq", 0, 11025), 0);
    EXPECT_EQ(-op("zuvo_dsgetfreq", 0), 11025);
    ASSERT_EQ(op("zuvo_dssetvol", 0, -600), 0);  // -6 dB: half the amplitude
    const Heard h = play_to_end(0, 1.0, 11025 * 2, 22050 / 2 * 2);
    std::printf("half rate, -6 dB: %.3f s, rms %.3f, %.1f Hz\n", h.seconds, h.rms, h.hz);
    EXPECT_NEAR(h.seconds, 1.0, 0.1);
    EXPECT_NEAR(h.hz, 500, 10);
    EXPECT_NEAR(h.rms, 0.5 / std::sqrt(2.0) / 2, 0.03);
}

TEST_F(DllSound, PanMovesTheSoundToOneSide)
{
    ASSERT_NO_FATAL_FAILURE(load(kSounds[0], 0));
    ASSERT_EQ(op("zuvo_dssetpan", 0, -10000), 0);  // all left
    const Heard h = play_to_end(0, 0.5, 22050 * 2, 22050);
    std::printf("pan left: left %.3f, right %.3f\n", h.left_rms, h.right_rms);
    EXPECT_GT(h.left_rms, 0.2);
    EXPECT_LT(h.right_rms, 0.01);
}

TEST_F(DllSound, LoopingSoundPlaysOnUntilStoppedThenSilence)
{
    ASSERT_NO_FATAL_FAILURE(load(kSounds[2], 5));
    const std::uint64_t from = recent();
    ASSERT_EQ(op("zuvo_dsplay", 5, 0, 1), 0);
    Sleep(1500);  // more than two turns of a 0.6 s sound
    EXPECT_EQ(-op("zuvo_dsstat", 5), 5) << "playing and looping";
    const std::int32_t pos = -op("zuvo_dsgetpos", 0, 5);
    EXPECT_GE(pos, 0);
    EXPECT_LT(pos, static_cast<std::int32_t>(0.6 * 22050));
    const std::uint64_t stopped_at = monitor_.size();
    ASSERT_EQ(op("zuvo_dsstop", 5), 0);
    EXPECT_EQ(-op("zuvo_dsstat", 5), 0);
    // What was queued when the sound stopped is dropped or plays out within the latency;
    // after it, silence.
    Sleep(kLatencyMs + 600);
    const std::uint64_t to = monitor_.size();
    const Heard before = listen(monitor_.read(from, stopped_at));
    const double after = level(monitor_.read(stopped_at + kLatencyMs * kMonitorRate / 1000 * kMonitorFrameBytes, to));
    std::printf("looping: %.3f s heard before the stop, rms %.3f, %.1f Hz; after: rms %.4f\n", before.seconds,
                before.rms, before.hz, after);
    EXPECT_GT(before.seconds, 0.9) << "the sound went on past its end";
    EXPECT_NEAR(before.hz, 440, 9);
    EXPECT_LT(after, 0.003);

    // Stopping every sound keeps them loaded: each plays again.
    EXPECT_EQ(op("zuvo_dsstopall"), 0);
    EXPECT_EQ(op("zuvo_dsplay", 5, 0, 0), 0);
    EXPECT_EQ(-op("zuvo_dsstat", 5) & 1, 1);
    EXPECT_EQ(op("zuvo_dsstop", 5), 0);
}

TEST_F(DllSound, DuplicateKeepsSoundingAfterItsSourceIsFreed)
{
    ASSERT_NO_FATAL_FAILURE(load(kSounds[5], 1));
    ASSERT_EQ(op("zuvo_dsdup", 1, 2), 0);
    ASSERT_EQ(op("zuvo_dsfree", 1), 0);
    EXPECT_EQ(op("zuvo_dsplay", 1, 0, 0), -2);
    const Heard h = play_to_end(2, 0.6, 44100 * 4, static_cast<int>(0.6 * 44100) * 4);
    EXPECT_NEAR(h.seconds, 0.6, 0.08);
    EXPECT_NEAR(h.hz, 660, 13);
}

// A size far beyond the file reserves no more than the file gives (the 32-bit DLL could
// not have a load block of 10^9 bytes), and the whole file loads.
TEST_F(DllSound, ASizeFarBeyondTheFileLoadsTheWholeFile)
{
    const std::vector<std::uint8_t> tone = file_of(kSounds[0]);
    write_bytes("far.wav", tone);
    ASSERT_EQ(op("zuvo_dsload", text("far.wav"), 1000000000, 7, text("")), 0);
    const Heard h = play_to_end(7, 0.5, 22050 * 2, 22050);
    EXPECT_NEAR(h.seconds, 0.5, 0.08);
    EXPECT_NEAR(h.hz, 1000, 20);
}

TEST_F(DllSound, LoadsFromAPackMember)
{
    const std::vector<std::uint8_t> tone = file_of(kSounds[1]);
    write_bytes("sounds.dpm", build_pack({{"se/tone.wav", tone}}));
    ASSERT_EQ(op("zuvo_dsload", text("SE/TONE.WAV"), static_cast<QvSlot>(tone.size()), 7, text("sounds.dpm,0")), 0);
    const Heard h = play_to_end(7, 0.5, 22050 * 2, 22050);
    EXPECT_NEAR(h.seconds, 0.5, 0.08);
    EXPECT_NEAR(h.hz, 1000, 20);
}

// Sends op() to another module for a scope; its sound device is closed at the end.
class CallsGoTo {
public:
    explicit CallsGoTo(HMODULE module) { g_calls = module; }
    ~CallsGoTo()
    {
        op("zuvo_dsexit");
        g_calls = nullptr;
    }
    CallsGoTo(const CallsGoTo&) = delete;
    CallsGoTo& operator=(const CallsGoTo&) = delete;
};

// The plug-in this program loaded keeps the DPMX pack it opened, so a fresh copy (its
// pack and sound state as at load) reads the DPM2 pack, as the current runtime builds
// it behind the executable.
TEST_F(DllSound, LoadsFromADpm2PackMemberInAFolderBehindAStub)
{
    const TempDir modules;
    const FreshPlugin fresh(modules.path());
    ASSERT_NE(fresh.module(), nullptr) << "LoadLibrary failed: " << GetLastError();
    const std::vector<std::uint8_t> tone = file_of(kSounds[0]);
    PackLayout layout;
    layout.dpm2 = true;
    layout.prefix_bytes = 4096;
    write_bytes("game_dpm2.exe", build_pack({{"se/tone.wav", tone}, {"other.bin", {1, 2, 3}}}, layout));
    const CallsGoTo calls(fresh.module());
    ASSERT_EQ(op("zuvo_dsinit", reinterpret_cast<QvSlot>(&screen_), 44100, 2, 16), 0);
    ASSERT_EQ(op("zuvo_dsload", text("SE\\Tone.wav"), static_cast<QvSlot>(tone.size()), 4, text("game_dpm2.exe,4096")),
              0);
    EXPECT_EQ(op("zuvo_dsload", text("tone.wav"), static_cast<QvSlot>(tone.size()), 5, text("")), -1)
        << "without its folder the name is not the member, and no such file is on disk";
    const Heard h = play_to_end(4, 0.5, 22050 * 2, 22050);
    EXPECT_NEAR(h.seconds, 0.5, 0.08);
    EXPECT_NEAR(h.hz, 1000, 20);
}

// The device as a script meets it around the sounds: the statuses that need no recording.
TEST_F(DllSound, DeviceStatusesThroughTheExports)
{
    ASSERT_NO_FATAL_FAILURE(load(kSounds[0], 9));
    EXPECT_EQ(op("zuvo_dsplay", 10, 0, 0), -2) << "an empty slot";
    EXPECT_EQ(op("zuvo_dsplay", 256, 0, 0), -2) << "a slot outside the table";
    EXPECT_EQ(op("zuvo_dsload", text("missing.wav"), 1000, 9, text("")), -1);
    EXPECT_EQ(op("zuvo_dsplay", 9, 0, 0), -2) << "a failed load leaves the slot empty";
    // Opening again empties every slot; the normal level takes no format.
    ASSERT_NO_FATAL_FAILURE(load(kSounds[0], 9));
    EXPECT_EQ(op("zuvo_dsinit", screen_.slot(), -1, 0, 0), 0);
    EXPECT_EQ(op("zuvo_dsplay", 9, 0, 0), -2);
    // No screen: fails as the cooperative level does, and the device is closed.
    EXPECT_EQ(op("zuvo_dsinit", 0, 44100, 2, 16), -2);
    EXPECT_EQ(op("zuvo_dsexit"), -1);
    EXPECT_EQ(op("zuvo_dsstat", 9), 0);
    EXPECT_EQ(op("zuvo_dsstop", 9), -1);
}

// The window comes from the screen record at the host's own offset for this width (+52 on
// 32-bit, +88 on 64-bit): a record written at the raw offsets opens the device, and one
// that holds the window only where the other width keeps it has no window.
TEST_F(DllSound, WindowIsReadAtTheHostsOffset)
{
    HostRecordBuffer record;
    std::vector<std::uint8_t> pixels(8 * 2);
    const HostRecordValues values{8, 2, 1, pixels.data(), window_, 16, 0, 0};
    write_host_record(record.bytes(), values);
    EXPECT_EQ(op("zuvo_dsinit", static_cast<QvSlot>(record.address()), 44100, 2, 16), 0);

    HostRecordValues without = values;
    without.window = nullptr;
    write_host_record(record.bytes(), without);
    const std::size_t elsewhere = sizeof(void*) == 8 ? kHostWindow.off32 : kHostWindow.off64;
    const HWND handle = window_;
    std::memcpy(record.bytes().data() + elsewhere, &handle, sizeof handle);
    EXPECT_EQ(op("zuvo_dsinit", static_cast<QvSlot>(record.address()), 44100, 2, 16), -2);
}

}  // namespace
}  // namespace quorvel::test
