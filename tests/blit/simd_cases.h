// simd_cases.h -- tests that run once under each vector instruction set the blits may use.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "blit/simd.h"
#include "blit/state.h"
#include "support/native_ops.h"

namespace quorvel::test {

// From a state at load, caps the blits at the parameter's instruction set, and skips the
// test where the processor lacks it.
class SimdCapped : public testing::TestWithParam<blit::Simd> {
protected:
    void SetUp() override
    {
        reset_all_state();
        blit::state().simd_cap = GetParam();
        if (blit::simd_level() != GetParam())
            GTEST_SKIP() << "the processor lacks this instruction set";
    }
    void TearDown() override { blit::state().simd_cap = blit::Simd::Avx2; }
};

inline std::string simd_name(const testing::TestParamInfo<blit::Simd>& info)
{
    switch (info.param) {
    case blit::Simd::Sse2: return "sse2";
    case blit::Simd::Ssse3: return "ssse3";
    case blit::Simd::Avx2: return "avx2";
    }
    return "other";
}

}  // namespace quorvel::test
