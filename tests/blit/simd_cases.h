// simd_cases.h -- naming the vector instruction sets in tests that run once under each.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "blit/simd.h"

namespace quorvel::test {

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
