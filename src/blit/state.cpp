// state.cpp -- the screen transfer subsystem's process-wide state.
#include "blit/state.h"

namespace quorvel::blit {
namespace {
BlitState g_state;
}

BlitState& state() noexcept { return g_state; }

void reset_state() noexcept { g_state = BlitState{}; }

}  // namespace quorvel::blit
