// scripted_sound.cpp -- the recording, scriptable sound backend of the tests.
#include "support/scripted_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "sound/sound.h"

namespace quorvel::test {

using sound::HResult;
using sound::kOk;

// Stands in for the sound device in tests. The constructor installs the object as the factory in
// the sound state; create then hands out Device objects, and these hand out Buffer objects. Calls
// other than release first take a scripted code by their name, then append a line to the shared
// log. The ScriptedSound owns devices and buffers until it is destroyed, and release only sets a
// flag, so a call made after it can be reported as a test failure without touching freed memory.
std::string hex_code(std::uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(v));
    return text;
}

namespace {

// The size is checked before the fields are read, as those reads reach byte 17 of the format. An
// empty span becomes "null", and a format of 10 bytes becomes "short(10)".
std::string format_text(std::span<const std::uint8_t> f)
{
    if (f.empty())
        return "null";
    if (f.size() < sound::kWaveFormatBytes)
        return "short(" + std::to_string(f.size()) + ")";
    // Puts the low byte first: 0x22, 0x56 gives 0x5622, which is 22050.
    const auto u16 = [&f](std::size_t at) { return static_cast<unsigned>(f[at] | (f[at + 1] << 8)); };
    const auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    std::string s = std::to_string(u16(0)) + "," + std::to_string(u16(2)) + "," + std::to_string(u32(4)) + "," +
                    std::to_string(u32(8)) + "," + std::to_string(u16(12)) + "," + std::to_string(u16(14)) + "," +
                    std::to_string(u16(16));
    if (f.size() > sound::kWaveFormatBytes)
        s += "+" + std::to_string(f.size() - sound::kWaveFormatBytes);
    return s;
}

// An object's name in the log ("b1", "d2"), built so that GCC 12's -Wrestrict sees no overlap
// where there is none.
std::string object_name(char kind, std::size_t number)
{
    std::string name(1, kind);
    name += std::to_string(number);
    return name;
}

// Success adds nothing to the line. The cast makes the code print as its bit pattern, such as
// 0x88780096, not as a signed number.
std::string ending(HResult hr)
{
    return hr == kOk ? "" : " -> " + hex_code(static_cast<std::uint32_t>(hr));
}

}  // namespace

// Duplicates hold the same memory_ vector, so bytes written or growth caused through one show in
// the others. The reference to the script requires that the buffer not outlive it.
class ScriptedSound::Buffer final : public sound::Buffer {
public:
    Buffer(ScriptedSound& script, std::string name, std::uint32_t flags, std::shared_ptr<std::vector<std::uint8_t>> memory)
        : script_(script), name_(std::move(name)), flags_(flags), memory_(std::move(memory))
    {
    }

    const std::string& name() const { return name_; }
    bool released() const { return released_; }
    const std::vector<std::uint8_t>& contents() const { return *memory_; }
    const std::shared_ptr<std::vector<std::uint8_t>>& memory() const { return memory_; }
    std::uint32_t flags() const { return flags_; }

    HResult set_format(std::span<const std::uint8_t> format) noexcept override
    {
        return simple("set_format", "set_format " + format_text(format));
    }

    HResult lock(std::uint32_t offset, std::uint32_t bytes, sound::LockedRegion& out, std::uint32_t flags) noexcept override
    {
        const HResult hr = simple("lock", "lock " + std::to_string(offset) + " " + std::to_string(bytes) + " " +
                                              std::to_string(flags));
        // Cleared before the result is looked at, so that a failed lock hands out no pointers.
        out = {};
        if (hr != kOk)
            return hr;
        auto& m = *memory_;
        // The vector grows to at least the requested size counted from its start, not from offset.
        // With 44 bytes asked for and 4 extra, a 44-byte buffer becomes 48 bytes long. Growing may
        // move the bytes, so pointers from an earlier lock may no longer hold.
        const std::size_t want = std::size_t{bytes} + script_.lock_extra_bytes;
        if (m.size() < want)
            m.resize(want);
        // Tested against the grown size and after the call was logged, so this refusal leaves no
        // code in the log.
        if (offset >= m.size())
            return sound::kErrInvalidParam;
        // The first part ends at the request, the limit or the end of the memory, whichever comes
        // first. With 44 bytes wanted at offset 0 and a limit of 30, the parts are 30 and 14
        // bytes.
        const std::size_t first = std::min<std::size_t>({want, script_.lock_first_limit, m.size() - offset});
        out.first = m.data() + offset;
        out.first_bytes = static_cast<std::uint32_t>(first);
        if (want > first) {
            // The second part lies right behind the first, so that the buffer's contents
            // read as the bytes copied into both parts, in order.
            if (m.size() < offset + want)
                m.resize(offset + want);
            // The resize may have moved the bytes, so the first pointer is taken again.
            out.first = m.data() + offset;
            out.second = m.data() + offset + first;
            out.second_bytes = static_cast<std::uint32_t>(want - first);
        }
        return kOk;
    }

    HResult unlock(const sound::LockedRegion& r) noexcept override
    {
        return simple("unlock", "unlock " + std::to_string(r.first_bytes) + " " + std::to_string(r.second_bytes));
    }

    HResult restore() noexcept override { return simple("restore", "restore"); }

    HResult play(std::uint32_t reserved, std::uint32_t priority, std::uint32_t flags) noexcept override
    {
        return simple("play", "play " + std::to_string(reserved) + " " + std::to_string(priority) + " " +
                                  std::to_string(flags));
    }

    HResult stop() noexcept override { return simple("stop", "stop"); }

    HResult get_current_position(std::uint32_t* play, std::uint32_t* write) noexcept override
    {
        // The log tells only whether the write pointer was given; a null play pointer leaves no
        // trace in it.
        const HResult hr = simple("get_position", std::string("get_position ") + (write != nullptr ? "write" : "null"));
        if (play != nullptr)
            *play = script_.play_position;
        if (write != nullptr)
            *write = script_.write_position;
        return hr;
    }

    HResult set_current_position(std::uint32_t position) noexcept override
    {
        return simple("set_position", "set_position " + std::to_string(position));
    }

    HResult set_volume(std::int32_t volume) noexcept override
    {
        return simple("set_volume", "set_volume " + std::to_string(volume));
    }

    HResult set_pan(std::int32_t pan) noexcept override { return simple("set_pan", "set_pan " + std::to_string(pan)); }

    HResult set_frequency(std::uint32_t frequency) noexcept override
    {
        return simple("set_frequency", "set_frequency " + std::to_string(frequency));
    }

    HResult get_frequency(std::uint32_t* frequency) noexcept override
    {
        // Unlike in get_current_position, the pointer must not be null here, and the same holds
        // for get_status.
        const HResult hr = simple("get_frequency", "get_frequency");
        *frequency = script_.frequency_word;
        return hr;
    }

    HResult get_status(std::uint32_t* status) noexcept override
    {
        const HResult hr = simple("get_status", "get_status");
        *status = script_.status_word;
        return hr;
    }

    void release() noexcept override
    {
        // A release cannot be scripted to fail, as it takes no code. The object and its memory
        // stay, so contents still works afterwards.
        check_alive("release");
        script_.record(name_ + ".release");
        released_ = true;
    }

private:
    // Here call is the key that fail uses and line is the text with arguments. The code is taken
    // before logging because it ends the line: play on b1 may log "b1.play 0 0 1 -> 0x88780096".
    HResult simple(const std::string& call, const std::string& line)
    {
        check_alive(call);
        const HResult hr = script_.outcome(call);
        script_.record(name_ + "." + line + ending(hr));
        return hr;
    }

    // Marks the test as failed but does not stop it: the late call still takes its code and is
    // logged.
    void check_alive(const std::string& call)
    {
        if (released_)
            ADD_FAILURE() << call << " on " << name_ << " after its release";
    }

    ScriptedSound& script_;
    std::string name_;
    std::uint32_t flags_;
    std::shared_ptr<std::vector<std::uint8_t>> memory_;
    bool released_ = false;
};

// Releasing a device does not release the buffers made through it; live_buffers goes on counting
// them until each is released itself.
class ScriptedSound::Device final : public sound::Device {
public:
    Device(ScriptedSound& script, std::string name) : script_(script), name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    bool released() const { return released_; }

    HResult set_cooperative_level(void* window, std::uint32_t level) noexcept override
    {
        // Only the low 32 bits of the window pointer are logged, so the text has the same form in
        // 32-bit and 64-bit builds.
        return simple("level", "level " + hex_code(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window))) +
                                   " " + std::to_string(level));
    }

    HResult set_speaker_config(std::uint32_t config) noexcept override
    {
        return simple("speaker", "speaker " + hex_code(config));
    }

    HResult create_sound_buffer(const sound::BufferDesc& d, sound::Buffer*& out) noexcept override
    {
        out = nullptr;
        const std::string line = "create_buffer " + std::to_string(d.size) + " " + hex_code(d.flags) + " " +
                                 std::to_string(d.buffer_bytes) + " " + std::to_string(d.reserved) + " " +
                                 format_text(d.format);
        // The buffer is made inside the callback, so a call that fails or delivers null uses up no
        // buffer number. Its bytes start as zeros.
        return deliver("create_buffer", line, [&] {
            return script_.new_buffer(d.flags, std::make_shared<std::vector<std::uint8_t>>(d.buffer_bytes));
        }, out);
    }

    HResult duplicate_sound_buffer(sound::Buffer* original, sound::Buffer*& out) noexcept override
    {
        out = nullptr;
        // The cast requires a buffer that came from this backend.
        auto* source = static_cast<ScriptedSound::Buffer*>(original);
        // The duplicate takes over the flags and shares the memory: bytes written through b2 also
        // appear in contents(1).
        return deliver("duplicate", "duplicate " + (source != nullptr ? source->name() : std::string("null")),
                       [&] { return script_.new_buffer(source->flags(), source->memory()); }, out);
    }

    void release() noexcept override
    {
        if (released_)
            ADD_FAILURE() << name_ << " released twice";
        script_.record(name_ + ".release");
        released_ = true;
    }

private:
    HResult simple(const std::string& call, const std::string& line)
    {
        if (released_)
            ADD_FAILURE() << call << " on " << name_ << " after its release";
        const HResult hr = script_.outcome(call);
        script_.record(name_ + "." + line + ending(hr));
        return hr;
    }

    // Tells three cases apart: a failure code, success without an object, and success with one. In
    // the first two out keeps the null its caller stored there.
    template <typename Make>
    HResult deliver(const std::string& call, const std::string& line, Make make, sound::Buffer*& out)
    {
        if (released_)
            ADD_FAILURE() << call << " on " << name_ << " after its release";
        const HResult hr = script_.outcome(call);
        if (hr != kOk) {
            script_.record(name_ + "." + line + ending(hr));
        } else if (script_.take_null(call)) {
            script_.record(name_ + "." + line + " -> null");
        } else {
            // Must run before the line is recorded, as the line ends in the new buffer's name.
            ScriptedSound::Buffer* b = make();
            script_.record(name_ + "." + line + " -> " + b->name());
            out = b;
        }
        return hr;
    }

    ScriptedSound& script_;
    std::string name_;
    bool released_ = false;
};

// The reset comes first so that the factory is written into a fresh state; in the other order the
// reset could take it out again.
ScriptedSound::ScriptedSound()
{
    sound::reset_state();
    sound::state().factory = this;
}

ScriptedSound::~ScriptedSound()
{
    // Closing goes through the objects, which must still exist.
    sound::reset_state();
}

// Codes join those still waiting under the same name. A kOk among them lets one call through: kOk
// followed by an error makes the second call fail.
void ScriptedSound::fail(const std::string& call, std::vector<HResult> codes)
{
    auto& q = codes_[call];
    q.insert(q.end(), codes.begin(), codes.end());
}

void ScriptedSound::deliver_null(const std::string& call) { ++nulls_[call]; }

// The queue belongs to the call name, not to an object, so a code for "play" goes to whichever
// buffer plays next. A name with no codes left answers kOk.
HResult ScriptedSound::outcome(const std::string& call)
{
    auto it = codes_.find(call);
    if (it == codes_.end() || it->second.empty())
        return kOk;
    const HResult hr = it->second.front();
    it->second.erase(it->second.begin());
    return hr;
}

// Uses up one pending null; two deliver_null calls therefore affect two successful calls.
bool ScriptedSound::take_null(const std::string& call)
{
    auto it = nulls_.find(call);
    if (it == nulls_.end() || it->second == 0)
        return false;
    --it->second;
    return true;
}

std::string ScriptedSound::log() const
{
    std::string out;
    for (const auto& line : lines_) {
        if (!out.empty())
            out += "; ";
        out += line;
    }
    return out;
}

int ScriptedSound::live_devices() const
{
    return static_cast<int>(std::count_if(devices_.begin(), devices_.end(), [](const auto& d) { return !d->released(); }));
}

int ScriptedSound::live_buffers() const
{
    return static_cast<int>(std::count_if(buffers_.begin(), buffers_.end(), [](const auto& b) { return !b->released(); }));
}

// Numbers start at 1 as in the log, so contents(1) reads the first entry. An unknown number makes
// at throw std::out_of_range.
const std::vector<std::uint8_t>& ScriptedSound::contents(int id) const
{
    return buffers_.at(static_cast<std::size_t>(id - 1))->contents();
}

// Entries are not removed, so size plus one is a number not used before. Holding them by
// unique_ptr keeps the raw pointers handed out good when the vector grows.
ScriptedSound::Buffer* ScriptedSound::new_buffer(std::uint32_t flags, std::shared_ptr<std::vector<std::uint8_t>> memory)
{
    buffers_.push_back(std::make_unique<Buffer>(*this, object_name('b', buffers_.size() + 1), flags, std::move(memory)));
    return buffers_.back().get();
}

// The clock is ignored. A scripted null still returns kOk, so a caller has to check out as well as
// the result.
HResult ScriptedSound::create(sound::Device*& out, sound::ClockFn) noexcept
{
    out = nullptr;
    const HResult hr = outcome("create");
    if (hr != kOk) {
        record("create" + ending(hr));
    } else if (take_null("create")) {
        record("create -> null");
    } else {
        devices_.push_back(std::make_unique<Device>(*this, object_name('d', devices_.size() + 1)));
        record("create -> " + devices_.back()->name());
        out = devices_.back().get();
    }
    return hr;
}

}  // namespace quorvel::test
