// reset_state_test.cpp -- reset_all_state() leaves nothing of a test behind for the next:
// the cap on vector instructions, the allocator's fault hooks and the kept stream block.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/memory.h"
#include "common/simd.h"
#include "pcp/files.h"
#include "support/native_ops.h"
#include "support/simd_levels.h"

namespace quorvel::test {
namespace {

// The cap the library took at load: the environment's, or none.
Simd cap_at_load()
{
    Simd want = Simd::Avx2;
    if (const char* env = std::getenv("QUORVEL_SIMD"); env != nullptr)
        parse_simd(env, want);
    return want;
}

TEST(ResetAllState, PutsBackTheCapALooseSetLeftButKeepsTheOneATestHolds)
{
    const Simd other = cap_at_load() == Simd::Plain ? Simd::Sse2 : Simd::Plain;
    set_simd_cap(other);
    reset_all_state();
    EXPECT_EQ(simd_cap(), cap_at_load());
    {
        const ScopedSimdCap held(other);
        reset_all_state();
        EXPECT_EQ(simd_cap(), other) << "a test capped for its whole run stays capped";
    }
    EXPECT_EQ(simd_cap(), cap_at_load());
    reset_all_state();
    EXPECT_EQ(simd_cap(), cap_at_load()) << "the held cap ends with its scope";
}

TEST(ResetAllState, TurnsTheAllocatorsFaultHooksOff)
{
    struct Hook {
        const char* name;
        void (*arm)();
    };
    const Hook hooks[] = {
        {"the next allocation fails", [] { mem::fail_allocation_after(1); }},
        {"every allocation above a byte fails", [] { mem::limit_allocations(1); }},
    };
    for (const Hook& h : hooks) {
        h.arm();
        reset_all_state();
        void* block = mem::allocate(4096);
        EXPECT_NE(block, nullptr) << h.name;
        mem::release(block);
    }
}

TEST(ResetAllState, FreesTheKeptStreamBlock)
{
    reset_all_state();
    {
        pcp::StreamBuffer first;
        ASSERT_TRUE(first.allocate(1000));
    }  // its block is kept for the next stream
    {
        // Without a reset the kept block serves the next stream and the allocator is not asked.
        mem::fail_allocation_after(1);
        pcp::StreamBuffer kept;
        EXPECT_TRUE(kept.allocate(500));
        mem::fail_allocation_after(0);
    }
    reset_all_state();
    mem::fail_allocation_after(1);
    pcp::StreamBuffer after;
    EXPECT_FALSE(after.allocate(500)) << "the kept block outlived the reset";
    reset_all_state();
}

}  // namespace
}  // namespace quorvel::test
