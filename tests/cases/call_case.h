// call_case.h -- one case of a table run through the operations by name: screens, calls,
// the picture one screen must show afterwards and, optionally, every call's result.
// Used natively and by the DLL test.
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
    // The result of each operation call in order, blank-separated ("0 -8 0"); null when
    // the case only asks that no result be positive.
    const char* results = nullptr;
    PictureWindow window{};  // the compared part of the checked screen
};

}  // namespace quorvel::test
