// short_copy_test.cpp -- the inline short copies and fills against plain byte loops, at
// every length across the thresholds where they change method.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/short_copy.h"

namespace {

constexpr std::size_t kGuard = 16;
constexpr std::uint8_t kGuardByte = 0xA5;

// A target of n bytes at offset `shift` inside guard bytes, so that misaligned starts
// are covered and any byte written outside the n shows.
struct Target {
    std::vector<std::uint8_t> bytes;
    std::size_t at;
    Target(std::size_t n, std::size_t shift) : bytes(n + 2 * kGuard + shift, kGuardByte), at(kGuard + shift) {}
    std::uint8_t* data() { return bytes.data() + at; }
};

// A source whose bytes all differ from their neighbours and from the guard value.
std::vector<std::uint8_t> source_of(std::size_t n)
{
    std::vector<std::uint8_t> s(n + 8);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return s;
}

TEST(ShortCopy, EqualsAByteLoopAtEveryLength)
{
    for (std::size_t n = 0; n <= 72; ++n)
        for (std::size_t shift : {0u, 1u, 3u}) {
            const std::vector<std::uint8_t> src = source_of(n);
            Target got(n, shift), want(n, shift);
            quorvel::copy_short(got.data(), src.data() + shift, n);
            for (std::size_t i = 0; i < n; ++i)
                want.data()[i] = src[shift + i];
            EXPECT_EQ(got.bytes, want.bytes) << "n " << n << " shift " << shift;
        }
}

template <std::size_t kInlineMost>
void expect_fills_like_a_loop()
{
    for (std::size_t n = 0; n <= 72; ++n)
        for (std::size_t shift : {0u, 1u, 5u}) {
            Target got(n, shift), want(n, shift);
            quorvel::fill_short<kInlineMost>(got.data(), 0x3C, n);
            for (std::size_t i = 0; i < n; ++i)
                want.data()[i] = 0x3C;
            EXPECT_EQ(got.bytes, want.bytes) << "limit " << kInlineMost << " n " << n << " shift " << shift;
        }
}

TEST(ShortFill, EqualsAByteLoopAtEveryLengthForEachLimit)
{
    expect_fills_like_a_loop<8>();
    expect_fills_like_a_loop<16>();
    expect_fills_like_a_loop<32>();
}

}  // namespace
