// native_cases.h -- runs one case of a shared table against the linked library.
#pragma once

#include "cases/call_case.h"

namespace quorvel::test {

// Starts from the state at load, makes the case's screens and runs its calls; expects
// every call to return 0, the checked screen (or its window) to show the wanted picture
// and every guard byte to be intact.
void expect_native_case(const CallCase& c);

}  // namespace quorvel::test
