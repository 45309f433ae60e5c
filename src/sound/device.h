// device.h -- all that the sound slots know about a platform: a device and its buffers,
// shaped like the DirectSound calls the slots make, one method per call.
//
// Every backend (DirectSound in the DLL, the software device on POSIX, the scripted one
// of the tests) answers with the same HRESULT codes. Objects are reference-like, as
// DirectSound's are: whoever holds one gives it back with release(), after which it is
// not touched again. A call that fails leaves its output pointer null.
#pragma once

#include <cstdint>
#include <span>

namespace quorvel::sound {

using HResult = std::int32_t;

constexpr HResult hresult(std::uint32_t code) noexcept { return static_cast<HResult>(code); }

constexpr HResult kOk = 0;
constexpr HResult kErrBufferLost = hresult(0x88780096u);
constexpr HResult kErrBadFormat = hresult(0x88780064u);
constexpr HResult kErrInvalidCall = hresult(0x88780032u);
constexpr HResult kErrInvalidParam = hresult(0x80070057u);
constexpr HResult kErrOutOfMemory = hresult(0x8007000Eu);
constexpr HResult kErrPrioLevelNeeded = hresult(0x88780046u);
constexpr HResult kErrUnsupported = hresult(0x80004001u);
constexpr HResult kErrControlUnavail = hresult(0x8878001Eu);
constexpr HResult kErrNoDriver = hresult(0x88780078u);
constexpr HResult kErrGeneric = hresult(0x80004005u);

// Cooperative levels.
constexpr std::uint32_t kLevelNormal = 1;
constexpr std::uint32_t kLevelPriority = 2;

// Speaker configuration: stereo in the low byte, the 20-degree (wide) geometry in bits 16..23.
constexpr std::uint32_t kSpeakerStereoWide = 0x140004;

// Buffer description flags.
constexpr std::uint32_t kCapsPrimaryBuffer = 0x1;
constexpr std::uint32_t kCapsCtrlFrequency = 0x20;
constexpr std::uint32_t kCapsCtrlPan = 0x40;
constexpr std::uint32_t kCapsCtrlVolume = 0x80;
constexpr std::uint32_t kCapsCtrlPositionNotify = 0x100;
constexpr std::uint32_t kCapsGlobalFocus = 0x8000;
constexpr std::uint32_t kCapsGetCurrentPosition2 = 0x10000;

// The description's form without the 3D algorithm identifier, and the form with it, as
// their sizes on 32-bit x86. A platform whose own structure is laid out otherwise (on x64
// the format pointer takes 8 bytes, so the two forms are 24 and 40 bytes) passes its own
// size of the form these name.
constexpr std::uint32_t kBufferDescSize = 20;
constexpr std::uint32_t kBufferDescSize3D = 36;

// Play flags and status flags.
constexpr std::uint32_t kPlayLooping = 0x1;
constexpr std::uint32_t kStatusPlaying = 0x1;
constexpr std::uint32_t kStatusBufferLost = 0x2;
constexpr std::uint32_t kStatusLooping = 0x4;

// A WAVEFORMATEX is 18 bytes: tag, channels, rate, bytes per second, block align, bits per
// sample, then cbSize, the number of format-specific bytes that follow it.
constexpr std::size_t kWaveFormatBytes = 18;
constexpr std::uint16_t kFormatPcm = 1;

// A buffer description (DSBUFFERDESC in its 20-byte form). `format` holds the bytes of a
// WAVEFORMATEX, cbSize included, and every format-specific byte that cbSize counts; an
// empty span stands for a null format.
struct BufferDesc {
    std::uint32_t size = kBufferDescSize;
    std::uint32_t flags = 0;
    std::uint32_t buffer_bytes = 0;
    std::uint32_t reserved = 0;
    std::span<const std::uint8_t> format;
};

// What Lock delivers: one or two parts of the buffer's memory (the second when the locked
// range wraps around the buffer's end).
struct LockedRegion {
    void* first = nullptr;
    std::uint32_t first_bytes = 0;
    void* second = nullptr;
    std::uint32_t second_bytes = 0;
};

// IDirectSoundBuffer, as far as the slots use it.
class Buffer {
public:
    virtual HResult set_format(std::span<const std::uint8_t> format) noexcept = 0;
    virtual HResult lock(std::uint32_t offset, std::uint32_t bytes, LockedRegion& out, std::uint32_t flags) noexcept = 0;
    virtual HResult unlock(const LockedRegion& region) noexcept = 0;
    virtual HResult restore() noexcept = 0;
    virtual HResult play(std::uint32_t reserved, std::uint32_t priority, std::uint32_t flags) noexcept = 0;
    virtual HResult stop() noexcept = 0;
    // `write` may be null.
    virtual HResult get_current_position(std::uint32_t* play, std::uint32_t* write) noexcept = 0;
    virtual HResult set_current_position(std::uint32_t position) noexcept = 0;
    virtual HResult set_volume(std::int32_t volume) noexcept = 0;
    virtual HResult set_pan(std::int32_t pan) noexcept = 0;
    virtual HResult set_frequency(std::uint32_t frequency) noexcept = 0;
    virtual HResult get_frequency(std::uint32_t* frequency) noexcept = 0;
    virtual HResult get_status(std::uint32_t* status) noexcept = 0;
    virtual void release() noexcept = 0;

protected:
    ~Buffer() = default;
};

// IDirectSound, as far as the slots use it.
class Device {
public:
    virtual HResult set_cooperative_level(void* window, std::uint32_t level) noexcept = 0;
    virtual HResult set_speaker_config(std::uint32_t config) noexcept = 0;
    virtual HResult create_sound_buffer(const BufferDesc& desc, Buffer*& out) noexcept = 0;
    // `original` is a buffer of this same device.
    virtual HResult duplicate_sound_buffer(Buffer* original, Buffer*& out) noexcept = 0;
    virtual void release() noexcept = 0;

protected:
    ~Device() = default;
};

// Milliseconds of a clock that runs on by itself; its 32 bits wrap around.
using ClockFn = std::uint32_t (*)() noexcept;

// DirectSoundCreate: opens the default playback device. A device that keeps time itself
// (the software device) runs on `clock`; one with a clock of its own ignores it.
class DeviceFactory {
public:
    virtual HResult create(Device*& out, ClockFn clock) noexcept = 0;

protected:
    ~DeviceFactory() = default;
};

// The platform's device (DirectSound in the DLL, the software device elsewhere); defined
// once, in win32/ or posix/.
DeviceFactory& platform_factory() noexcept;

}  // namespace quorvel::sound
