// bench_support.cpp -- the benchmarks' screens and the memcpy baseline.
#include "support/bench_support.h"

#include <chrono>
#include <cstring>
#include <map>
#include <vector>

#include "quorvel.h"

namespace quorvel::bench {
namespace {

// Nanoseconds per memcpy of `bytes`, measured on first use with warm buffers.
//
// Both buffers lie in one block, the target a whole number of pages plus `skew` bytes
// after the source: with two separate allocations the distance depends on how the
// allocator happened to place them, and some distances (16 bytes past a page multiple
// on some processors) make memcpy many times slower. The best of three distances is the
// baseline.
double memcpy_ns(std::size_t bytes)
{
    static std::map<std::size_t, double> cache;
    const auto it = cache.find(bytes);
    if (it != cache.end())
        return it->second;
    const std::size_t pages = (bytes + 4095) / 4096 * 4096;
    std::vector<std::uint8_t> block(2 * pages + 8192, 1);
    const std::size_t first = (4096 - reinterpret_cast<std::uintptr_t>(block.data()) % 4096) % 4096;
    double best = 1e300;
    for (int round = 0; round < 9; ++round) {
        const std::size_t skew = std::size_t{64} * static_cast<std::size_t>(round % 3);
        const std::uint8_t* a = block.data() + first;
        std::uint8_t* b = block.data() + first + pages + skew;
        int reps = 0;
        const auto start = std::chrono::steady_clock::now();
        auto now = start;
        do {
            std::memcpy(b, a, bytes);
            benchmark::DoNotOptimize(b);
            benchmark::ClobberMemory();
            ++reps;
            now = std::chrono::steady_clock::now();
        } while (now - start < std::chrono::milliseconds(30));
        const double ns = std::chrono::duration<double, std::nano>(now - start).count() / reps;
        if (ns < best)
            best = ns;
    }
    cache[bytes] = best;
    return best;
}

}  // namespace

TransferScreens::TransferScreens(Scene scene)
{
    fill_scene(src, scene);
    fill_scene(dst, Scene::Flat);
    zuvo_fset(src.slot(), 0, 0, 0);
    zuvo_tset(dst.slot(), 0, 0, 0);
}

MemcpyRatio::MemcpyRatio(std::size_t bytes) : bytes_(bytes)
{
    memcpy_ns(bytes);  // the baseline is measured before the benchmark's own clock starts
    start_ = std::chrono::steady_clock::now();
}

void MemcpyRatio::pause() { paused_at_ = std::chrono::steady_clock::now(); }

void MemcpyRatio::resume() { paused_ += std::chrono::steady_clock::now() - paused_at_; }

void MemcpyRatio::report(benchmark::State& state) const
{
    const auto elapsed = std::chrono::steady_clock::now() - start_ - paused_;
    const double per_iteration = std::chrono::duration<double, std::nano>(elapsed).count() /
                                 static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
    state.counters["x_memcpy"] = per_iteration / memcpy_ns(bytes_);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes_));
}

}  // namespace quorvel::bench
