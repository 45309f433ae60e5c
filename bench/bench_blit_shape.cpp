// bench_blit_shape.cpp -- the scaled, trapezoid and rotated copies on 640 x 480 screens, as
// ratios to memcpy of the bytes of their output area.
#include <benchmark/benchmark.h>

#include "quorvel.h"
#include "support/bench_support.h"
#include "support/guarded_screen.h"

namespace quorvel::bench {
namespace {

constexpr std::int32_t kW = 640, kH = 480;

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

Scene scene_of(const benchmark::State& state) { return static_cast<Scene>(state.range(0)); }

// Times zuvo_zoomcopy of the copy rectangle (x, y, w, h) to dw x dh with `key`, against
// memcpy of the output area's bytes.
void time_zoom(benchmark::State& state, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
               std::int32_t dw, std::int32_t dh, QvSlot key)
{
    Screens s(scene_of(state));
    zuvo_copyset(x, y, w, h);
    const MemcpyRatio ratio(static_cast<std::size_t>(dw) * dh);
    for (auto _ : state) {
        zuvo_zoomcopy(dw, dh, 0, key);
        benchmark::ClobberMemory();
    }
    ratio.report(state);
}

QvSlot key_of(const benchmark::State& state) { return state.range(1) != 0 ? 0 : -1; }

// 320 x 240 enlarged to the whole 640 x 480 screen; key 0 (range 1) skips the
// transparent colour, key -1 copies every pixel.
void BM_zoomcopy_2x(benchmark::State& state) { time_zoom(state, 160, 120, 320, 240, kW, kH, key_of(state)); }

// The whole screen at 1:1, which does the work of zuvo_gcopy (keyed, of zuvo_gcopy2).
void BM_zoomcopy_1to1(benchmark::State& state) { time_zoom(state, 0, 0, kW, kH, kW, kH, key_of(state)); }

// The whole screen shrunk to 400 x 300 (a step of 1.6 pixels), no row repeated.
void BM_zoomcopy_shrink(benchmark::State& state) { time_zoom(state, 0, 0, kW, kH, 400, 300, -1); }

// A 320 x 240 rectangle as a 640-wide trapezoid of 480 rows, 200 pixels wide at the top.
void BM_polycopy(benchmark::State& state)
{
    Screens s(scene_of(state));
    zuvo_copyset(160, 120, 320, 240);
    const MemcpyRatio ratio(static_cast<std::size_t>(kW) * kH);
    for (auto _ : state) {
        zuvo_polycopy(kW, kH, 200, 0);
        benchmark::ClobberMemory();
    }
    ratio.report(state);
}

// A 256 x 256 rectangle turned about 30 degrees (angle 149: (149 - 128) x 360 / 256 =
// 29.5 degrees clockwise) about its middle, into a 256 x 256 output area; key 0 (range 1)
// or none. The baseline copies the output area's 256 x 256 bytes.
void BM_rotcopy_30deg(benchmark::State& state)
{
    Screens s(scene_of(state));
    zuvo_rotset(-1, -1, 149, 0);
    zuvo_rotpos(192, 112, 256, 256);
    zuvo_rotclip(-1, 0, 0, 0);
    s.dst.set_cursor(192, 112);
    const QvSlot key = key_of(state);
    const MemcpyRatio ratio(static_cast<std::size_t>(256) * 256);
    for (auto _ : state) {
        zuvo_rotset(-1, -1, 149, 0);  // each call moves the centre to the window's corner
        zuvo_rotcopy(256, 256, 0, key);
        benchmark::ClobberMemory();
    }
    ratio.report(state);
}

// The runtime benchmark's turn: 350 x 350 at 1:1 with sampling held to the 256 x 256 in
// its middle and the pixels outside left as they were, so that every row's span is found
// by arithmetic; the baseline copies the output area's 350 x 350 bytes.
void BM_rotcopy_window(benchmark::State& state)
{
    Screens s(scene_of(state));
    zuvo_rotpos(0, 0, 350, 350);
    zuvo_rotclip(47, 47, 256, 256);
    s.dst.set_cursor(145, 65);
    const QvSlot key = key_of(state);
    const MemcpyRatio ratio(static_cast<std::size_t>(350) * 350);
    for (auto _ : state) {
        zuvo_rotset(-1, -1, 149, 0);
        zuvo_rotcopy(350, 350, -1, key);
        benchmark::ClobberMemory();
    }
    ratio.report(state);
}

void scenes(benchmark::internal::Benchmark* b)
{
    b->ArgName("scene")->Arg(static_cast<int>(Scene::Game))->Arg(static_cast<int>(Scene::Noise));
}

void scenes_and_keys(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"scene", "key0"});
    for (const Scene scene : {Scene::Game, Scene::Noise})
        for (const int keyed : {0, 1})
            b->Args({static_cast<int>(scene), keyed});
}

BENCHMARK(BM_zoomcopy_2x)->Apply(scenes_and_keys);
BENCHMARK(BM_zoomcopy_1to1)->Apply(scenes_and_keys);
BENCHMARK(BM_zoomcopy_shrink)->Apply(scenes);
BENCHMARK(BM_polycopy)->Apply(scenes);
BENCHMARK(BM_rotcopy_30deg)->Apply(scenes_and_keys);
BENCHMARK(BM_rotcopy_window)->Apply(scenes_and_keys);

}  // namespace
}  // namespace quorvel::bench
