// sound.cpp -- the sound device, the 256 sound slots, loading and playback control.
//
// The slots hold buffers of the device seam (device.h) and nothing else; the system keeps
// no playback state of its own. A call result of 0 is success, anything else a failure.
#include "sound/sound.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/byte_cursor.h"
#include "common/memory.h"
#include "input/ticks.h"
#include "pack/pack.h"
#include "sound/wave.h"

namespace quorvel::sound {
namespace {

SoundState g_state;

// The load block is the wanted size plus this much.
constexpr std::size_t kLoadSlack = 256;

bool device_open() noexcept { return g_state.device.device != nullptr; }

// The slot of that number, or null for a number outside the table.
SoundSlot* slot_at(std::int32_t slot) noexcept
{
    if (slot < 0 || slot >= kSlotCount)
        return nullptr;
    return &g_state.slots[slot];
}

// The buffer a slot holds, or null for an empty slot or a number outside the table.
Buffer* buffer_at(std::int32_t slot) noexcept
{
    SoundSlot* s = slot_at(slot);
    return s != nullptr ? s->buffer : nullptr;
}

// Stop, then Release, then null; an empty slot is left alone.
void empty_slot(SoundSlot& slot) noexcept
{
    if (slot.buffer != nullptr)
        slot.buffer->stop();
    if (slot.buffer != nullptr) {
        slot.buffer->release();
        slot.buffer = nullptr;
    }
}

void release_device() noexcept
{
    g_state.device.device->release();
    g_state.device.device = nullptr;
}

// The status of a primary SetFormat that failed.
std::int32_t format_status(HResult hr) noexcept
{
    switch (hr) {
    case kErrBadFormat: return 41;
    case kErrInvalidCall: return 42;
    case kErrInvalidParam: return 43;
    case kErrOutOfMemory: return 44;
    case kErrPrioLevelNeeded: return 45;
    case kErrUnsupported: return 46;
    default: return 4;
    }
}

// The PCM primary format, fields in WAVEFORMATEX order. The products take the 16-bit
// fields as unsigned values and keep their low bits.
std::array<std::uint8_t, kWaveFormatBytes> primary_format(std::int32_t rate, std::int32_t channels, std::int32_t bits) noexcept
{
    const auto channels16 = static_cast<std::uint16_t>(channels);
    const auto bits16 = static_cast<std::uint16_t>(bits);
    const auto block_align = static_cast<std::uint16_t>((bits16 / 8u) * channels16);
    const auto samples_per_sec = static_cast<std::uint32_t>(rate);
    const std::uint32_t avg_bytes_per_sec = block_align * samples_per_sec;

    std::array<std::uint8_t, kWaveFormatBytes> f{};
    const auto put16 = [&f](std::size_t at, std::uint16_t v) {
        f[at] = static_cast<std::uint8_t>(v);
        f[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    put16(0, kFormatPcm);
    put16(2, channels16);
    store_u32le(f.data() + 4, samples_per_sec);
    store_u32le(f.data() + 8, avg_bytes_per_sec);
    put16(12, block_align);
    put16(14, bits16);
    put16(16, 0);
    return f;
}

// A query's answer as a status: 0 when the call failed, and for a word that would not
// come back to the script as a non-negative status.
std::int32_t query_result(HResult hr, std::uint32_t word) noexcept
{
    if (hr != kOk || word > static_cast<std::uint32_t>(INT32_MAX))
        return 0;
    return static_cast<std::int32_t>(word);
}

// The device test, then one call on the slot's buffer when it holds one; the call's
// result is not reported.
template <typename Call>
std::int32_t on_buffer(std::int32_t slot, Call call) noexcept
{
    if (!device_open())
        return 1;
    if (Buffer* b = buffer_at(slot))
        call(*b);
    return 0;
}

// A query: the word the buffer's call fills, starting from 0.
template <typename Call>
std::int32_t query(std::int32_t slot, Call call) noexcept
{
    Buffer* b = device_open() ? buffer_at(slot) : nullptr;
    if (b == nullptr)
        return 0;
    std::uint32_t word = 0;
    const HResult hr = call(*b, &word);
    return query_result(hr, word);
}

// The load block: freed on every path.
class LoadBlock {
public:
    explicit LoadBlock(std::size_t bytes) noexcept : p_(static_cast<std::uint8_t*>(mem::allocate(bytes))) {}
    ~LoadBlock() { mem::release(p_); }
    LoadBlock(const LoadBlock&) = delete;
    LoadBlock& operator=(const LoadBlock&) = delete;
    std::uint8_t* data() const noexcept { return p_; }

private:
    std::uint8_t* p_;
};

// Copies the sample data into what Lock delivered: the first part, then the second; never
// more than either part holds or than there are samples.
void fill_region(const LockedRegion& region, std::span<const std::uint8_t> samples) noexcept
{
    const std::size_t first = std::min<std::size_t>(region.first_bytes, samples.size());
    if (region.first != nullptr && first != 0)
        std::memcpy(region.first, samples.data(), first);
    const std::size_t second = std::min<std::size_t>(region.second_bytes, samples.size() - first);
    if (region.second != nullptr && second != 0)
        std::memcpy(region.second, samples.data() + first, second);
}

}  // namespace

SoundState& state() noexcept { return g_state; }

std::uint32_t now_ms() noexcept
{
    // The software device plays on the same tick count as the timing operations.
    if (g_state.clock != nullptr)
        return g_state.clock();
    return input::ticks_now();
}

void reset_state() noexcept
{
    close_device();
    g_state = SoundState{};
}

std::int32_t close_device() noexcept
{
    if (!device_open())
        return 1;
    for (SoundSlot& slot : g_state.slots)
        empty_slot(slot);
    // Nothing uses the primary buffer once the device is open; it goes with the device.
    if (g_state.device.primary != nullptr) {
        g_state.device.primary->release();
        g_state.device.primary = nullptr;
    }
    release_device();
    return 0;
}

std::int32_t open_device(void* window, std::int32_t rate, std::int32_t channels, std::int32_t bits) noexcept
{
    close_device();
    for (SoundSlot& slot : g_state.slots)
        slot.buffer = nullptr;
    g_state.device.primary = nullptr;

    DeviceFactory& factory = g_state.factory != nullptr ? *g_state.factory : platform_factory();
    Device* device = nullptr;
    if (factory.create(device) != kOk || device == nullptr)
        return 1;
    g_state.device.device = device;

    // Without a window no cooperative level can be set: that fails as a refused level does.
    const std::uint32_t level = rate < 0 ? kLevelNormal : kLevelPriority;
    if (window == nullptr || device->set_cooperative_level(window, level) != kOk) {
        release_device();
        return 2;
    }
    if (rate < 0)
        return 0;

    device->set_speaker_config(kSpeakerStereoWide);

    BufferDesc desc;
    desc.flags = kCapsPrimaryBuffer;
    Buffer* primary = nullptr;
    if (device->create_sound_buffer(desc, primary) != kOk)
        return 3;
    if (primary == nullptr)
        return 31;
    g_state.device.primary = primary;

    const auto format = primary_format(rate, channels, bits);
    const HResult hr = primary->set_format(format);
    return hr == kOk ? 0 : format_status(hr);
}

std::int32_t load(const char* name, std::int32_t size, std::int32_t slot_number, const char* pack_spec) noexcept
{
    if (!device_open())
        return 1;
    SoundSlot* slot = slot_at(slot_number);
    if (slot == nullptr)
        return 1;
    empty_slot(*slot);
    pack::pack_open(pack_spec);

    if (size < 0)
        return 1;
    LoadBlock block(static_cast<std::size_t>(size) + kLoadSlack);
    if (block.data() == nullptr)
        return 1;
    const std::int32_t got = pack::read_file_at(name, block.data(), size, 0);
    if (got < 0)
        return 1;

    // Only the bytes the file delivered are looked at; the rest of the block is never read.
    const std::span<std::uint8_t> file(block.data(), static_cast<std::size_t>(std::min(got, size)));
    LoadRequest request;
    if (prepare_load(file, request) != LoadStep::ready)
        return 1;
    const BufferDesc& desc = request.desc;

    Buffer* buffer = nullptr;
    if (g_state.device.device->create_sound_buffer(desc, buffer) != kOk || buffer == nullptr)
        return 1;

    LockedRegion region;
    HResult hr = buffer->lock(0, desc.buffer_bytes, region, 0);
    if (hr == kErrBufferLost) {
        buffer->restore();
        region = {};
        hr = buffer->lock(0, desc.buffer_bytes, region, 0);
    }
    if (hr != kOk) {
        // A buffer that cannot be filled would play silence: the load has failed.
        buffer->release();
        return 1;
    }
    fill_region(region, request.chunks.samples);
    buffer->unlock(region);
    slot->buffer = buffer;
    return 0;
}

std::int32_t duplicate(std::int32_t source, std::int32_t destination) noexcept
{
    if (!device_open())
        return 1;
    SoundSlot* to = slot_at(destination);
    if (to == nullptr)
        return 1;
    empty_slot(*to);
    Buffer* original = buffer_at(source);
    if (original == nullptr)
        return 0;
    Buffer* copy = nullptr;
    // A duplication that did not happen is reported (a failed call delivers nothing).
    if (g_state.device.device->duplicate_sound_buffer(original, copy) != kOk || copy == nullptr)
        return 1;
    to->buffer = copy;
    return 0;
}

std::int32_t free_slot(std::int32_t slot) noexcept
{
    if (!device_open())
        return 1;
    if (SoundSlot* s = slot_at(slot))
        empty_slot(*s);
    return 0;
}

std::int32_t play(std::int32_t slot, std::int32_t position, std::int32_t loop) noexcept
{
    if (!device_open())
        return 1;
    Buffer* b = buffer_at(slot);
    if (b == nullptr)
        return 2;
    b->set_current_position(static_cast<std::uint32_t>(position));
    b->play(0, 0, loop != 0 ? kPlayLooping : 0);
    return 0;
}

std::int32_t stop(std::int32_t slot) noexcept
{
    return on_buffer(slot, [](Buffer& b) { b.stop(); });
}

std::int32_t stop_all() noexcept
{
    if (!device_open())
        return 1;
    for (SoundSlot& slot : g_state.slots)
        if (slot.buffer != nullptr)
            slot.buffer->stop();
    return 0;
}

std::int32_t set_volume(std::int32_t slot, std::int32_t volume) noexcept
{
    return on_buffer(slot, [volume](Buffer& b) { b.set_volume(volume); });
}

std::int32_t set_pan(std::int32_t slot, std::int32_t pan) noexcept
{
    return on_buffer(slot, [pan](Buffer& b) { b.set_pan(pan); });
}

std::int32_t set_frequency(std::int32_t slot, std::int32_t frequency) noexcept
{
    return on_buffer(slot, [frequency](Buffer& b) { b.set_frequency(static_cast<std::uint32_t>(frequency)); });
}

std::int32_t status_flags(std::int32_t slot) noexcept
{
    return query(slot, [](Buffer& b, std::uint32_t* word) { return b.get_status(word); });
}

std::int32_t frequency(std::int32_t slot) noexcept
{
    return query(slot, [](Buffer& b, std::uint32_t* word) { return b.get_frequency(word); });
}

Position current_position(std::int32_t slot, bool want_write) noexcept
{
    Position p;
    Buffer* b = device_open() ? buffer_at(slot) : nullptr;
    if (b == nullptr)
        return p;
    std::uint32_t play_at = 0;
    std::uint32_t write_at = 0;
    const HResult hr = b->get_current_position(&play_at, want_write ? &write_at : nullptr);
    p.play = query_result(hr, play_at);
    if (hr == kOk && want_write) {
        p.has_write = true;
        p.write = write_at;
    }
    return p;
}

}  // namespace quorvel::sound
