// joystick.cpp -- joysticks on Windows, through the multimedia joystick service.
#include <windows.h>
#include <mmsystem.h>

#include "input/joystick.h"

namespace quorvel::input {

bool platform_joystick(int joystick, JoyReading& out) noexcept
{
    JOYINFO info{};
    const UINT id = joystick == 1 ? JOYSTICKID2 : JOYSTICKID1;
    if (joyGetPos(id, &info) != JOYERR_NOERROR)
        return false;
    out.x = info.wXpos;
    out.y = info.wYpos;
    out.buttons = info.wButtons;
    return true;
}

}  // namespace quorvel::input
