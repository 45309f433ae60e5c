// exports_sound.cpp -- the sound device, sound slots and playback control as the host calls them.
#include "plugin/boundary.h"
#include "plugin/trace_call.h"
#include "sound/sound.h"

using namespace quorvel::plugin;
namespace sound = quorvel::sound;
namespace trace = quorvel::trace;

namespace {

// The status of an operation whose one failure (1) is that no device is open.
std::int32_t device_status(std::int32_t v) noexcept
{
    // Only 1 has words here. Other values pass through without a note, such as the 2 that
    // zuvo_dsplay has already explained.
    if (v == 1 && trace::on())
        trace::note("no sound device is open, nothing done");
    return status(v);
}

// zuvo_dsinit's failure statuses in words.
void note_open_failure(std::int32_t v, bool has_window) noexcept
{
    // Stays null until a listed status matches; the default case returns before the note, so an
    // unlisted status adds no reason.
    const char* reason = nullptr;
    switch (v) {
    case 1: reason = "the sound device could not be created"; break;
    // Status 2 covers two cases that only the caller can tell apart, hence has_window.
    case 2: reason = has_window ? "the device refused the cooperative level" : "the screen has no window"; break;
    case 3: reason = "the primary buffer could not be created"; break;
    // Two-digit statuses refine a one-digit step: 31 belongs to step 3, and 41 to 46 name the
    // cause of a refused format where 4 gives none.
    case 31: reason = "the device gave no primary buffer"; break;
    case 4: reason = "the primary format was refused"; break;
    case 41: reason = "the primary format was refused as a bad format"; break;
    case 42: reason = "the primary format was refused as an invalid call"; break;
    case 43: reason = "the primary format was refused as an invalid parameter"; break;
    case 44: reason = "the primary format was refused for lack of memory"; break;
    case 45: reason = "the primary format was refused: the priority level is needed"; break;
    case 46: reason = "the primary format was refused as unsupported"; break;
    default: return;
    }
    // Passed as an argument to %s, so the reason is not itself read as a format.
    trace::note("%s", reason);
}

}  // namespace

// Only the screen's window is used; a null record has none.
int32_t QV_CALL zuvo_dsinit(QvSlot screen, QvSlot rate, QvSlot channels, QvSlot bits)
{
    const HostScreen* s = as_screen(screen);
    void* window = s != nullptr ? s->window : nullptr;
    // A null window is not refused here; open_device receives it, and its status decides what the
    // script gets.
    const std::int32_t v = sound::open_device(window, as_int(rate), as_int(channels), as_int(bits));
    // Noted ahead of traced(), which writes the call line only if a reason is already pending.
    if (v != 0 && trace::on())
        note_open_failure(v, window != nullptr);
    return traced(status(v), __func__, screen, rate, channels, bits);
}

int32_t QV_CALL zuvo_dsexit(QvSlot a, QvSlot b, QvSlot c, QvSlot d)
{
    return traced(device_status(sound::close_device()), __func__, a, b, c, d);
}

int32_t QV_CALL zuvo_dsload(QvSlot name, QvSlot size, QvSlot slot, QvSlot pack_spec)
{
    // The status gets no words at this level, so a trace line appears only if a routine further
    // down noted a reason.
    return traced(status(sound::load(as_text(name), as_int(size), as_int(slot), as_text(pack_spec))), __func__, name,
                  size, slot, pack_spec);
}

int32_t QV_CALL zuvo_dsdup(QvSlot source, QvSlot destination, QvSlot c, QvSlot d)
{
    // Starting at none means that no note is made unless duplicate() reports a refusal.
    sound::DuplicateRefusal why = sound::DuplicateRefusal::none;
    // The cause comes back through why, beside the status that goes to the script.
    const std::int32_t v = sound::duplicate(as_int(source), as_int(destination), &why);
    if (why != sound::DuplicateRefusal::none && trace::on()) {
        const int from = as_int(source);
        // The outer test has ruled out none, so its case is never reached. By their notes, the
        // first two refusals change nothing, while an empty source or a refusal by the device
        // leaves the destination slot empty.
        switch (why) {
        case sound::DuplicateRefusal::none: break;
        case sound::DuplicateRefusal::no_device: trace::note("no sound device is open, nothing done"); break;
        case sound::DuplicateRefusal::outside_table:
            trace::note("the destination lies outside 0..255, nothing done");
            break;
        case sound::DuplicateRefusal::empty_source:
            trace::note("slot %d holds no sound, the destination is left empty", from);
            break;
        case sound::DuplicateRefusal::refused:
            trace::note("the device made no duplicate of slot %d, the destination is left empty", from);
            break;
        }
    }
    return traced(status(v), __func__, source, destination, c, d);
}

int32_t QV_CALL zuvo_dsfree(QvSlot slot, QvSlot b, QvSlot c, QvSlot d)
{
    return traced(device_status(sound::free_slot(as_int(slot))), __func__, slot, b, c, d);
}

int32_t QV_CALL zuvo_dsplay(QvSlot slot, QvSlot position, QvSlot loop, QvSlot d)
{
    const std::int32_t v = sound::play(as_int(slot), as_int(position), as_int(loop));
    // Status 2 is explained here because device_status has words for 1 only; it still passes
    // through that function to the script.
    if (v == 2 && trace::on())
        trace::note("slot %d holds no sound, nothing played", static_cast<int>(as_int(slot)));
    return traced(device_status(v), __func__, slot, position, loop, d);
}

int32_t QV_CALL zuvo_dsstop(QvSlot slot, QvSlot b, QvSlot c, QvSlot d)
{
    return traced(device_status(sound::stop(as_int(slot))), __func__, slot, b, c, d);
}

int32_t QV_CALL zuvo_dsstopall(QvSlot a, QvSlot b, QvSlot c, QvSlot d)
{
    return traced(device_status(sound::stop_all()), __func__, a, b, c, d);
}

// The result is the answer itself. device_status would take an answer of 1 for a missing device,
// so it must not be put in between.
int32_t QV_CALL zuvo_dsstat(QvSlot slot, QvSlot, QvSlot, QvSlot)
{
    return status(sound::status_flags(as_int(slot)));
}

int32_t QV_CALL zuvo_dssetvol(QvSlot slot, QvSlot volume, QvSlot c, QvSlot d)
{
    return traced(device_status(sound::set_volume(as_int(slot), as_int(volume))), __func__, slot, volume, c, d);
}

int32_t QV_CALL zuvo_dssetpan(QvSlot slot, QvSlot pan, QvSlot c, QvSlot d)
{
    return traced(device_status(sound::set_pan(as_int(slot), as_int(pan))), __func__, slot, pan, c, d);
}

int32_t QV_CALL zuvo_dssetfreq(QvSlot slot, QvSlot frequency, QvSlot c, QvSlot d)
{
    return traced(device_status(sound::set_frequency(as_int(slot), as_int(frequency))), __func__, slot, frequency, c,
                  d);
}

// As in zuvo_dsstat, the status carries the queried value, and no trace line is written.
int32_t QV_CALL zuvo_dsgetfreq(QvSlot slot, QvSlot, QvSlot, QvSlot)
{
    return status(sound::frequency(as_int(slot)));
}

// The slot comes second here; the first argument is the variable for the write position.
int32_t QV_CALL zuvo_dsgetpos(QvSlot write_var, QvSlot slot, QvSlot, QvSlot)
{
    void* var = as_var(write_var);
    // The second argument says whether a write position is wanted; a null variable asks for the
    // play position alone.
    const sound::Position p = sound::current_position(as_int(slot), var != nullptr);
    // Without a write position the script's variable keeps its old value.
    if (p.has_write)
        store_int(var, static_cast<std::int32_t>(p.write));
    // The play position travels as the status, the write position only through the variable.
    return status(p.play);
}
