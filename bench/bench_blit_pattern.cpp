// bench_blit_pattern.cpp -- checkerboards, mosaic and the wrap-around copy on 640 x 480
// screens, as ratios to memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include "quorvel.h"
#include "support/bench_support.h"
#include "support/guarded_screen.h"

namespace quorvel::bench {
namespace {

using Screens = TransferScreens;
constexpr std::int32_t kW = Screens::kWidth, kH = Screens::kHeight;
constexpr std::size_t kBytes = Screens::kBytes;

// Runs one call on the benchmark's screens and reports its ratio to memcpy.
template <typename Call>
void measure(benchmark::State& state, Call call)
{
    Screens s(static_cast<Scene>(state.range(0)));
    const MemcpyRatio ratio(kBytes);
    for (auto _ : state) {
        call(s, state);
        benchmark::ClobberMemory();
    }
    ratio.report(state);
}

void BM_meshcpy(benchmark::State& state)
{
    measure(state, [](Screens&, benchmark::State&) { zuvo_meshcpy(0, 0, kW, kH); });
}

void BM_meshboxs(benchmark::State& state)
{
    measure(state, [](Screens&, benchmark::State&) { zuvo_meshboxs(kW, kH, 7, 0); });
}

void BM_MeshBOX(benchmark::State& state)
{
    measure(state, [](Screens& s, benchmark::State&) { zuvo_MeshBOX(s.dst.slot(), kW, kH, 7); });
}

// range(1): block size; range(2): 1 for key 0 (the scenes' transparent colour), else -1.
void BM_mozcopy(benchmark::State& state)
{
    measure(state, [](Screens&, benchmark::State& st) {
        zuvo_mozcopy(kW, kH, static_cast<QvSlot>(st.range(1)), st.range(2) != 0 ? 0 : -1);
    });
}

// The mosaic in place (source and target one screen), as a screen transition draws it.
void BM_mozcopy_in_place(benchmark::State& state)
{
    measure(state, [](Screens& s, benchmark::State& st) {
        zuvo_tset(s.src.slot(), 0, 0, 0);
        zuvo_mozcopy(kW, kH, static_cast<QvSlot>(st.range(1)), st.range(2) != 0 ? 0 : -1);
    });
}

// range(1), range(2): the landing position, which is the shift (the window is at 0, 0).
void BM_fillcopy(benchmark::State& state)
{
    measure(state, [](Screens&, benchmark::State& st) {
        zuvo_fillcopy(static_cast<QvSlot>(st.range(1)), static_cast<QvSlot>(st.range(2)), 0, 0);
    });
}

void scenes(benchmark::internal::Benchmark* b)
{
    b->ArgName("scene")->Arg(static_cast<int>(Scene::Game))->Arg(static_cast<int>(Scene::Noise));
}

void mosaics(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"scene", "block", "keyed"});
    for (const Scene scene : {Scene::Game, Scene::Noise})
        for (const int block : {2, 3, 4, 6, 8, 16, 32})
            for (const int keyed : {0, 1})
                b->Args({static_cast<int>(scene), block, keyed});
}

void shifts(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"scene", "dx", "dy"});
    for (const Scene scene : {Scene::Game, Scene::Noise})
        for (const auto& [dx, dy] : {std::pair{0, 0}, {100, 60}, {102, 37}})
            b->Args({static_cast<int>(scene), dx, dy});
}

BENCHMARK(BM_meshcpy)->Apply(scenes);
BENCHMARK(BM_meshboxs)->Apply(scenes);
BENCHMARK(BM_MeshBOX)->Apply(scenes);
BENCHMARK(BM_mozcopy)->Apply(mosaics);
BENCHMARK(BM_mozcopy_in_place)->Apply(mosaics);
BENCHMARK(BM_fillcopy)->Apply(shifts);

}  // namespace
}  // namespace quorvel::bench
