// sound_trace_test.cpp -- the trace line of each sound refusal, over the scripted device.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sound/device.h"
#include "support/scripted_sound.h"
#include "support/trace_case_runner.h"
#include "support/trace_fixture.h"
#include "support/wave_writer.h"

namespace quorvel::test {
namespace {

// Sound refusals over the scripted device (the DLL test has no device to open).
struct SoundTraceCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char* name;
    // Calls separated by ';' and run in order against the same device, so an early zuvo_dsinit or
    // zuvo_dsload sets the stage for the refusal that follows.
    const char* calls;
    // One status for each call, in order, separated by blanks: "0 -1" is an open that worked and a
    // load that was refused.
    const char* results;
    // The whole text of the trace file, not an excerpt, so a call that should say nothing is
    // checked too: its line would be one too many.
    const char* lines;
    bool refuse_buffer = false;     // the device refuses the next buffer, as DirectSound refuses a format
    bool refuse_duplicate = false;  // the device makes no duplicate
    // A row that sets this must set `code` as well, since the default is kOk, which refuses
    // nothing.
    const char* failing = nullptr;  // a call of the device that answers `code` once (see ScriptedSound)
    sound::HResult code = sound::kOk;
    // Tells a missing object from a failed call: a null primary buffer gives status -31, a refused
    // one -3.
    const char* delivers_null = nullptr;  // a call that succeeds and delivers nothing
};

// zuvo_dsinit with a primary format asks for a window, the primary buffer and its format,
// in that order; each refusal has its status and its line.
#define QV_DSINIT_CASE(name, call, code, status, reason)                                                 \
    {name, "zuvo_dsinit scr 22050 2 16", status, "zuvo_dsinit(4x4 8-bit, 22050, 2, 16): " reason "\n", false, \
     false, call, code}

// Byte counts in the lines follow from the file layout. With 30 bytes read, the RIFF header takes
// 12 and the chunk header 8, which leaves 10 of the format, fewer than the 14 needed. Some
// refusals keep status 0, such as a play or volume the device rejects, so the trace line is what
// tells them from success. Stopping or freeing an empty slot inside 0..255 is no refusal: the case
// for slots that hold nothing has nine statuses but six lines.
const SoundTraceCase kSoundTraceCases[] = {
    {"format_that_is_not_pcm", R"(zuvo_dsinit scr -1; zuvo_dsload "adpcm.wav" 1000 0 "")", "0 -1",
     "zuvo_dsload(\"adpcm.wav\", 1000, 0, \"\"): adpcm.wav: format 2 (MS-ADPCM) is not PCM, the device refused a "
     "buffer of that format, nothing loaded\n",
     true},
    {"pcm_buffer_refused", R"(zuvo_dsinit scr -1; zuvo_dsload "tone.wav" 1000 0 "")", "0 -1",
     "zuvo_dsload(\"tone.wav\", 1000, 0, \"\"): tone.wav: the device refused a buffer of that format (PCM, 1 "
     "channel, 22050 Hz, 16 bits), nothing loaded\n",
     true},
    {"file_that_is_not_riff", R"(zuvo_dsinit scr -1; zuvo_dsload "noise.wav" 1000 0 "")", "0 -1",
     "zuvo_dsload(\"noise.wav\", 1000, 0, \"\"): noise.wav: the data does not begin with a RIFF header (in the 12 "
     "bytes read), nothing loaded\n"},
    {"file_without_samples", R"(zuvo_dsinit scr -1; zuvo_dsload "nodata.wav" 1000 0 "")", "0 -1",
     "zuvo_dsload(\"nodata.wav\", 1000, 0, \"\"): nodata.wav: there is no data chunk with samples (in the 36 bytes "
     "read), nothing loaded\n"},
    {"size_that_cuts_the_format", R"(zuvo_dsinit scr -1; zuvo_dsload "tone.wav" 30 0 "")", "0 -1",
     "zuvo_dsload(\"tone.wav\", 30, 0, \"\"): tone.wav: the fmt chunk holds fewer than 14 bytes (in the 30 bytes "
     "read), nothing loaded\n"},
    {"missing_file", R"(zuvo_dsinit scr -1; zuvo_dsload "none.wav" 1000 0 "")", "0 -1",
     "zuvo_dsload(\"none.wav\", 1000, 0, \"\"): none.wav: the file cannot be opened, nothing loaded\n"},
    {"slot_outside_the_table", R"(zuvo_dsinit scr -1; zuvo_dsload "tone.wav" 1000 256 "")", "0 -1",
     "zuvo_dsload(\"tone.wav\", 1000, 256, \"\"): the slot number lies outside 0..255, nothing loaded\n"},
    {"empty_slot_played", "zuvo_dsinit scr -1; zuvo_dsplay 3 0 0", "0 -2",
     "zuvo_dsplay(3, 0, 0): slot 3 holds no sound, nothing played\n"},
    {"screen_without_a_window", "zuvo_dsinit nowin -1; zuvo_dsinit 0 -1", "-2 -2",
     "zuvo_dsinit(4x4 8-bit, -1, 0, 0): the screen has no window\n"
     "zuvo_dsinit(no screen, -1, 0, 0): the screen has no window\n"},
    {"duplicates_not_made",
     R"(zuvo_dsinit scr -1; zuvo_dsdup 4 5; zuvo_dsdup 4 256; zuvo_dsload "tone.wav" 1000 4 ""; zuvo_dsdup 4 5)",
     "0 0 -1 0 -1",
     "zuvo_dsdup(4, 5): slot 4 holds no sound, the destination is left empty\n"
     "zuvo_dsdup(4, 256): the destination lies outside 0..255, nothing done\n"
     "zuvo_dsdup(4, 5): the device made no duplicate of slot 4, the destination is left empty\n",
     false, true},
    QV_DSINIT_CASE("open_no_device", "create", sound::kErrNoDriver, "-1", "the sound device could not be created"),
    QV_DSINIT_CASE("open_level_refused", "level", sound::kErrGeneric, "-2", "the device refused the cooperative level"),
    QV_DSINIT_CASE("open_no_primary", "create_buffer", sound::kErrGeneric, "-3",
                   "the primary buffer could not be created"),
    QV_DSINIT_CASE("open_format_bad", "set_format", sound::kErrBadFormat, "-41",
                   "the primary format was refused as a bad format"),
    QV_DSINIT_CASE("open_format_invalid_call", "set_format", sound::kErrInvalidCall, "-42",
                   "the primary format was refused as an invalid call"),
    QV_DSINIT_CASE("open_format_invalid_param", "set_format", sound::kErrInvalidParam, "-43",
                   "the primary format was refused as an invalid parameter"),
    QV_DSINIT_CASE("open_format_no_memory", "set_format", sound::kErrOutOfMemory, "-44",
                   "the primary format was refused for lack of memory"),
    QV_DSINIT_CASE("open_format_priority_needed", "set_format", sound::kErrPrioLevelNeeded, "-45",
                   "the primary format was refused: the priority level is needed"),
    QV_DSINIT_CASE("open_format_unsupported", "set_format", sound::kErrUnsupported, "-46",
                   "the primary format was refused as unsupported"),
    QV_DSINIT_CASE("open_format_refused_otherwise", "set_format", sound::kErrGeneric, "-4",
                   "the primary format was refused"),
    {"open_primary_not_delivered", "zuvo_dsinit scr 22050 2 16", "-31",
     "zuvo_dsinit(4x4 8-bit, 22050, 2, 16): the device gave no primary buffer\n", false, false, nullptr, sound::kOk,
     "create_buffer"},
    {"controls_of_slots_that_hold_nothing",
     "zuvo_dsinit scr -1; zuvo_dssetvol 3 -100; zuvo_dssetpan 300 0; zuvo_dssetfreq -1 8000; zuvo_dsstop 3; "
     "zuvo_dsfree 3; zuvo_dsstop 300; zuvo_dsfree 256; zuvo_dsplay 300 0 0",
     "0 0 0 0 0 0 0 0 -2",
     "zuvo_dssetvol(3, -100): slot 3 holds no sound, nothing done\n"
     "zuvo_dssetpan(300, 0): slot 300 is outside 0..255, nothing done\n"
     "zuvo_dssetfreq(-1, 8000): slot -1 is outside 0..255, nothing done\n"
     "zuvo_dsstop(300): slot 300 is outside 0..255, nothing done\n"
     "zuvo_dsfree(256): slot 256 is outside 0..255, nothing done\n"
     "zuvo_dsplay(300, 0, 0): slot 300 is outside 0..255, nothing played\n"},
    {"volume_the_device_refuses", R"(zuvo_dsinit scr -1; zuvo_dsload "tone.wav" 1000 0 ""; zuvo_dssetvol 0 -20000)",
     "0 0 0", "zuvo_dssetvol(0, -20000): the device refused the volume -20000 (code 80070057), the sound is as it was\n",
     false, false, "set_volume", sound::kErrInvalidParam},
    {"play_the_device_refuses", R"(zuvo_dsinit scr -1; zuvo_dsload "tone.wav" 1000 0 ""; zuvo_dsplay 0 0 1)", "0 0 0",
     "zuvo_dsplay(0, 0, 1): the device did not play slot 0 (code 88780096), nothing played\n", false, false, "play",
     sound::kErrBufferLost},
    {"play_position_the_device_refuses", R"(zuvo_dsinit scr -1; zuvo_dsload "tone.wav" 1000 0 ""; zuvo_dsplay 0 99 0)",
     "0 0 0",
     "zuvo_dsplay(0, 99, 0): the device refused the play position 99 (code 80070057), played from where the sound "
     "stood\n",
     false, false, "set_position", sound::kErrInvalidParam},
    {"loaded_and_played_says_nothing", R"(zuvo_dsinit scr -1; zuvo_dsload "tone.wav" 1000 0 ""; zuvo_dsplay 0 0 0)",
     "0 0 0", ""},
};

// TraceTest is already a gtest fixture, so the parameter comes through WithParamInterface;
// TestWithParam would add a second testing::Test base.
class SoundTraceLine : public TraceTest, public testing::WithParamInterface<SoundTraceCase> {};

// Writes the sound files, scripts the device's refusals, turns the trace on and then runs the
// calls, so that files, device and trace are ready before the first call.
TEST_P(SoundTraceLine, WritesTheReasonOfEachRefusal)
{
    const SoundTraceCase& c = GetParam();
    // The expected lines spell this shape out as "PCM, 1 channel, 22050 Hz, 16 bits"; change both
    // together.
    const PcmShape shape{1, 22050, 16};
    WaveBytes adpcm_format = pcm_format(shape);
    // The format tag is the first field and little-endian, so its low byte comes first: 1 (PCM)
    // becomes 2 (MS-ADPCM), and the other fields stay those of the PCM format.
    adpcm_format[0] = 2;
    // The 200 bytes of samples and their headers stay well below the 1000 most loads ask for, so
    // such a load reaches the end of the file. "none.wav" must not be written here: a case needs
    // it missing.
    files_.write("tone.wav", pcm_wave(shape, counting_bytes(200)));
    files_.write("adpcm.wav", riff_wave({{"fmt ", adpcm_format}, {"data", counting_bytes(200)}}));
    // A format chunk and no data chunk: 12 bytes of RIFF header, 8 of chunk header and 16 of
    // format make the 36 bytes the line reports.
    files_.write("nodata.wav", riff_wave({{"fmt ", pcm_format(shape)}}));
    // Twelve bytes are as long as a RIFF header, so the refusal is about what they hold and not
    // about a file too short to have one.
    files_.write("noise.wav", counting_bytes(12));
    // Declared outside the block of the calls, so it outlives the runner. The refusals have to be
    // scripted before the run, because the first zuvo_dsinit already asks the device.
    ScriptedSound device;
    // The cases that set this open with -1, which asks for no primary buffer, so the refusal meets
    // the buffer of the load.
    if (c.refuse_buffer)
        device.fail("create_buffer", {sound::kErrBadFormat});
    // The first two zuvo_dsdup calls of that case stop at an empty source and at destination 256
    // without asking the device; the refusal waits for the last one, which returns -1.
    if (c.refuse_duplicate)
        device.fail("duplicate", {sound::kErrOutOfMemory});
    if (c.failing != nullptr)
        device.fail(c.failing, {c.code});
    if (c.delivers_null != nullptr)
        device.deliver_null(c.delivers_null);
    // Must come before the calls, or their refusals would not reach this file.
    const std::filesystem::path file = trace_to_file();
    std::string results;
    {
        // The calls name bare files such as "tone.wav", so they have to run in the folder the
        // files were written to.
        const CurrentFolder in_dir(files_.path());
        CallRunner runner(native_op);
        // Both screens are 4x4, which is the "4x4 8-bit" of the expected lines.
        runner.make_screens("scr 4x4; nowin 4x4");
        // Just "scr" gets a window, and any value but null will do for the scripted device.
        // "nowin" is left without one, for the case that expects -2.
        runner.screen("scr").record()->window = reinterpret_cast<void*>(std::uintptr_t{0x1234});
        results = results_text(runner.run(c.calls));
    }
    EXPECT_EQ(results, c.results);
    // An exact comparison, so a line too many, a line missing or another order fails. The case
    // that loads and plays without a refusal expects an empty text.
    EXPECT_EQ(read_text_file(file), c.lines);
}

#undef QV_DSINIT_CASE

// The generator names each test after its row, so a failure points to the case and not to an
// index.
INSTANTIATE_TEST_SUITE_P(Native, SoundTraceLine, testing::ValuesIn(kSoundTraceCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace quorvel::test
