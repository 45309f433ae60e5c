// simd_test.cpp -- the one choice of vector instructions: names, the cap and the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>

#include "blit/keyed_row.h"
#include "common/copy.h"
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

TEST(SimdChoice, AKernelTableFallsBackToTheNearestLowerLevel)
{
    struct Table { int id; };
    static constexpr Table plain{0}, sse2{1}, avx2{3};
    constexpr KernelTables<Table> tables{&plain, &sse2, nullptr, &avx2};
    EXPECT_EQ(kernels_for(Simd::Plain, tables).id, 0);
    EXPECT_EQ(kernels_for(Simd::Sse2, tables).id, 1);
    EXPECT_EQ(kernels_for(Simd::Ssse3, tables).id, 1);
    EXPECT_EQ(kernels_for(Simd::Avx2, tables).id, 3);
    constexpr KernelTables<Table> only_plain{&plain};
    EXPECT_EQ(kernels_for(Simd::Avx2, only_plain).id, 0);
}

// In a build without the vector branches (the plain build) nothing above plain is offered
// and every level's table is the plain one; in the others, a level with variants has a
// table of its own.
TEST(SimdChoice, ABuildWithoutVectorBranchesRunsOnlyPlainKernels)
{
#if defined(__SSE2__)
    constexpr bool vector_build = true;
#else
    constexpr bool vector_build = false;
    EXPECT_EQ(processor_simd(), Simd::Plain);
#endif
    for (const Simd level : {Simd::Sse2, Simd::Avx2}) {
        SCOPED_TRACE(simd_name(level));
        EXPECT_EQ(&copy_kernels(level) != &copy_kernels(Simd::Plain), vector_build);
        EXPECT_EQ(&blit::keyed_row_kernels(level) != &blit::keyed_row_kernels(Simd::Plain), vector_build);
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

// Run by CTest without QUORVEL_SIMD and once more alone with it set to plain: the cap
// that the library took at load is the one the environment names (none without it).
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
