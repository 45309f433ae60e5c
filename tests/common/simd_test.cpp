// simd_test.cpp -- the one choice of vector instructions: names, the cap and the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>

#include "common/simd.h"
#include "support/simd_levels.h"

namespace quorvel::test {
namespace {

TEST(SimdChoice, NamesReadBackAndOtherTextIsRefused)
{
    for (const Simd level : {Simd::Plain, Simd::Sse2, Simd::Ssse3, Simd::Avx2}) {
        Simd back = level == Simd::Plain ? Simd::Avx2 : Simd::Plain;
        EXPECT_TRUE(parse_simd(simd_name(level), back)) << simd_name(level);
        EXPECT_EQ(back, level);
    }
    for (const char* text : std::initializer_list<const char*>{"", "AVX2", "sse", "avx512", "plain ", nullptr}) {
        Simd untouched = Simd::Ssse3;
        EXPECT_FALSE(parse_simd(text, untouched)) << (text != nullptr ? text : "(null)");
        EXPECT_EQ(untouched, Simd::Ssse3);
    }
}

TEST(SimdChoice, TheCapLowersTheLevelAndNeverRaisesItAboveTheProcessor)
{
    const Simd offered = processor_simd();
    for (const Simd cap : {Simd::Plain, Simd::Sse2, Simd::Ssse3, Simd::Avx2}) {
        const ScopedSimdCap capped(cap);
        EXPECT_EQ(simd_cap(), cap);
        EXPECT_EQ(simd_level(), cap < offered ? cap : offered) << simd_name(cap);
    }
}

// Run by CTest once for each value of QUORVEL_SIMD: the cap that the library took at
// load is the one the environment names (and none for a run without it).
TEST(SimdChoice, TheEnvironmentSetsTheCapAtLoad)
{
    const char* env = std::getenv("QUORVEL_SIMD");
    Simd want = Simd::Avx2;
    if (env != nullptr)
        parse_simd(env, want);
    EXPECT_EQ(simd_cap(), want);
    EXPECT_LE(simd_level(), want);
}

}  // namespace
}  // namespace quorvel::test
