// call_case.h -- one case of a table run through the operations by name: screens, calls,
// and the picture one screen must show afterwards. Used natively and by the DLL test.
#pragma once

#include <cstdint>

namespace quorvel::test {

// The part of the checked screen whose picture is compared; a width of 0 means all of it.
struct PictureWindow {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
};

struct CallCase {
    const char* name;
    const char* screens;  // screen list, see support/call_script.h
    const char* calls;    // call list
    const char* check;    // id of the screen whose picture is compared
    const char* want;     // its rows, top first: "1 2 / 3 4"
    PictureWindow window{};
};

}  // namespace quorvel::test
