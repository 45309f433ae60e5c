// simd_levels.h -- tests that run once under each level of vector instructions.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/simd.h"
#include "support/native_ops.h"

namespace quorvel::test {

// Every level, the plain one included, highest first.
inline const auto kEveryLevel = testing::Values(Simd::Avx2, Simd::Ssse3, Simd::Sse2, Simd::Plain);

// Caps the library at a level for the life of the object, then puts the cap back. While it
// lives, reset_all_state() keeps its cap (held_simd_cap()).
class ScopedSimdCap {
public:
    explicit ScopedSimdCap(Simd cap) noexcept : previous_(simd_cap()), previous_held_(held_simd_cap())
    {
        held_simd_cap() = cap;
        set_simd_cap(cap);
    }
    ~ScopedSimdCap()
    {
        held_simd_cap() = previous_held_;
        set_simd_cap(previous_);
    }
    ScopedSimdCap(const ScopedSimdCap&) = delete;
    ScopedSimdCap& operator=(const ScopedSimdCap&) = delete;

private:
    Simd previous_;
    std::optional<Simd> previous_held_;
};

// From a state at load, caps the library at the parameter's level for the whole test, and
// skips the test where the processor lacks it.
class SimdCapped : public testing::TestWithParam<Simd> {
protected:
    void SetUp() override
    {
        reset_all_state();
        cap_.emplace(GetParam());
        if (simd_level() != GetParam())
            GTEST_SKIP() << "the processor lacks this instruction set";
    }
    void TearDown() override { cap_.reset(); }

private:
    std::optional<ScopedSimdCap> cap_;
};

inline std::string simd_name(const testing::TestParamInfo<Simd>& info) { return quorvel::simd_name(info.param); }

}  // namespace quorvel::test
