// scripted_sound.h -- a sound backend for tests: it records every call with its arguments
// and answers each as the test scripted it, failure codes and missing objects included.
//
// Constructing one makes it the device that zuvo_dsinit opens; destroying it closes
// whatever is still open through it and puts the sound state back as at load.
//
// The log has one line per call, objects named as they were made (d1, d2 for devices,
// b1, b2 for buffers):
//   create -> d1                           DirectSoundCreate
//   d1.level 0x1234 2                      SetCooperativeLevel(window, level)
//   d1.speaker 0x140004                    SetSpeakerConfig
//   d1.create_buffer 20 0x181e0 44 0 1,1,22050,22050,1,8,0 -> b1
//                                          size, flags, bytes, reserved, format fields
//                                          (tag, channels, rate, bytes/s, align, bits,
//                                          cbSize; "+n" for n more format bytes; "null")
//   d1.duplicate b1 -> b2                  DuplicateSoundBuffer
//   b1.set_format 1,2,44100,176400,4,16,0  b1.lock 0 44 0    b1.unlock 44 0
//   b1.restore   b1.play 0 0 1   b1.stop   b1.get_position write|null   b1.set_position 10
//   b1.set_volume -100   b1.set_pan 50   b1.set_frequency 11025   b1.get_frequency
//   b1.get_status   b1.release   d1.release
// A failed call ends in "-> 0x88780096" (its code); a call that delivers nothing, "-> null".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sound/device.h"

namespace quorvel::test {

class ScriptedSound final : public sound::DeviceFactory {
public:
    ScriptedSound();
    ~ScriptedSound();
    ScriptedSound(const ScriptedSound&) = delete;
    ScriptedSound& operator=(const ScriptedSound&) = delete;

    // The next calls named `call` (as in the log, without the object: "lock", "create")
    // answer with these codes, one each, in order; after them the calls succeed.
    void fail(const std::string& call, std::vector<sound::HResult> codes);
    // The next successful "create", "create_buffer" or "duplicate" delivers no object.
    void deliver_null(const std::string& call);

    // What the queries deliver (also when scripted to fail, so that a caller that used
    // the word after a failure would show it).
    std::uint32_t status_word = 0;
    std::uint32_t frequency_word = 22050;
    std::uint32_t play_position = 0;
    std::uint32_t write_position = 0;
    // Lock hands out at most this many bytes as the first part and the rest as the second,
    // which lies right behind it in the buffer's contents.
    std::uint32_t lock_first_limit = UINT32_MAX;
    // Lock reports this many bytes more than were asked for (memory for them exists).
    std::uint32_t lock_extra_bytes = 0;

    std::string log() const;  // every line so far, joined by "; "
    void clear_log() { lines_.clear(); }

    int live_devices() const;
    int live_buffers() const;
    // The bytes of buffer b<id> (shared with its duplicates).
    const std::vector<std::uint8_t>& contents(int id) const;

    // Used by the scripted objects.
    sound::HResult outcome(const std::string& call);
    bool take_null(const std::string& call);
    void record(std::string line) { lines_.push_back(std::move(line)); }

    sound::HResult create(sound::Device*& out, sound::ClockFn clock) noexcept override;

    class Device;
    class Buffer;
    Buffer* new_buffer(std::uint32_t flags, std::shared_ptr<std::vector<std::uint8_t>> memory);

private:
    std::vector<std::string> lines_;
    std::map<std::string, std::vector<sound::HResult>> codes_;
    std::map<std::string, int> nulls_;
    std::vector<std::unique_ptr<Device>> devices_;
    std::vector<std::unique_ptr<Buffer>> buffers_;
};

// "0x88780096" for a code, as the log writes it.
std::string hex_code(std::uint32_t v);

}  // namespace quorvel::test
