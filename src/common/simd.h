// simd.h -- the one choice of vector instructions for the whole library.
//
// Inner loops come in levels: plain (scalar code, no vector instructions), which every
// build compiles and every test runs; SSE2, the baseline of both x86 builds; SSSE3 and
// AVX2 variants of a few loops, compiled
// with target attributes. What the processor offers is detected once. A cap lowers the
// level: QUORVEL_SIMD=plain|sse2|ssse3|avx2 in the environment sets it when the library
// first asks, and tests and benchmarks set it through set_simd_cap(). An operation reads
// simd_level() once and chooses its kernels from that, so one call never mixes levels;
// every level gives the same pixels and bytes.
//
// A family's kernels are a table of function pointers, one table per level it has variants
// for, all defined in one place; the family's `<family>_kernels(level)` returns
// kernels_for(level, ...) over them, and an operation takes its table once:
//     const CopyKernels& k = copy_kernels(simd_level());
// A level a family has no table for falls back to the next lower one; plain is always there.
#pragma once

#include <cstdint>

namespace quorvel {

enum class Simd : std::uint8_t { Plain, Sse2, Ssse3, Avx2 };

// The level inner loops use now: what the processor offers, capped.
Simd simd_level() noexcept;

// What the processor offers (Plain for a build without vector code).
Simd processor_simd() noexcept;

// The cap; set_simd_cap() replaces the one the environment gave, reset_simd_cap() brings
// that one back.
Simd simd_cap() noexcept;
void set_simd_cap(Simd cap) noexcept;
void reset_simd_cap() noexcept;

// "plain", "sse2", "ssse3", "avx2", and back; parse_simd() is false for any other text.
const char* simd_name(Simd level) noexcept;
bool parse_simd(const char* text, Simd& out) noexcept;

// One family's tables by level; a null entry falls back to the level below it.
template <class Table>
struct KernelTables {
    const Table* plain;
    const Table* sse2 = nullptr;
    const Table* ssse3 = nullptr;
    const Table* avx2 = nullptr;
};

template <class Table>
constexpr const Table& kernels_for(Simd level, const KernelTables<Table>& tables) noexcept
{
    const Table* const by_level[] = {tables.plain, tables.sse2, tables.ssse3, tables.avx2};
    for (int i = static_cast<int>(level); i > 0; --i)
        if (by_level[i] != nullptr)
            return *by_level[i];
    return *tables.plain;
}

}  // namespace quorvel
