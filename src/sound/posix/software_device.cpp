// software_device.cpp -- the sound device in memory: buffers, formats, controls and a
// play cursor that runs on the millisecond clock it is handed when it opens.
//
// The cursor counts whole sample frames; the milliseconds times frequency that do not yet
// make a frame are carried over, so that many short reads advance it exactly as one long
// one. A buffer's length is its requested size rounded up to whole frames, as the
// platform's device rounds it.
#include "sound/posix/software_device.h"

#include <algorithm>
#include <cstring>

#include "common/byte_cursor.h"
#include "sound/allocation.h"

namespace quorvel::sound {
namespace {

// Simulates a sound device in memory: nothing is mixed or played, but formats, locks, positions
// and status answer as if it were. The factory makes a device, the device makes buffers, and each
// buffer holds a counted reference to its device and, unless primary, to a sample store that
// duplicates share. No timer or thread moves the cursor. Methods that depend on or change playback
// first call advance(), which turns the milliseconds since the last call into frames, so state
// must not be read or changed before that catch-up.
constexpr std::uint32_t kLockFromWriteCursor = 0x1;
constexpr std::uint32_t kLockEntireBuffer = 0x2;
constexpr std::int32_t kMinVolume = -10000;
constexpr std::int32_t kMaxPan = 10000;

// The defaults are what a primary buffer starts with until set_format() replaces them. They agree
// with each other: 2 channels of 16 bits make 4-byte frames, and 44100 × 4 = 176400 bytes per
// second.
struct Format {
    std::uint16_t tag = kFormatPcm;
    std::uint16_t channels = 2;
    std::uint32_t rate = 44100;
    std::uint32_t bytes_per_sec = 176400;
    std::uint16_t block_align = 4;
    std::uint16_t bits = 16;
};

// Reads the first 16 bytes in WAVEFORMATEX order and leaves cbSize unread. Success is judged once,
// at the end, so on failure `out` may hold partly read values and must not be used.
bool read_format(std::span<const std::uint8_t> bytes, Format& out) noexcept
{
    ByteCursor in(bytes);
    out.tag = in.u16le();
    out.channels = in.u16le();
    out.rate = in.u32le();
    out.bytes_per_sec = in.u32le();
    out.block_align = in.u16le();
    out.bits = in.u16le();
    return in.ok();
}

// Samples shared by a buffer and its duplicates.
struct SampleStore {
    // Starts at 1 for the buffer the store is created for; duplicate() adds one per copy, and the
    // buffer destructor that brings it to 0 destroys the store.
    int refs = 1;
    std::uint8_t* data = nullptr;
    std::uint32_t bytes = 0;

    ~SampleStore() { mem::release(data); }
};

class SoftwareDevice;

// A primary buffer has a null store_, so every method that touches the samples tests is_primary()
// or store_ first. Secondary buffers always have a store.
class SoftwareBuffer final : public Buffer {
public:
    SoftwareBuffer(SoftwareDevice* device, std::uint32_t flags, const Format& format, SampleStore* store) noexcept;
    ~SoftwareBuffer();

    HResult set_format(std::span<const std::uint8_t> format) noexcept override;
    HResult lock(std::uint32_t offset, std::uint32_t bytes, LockedRegion& out, std::uint32_t flags) noexcept override;
    HResult unlock(const LockedRegion& region) noexcept override;
    HResult restore() noexcept override { return kOk; }
    HResult play(std::uint32_t reserved, std::uint32_t priority, std::uint32_t flags) noexcept override;
    HResult stop() noexcept override;
    HResult get_current_position(std::uint32_t* play, std::uint32_t* write) noexcept override;
    HResult set_current_position(std::uint32_t position) noexcept override;
    HResult set_volume(std::int32_t volume) noexcept override;
    HResult set_pan(std::int32_t pan) noexcept override;
    HResult set_frequency(std::uint32_t frequency) noexcept override;
    HResult get_frequency(std::uint32_t* frequency) noexcept override;
    HResult get_status(std::uint32_t* status) noexcept override;
    // The object is gone when this returns; its destructor gives back the samples and the device
    // reference.
    void release() noexcept override { destroy_object(this); }

    // A duplicate shares the samples and starts stopped at the start, with the same controls.
    SoftwareBuffer* duplicate() noexcept;
    bool is_primary() const noexcept { return (flags_ & kCapsPrimaryBuffer) != 0; }

private:
    bool has(std::uint32_t control) const noexcept { return (flags_ & control) != 0; }
    std::uint64_t length_frames() const noexcept;
    void advance() noexcept;
    std::uint32_t play_bytes() const noexcept;

    SoftwareDevice* device_;
    std::uint32_t flags_;
    Format format_;
    SampleStore* store_;
    std::int32_t volume_ = 0;
    std::int32_t pan_ = 0;
    std::uint32_t frequency_;
    bool playing_ = false;
    bool looping_ = false;
    // Play position in whole frames, kept below length_frames() so that the byte position fits 32
    // bits. It survives stop(), so a later play() resumes there.
    std::uint64_t frame_ = 0;
    std::uint64_t carry_ = 0;  // milliseconds times frequency not yet a whole frame (below 1000)
    // Clock reading up to which frame_ is accurate; advance() moves it on even while the buffer is
    // stopped.
    std::uint32_t last_ms_ = 0;
};

// Lives until the caller and every buffer have let go, so a buffer may outlast the caller's
// release() and still read the clock through its device.
class SoftwareDevice final : public Device {
public:
    explicit SoftwareDevice(ClockFn clock) noexcept : clock_(clock) {}

    HResult set_cooperative_level(void* window, std::uint32_t level) noexcept override;
    HResult set_speaker_config(std::uint32_t config) noexcept override;
    HResult create_sound_buffer(const BufferDesc& desc, Buffer*& out) noexcept override;
    HResult duplicate_sound_buffer(Buffer* original, Buffer*& out) noexcept override;
    void release() noexcept override { drop(); }

    void hold() noexcept { ++refs_; }
    void drop() noexcept
    {
        // Nothing may touch the device after this call, as it may have destroyed itself.
        if (--refs_ == 0)
            destroy_object(this);
    }
    std::uint32_t level() const noexcept { return level_; }
    std::uint32_t now_ms() const noexcept { return clock_(); }

private:
    ClockFn clock_;
    int refs_ = 1;  // the caller's reference, and one per live buffer
    std::uint32_t level_ = 0;
    std::uint32_t speakers_ = 0;
};

// Takes over one reference to the store without counting it: a new store already starts at 1, and
// duplicate() adds its own.
SoftwareBuffer::SoftwareBuffer(SoftwareDevice* device, std::uint32_t flags, const Format& format,
                               SampleStore* store) noexcept
    : device_(device), flags_(flags), format_(format), store_(store), frequency_(format.rate), last_ms_(device->now_ms())
{
    device_->hold();
}

SoftwareBuffer::~SoftwareBuffer()
{
    if (store_ != nullptr && --store_->refs == 0)
        destroy_object(store_);
    // Comes last because it may destroy the device.
    device_->drop();
}

std::uint64_t SoftwareBuffer::length_frames() const noexcept
{
    return store_ != nullptr ? store_->bytes / format_.block_align : 0;
}

std::uint32_t SoftwareBuffer::play_bytes() const noexcept
{
    return static_cast<std::uint32_t>(frame_ * format_.block_align);
}

// Brings the cursor up to the present. At 44100 Hz, 1 ms gives 44100 ticks: 44 frames with 100
// carried over. Ten such calls give 441 frames and no carry, just as one call after 10 ms does.
void SoftwareBuffer::advance() noexcept
{
    const std::uint32_t now = device_->now_ms();
    const std::uint32_t elapsed = now - last_ms_;  // the clock wraps; the difference does not
    // Updated before the early return, so time spent stopped is not counted once play() is called.
    last_ms_ = now;
    const std::uint64_t length = length_frames();
    if (!playing_ || length == 0)
        return;
    const std::uint64_t ticks = std::uint64_t{elapsed} * frequency_ + carry_;
    carry_ = ticks % 1000;
    std::uint64_t frame = frame_ + ticks / 1000;
    if (frame >= length) {
        if (looping_) {
            // The remainder handles several loops in one step: with 100 frames, frame 250 becomes
            // 50.
            frame %= length;
        } else {
            // A sound that played to its end stops and stands at its start.
            playing_ = false;
            frame = 0;
            carry_ = 0;
        }
    }
    frame_ = frame;
}

// Only the primary buffer can change its format, and only once the device's level is at least
// priority. An unsupported tag, channel count, sample size or rate gives kErrBadFormat; supported
// values that contradict each other give kErrInvalidParam. The old format stays in place on any
// failure.
HResult SoftwareBuffer::set_format(std::span<const std::uint8_t> format) noexcept
{
    if (!is_primary())
        return kErrInvalidCall;
    if (device_->level() < kLevelPriority)
        return kErrPrioLevelNeeded;
    Format f;
    if (!read_format(format, f))
        return kErrInvalidParam;
    if (f.tag != kFormatPcm || f.channels < 1 || f.channels > 2 || (f.bits != 8 && f.bits != 16) ||
        f.rate < kMinFrequency || f.rate > kMaxFrequency)
        return kErrBadFormat;
    if (f.block_align != f.channels * (f.bits / 8) || f.bytes_per_sec != f.rate * f.block_align)
        return kErrInvalidParam;
    format_ = f;
    // The playback rate follows the new format, dropping any earlier set_frequency() value.
    frequency_ = f.rate;
    return kOk;
}

HResult SoftwareBuffer::lock(std::uint32_t offset, std::uint32_t bytes, LockedRegion& out, std::uint32_t flags) noexcept
{
    out = {};
    if (is_primary())
        return kErrPrioLevelNeeded;
    const std::uint32_t size = store_->bytes;
    // The write cursor replaces the caller's offset, and the entire-buffer flag below replaces the
    // byte count; both may be set together.
    if ((flags & kLockFromWriteCursor) != 0) {
        std::uint32_t write = 0;
        get_current_position(nullptr, &write);
        offset = write;
    }
    if ((flags & kLockEntireBuffer) != 0)
        bytes = size;
    if (offset >= size || bytes == 0 || bytes > size)
        return kErrInvalidParam;
    out.first = store_->data + offset;
    // A range that passes the end continues at the start. In a 1000-byte buffer, 300 bytes from
    // offset 900 give a first part of 100 bytes and a second of 200.
    out.first_bytes = std::min(bytes, size - offset);
    if (bytes > out.first_bytes) {
        out.second = store_->data;
        out.second_bytes = bytes - out.first_bytes;
    }
    return kOk;
}

HResult SoftwareBuffer::unlock(const LockedRegion& region) noexcept
{
    if (is_primary())
        return kErrInvalidCall;
    // Only what lock() handed out can come back.
    const auto inside = [this](const void* p, std::uint32_t n) {
        // lock() leaves the second part null with 0 bytes when the range does not wrap, so that
        // pair must pass.
        if (p == nullptr)
            return n == 0;
        const auto* b = static_cast<const std::uint8_t*>(p);
        // The start is tested first, so the subtraction gives the bytes left up to the end, which
        // `n` may not exceed.
        return b >= store_->data && b < store_->data + store_->bytes &&
               n <= static_cast<std::uint32_t>(store_->data + store_->bytes - b);
    };
    return inside(region.first, region.first_bytes) && inside(region.second, region.second_bytes) ? kOk
                                                                                                   : kErrInvalidParam;
}

HResult SoftwareBuffer::play(std::uint32_t reserved, std::uint32_t priority, std::uint32_t flags) noexcept
{
    if (reserved != 0 || priority != 0)
        return kErrInvalidParam;
    // Settles the past under the old state: idle time is discarded, and a one-shot sound that has
    // already run out goes back to its start before playing again.
    advance();
    playing_ = true;
    looping_ = (flags & kPlayLooping) != 0;
    return kOk;
}

HResult SoftwareBuffer::stop() noexcept
{
    // Counts the time played so far; clearing playing_ first would lose it.
    advance();
    playing_ = false;
    return kOk;
}

// Either pointer may be null. A primary buffer reports 0 for both positions.
HResult SoftwareBuffer::get_current_position(std::uint32_t* play, std::uint32_t* write) noexcept
{
    advance();
    std::uint32_t play_at = 0;
    std::uint32_t write_at = 0;
    if (!is_primary()) {
        play_at = play_bytes();
        write_at = play_at;
        const std::uint64_t length = length_frames();
        if (playing_ && length != 0) {
            // While playing, the write cursor runs at least one frame ahead and wraps: with 100
            // frames, the cursor at 95 and a lead of 10, it stands at frame 5. When stopped, both
            // cursors coincide.
            const std::uint64_t lead = std::max<std::uint64_t>(1, std::uint64_t{frequency_} * kWriteLeadMs / 1000);
            write_at = static_cast<std::uint32_t>(((frame_ + lead) % length) * format_.block_align);
        }
    }
    if (play != nullptr)
        *play = play_at;
    if (write != nullptr)
        *write = write_at;
    return kOk;
}

HResult SoftwareBuffer::set_current_position(std::uint32_t position) noexcept
{
    if (is_primary())
        return kErrInvalidCall;
    if (position >= store_->bytes)
        return kErrInvalidParam;
    // Charges the elapsed time to the old position. A one-shot sound that ended meanwhile is
    // stopped here, and moving the cursor does not restart it.
    advance();
    // Rounds down to a whole frame: with 4-byte frames, position 10 becomes frame 2 and reads back
    // as 8.
    frame_ = position / format_.block_align;
    carry_ = 0;
    return kOk;
}

HResult SoftwareBuffer::set_volume(std::int32_t volume) noexcept
{
    if (!has(kCapsCtrlVolume))
        return kErrControlUnavail;
    if (volume < kMinVolume || volume > 0)
        return kErrInvalidParam;
    volume_ = volume;
    return kOk;
}

HResult SoftwareBuffer::set_pan(std::int32_t pan) noexcept
{
    if (!has(kCapsCtrlPan))
        return kErrControlUnavail;
    if (pan < -kMaxPan || pan > kMaxPan)
        return kErrInvalidParam;
    pan_ = pan;
    return kOk;
}

HResult SoftwareBuffer::set_frequency(std::uint32_t frequency) noexcept
{
    if (!has(kCapsCtrlFrequency))
        return kErrControlUnavail;
    // Zero selects the rate of the buffer's own format.
    if (frequency == 0)
        frequency = format_.rate;
    if (frequency < kMinFrequency || frequency > kMaxFrequency)
        return kErrInvalidParam;
    advance();  // the time so far ran at the old frequency
    // carry_ is kept: it counts thousandths of a frame, which mean the same at any frequency.
    frequency_ = frequency;
    return kOk;
}

HResult SoftwareBuffer::get_frequency(std::uint32_t* frequency) noexcept
{
    if (!has(kCapsCtrlFrequency))
        return kErrControlUnavail;
    if (frequency == nullptr)
        return kErrInvalidParam;
    *frequency = frequency_;
    return kOk;
}

HResult SoftwareBuffer::get_status(std::uint32_t* status) noexcept
{
    if (status == nullptr)
        return kErrInvalidParam;
    // Without this, a one-shot sound that has run out would still be reported as playing.
    advance();
    *status = playing_ ? (kStatusPlaying | (looping_ ? kStatusLooping : 0)) : 0;
    return kOk;
}

SoftwareBuffer* SoftwareBuffer::duplicate() noexcept
{
    SoftwareBuffer* copy = make_object<SoftwareBuffer>(device_, flags_, format_, store_);
    if (copy == nullptr)
        return nullptr;
    // Counted only once the copy exists, so a failed allocation leaves the count unchanged.
    ++store_->refs;
    copy->volume_ = volume_;
    copy->pan_ = pan_;
    copy->frequency_ = frequency_;
    return copy;
}

HResult SoftwareDevice::set_cooperative_level(void* window, std::uint32_t level) noexcept
{
    // The window is only tested for null and not kept; the level is what set_format() later
    // checks.
    if (window == nullptr || level < kLevelNormal || level > 4)
        return kErrInvalidParam;
    level_ = level;
    return kOk;
}

HResult SoftwareDevice::set_speaker_config(std::uint32_t config) noexcept
{
    speakers_ = config;
    return kOk;
}

HResult SoftwareDevice::create_sound_buffer(const BufferDesc& desc, Buffer*& out) noexcept
{
    out = nullptr;
    if (desc.size != kBufferDescSize && desc.size != kBufferDescSize3D)
        return kErrInvalidParam;
    // A primary buffer must be described without a format or size. It gets the default format and
    // no sample store.
    if ((desc.flags & kCapsPrimaryBuffer) != 0) {
        if (!desc.format.empty() || desc.buffer_bytes != 0)
            return kErrInvalidParam;
        SoftwareBuffer* primary = make_object<SoftwareBuffer>(this, desc.flags, Format{}, nullptr);
        if (primary == nullptr)
            return kErrOutOfMemory;
        out = primary;
        return kOk;
    }

    Format f;
    if (!read_format(desc.format, f))
        return kErrInvalidParam;
    switch (check_buffer(desc.format, desc.buffer_bytes)) {
    case BufferCheck::ok: break;
    case BufferCheck::unreadable:
    case BufferCheck::size: return kErrInvalidParam;
    default: return kErrBadFormat;
    }

    // Rounds up to whole frames: 1001 bytes with 4-byte frames become 251 frames, or 1004 bytes.
    const std::uint32_t bytes =
        (desc.buffer_bytes + f.block_align - 1) / f.block_align * static_cast<std::uint32_t>(f.block_align);
    SampleStore* store = make_object<SampleStore>();
    if (store == nullptr)
        return kErrOutOfMemory;
    store->data = static_cast<std::uint8_t*>(mem::allocate(bytes));
    store->bytes = bytes;
    SoftwareBuffer* buffer = store->data != nullptr ? make_object<SoftwareBuffer>(this, desc.flags, f, store) : nullptr;
    if (buffer == nullptr) {
        // No buffer has taken the store yet, so it is destroyed here, and its destructor releases
        // the samples.
        destroy_object(store);
        return kErrOutOfMemory;
    }
    // Fills the buffer with silence, which is the midpoint 0x80 for unsigned 8-bit samples and 0
    // for signed 16-bit ones.
    std::memset(store->data, f.bits == 8 ? 0x80 : 0, bytes);
    out = buffer;
    return kOk;
}

HResult SoftwareDevice::duplicate_sound_buffer(Buffer* original, Buffer*& out) noexcept
{
    out = nullptr;
    if (original == nullptr)
        return kErrInvalidParam;
    // Every buffer this device sees is one it made.
    auto* b = static_cast<SoftwareBuffer*>(original);
    // duplicate() counts a reference on the store, which a primary buffer does not have.
    if (b->is_primary())
        return kErrInvalidCall;
    SoftwareBuffer* copy = b->duplicate();
    if (copy == nullptr)
        return kErrOutOfMemory;
    out = copy;
    return kOk;
}

class SoftwareFactory final : public DeviceFactory {
public:
    HResult create(Device*& out, ClockFn clock) noexcept override
    {
        out = make_object<SoftwareDevice>(clock);
        return out != nullptr ? kOk : kErrOutOfMemory;
    }
};

SoftwareFactory g_factory;

}  // namespace

// Both functions return the same factory, which holds no state; each create() call makes a
// separate device.
DeviceFactory& software_factory() noexcept { return g_factory; }

DeviceFactory& platform_factory() noexcept { return g_factory; }

}  // namespace quorvel::sound
