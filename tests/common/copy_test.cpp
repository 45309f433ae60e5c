// copy_test.cpp -- block copies at every distance between source and target.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/copy.h"
#include "support/simd_levels.h"

namespace {

struct CopyCase {
    std::size_t bytes;
    std::ptrdiff_t distance;  // target start minus source start, past the blocks' extent
};

// The target lies a whole number of pages past the end of the source, then `distance`
// bytes further (negative: before the source). Guard bytes around the target must keep
// their value and every target byte must equal its source byte. Under every level: on
// Windows from AVX2 on, copies of 64 bytes or more go through the plug-in's own loop.
class CopyBytes : public quorvel::test::SimdCapped {};

TEST_P(CopyBytes, CopiesEveryByteAtEveryDistance)
{
    const CopyCase cases[] = {
        {4096, 1},    {4096, 16},   {4097, 31},  {4096 + 17, 63}, {307200, 16},
        {307203, 1},  {8191, 48},   {4096, 0},   {4096, 64},      {307200, 2048},
        {4095, 16},   {100, 16},    {0, 16},     {65, 5},         {4096 + 63, -16},
        {64, 3},      {63, 3},      {95, 2047},  {129, 4000},     {307201, 2051},
    };
    constexpr std::size_t kGuard = 64;
    constexpr std::uint8_t kGuardValue = 0xA5;
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes, distance " << c.distance);
        const std::size_t span = (c.bytes + 4095) / 4096 * 4096 + 4096;
        std::vector<std::uint8_t> memory(3 * span + 2 * kGuard + 8192, kGuardValue);
        // Page-align the source so that the distance is what the copy sees.
        const auto base = reinterpret_cast<std::uintptr_t>(memory.data());
        const std::size_t src_at = (4096 - base % 4096) % 4096 + 4096 + span;
        const std::size_t dst_at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(src_at + span) + c.distance) -
                                   (c.distance < 0 ? 2 * span : 0);
        ASSERT_GE(dst_at, kGuard);
        ASSERT_LE(dst_at + c.bytes + kGuard, memory.size());
        for (std::size_t i = 0; i < c.bytes; ++i)
            memory[src_at + i] = static_cast<std::uint8_t>(i * 7 + i / 251 + 1);
        const std::vector<std::uint8_t> before = memory;

        quorvel::copy_bytes(memory.data() + dst_at, memory.data() + src_at, c.bytes);

        for (std::size_t i = 0; i < c.bytes; ++i)
            ASSERT_EQ(memory[dst_at + i], memory[src_at + i]) << "byte " << i;
        for (std::size_t i = 0; i < memory.size(); ++i) {
            if (i < dst_at || i >= dst_at + c.bytes) {
                ASSERT_EQ(memory[i], before[i]) << "byte " << i << " outside the target";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Common, CopyBytes, quorvel::test::kEveryLevel, quorvel::test::simd_name);

// Every copy of every level's table (rows, forward and backward blocks), for every length
// up to a few rows of vectors and at every alignment of either end: each target byte
// equals its source byte, and the bytes before and after the target keep their values.
class RowCopies : public quorvel::test::SimdCapped {};

TEST_P(RowCopies, CopyEveryByteAndNothingElse)
{
    const quorvel::CopyKernels& kernels = quorvel::copy_kernels(GetParam());
    const std::pair<const char*, quorvel::RowCopy> copies[] = {
        {"row", kernels.row}, {"forward", kernels.forward}, {"backward", kernels.backward}};
    constexpr std::size_t kRoom = 512;
    for (const auto& [name, copy] : copies)
        for (std::size_t n = 0; n <= 300; ++n)
            for (const std::size_t from : {0u, 1u, 7u, 31u})
                for (const std::size_t to : {0u, 3u, 16u, 33u}) {
                    std::vector<std::uint8_t> src(kRoom), dst(kRoom, 0xA5);
                    for (std::size_t i = 0; i < src.size(); ++i)
                        src[i] = static_cast<std::uint8_t>(i * 13 + n + 1);
                    copy(dst.data() + to, src.data() + from, n);
                    for (std::size_t i = 0; i < dst.size(); ++i) {
                        const bool inside = i >= to && i < to + n;
                        ASSERT_EQ(dst[i], inside ? src[from + (i - to)] : 0xA5)
                            << name << " length " << n << " from " << from << " to " << to << " byte " << i;
                    }
                }
}

INSTANTIATE_TEST_SUITE_P(Common, RowCopies, quorvel::test::kEveryLevel, quorvel::test::simd_name);

}  // namespace
