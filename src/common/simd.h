// simd.h -- the one choice of vector instructions for the whole library.
//
// Inner loops come in levels: plain C++, which every build compiles and every test runs;
// SSE2, the baseline of both x86 builds; SSSE3 and AVX2 variants of a few loops, compiled
// with target attributes. What the processor offers is detected once. A cap lowers the
// level: QUORVEL_SIMD=plain|sse2|ssse3|avx2 in the environment sets it when the library
// first asks, and tests and benchmarks set it through set_simd_cap(). An operation reads
// simd_level() once and chooses its kernels from that, so one call never mixes levels;
// every level gives the same pixels and bytes.
#pragma once

#include <cstdint>

namespace quorvel {

enum class Simd : std::uint8_t { Plain, Sse2, Ssse3, Avx2 };

// The level inner loops use now: what the processor offers, capped.
Simd simd_level() noexcept;

// What the processor offers (Plain for a build without vector code).
Simd processor_simd() noexcept;

// The cap; set_simd_cap() replaces the one the environment gave.
Simd simd_cap() noexcept;
void set_simd_cap(Simd cap) noexcept;

// "plain", "sse2", "ssse3", "avx2", and back; parse_simd() is false for any other text.
const char* simd_name(Simd level) noexcept;
bool parse_simd(const char* text, Simd& out) noexcept;

}  // namespace quorvel
