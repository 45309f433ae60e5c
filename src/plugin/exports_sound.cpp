// exports_sound.cpp -- the sound device, sound slots and playback control as the host calls them.
#include "plugin/boundary.h"
#include "plugin/trace_call.h"
#include "sound/reasons.h"
#include "sound/sound.h"

using namespace quorvel::plugin;
namespace sound = quorvel::sound;

namespace {

// The status of an operation that acts on the device, after its note.
std::int32_t control_status(sound::ControlStatus s) noexcept
{
    // The note has to precede the return: callers evaluate this helper as an argument of traced(),
    // which then finds the reason in place.
    sound::note_control(s);
    // The cast selects the signed overload of status(), so an enumerator with value 2 reaches the
    // script as -2.
    return status(static_cast<std::int32_t>(s));
}

// The status of an operation on one slot, after its note.
std::int32_t slot_status(const sound::SlotOutcome& o, sound::SlotCall call, QvSlot slot, QvSlot value) noexcept
{
    // The call kind and the value go only into the note; the returned status depends on the
    // outcome alone.
    sound::note_slot(o, call, as_int(slot), as_int(value));
    return status(static_cast<std::int32_t>(o.status));
}

}  // namespace

// Only the screen's window is used; a null record has none.
int32_t QV_CALL zuvo_dsinit(QvSlot screen, QvSlot rate, QvSlot channels, QvSlot bits)
{
    // The null test must come before the window is read, because a script may pass 0 as its
    // screen.
    const HostScreen* s = as_screen(screen);
    void* window = s != nullptr ? s->window : nullptr;
    const sound::OpenStatus v = sound::open_device(window, as_int(rate), as_int(channels), as_int(bits));
    // The note is told whether there was a window, as the open status is passed without it.
    sound::note_open(v, window != nullptr);
    return traced(status(static_cast<std::int32_t>(v)), __func__, screen, rate, channels, bits);
}

int32_t QV_CALL zuvo_dsexit(QvSlot a, QvSlot b, QvSlot c, QvSlot d)
{
    // The device is closed while the arguments are evaluated, so its note exists when traced()
    // starts.
    return traced(control_status(sound::close_device()), __func__, a, b, c, d);
}

int32_t QV_CALL zuvo_dsload(QvSlot name, QvSlot size, QvSlot slot, QvSlot pack_spec)
{
    const sound::LoadOutcome o = sound::load_sound(as_text(name), as_int(size), as_int(slot), as_text(pack_spec));
    // The note needs the name as well as the outcome; the script gets only the number that
    // load_status() makes of the result.
    sound::note_load(as_text(name), o);
    return traced(status(sound::load_status(o.result)), __func__, name, size, slot, pack_spec);
}

int32_t QV_CALL zuvo_dsdup(QvSlot source, QvSlot destination, QvSlot c, QvSlot d)
{
    const sound::DuplicateResult r = sound::duplicate(as_int(source), as_int(destination));
    // Only the source slot is given to the note, along with the result.
    sound::note_duplicate(r, as_int(source));
    return traced(status(sound::duplicate_status(r)), __func__, source, destination, c, d);
}

int32_t QV_CALL zuvo_dsfree(QvSlot slot, QvSlot b, QvSlot c, QvSlot d)
{
    // Freeing has no value to report, so the note gets 0 in its place.
    return traced(slot_status(sound::free_slot(as_int(slot)), sound::SlotCall::free, slot, 0), __func__, slot, b, c, d);
}

int32_t QV_CALL zuvo_dsplay(QvSlot slot, QvSlot position, QvSlot loop, QvSlot d)
{
    const sound::SlotOutcome o = sound::play(as_int(slot), as_int(position), as_int(loop));
    // Of the two playing arguments only the position goes into the note; loop still appears among
    // the call's arguments in the trace.
    return traced(slot_status(o, sound::SlotCall::play, slot, position), __func__, slot, position, loop, d);
}

int32_t QV_CALL zuvo_dsstop(QvSlot slot, QvSlot b, QvSlot c, QvSlot d)
{
    return traced(slot_status(sound::stop(as_int(slot)), sound::SlotCall::stop, slot, 0), __func__, slot, b, c, d);
}

int32_t QV_CALL zuvo_dsstopall(QvSlot a, QvSlot b, QvSlot c, QvSlot d)
{
    return traced(control_status(sound::stop_all()), __func__, a, b, c, d);
}

int32_t QV_CALL zuvo_dsstat(QvSlot slot, QvSlot, QvSlot, QvSlot)
{
    // Returns the flags negated, so flags of 3 come back as -3; the query makes no note and is not
    // traced.
    return status(sound::status_flags(as_int(slot)));
}

int32_t QV_CALL zuvo_dssetvol(QvSlot slot, QvSlot volume, QvSlot c, QvSlot d)
{
    const sound::SlotOutcome o = sound::set_volume(as_int(slot), as_int(volume));
    return traced(slot_status(o, sound::SlotCall::volume, slot, volume), __func__, slot, volume, c, d);
}

int32_t QV_CALL zuvo_dssetpan(QvSlot slot, QvSlot pan, QvSlot c, QvSlot d)
{
    const sound::SlotOutcome o = sound::set_pan(as_int(slot), as_int(pan));
    return traced(slot_status(o, sound::SlotCall::pan, slot, pan), __func__, slot, pan, c, d);
}

int32_t QV_CALL zuvo_dssetfreq(QvSlot slot, QvSlot frequency, QvSlot c, QvSlot d)
{
    const sound::SlotOutcome o = sound::set_frequency(as_int(slot), as_int(frequency));
    return traced(slot_status(o, sound::SlotCall::frequency, slot, frequency), __func__, slot, frequency, c, d);
}

int32_t QV_CALL zuvo_dsgetfreq(QvSlot slot, QvSlot, QvSlot, QvSlot)
{
    // The frequency travels in the status itself, so 22050 is returned as -22050.
    return status(sound::frequency(as_int(slot)));
}

// The slot comes second here; the first argument is the variable for the write position.
int32_t QV_CALL zuvo_dsgetpos(QvSlot write_var, QvSlot slot, QvSlot, QvSlot)
{
    void* var = as_var(write_var);
    // The second argument says whether the script gave a variable and so wants the write position
    // too.
    const sound::Position p = sound::current_position(as_int(slot), var != nullptr);
    // Without a write position the variable keeps its old content instead of receiving a made-up
    // value.
    if (p.has_write)
        store_int(var, static_cast<std::int32_t>(p.write));
    // The play position is the status, independent of whether a write position was stored.
    return status(p.play);
}
