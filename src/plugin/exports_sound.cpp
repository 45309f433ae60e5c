// exports_sound.cpp -- the sound device, sound slots and playback control as the host calls them.
#include "plugin/boundary.h"
#include "sound/sound.h"

using namespace quorvel::plugin;
namespace sound = quorvel::sound;

// Only the screen's window is used; a null record has none.
int32_t QV_CALL zuvo_dsinit(QvSlot screen, QvSlot rate, QvSlot channels, QvSlot bits)
{
    const HostScreen* s = as_screen(screen);
    return status(sound::open_device(s != nullptr ? s->window : nullptr, as_int(rate), as_int(channels), as_int(bits)));
}

int32_t QV_CALL zuvo_dsexit(QvSlot, QvSlot, QvSlot, QvSlot)
{
    return status(sound::close_device());
}

int32_t QV_CALL zuvo_dsload(QvSlot name, QvSlot size, QvSlot slot, QvSlot pack_spec)
{
    return status(sound::load(as_text(name), as_int(size), as_int(slot), as_text(pack_spec)));
}

int32_t QV_CALL zuvo_dsdup(QvSlot source, QvSlot destination, QvSlot, QvSlot)
{
    return status(sound::duplicate(as_int(source), as_int(destination)));
}

int32_t QV_CALL zuvo_dsfree(QvSlot slot, QvSlot, QvSlot, QvSlot)
{
    return status(sound::free_slot(as_int(slot)));
}

int32_t QV_CALL zuvo_dsplay(QvSlot slot, QvSlot position, QvSlot loop, QvSlot)
{
    return status(sound::play(as_int(slot), as_int(position), as_int(loop)));
}

int32_t QV_CALL zuvo_dsstop(QvSlot slot, QvSlot, QvSlot, QvSlot)
{
    return status(sound::stop(as_int(slot)));
}

int32_t QV_CALL zuvo_dsstopall(QvSlot, QvSlot, QvSlot, QvSlot)
{
    return status(sound::stop_all());
}

int32_t QV_CALL zuvo_dsstat(QvSlot slot, QvSlot, QvSlot, QvSlot)
{
    return status(sound::status_flags(as_int(slot)));
}

int32_t QV_CALL zuvo_dssetvol(QvSlot slot, QvSlot volume, QvSlot, QvSlot)
{
    return status(sound::set_volume(as_int(slot), as_int(volume)));
}

int32_t QV_CALL zuvo_dssetpan(QvSlot slot, QvSlot pan, QvSlot, QvSlot)
{
    return status(sound::set_pan(as_int(slot), as_int(pan)));
}

int32_t QV_CALL zuvo_dssetfreq(QvSlot slot, QvSlot frequency, QvSlot, QvSlot)
{
    return status(sound::set_frequency(as_int(slot), as_int(frequency)));
}

int32_t QV_CALL zuvo_dsgetfreq(QvSlot slot, QvSlot, QvSlot, QvSlot)
{
    return status(sound::frequency(as_int(slot)));
}

// The slot comes second here; the first argument is the variable for the write position.
int32_t QV_CALL zuvo_dsgetpos(QvSlot write_var, QvSlot slot, QvSlot, QvSlot)
{
    void* var = as_var(write_var);
    const sound::Position p = sound::current_position(as_int(slot), var != nullptr);
    if (p.has_write)
        store_int(var, static_cast<std::int32_t>(p.write));
    return status(p.play);
}
