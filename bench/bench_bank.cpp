// bench_bank.cpp -- the image bank on 640 x 480 areas, as ratios to memcpy, with LZ4 on the
// same bytes as the peer of the bank's compression and zuvo_PCP2Load of the same files as
// the peer of the slot loaders.
#include <benchmark/benchmark.h>

#include <lz4.h>

#include <cstring>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "pcp/codec.h"
#include "quorvel.h"
#include "support/bench_support.h"
#include "support/guarded_screen.h"
#include "support/temp_dir.h"

namespace quorvel::bench {
namespace {

constexpr std::int32_t kW = 640, kH = 480;
constexpr std::int32_t kSlot = 100, kPlainCopy = 101;

std::size_t bytes_of(int depth) { return static_cast<std::size_t>(kW) * kH * static_cast<std::size_t>(depth); }

// A 640 x 480 screen of the given depth; 24-bit screens hold the scene in all three bytes.
test::GuardedScreen scene_screen(Scene scene, int depth, std::int32_t margin = 0)
{
    test::GuardedScreen s(kW + 2 * margin, kH + 2 * margin, depth);
    test::GuardedScreen eight(kW + 2 * margin, kH + 2 * margin);
    fill_scene(eight, scene);
    for (std::int32_t y = 0; y < s.height(); ++y)
        for (std::int32_t x = 0; x < s.width(); ++x)
            for (int c = 0; c < depth; ++c)
                s.set(x, y, static_cast<std::uint8_t>(eight.get(x, y) + 40 * c), c);
    s.set_cursor(margin, margin);
    return s;
}

// Arguments: depth (1 or 3), and 1 to draw at (4, 4) on a larger screen (rows one by one)
// instead of onto a screen of the slot's size (one block).
void BM_Get(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    test::GuardedScreen s = scene_screen(Scene::Game, depth, state.range(1) != 0 ? 4 : 0);
    const auto get = depth == 3 ? &chibi_GetF : &chibi_Get;
    const MemcpyRatio ratio(bytes_of(depth));
    for (auto _ : state) {
        get(s.slot(), kSlot, kW, kH);
        benchmark::ClobberMemory();
    }
    ratio.report(state);
    chibi_AllFree(0, 0, 0, 0);
}

void BM_Put(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    const std::int32_t margin = state.range(1) != 0 ? 4 : 0;
    test::GuardedScreen from = scene_screen(Scene::Game, depth);
    (depth == 3 ? chibi_GetF : chibi_Get)(from.slot(), kSlot, kW, kH);
    test::GuardedScreen to(kW + 2 * margin, kH + 2 * margin, depth);
    to.set_cursor(margin, margin);
    const MemcpyRatio ratio(bytes_of(depth));
    for (auto _ : state) {
        chibi_Put(to.slot(), kSlot, 0, 0);
        benchmark::ClobberMemory();
    }
    ratio.report(state);
    chibi_AllFree(0, 0, 0, 0);
}

void BM_Compress(benchmark::State& state)
{
    test::GuardedScreen from = scene_screen(static_cast<Scene>(state.range(0)), 1);
    chibi_Get(from.slot(), kPlainCopy, kW, kH);
    const std::uint8_t* plain = bank::slot_at(kPlainCopy)->pixels;
    std::int32_t size = 0;
    MemcpyRatio ratio(bytes_of(1));
    for (auto _ : state) {
        state.PauseTiming();
        ratio.pause();
        std::memcpy(bank::make_slot(kSlot, kW, kH, false), plain, bytes_of(1));
        ratio.resume();
        state.ResumeTiming();
        size = -chibi_Compress(kSlot, 0, 0, 0);
        benchmark::ClobberMemory();
    }
    ratio.report(state);
    state.counters["size_pct"] = 100.0 * size / static_cast<double>(bytes_of(1));
    chibi_AllFree(0, 0, 0, 0);
}

// A capture into the slot that holds the form of the last one, then its compression: the
// loop of a game that keeps a compressed copy of a changing screen.
void BM_GetCompress(benchmark::State& state)
{
    test::GuardedScreen from = scene_screen(static_cast<Scene>(state.range(0)), 1);
    const MemcpyRatio ratio(bytes_of(1));
    for (auto _ : state) {
        chibi_Get(from.slot(), kSlot, kW, kH);
        chibi_Compress(kSlot, 0, 0, 0);
        benchmark::ClobberMemory();
    }
    ratio.report(state);
    chibi_AllFree(0, 0, 0, 0);
}

void BM_PutCompressed(benchmark::State& state)
{
    test::GuardedScreen from = scene_screen(static_cast<Scene>(state.range(0)), 1);
    chibi_Get(from.slot(), kSlot, kW, kH);
    chibi_Compress(kSlot, 0, 0, 0);
    test::GuardedScreen to(kW + 8, kH + 8);
    to.set_cursor(4, 4);
    test::GuardedScreen same_size(kW, kH);
    test::GuardedScreen& target = state.range(1) != 0 ? to : same_size;
    const MemcpyRatio ratio(bytes_of(1));
    for (auto _ : state) {
        chibi_Put(target.slot(), kSlot, 0, 0);
        benchmark::ClobberMemory();
    }
    ratio.report(state);
    chibi_AllFree(0, 0, 0, 0);
}

std::vector<char> scene_bytes(Scene scene)
{
    const test::GuardedScreen s = scene_screen(scene, 1);
    const std::vector<std::uint8_t> packed = s.packed();
    return std::vector<char>(packed.begin(), packed.end());
}

void BM_LZ4Compress(benchmark::State& state)
{
    const std::vector<char> in = scene_bytes(static_cast<Scene>(state.range(0)));
    std::vector<char> out(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(in.size()))));
    int size = 0;
    const MemcpyRatio ratio(in.size());
    for (auto _ : state) {
        size = LZ4_compress_default(in.data(), out.data(), static_cast<int>(in.size()), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(size);
        benchmark::ClobberMemory();
    }
    ratio.report(state);
    state.counters["size_pct"] = 100.0 * size / static_cast<double>(in.size());
}

void BM_LZ4Decompress(benchmark::State& state)
{
    const std::vector<char> in = scene_bytes(static_cast<Scene>(state.range(0)));
    std::vector<char> packed(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(in.size()))));
    const int size = LZ4_compress_default(in.data(), packed.data(), static_cast<int>(in.size()), static_cast<int>(packed.size()));
    std::vector<char> out(in.size());
    const MemcpyRatio ratio(in.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(LZ4_decompress_safe(packed.data(), out.data(), size, static_cast<int>(out.size())));
        benchmark::ClobberMemory();
    }
    ratio.report(state);
}

// A 640 x 480 PCP file of the scene in a scratch folder: the complete image ("QV00"), or
// the difference ("QV10") from the previous frame (the same scene with its sprites
// elsewhere), which `previous` then holds.
struct PcpFile {
    test::TempDir dir;
    test::GuardedScreen previous{kW, kH};
    std::string path;
    PcpFile(Scene scene, bool difference)
    {
        test::GuardedScreen current(kW, kH);
        fill_scene(previous, scene, 1);
        fill_scene(current, scene, 2);
        const pcp::AreaView area{screen::host_plane(current.record(), 1), {0, 0}};
        const pcp::AreaView reference{screen::host_plane(previous.record(), 1), {0, 0}};
        std::vector<std::uint8_t> stream(pcp::max_stream_bytes(kW, kH));
        stream.resize(pcp::pcp_encode(area, reference, kW, kH, difference ? 2 : 0, stream));
        path = dir.write("f.pcp", stream);
    }
};

// Arguments: the scene, and the load: 0 a complete image without a base, 1 a difference
// image over a plain base slot holding the previous frame, 2 over a compressed one.
void BM_LoadQV(benchmark::State& state)
{
    const std::int64_t load = state.range(1);
    PcpFile f(static_cast<Scene>(state.range(0)), load != 0);
    const std::int32_t base = load != 0 ? kPlainCopy : -1;
    if (load != 0)
        chibi_Get(f.previous.slot(), kPlainCopy, kW, kH);
    if (load == 2)
        chibi_Compress(kPlainCopy, 0, 0, 0);
    const auto name = reinterpret_cast<QvSlot>(f.path.c_str()), spec = reinterpret_cast<QvSlot>("");
    const MemcpyRatio ratio(bytes_of(1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(chibi_LoadQV(kSlot, name, base, spec));
        benchmark::ClobberMemory();
    }
    ratio.report(state);
    chibi_AllFree(0, 0, 0, 0);
}

// The same files drawn onto a screen: complete images onto any screen, difference images
// onto the previous frame.
void BM_PCP2Load(benchmark::State& state)
{
    PcpFile f(static_cast<Scene>(state.range(0)), state.range(1) != 0);
    const auto name = reinterpret_cast<QvSlot>(f.path.c_str()), spec = reinterpret_cast<QvSlot>("");
    const MemcpyRatio ratio(bytes_of(1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(zuvo_PCP2Load(f.previous.slot(), name, 0, spec));
        benchmark::ClobberMemory();
    }
    ratio.report(state);
}

void depths(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"depth", "offset"});
    for (const int depth : {1, 3})
        for (const int offset : {0, 1})
            b->Args({depth, offset});
}

void scenes(benchmark::internal::Benchmark* b)
{
    b->ArgName("scene");
    for (const Scene s : {Scene::Game, Scene::Noise, Scene::Flat})
        b->Arg(static_cast<int>(s));
}

void scenes_and_offsets(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"scene", "offset"});
    for (const Scene s : {Scene::Game, Scene::Noise, Scene::Flat})
        for (const int offset : {0, 1})
            b->Args({static_cast<int>(s), offset});
}

BENCHMARK(BM_Get)->Apply(depths);
BENCHMARK(BM_Put)->Apply(depths);
BENCHMARK(BM_Compress)->Apply(scenes);
BENCHMARK(BM_GetCompress)->Apply(scenes);
BENCHMARK(BM_PutCompressed)->Apply(scenes_and_offsets);
BENCHMARK(BM_LZ4Compress)->Apply(scenes);
BENCHMARK(BM_LZ4Decompress)->Apply(scenes);
BENCHMARK(BM_LoadQV)->ArgNames({"scene", "load"})->ArgsProduct({{0, 1, 2}, {0, 1, 2}});
BENCHMARK(BM_PCP2Load)->ArgNames({"scene", "difference"})->ArgsProduct({{0, 1, 2}, {0, 1}});

}  // namespace
}  // namespace quorvel::bench
