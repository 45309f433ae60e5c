// sound.h -- the sound subsystem: one device, 256 sound slots loaded whole from WAVE files,
// and playback control over them.
//
// Every operation first makes the device test: with no device open, the operations that
// act report status 1 and the three queries report 0, touching nothing. Slot numbers
// outside 0..255 are turned away as empty slots are. Each function returns what its
// operation came to, as a named status or an outcome whose status is given beside it;
// sound/reasons.cpp words each for the trace.
#pragma once

#include <cstdint>

#include "sound/device.h"

namespace quorvel::sound {

constexpr int kSlotCount = 256;

struct SoundDevice {
    Device* device = nullptr;    // the device is open exactly while this is set
    Buffer* primary = nullptr;   // the primary buffer, when a primary format was asked for
};

struct SoundSlot {
    Buffer* buffer = nullptr;    // owned: emptying the slot releases it
};

struct SoundState {
    SoundDevice device;
    SoundSlot slots[kSlotCount];
    DeviceFactory* factory = nullptr;  // the device zuvo_dsinit opens; null: the platform's
    ClockFn clock = nullptr;           // the clock handed to the device; null: the tick count
};

SoundState& state() noexcept;

// Closes whatever is open (every slot emptied, the device released) and puts the state
// back as it is at load, backend and clock included.
void reset_state() noexcept;

// What zuvo_dsinit came to; the value is the status the script sees. After no_device and
// level_refused the device is closed, after every other value it is open.
enum class OpenStatus : std::int32_t {
    opened = 0,
    no_device = 1,               // the device could not be created
    level_refused = 2,           // the cooperative level was refused, or there is no window
    no_primary = 3,              // the primary buffer could not be created
    format_refused = 4,          // the primary format was refused for a reason not below
    primary_not_delivered = 31,  // the creation succeeded but gave no buffer
    format_bad = 41,             // the primary format refused, by the device's answer
    format_invalid_call = 42,
    format_invalid_param = 43,
    format_no_memory = 44,
    format_priority_needed = 45,
    format_unsupported = 46,
};

// The status of every operation that acts on the device or a slot (the queries answer
// values instead).
enum class ControlStatus : std::int32_t {
    done = 0,
    no_device = 1,   // no device is open: nothing is touched
    empty_slot = 2,  // zuvo_dsplay only: the slot holds no sound (the others do nothing for it)
};

// What an operation on one slot found, for the trace (the status stays the ControlStatus).
enum class SlotFinding : std::int32_t {
    done = 0,
    outside_table,     // the slot number lies outside 0..255: nothing is done
    empty,             // the slot holds no sound: nothing is done
    refused,           // the device refused the call (its answer in `code`): nothing changed
    position_refused,  // zuvo_dsplay: the device refused the play position, and played
};

struct SlotOutcome {
    ControlStatus status = ControlStatus::done;
    SlotFinding finding = SlotFinding::done;
    HResult code = kOk;  // the device's answer, for the refusals
};

// zuvo_dsinit: opens the device for `window` (null: no window, which fails as the
// cooperative level fails). A negative rate asks for the normal level and no primary
// format; otherwise the priority level and a PCM primary format of rate, channels, bits.
OpenStatus open_device(void* window, std::int32_t rate, std::int32_t channels, std::int32_t bits) noexcept;

// zuvo_dsexit: empties every slot and closes the device.
ControlStatus close_device() noexcept;

// What a load came to; the operation reports 1 for every value but loaded (load_status).
enum class LoadResult : std::int32_t {
    loaded = 0,
    no_device,        // no device is open
    outside_table,    // the slot number lies outside 0..255
    negative_size,    // the size asked for is below 0
    no_memory,        // the load block cannot be allocated
    cannot_open,      // the file cannot be opened
    not_riff,         // the chunk walk's findings, one value each (WalkStatus)
    not_wave,
    short_format,
    header_cut,
    data_at_end,
    no_format,
    no_data,
    format_unusable,  // a non-PCM format whose cbSize counts bytes the chunk does not hold
    buffer_refused,   // the device did not create the buffer
    lock_failed,      // the new buffer could not be locked for filling
};

// A load's result with what the trace tells about it.
struct LoadOutcome {
    LoadResult result = LoadResult::loaded;
    std::int32_t delivered = 0;      // bytes the file gave (for the walk's findings)
    std::uint16_t format_tag = 0;    // the format's fields (for buffer_refused)
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t bits = 0;
};

// zuvo_dsload: loads `size` bytes of the named WAVE file (plain or scrambled), read from
// the pack that `pack_spec` opens or from disk, into a slot.
LoadOutcome load_sound(const char* name, std::int32_t size, std::int32_t slot, const char* pack_spec) noexcept;

constexpr std::int32_t load_status(LoadResult r) noexcept { return r == LoadResult::loaded ? 0 : 1; }

// What a duplication came to, one value per reason.
enum class DuplicateResult : std::int32_t {
    made = 0,
    no_device,      // status 1
    outside_table,  // the destination lies outside 0..255: status 1
    empty_source,   // the source holds no sound: the destination is left empty, status 0
    refused,        // the device made no duplicate: status 1
};

constexpr std::int32_t duplicate_status(DuplicateResult r) noexcept
{
    return r == DuplicateResult::made || r == DuplicateResult::empty_source ? 0 : 1;
}

// zuvo_dsdup: empties `destination`, then makes it hold a duplicate of `source`'s buffer.
DuplicateResult duplicate(std::int32_t source, std::int32_t destination) noexcept;

// zuvo_dsfree: stops and releases a slot's buffer.
SlotOutcome free_slot(std::int32_t slot) noexcept;

// Playback control (zuvo_dsplay, zuvo_dsstop, zuvo_dsstopall, zuvo_dssetvol,
// zuvo_dssetpan, zuvo_dssetfreq).
SlotOutcome play(std::int32_t slot, std::int32_t position, std::int32_t loop) noexcept;
SlotOutcome stop(std::int32_t slot) noexcept;
ControlStatus stop_all() noexcept;
SlotOutcome set_volume(std::int32_t slot, std::int32_t volume) noexcept;
SlotOutcome set_pan(std::int32_t slot, std::int32_t pan) noexcept;
SlotOutcome set_frequency(std::int32_t slot, std::int32_t frequency) noexcept;

// Queries (zuvo_dsstat, zuvo_dsgetfreq): the value the buffer reports, or 0 when there is
// no device, no buffer, the call fails, or the value does not fit a status (2^31 or more).
std::int32_t status_flags(std::int32_t slot) noexcept;
std::int32_t frequency(std::int32_t slot) noexcept;

// zuvo_dsgetpos: the play position as the query above; the write position too when asked
// for and the call succeeded.
struct Position {
    std::int32_t play = 0;
    bool has_write = false;
    std::uint32_t write = 0;
};
Position current_position(std::int32_t slot, bool want_write) noexcept;

}  // namespace quorvel::sound
