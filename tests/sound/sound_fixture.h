// sound_fixture.h -- what the sound tests share: the scripted backend installed, a scratch
// folder as the current folder, call lists run through the operations by name, and a
// screen "scr" whose window is 0x1234 (and "nowin", which has none).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/memory.h"
#include "sound/sound.h"
#include "support/call_script.h"
#include "support/native_ops.h"
#include "support/scripted_sound.h"
#include "support/temp_dir.h"
#include "support/wave_writer.h"

namespace quorvel::test {

constexpr std::uintptr_t kWindow = 0x1234;

// A 16-bit mono tone of 100 frames at 22050 Hz: 200 bytes of samples.
inline const PcmShape kToneShape{1, 22050, 16};
inline WaveBytes tone_data() { return tone_samples(kToneShape, 441.0, 100.0 / 22050, 0.5); }
inline WaveBytes tone_file() { return pcm_wave(kToneShape, tone_data()); }

// The buffer description of tone.wav as the log writes it.
inline const std::string kToneBuffer = "d1.create_buffer 20 0x181e0 200 0 1,1,22050,44100,2,16,0";

class SoundTest : public testing::Test {
protected:
    void SetUp() override
    {
        reset_all_state();
        script_ = std::make_unique<ScriptedSound>();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        dir_.write("tone.wav", tone_file());
        run_.make_screens("scr 4x4; nowin 4x4");
        run_.screen("scr").record()->window = reinterpret_cast<void*>(kWindow);
    }

    void TearDown() override
    {
        mem::fail_allocation_after(0);
        script_.reset();
        std::filesystem::current_path(previous_);
    }

    ScriptedSound& script() { return *script_; }

    // Runs the calls and returns each result.
    std::vector<std::int32_t> run(const std::string& calls) { return run_.run(calls); }

    // Runs calls whose log does not matter (opening the device, loading), each of which
    // must succeed, then starts a fresh log.
    void prepare(const std::string& calls)
    {
        for (const std::int32_t r : run_.run(calls))
            ASSERT_EQ(r, 0) << "while preparing: " << calls;
        script_->clear_log();
    }

    // Opens the device at the normal level and loads tone.wav into the given slots, in
    // order (buffers b1, b2, ... in that order).
    void open_with(const std::vector<int>& slots)
    {
        std::string calls = "zuvo_dsinit scr -1";
        for (const int s : slots)
            calls += "; zuvo_dsload \"tone.wav\" 1000 " + std::to_string(s) + " \"\"";
        prepare(calls);
    }

    CallRunner& runner() { return run_; }
    TempDir& dir() { return dir_; }

private:
    std::unique_ptr<ScriptedSound> script_;
    TempDir dir_;
    std::filesystem::path previous_;
    CallRunner run_{native_op};
};

}  // namespace quorvel::test
