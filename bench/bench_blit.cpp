// bench_blit.cpp -- the screen transfer operations on 640 x 480 screens, as ratios to memcpy.
#include <benchmark/benchmark.h>

#include "quorvel.h"
#include "support/bench_support.h"
#include "support/guarded_screen.h"

namespace quorvel::bench {
namespace {

constexpr std::int32_t kW = 640, kH = 480;
constexpr std::size_t kBytes = static_cast<std::size_t>(kW) * kH;

struct Screens {
    test::GuardedScreen src{kW, kH};
    test::GuardedScreen dst{kW, kH};
    explicit Screens(Scene scene)
    {
        fill_scene(src, scene);
        fill_scene(dst, Scene::Flat);
        zuvo_fset(src.slot(), 0, 0, 0);
        zuvo_tset(dst.slot(), 0, 0, 0);
    }
};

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
