// reset_state.cpp -- returns every subsystem to its state at load, between tests.
#include "bank/bank.h"
#include "blit/state.h"
#include "common/trace.h"
#include "pack/pack.h"
#include "input/ticks.h"
#include "sound/sound.h"
#include "pcp/codec.h"
#include "support/native_ops.h"

namespace quorvel::test {

void reset_all_state()
{
    blit::reset_state();
    pack::reset_state();
    input::reset_state();
    bank::reset_state();
    sound::reset_state();
    pcp::reset_state();
    trace::reset_state();
}

}  // namespace quorvel::test
