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
OpenStatus format_status(HResult hr) noexcept
{
    switch (hr) {
    case kErrBadFormat: return OpenStatus::format_bad;
    case kErrInvalidCall: return OpenStatus::format_invalid_call;
    case kErrInvalidParam: return OpenStatus::format_invalid_param;
    case kErrOutOfMemory: return OpenStatus::format_no_memory;
    case kErrPrioLevelNeeded: return OpenStatus::format_priority_needed;
    case kErrUnsupported: return OpenStatus::format_unsupported;
    default: return OpenStatus::format_refused;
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
// answer is not reported to the script, only kept for the trace.
template <typename Call>
SlotOutcome on_buffer(std::int32_t slot, Call call) noexcept
{
    if (!device_open())
        return {ControlStatus::no_device};
    if (slot_at(slot) == nullptr)
        return {ControlStatus::done, SlotFinding::outside_table};
    Buffer* b = buffer_at(slot);
    if (b == nullptr)
        return {ControlStatus::done, SlotFinding::empty};
    const HResult hr = call(*b);
    return {ControlStatus::done, hr == kOk ? SlotFinding::done : SlotFinding::refused, hr};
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

// How many of the first `wanted` bytes of `file` a read can deliver: `wanted` when its
// last byte is there, else the length of the file (or of the pack member, as the reader
// serves it), found by halving with one-byte reads. The load block needs no more, so a
// size far beyond the file reserves nothing for bytes that can never come.
std::int32_t bytes_to_come(pack::NamedFile& file, std::int32_t wanted) noexcept
{
    std::uint8_t byte = 0;
    const auto holds = [&](std::int32_t at) { return file.read_at(&byte, 1, at) == 1; };
    if (wanted <= 0 || holds(wanted - 1))
        return wanted;
    // The first position without a byte lies in [low, high]; there is none at high.
    std::int32_t low = 0, high = wanted - 1;
    while (low < high) {
        const std::int32_t mid = low + (high - low) / 2;
        if (holds(mid))
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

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

void reset_state() noexcept
{
    close_device();
    g_state = SoundState{};
}

ControlStatus close_device() noexcept
{
    if (!device_open())
        return ControlStatus::no_device;
    for (SoundSlot& slot : g_state.slots)
        empty_slot(slot);
    // Nothing uses the primary buffer once the device is open; it goes with the device.
    if (g_state.device.primary != nullptr) {
        g_state.device.primary->release();
        g_state.device.primary = nullptr;
    }
    release_device();
    return ControlStatus::done;
}

OpenStatus open_device(void* window, std::int32_t rate, std::int32_t channels, std::int32_t bits) noexcept
{
    close_device();
    for (SoundSlot& slot : g_state.slots)
        slot.buffer = nullptr;
    g_state.device.primary = nullptr;

    DeviceFactory& factory = g_state.factory != nullptr ? *g_state.factory : platform_factory();
    // A device that keeps time itself plays on the same tick count as the timing operations.
    const ClockFn clock = g_state.clock != nullptr ? g_state.clock : input::ticks_now;
    Device* device = nullptr;
    if (factory.create(device, clock) != kOk || device == nullptr)
        return OpenStatus::no_device;
    g_state.device.device = device;

    // Without a window no cooperative level can be set: that fails as a refused level does.
    const std::uint32_t level = rate < 0 ? kLevelNormal : kLevelPriority;
    if (window == nullptr || device->set_cooperative_level(window, level) != kOk) {
        release_device();
        return OpenStatus::level_refused;
    }
    if (rate < 0)
        return OpenStatus::opened;

    device->set_speaker_config(kSpeakerStereoWide);

    BufferDesc desc;
    desc.flags = kCapsPrimaryBuffer;
    Buffer* primary = nullptr;
    if (device->create_sound_buffer(desc, primary) != kOk)
        return OpenStatus::no_primary;
    if (primary == nullptr)
        return OpenStatus::primary_not_delivered;
    g_state.device.primary = primary;

    const auto format = primary_format(rate, channels, bits);
    const HResult hr = primary->set_format(format);
    return hr == kOk ? OpenStatus::opened : format_status(hr);
}

LoadOutcome load_sound(const char* name, std::int32_t size, std::int32_t slot_number, const char* pack_spec) noexcept
{
    LoadOutcome out;
    const auto fail = [&out](LoadResult r) {
        out.result = r;
        return out;
    };
    if (!device_open())
        return fail(LoadResult::no_device);
    SoundSlot* slot = slot_at(slot_number);
    if (slot == nullptr)
        return fail(LoadResult::outside_table);
    empty_slot(*slot);
    pack::pack_open(pack_spec);

    if (size < 0)
        return fail(LoadResult::negative_size);
    // One open serves the measure and the read, from the pack or from the disk.
    pack::NamedFile source(name);
    if (!source.is_open())
        return fail(LoadResult::cannot_open);
    const std::int32_t readable = bytes_to_come(source, size);
    LoadBlock block(static_cast<std::size_t>(readable) + kLoadSlack);
    if (block.data() == nullptr)
        return fail(LoadResult::no_memory);
    const std::int32_t got = source.read_at(block.data(), readable, 0);
    out.delivered = std::clamp(got, 0, readable);

    // Only the bytes the file delivered are looked at; the rest of the block is never read.
    const std::span<std::uint8_t> file(block.data(), static_cast<std::size_t>(out.delivered));
    LoadRequest request;
    switch (prepare_load(file, request)) {
    case LoadStep::ready: break;
    case LoadStep::unsafe_format: return fail(LoadResult::format_unusable);
    case LoadStep::no_chunks:
        switch (request.walk) {
        case WalkStatus::found:
        case WalkStatus::no_data: return fail(LoadResult::no_data);
        case WalkStatus::not_riff: return fail(LoadResult::not_riff);
        case WalkStatus::not_wave: return fail(LoadResult::not_wave);
        case WalkStatus::short_format: return fail(LoadResult::short_format);
        case WalkStatus::header_cut: return fail(LoadResult::header_cut);
        case WalkStatus::data_at_end: return fail(LoadResult::data_at_end);
        case WalkStatus::no_format: return fail(LoadResult::no_format);
        }
    }
    const BufferDesc& desc = request.desc;
    const WaveChunks& chunks = request.chunks;

    Buffer* buffer = nullptr;
    if (g_state.device.device->create_sound_buffer(desc, buffer) != kOk || buffer == nullptr) {
        // The walk guarantees 14 bytes of format: tag, channels, rate, byte rate, block align.
        ByteCursor f(chunks.format);
        out.format_tag = f.u16le();
        out.channels = f.u16le();
        out.rate = f.u32le();
        f.skip(6);
        out.bits = chunks.format.size() >= 16 ? f.u16le() : 0;
        return fail(LoadResult::buffer_refused);
    }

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
        return fail(LoadResult::lock_failed);
    }
    fill_region(region, chunks.samples);
    buffer->unlock(region);
    slot->buffer = buffer;
    return out;
}

DuplicateResult duplicate(std::int32_t source, std::int32_t destination) noexcept
{
    if (!device_open())
        return DuplicateResult::no_device;
    SoundSlot* to = slot_at(destination);
    if (to == nullptr)
        return DuplicateResult::outside_table;
    empty_slot(*to);
    Buffer* original = buffer_at(source);
    if (original == nullptr)
        return DuplicateResult::empty_source;
    Buffer* copy = nullptr;
    // A duplication that did not happen is reported (a failed call delivers nothing).
    if (g_state.device.device->duplicate_sound_buffer(original, copy) != kOk || copy == nullptr)
        return DuplicateResult::refused;
    to->buffer = copy;
    return DuplicateResult::made;
}

SlotOutcome free_slot(std::int32_t slot) noexcept
{
    if (!device_open())
        return {ControlStatus::no_device};
    SoundSlot* s = slot_at(slot);
    if (s == nullptr)
        return {ControlStatus::done, SlotFinding::outside_table};
    empty_slot(*s);
    return {};
}

SlotOutcome play(std::int32_t slot, std::int32_t position, std::int32_t loop) noexcept
{
    if (!device_open())
        return {ControlStatus::no_device};
    Buffer* b = buffer_at(slot);
    if (b == nullptr)
        return {ControlStatus::empty_slot, slot_at(slot) == nullptr ? SlotFinding::outside_table : SlotFinding::empty};
    const HResult placed = b->set_current_position(static_cast<std::uint32_t>(position));
    const HResult hr = b->play(0, 0, loop != 0 ? kPlayLooping : 0);
    if (hr != kOk)
        return {ControlStatus::done, SlotFinding::refused, hr};
    return {ControlStatus::done, placed == kOk ? SlotFinding::done : SlotFinding::position_refused, placed};
}

SlotOutcome stop(std::int32_t slot) noexcept
{
    return on_buffer(slot, [](Buffer& b) { return b.stop(); });
}

ControlStatus stop_all() noexcept
{
    if (!device_open())
        return ControlStatus::no_device;
    for (SoundSlot& slot : g_state.slots)
        if (slot.buffer != nullptr)
            slot.buffer->stop();
    return ControlStatus::done;
}

SlotOutcome set_volume(std::int32_t slot, std::int32_t volume) noexcept
{
    return on_buffer(slot, [volume](Buffer& b) { return b.set_volume(volume); });
}

SlotOutcome set_pan(std::int32_t slot, std::int32_t pan) noexcept
{
    return on_buffer(slot, [pan](Buffer& b) { return b.set_pan(pan); });
}

SlotOutcome set_frequency(std::int32_t slot, std::int32_t frequency) noexcept
{
    return on_buffer(slot, [frequency](Buffer& b) { return b.set_frequency(static_cast<std::uint32_t>(frequency)); });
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
