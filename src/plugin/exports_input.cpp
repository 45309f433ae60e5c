// exports_input.cpp -- the tick counters, the version query and the joystick as the host
// calls them.
#include "input/joystick.h"
#include "input/ticks.h"
#include "plugin/boundary.h"
#include "plugin/version_text.h"

using namespace quorvel::plugin;
namespace input = quorvel::input;

namespace {

// The script's status is a signed 32-bit value, and a positive return would be taken for
// an error by the host: an interval of 2^31 ms (about 24.8 days) or more reports as
// 2^31 - 1, the longest interval a status can carry.
std::int32_t elapsed_status(std::uint32_t elapsed) noexcept
{
    return status(elapsed < 0x80000000u ? elapsed : 0x7FFFFFFFu);
}

}  // namespace

int32_t QV_CALL zuvo_countset(QvSlot, QvSlot, QvSlot, QvSlot)
{
    input::count_set();
    return 0;
}

int32_t QV_CALL zuvo_count(QvSlot, QvSlot, QvSlot, QvSlot)
{
    return elapsed_status(input::count());
}

int32_t QV_CALL zuvo_countlook(QvSlot, QvSlot, QvSlot, QvSlot)
{
    return elapsed_status(input::count_look());
}

int32_t QV_CALL zuvo_counter(QvSlot, QvSlot, QvSlot, QvSlot)
{
    return status(input::counter());
}

int32_t QV_CALL zuvo_GetZuvoVER(QvSlot, QvSlot, QvSlot, QvSlot buffer)
{
    copy_version_text(as_var(buffer));
    return 0;
}

int32_t QV_CALL zuvo_JoyGet(QvSlot var, QvSlot edge_mask, QvSlot joystick, QvSlot)
{
    input::joy_get(as_var(var), static_cast<std::uint32_t>(as_int(edge_mask)), as_int(joystick));
    return 0;
}
