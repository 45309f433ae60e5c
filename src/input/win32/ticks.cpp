// ticks.cpp -- the tick count on Windows: GetTickCount, milliseconds since the system started.
#include <windows.h>

#include "input/ticks.h"

namespace quorvel::input {

std::uint32_t platform_ticks() noexcept { return GetTickCount(); }

}  // namespace quorvel::input
