// bench_blit.cpp -- the screen transfer operations on 640 x 480 screens, as ratios to memcpy.
#include <benchmark/benchmark.h>

#include "quorvel.h"
#include "support/bench_support.h"
#include "support/guarded_screen.h"

namespace quorvel::bench {
namespace {

using Screens = TransferScreens;
constexpr std::int32_t kW = Screens::kWidth, kH = Screens::kHeight;
constexpr std::size_t kBytes = Screens::kBytes;

void BM_gcopy(benchmark::State& state)
{
    Screens s(static_cast<Scene>(state.range(0)));
    const MemcpyRatio ratio(kBytes);
    for (auto _ : state) {
        zuvo_gcopy(0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    ratio.report(state);
}

void BM_gcopy2(benchmark::State& state)
{
    Screens s(static_cast<Scene>(state.range(0)));
    zuvo_copyset(0, 0, kW, kH);
    const MemcpyRatio ratio(kBytes);
    for (auto _ : state) {
        zuvo_gcopy2(0, 0, 0, 0);
        benchmark::ClobberMemory();
    }
    ratio.report(state);
}

void BM_gcopy2e(benchmark::State& state)
{
    Screens s(static_cast<Scene>(state.range(0)));
    zuvo_copyset(0, 0, kW, kH);
    const MemcpyRatio ratio(kBytes);
    for (auto _ : state) {
        zuvo_gcopy2e(0, 0, 0, 0);
        benchmark::ClobberMemory();
    }
    ratio.report(state);
}

void scenes(benchmark::internal::Benchmark* b)
{
    b->ArgName("scene")->Arg(static_cast<int>(Scene::Game))->Arg(static_cast<int>(Scene::Noise));
}

BENCHMARK(BM_gcopy)->Apply(scenes);
BENCHMARK(BM_gcopy2)->Apply(scenes);
BENCHMARK(BM_gcopy2e)->Apply(scenes);

}  // namespace
}  // namespace quorvel::bench
