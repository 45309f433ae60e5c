// fake_plugin.cpp -- a stand-in plug-in that misbehaves on request, so that the host's
// tests can show it notices writes outside what it hands over and reports statuses.
//
//   zuvo_fset screen            remembers the screen
//   zuvo_gcopy mode, a          mode 0: returns -a (status a); 1: writes the byte before the
//                               screen's pixels; 2: the byte after them; 3: the first pad
//                               byte of the bottom row; 4: changes the record's width;
//                               5: writes byte stride x (height - 1) with a; 6: returns
//                               status 1 when the record has a window, else 0
//   zuvo_gcopy2 mode, address   mode 1: writes 5 bytes at the address (a 4-byte variable
//                               overflows); 2: writes its first byte; 3: stores 42 there
#include <cstring>

#include "quorvel.h"

namespace {
HostScreen* g_screen = nullptr;
}

extern "C" {

QV_API int32_t zuvo_fset(QvSlot screen, QvSlot, QvSlot, QvSlot)
{
    g_screen = reinterpret_cast<HostScreen*>(screen);
    return 0;
}

QV_API int32_t zuvo_gcopy(QvSlot mode, QvSlot a, QvSlot, QvSlot)
{
    HostScreen* s = g_screen;
    const auto stride = static_cast<std::size_t>((s != nullptr ? s->width : 0) + 3) & ~std::size_t{3};
    switch (mode) {
    case 0: return static_cast<int32_t>(-a);
    case 1: s->pixels[-1] = 1; break;
    case 2: s->pixels[stride * static_cast<std::size_t>(s->height)] = 1; break;
    case 3: s->pixels[s->width] = 1; break;
    case 4: s->width += 1; break;
    case 5: s->pixels[stride * static_cast<std::size_t>(s->height - 1)] = static_cast<uint8_t>(a); break;
    case 6: return s->window != nullptr ? -1 : 0;
    default: break;
    }
    return 0;
}

QV_API int32_t zuvo_gcopy2(QvSlot mode, QvSlot address, QvSlot, QvSlot)
{
    auto* p = reinterpret_cast<uint8_t*>(address);
    if (mode == 1)
        std::memset(p, 7, 5);
    else if (mode == 2)
        p[0] = 'X';
    else if (mode == 3) {
        const int32_t v = 42;
        std::memcpy(p, &v, 4);
    }
    return 0;
}
}
