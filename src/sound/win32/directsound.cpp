// directsound.cpp -- the device seam over DirectSound: each call goes to the IDirectSound or
// IDirectSoundBuffer method of the same name, with its arguments as they come, and its
// HRESULT comes back unchanged.
#include <windows.h>

#include <dsound.h>

#include "sound/allocation.h"
#include "sound/device.h"

namespace quorvel::sound {
namespace {

// Three adapters form a chain: the factory opens a DirectSound device and wraps it in a DsDevice,
// which creates or duplicates buffers and hands them out as DsBuffer objects. Each wrapper takes
// over one COM reference without adding its own. Its release() gives that reference back and
// destroys the wrapper, so the pointer is dead afterwards. Both ways of making a buffer end in
// wrap(), which settles who owns the new reference when something fails.
HResult result(HRESULT hr) noexcept { return static_cast<HResult>(hr); }

// Both structures contain a pointer, so the equality can hold only where pointers have 4 bytes;
// other builds skip the check.
static_assert(sizeof(void*) != 4 || (sizeof(DSBUFFERDESC1) == kBufferDescSize && sizeof(DSBUFFERDESC) == kBufferDescSize3D),
              "on 32-bit x86 the description forms have the sizes the core names");

// The size DirectSound of this platform expects for the form a description names; any other
// size goes through as it is, so that DirectSound refuses it as it would.
DWORD platform_desc_size(std::uint32_t size) noexcept
{
    // With 8-byte pointers DSBUFFERDESC1 grows from 20 to 24 bytes and DSBUFFERDESC from 36 to 40,
    // so the 32-bit size cannot be passed on.
    if (size == kBufferDescSize)
        return sizeof(DSBUFFERDESC1);
    if (size == kBufferDescSize3D)
        return sizeof(DSBUFFERDESC);
    return size;
}

class DsBuffer final : public Buffer {
public:
    explicit DsBuffer(IDirectSoundBuffer* buffer) noexcept : b_(buffer) {}

    HResult set_format(std::span<const std::uint8_t> format) noexcept override
    {
        // The span's length is not passed on: the bytes must form a complete WAVEFORMATEX, with
        // any extra bytes its cbSize announces.
        return result(b_->SetFormat(reinterpret_cast<const WAVEFORMATEX*>(format.data())));
    }

    HResult lock(std::uint32_t offset, std::uint32_t bytes, LockedRegion& out, std::uint32_t flags) noexcept override
    {
        // Preset so that a call that fills nothing in yields an empty region. The second part is
        // used when the range wraps: 300 bytes from offset 900 of a 1000-byte buffer give 100
        // bytes, then 200 from the start.
        void* first = nullptr;
        void* second = nullptr;
        DWORD first_bytes = 0;
        DWORD second_bytes = 0;
        const HRESULT hr = b_->Lock(offset, bytes, &first, &first_bytes, &second, &second_bytes, flags);
        out = {first, static_cast<std::uint32_t>(first_bytes), second, static_cast<std::uint32_t>(second_bytes)};
        return result(hr);
    }

    HResult unlock(const LockedRegion& r) noexcept override
    {
        return result(b_->Unlock(r.first, r.first_bytes, r.second, r.second_bytes));
    }

    HResult restore() noexcept override { return result(b_->Restore()); }

    HResult play(std::uint32_t reserved, std::uint32_t priority, std::uint32_t flags) noexcept override
    {
        return result(b_->Play(reserved, priority, flags));
    }

    HResult stop() noexcept override { return result(b_->Stop()); }

    HResult get_current_position(std::uint32_t* play, std::uint32_t* write) noexcept override
    {
        // Locals take the positions because DWORD and std::uint32_t are distinct types, so their
        // pointers do not convert. Either output may be null.
        DWORD play_at = 0;
        DWORD write_at = 0;
        const HRESULT hr = b_->GetCurrentPosition(&play_at, write != nullptr ? &write_at : nullptr);
        if (play != nullptr)
            *play = play_at;
        if (write != nullptr)
            *write = write_at;
        return result(hr);
    }

    HResult set_current_position(std::uint32_t position) noexcept override
    {
        return result(b_->SetCurrentPosition(position));
    }

    HResult set_volume(std::int32_t volume) noexcept override { return result(b_->SetVolume(volume)); }
    HResult set_pan(std::int32_t pan) noexcept override { return result(b_->SetPan(pan)); }

    HResult set_frequency(std::uint32_t frequency) noexcept override
    {
        return result(b_->SetFrequency(frequency));
    }

    HResult get_frequency(std::uint32_t* frequency) noexcept override
    {
        // Starts at 0, which the caller receives if the call fails without writing; the output
        // pointer must not be null.
        DWORD f = 0;
        const HRESULT hr = b_->GetFrequency(&f);
        *frequency = f;
        return result(hr);
    }

    HResult get_status(std::uint32_t* status) noexcept override
    {
        DWORD s = 0;
        const HRESULT hr = b_->GetStatus(&s);
        *status = s;
        return result(hr);
    }

    void release() noexcept override
    {
        // The COM reference goes first, since b_ cannot be read once the wrapper is destroyed.
        b_->Release();
        destroy_object(this);
    }

    IDirectSoundBuffer* raw() const noexcept { return b_; }

private:
    IDirectSoundBuffer* b_;
};

// Wraps a buffer DirectSound delivered. Only a result of 0 counts as success, so anything
// delivered with another result goes back, as does a buffer without memory for its wrapper.
HResult wrap(HRESULT hr, IDirectSoundBuffer* raw, Buffer*& out) noexcept
{
    out = nullptr;
    // The result passes through even when it is 0, so callers learn from `out` whether they have a
    // buffer.
    if (raw == nullptr)
        return result(hr);
    // Stricter than SUCCEEDED(), which would also accept positive codes such as
    // DS_NO_VIRTUALIZATION.
    if (hr != DS_OK) {
        raw->Release();
        return result(hr);
    }
    DsBuffer* b = make_object<DsBuffer>(raw);
    // No wrapper took over the reference, so it is given back here.
    if (b == nullptr) {
        raw->Release();
        return kErrOutOfMemory;
    }
    out = b;
    return result(hr);
}

class DsDevice final : public Device {
public:
    explicit DsDevice(IDirectSound* device) noexcept : d_(device) {}

    HResult set_cooperative_level(void* window, std::uint32_t level) noexcept override
    {
        return result(d_->SetCooperativeLevel(static_cast<HWND>(window), level));
    }

    HResult set_speaker_config(std::uint32_t config) noexcept override { return result(d_->SetSpeakerConfig(config)); }

    HResult create_sound_buffer(const BufferDesc& desc, Buffer*& out) noexcept override
    {
        DSBUFFERDESC d;
        // Zeroing also clears the 3D algorithm GUID, which BufferDesc does not supply here.
        ZeroMemory(&d, sizeof d);
        d.dwSize = platform_desc_size(desc.size);
        d.dwFlags = desc.flags;
        d.dwBufferBytes = desc.buffer_bytes;
        d.dwReserved = desc.reserved;
        // The field is not const, hence the cast. An empty format becomes null, the form a primary
        // buffer requires.
        d.lpwfxFormat = desc.format.empty()
                            ? nullptr
                            : const_cast<WAVEFORMATEX*>(reinterpret_cast<const WAVEFORMATEX*>(desc.format.data()));
        IDirectSoundBuffer* raw = nullptr;
        const HRESULT hr = d_->CreateSoundBuffer(&d, &raw, nullptr);
        return wrap(hr, raw, out);
    }

    HResult duplicate_sound_buffer(Buffer* original, Buffer*& out) noexcept override
    {
        // Every buffer this device sees is one it made.
        IDirectSoundBuffer* source = original != nullptr ? static_cast<DsBuffer*>(original)->raw() : nullptr;
        // Stays null if the call delivers nothing, which wrap() relies on.
        IDirectSoundBuffer* raw = nullptr;
        const HRESULT hr = d_->DuplicateSoundBuffer(source, &raw);
        return wrap(hr, raw, out);
    }

    void release() noexcept override
    {
        d_->Release();
        destroy_object(this);
    }

private:
    IDirectSound* d_;
};

class DsFactory final : public DeviceFactory {
public:
    HResult create(Device*& out, ClockFn) noexcept override
    {
        out = nullptr;
        IDirectSound* raw = nullptr;
        // The null GUID selects the default sound device.
        const HRESULT hr = DirectSoundCreate(nullptr, &raw, nullptr);
        if (hr != DS_OK || raw == nullptr) {
            if (raw != nullptr)
                raw->Release();
            // Success without an object becomes an error, so a result of 0 from create()
            // guarantees a device in `out`.
            return hr != DS_OK ? result(hr) : kErrNoDriver;
        }
        DsDevice* d = make_object<DsDevice>(raw);
        if (d == nullptr) {
            raw->Release();
            return kErrOutOfMemory;
        }
        out = d;
        return result(hr);
    }
};

DsFactory g_factory;

}  // namespace

// The factory holds no state and lives as long as the program; callers never release it.
DeviceFactory& platform_factory() noexcept { return g_factory; }

}  // namespace quorvel::sound
