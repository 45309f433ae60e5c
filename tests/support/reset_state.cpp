// reset_state.cpp -- returns every subsystem to its state at load, between tests.
#include "bank/bank.h"
#include "blit/state.h"
#include "common/memory.h"
#include "common/simd.h"
#include "common/trace.h"
#include "pack/pack.h"
#include "input/ticks.h"
#include "sound/sound.h"
#include "pcp/codec.h"
#include "support/native_ops.h"

namespace quorvel::test {

std::optional<Simd>& held_simd_cap() noexcept
{
    static std::optional<Simd> held;
    return held;
}

void reset_all_state()
{
    blit::reset_state();
    pack::reset_state();
    input::reset_state();
    bank::reset_state();
    sound::reset_state();
    pcp::reset_state();  // the kept stream block too
    trace::reset_state();
    // A cap or failing allocation a test set ends with it, but for the cap it holds.
    if (held_simd_cap())
        set_simd_cap(*held_simd_cap());
    else
        reset_simd_cap();
    mem::fail_allocation_after(0);
    mem::limit_allocations(0);
}

}  // namespace quorvel::test
