// call_case.h -- one case of a table run through the operations by name: screens, calls,
// and the picture one screen must show afterwards. Used natively and by the DLL test.
#pragma once

namespace quorvel::test {

struct CallCase {
    const char* name;
    const char* screens;  // screen list, see support/call_script.h
    const char* calls;    // call list
    const char* check;    // id of the screen whose picture is compared
    const char* want;     // its rows, top first: "1 2 / 3 4"
};

}  // namespace quorvel::test
