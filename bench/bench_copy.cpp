// bench_copy.cpp -- block copies of 307,200 bytes (one 640 × 480 8-bit screen) with the
// target a page multiple plus `distance` bytes past the source: memcpy, and copy_bytes,
// which copies near distances backwards.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "support/bench_support.h"
#include "common/copy.h"

namespace quorvel::bench {
namespace {

constexpr std::size_t kBytes = 307200;

struct Blocks {
    std::vector<std::uint8_t> memory;
    std::uint8_t* src;
    std::uint8_t* dst;
    explicit Blocks(std::size_t distance) : memory(3 * kBytes + 3 * 4096, 1)
    {
        const auto base = reinterpret_cast<std::uintptr_t>(memory.data());
        src = memory.data() + (4096 - base % 4096) % 4096;
        dst = src + (kBytes + 4095) / 4096 * 4096 + 4096 + distance;
    }
};

template <bool UseCopyBytes>
void BM_copy(benchmark::State& state)
{
    Blocks b(static_cast<std::size_t>(state.range(0)));
    const MemcpyRatio ratio(kBytes);
    for (auto _ : state) {
        if constexpr (UseCopyBytes)
            copy_bytes(b.dst, b.src, kBytes);
        else
            std::memcpy(b.dst, b.src, kBytes);
        benchmark::DoNotOptimize(b.dst);
        benchmark::ClobberMemory();
    }
    ratio.report(state);
}

BENCHMARK(BM_copy<false>)->Name("BM_memcpy")->ArgName("distance")->Arg(16)->Arg(2048);
BENCHMARK(BM_copy<true>)->Name("BM_copy_bytes")->ArgName("distance")->Arg(16)->Arg(2048);

}  // namespace
}  // namespace quorvel::bench
