// bench_pcp.cpp -- PCP encoding and decoding of 640 x 480 images, beside PNG (libpng), LZ4
// and a plain byte run-length decoder on the same pixels, as ratios to memcpy.
//
// Counters: x_memcpy (time over memcpy of the 307,200 pixel bytes) and size_ratio (the
// coded size over the raw size). Skip layouts compare against the previous frame: the
// same scene with its sprites elsewhere (noise: other noise; flat: the same picture).
#include <benchmark/benchmark.h>

#include <lz4.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "pcp/codec.h"
#include "pcp/files.h"
#include "screen/plane.h"
#include "support/bench_support.h"
#include "support/guarded_screen.h"

namespace quorvel::bench {
namespace {

constexpr std::int32_t kW = 640, kH = 480;
constexpr std::size_t kBytes = static_cast<std::size_t>(kW) * kH;

// The current frame at (kW, 0), the previous one at (0, 0), on one screen.
struct Frames {
    test::GuardedScreen screen{2 * kW, kH};
    std::vector<std::uint8_t> raw;  // the current frame, packed rows top first
    explicit Frames(Scene scene)
    {
        test::GuardedScreen previous(kW, kH), current(kW, kH);
        fill_scene(previous, scene, 1);
        fill_scene(current, scene, 2);
        for (std::int32_t y = 0; y < kH; ++y)
            for (std::int32_t x = 0; x < kW; ++x) {
                screen.set(x, y, previous.get(x, y));
                screen.set(kW + x, y, current.get(x, y));
            }
        raw = current.packed();
    }
    screen::Plane plane() { return screen::host_plane(screen.record(), 1); }
    pcp::AreaView area() { return {plane(), {kW, 0}}; }
    pcp::AreaView reference() { return {plane(), {0, 0}}; }
};

Scene scene_of(const benchmark::State& state) { return static_cast<Scene>(state.range(0)); }

void report_size(benchmark::State& state, std::size_t coded)
{
    state.counters["size_ratio"] = static_cast<double>(coded) / static_cast<double>(kBytes);
}

void BM_pcp_encode(benchmark::State& state)
{
    Frames f(scene_of(state));
    const auto mode = static_cast<std::int32_t>(state.range(1));
    std::vector<std::uint8_t> out(pcp::max_stream_bytes(kW, kH));
    std::size_t n = 0;
    const MemcpyRatio ratio(kBytes);
    for (auto _ : state) {
        n = pcp::pcp_encode(f.area(), f.reference(), kW, kH, mode, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    ratio.report(state);
    report_size(state, n);
}

void BM_pcp_saveD_choice(benchmark::State& state)
{
    Frames f(scene_of(state));
    std::vector<std::uint8_t> out(pcp::max_stream_bytes(kW, kH));
    std::size_t n = 0;
    std::int32_t mode = 0;
    const MemcpyRatio ratio(kBytes);
    for (auto _ : state) {
        mode = pcp::encode_shortest(f.area(), f.reference(), kW, kH, pcp::Candidates::all_layouts, out, n);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    ratio.report(state);
    report_size(state, n);
    state.counters["mode"] = mode;
}

void BM_pcp_decode(benchmark::State& state)
{
    Frames f(scene_of(state));
    const auto mode = static_cast<std::int32_t>(state.range(1));
    std::vector<std::uint8_t> stream(pcp::max_stream_bytes(kW, kH));
    stream.resize(pcp::pcp_encode(f.area(), f.reference(), kW, kH, mode, stream));
    // Difference images are decoded onto the previous frame, as a player would.
    test::GuardedScreen dst(kW, kH);
    for (std::int32_t y = 0; y < kH; ++y)
        for (std::int32_t x = 0; x < kW; ++x)
            dst.set(x, y, f.screen.get(x, y));
    const screen::Plane plane = screen::host_plane(dst.record(), 1);
    if (pcp::pcp_decode(plane, {0, 0}, stream) != pcp::Status::ok || dst.packed() != f.raw)
        state.SkipWithError("the stream does not decode to its image");
    const MemcpyRatio ratio(kBytes);
    for (auto _ : state) {
        pcp::pcp_decode(plane, {0, 0}, stream);
        benchmark::ClobberMemory();
    }
    ratio.report(state);
    report_size(state, stream.size());
}

// The check that precedes every decode, alone: the part of the decode figures that
// follows the chain of records without drawing.
void BM_pcp_check(benchmark::State& state)
{
    Frames f(scene_of(state));
    const auto mode = static_cast<std::int32_t>(state.range(1));
    std::vector<std::uint8_t> stream(pcp::max_stream_bytes(kW, kH));
    stream.resize(pcp::pcp_encode(f.area(), f.reference(), kW, kH, mode, stream));
    const MemcpyRatio ratio(kBytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(pcp::check_stream(stream));
    ratio.report(state);
    report_size(state, stream.size());
}

// ---- peers ------------------------------------------------------------------------------

struct PngSink {
    std::vector<std::uint8_t> bytes;
};

void png_write_to(png_structp png, png_bytep data, png_size_t n)
{
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->bytes.insert(sink->bytes.end(), data, data + n);
}

void png_flush_none(png_structp) {}

// An 8-bit palette PNG of the frame at libpng's default settings.
std::vector<std::uint8_t> png_encode(const std::vector<std::uint8_t>& raw)
{
    PngSink sink;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &sink, png_write_to, png_flush_none);
    png_set_IHDR(png, info, kW, kH, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = {static_cast<png_byte>(i), static_cast<png_byte>(255 - i), static_cast<png_byte>(i ^ 0x55)};
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    for (std::int32_t y = 0; y < kH; ++y)
        png_write_row(png, raw.data() + static_cast<std::size_t>(y) * kW);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return sink.bytes;
}

struct PngSource {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;
};

void png_read_from(png_structp png, png_bytep data, png_size_t n)
{
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (src->at + n > src->bytes->size())
        png_error(png, "short");
    std::memcpy(data, src->bytes->data() + src->at, n);
    src->at += n;
}

bool png_decode(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& out)
{
    PngSource src{&file};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &src, png_read_from);
    png_read_info(png, info);
    for (std::int32_t y = 0; y < kH; ++y)
        png_read_row(png, out.data() + static_cast<std::size_t>(y) * kW, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void BM_png_encode(benchmark::State& state)
{
    Frames f(scene_of(state));
    std::size_t n = 0;
    const MemcpyRatio ratio(kBytes);
    for (auto _ : state) {
        const auto file = png_encode(f.raw);
        n = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    ratio.report(state);
    report_size(state, n);
}

void BM_png_decode(benchmark::State& state)
{
    Frames f(scene_of(state));
    const auto file = png_encode(f.raw);
    std::vector<std::uint8_t> out(kBytes);
    if (!png_decode(file, out) || out != f.raw)
        state.SkipWithError("PNG round trip failed");
    const MemcpyRatio ratio(kBytes);
    for (auto _ : state) {
        png_decode(file, out);
        benchmark::ClobberMemory();
    }
    ratio.report(state);
    report_size(state, file.size());
}

void BM_lz4_compress(benchmark::State& state)
{
    Frames f(scene_of(state));
    std::vector<char> out(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(kBytes))));
    int n = 0;
    const MemcpyRatio ratio(kBytes);
    for (auto _ : state) {
        n = LZ4_compress_default(reinterpret_cast<const char*>(f.raw.data()), out.data(), static_cast<int>(kBytes),
                                 static_cast<int>(out.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    ratio.report(state);
    report_size(state, static_cast<std::size_t>(n));
}

void BM_lz4_decompress(benchmark::State& state)
{
    Frames f(scene_of(state));
    std::vector<char> packed(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(kBytes))));
    packed.resize(static_cast<std::size_t>(LZ4_compress_default(reinterpret_cast<const char*>(f.raw.data()),
                                                                packed.data(), static_cast<int>(kBytes),
                                                                static_cast<int>(packed.size()))));
    std::vector<std::uint8_t> out(kBytes);
    const MemcpyRatio ratio(kBytes);
    for (auto _ : state) {
        LZ4_decompress_safe(packed.data(), reinterpret_cast<char*>(out.data()), static_cast<int>(packed.size()),
                            static_cast<int>(kBytes));
        benchmark::ClobberMemory();
    }
    ratio.report(state);
    report_size(state, packed.size());
    if (out != f.raw)
        state.SkipWithError("LZ4 round trip failed");
}

// A plain run-length code: a control byte c < 128 is followed by c + 1 literals; c >= 128
// by one byte repeated c - 125 times (runs of 3 to 130).
std::vector<std::uint8_t> byte_rle_encode(const std::vector<std::uint8_t>& in)
{
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < in.size()) {
        std::size_t run = 1;
        while (i + run < in.size() && run < 130 && in[i + run] == in[i])
            ++run;
        if (run >= 3) {
            out.push_back(static_cast<std::uint8_t>(run + 125));
            out.push_back(in[i]);
            i += run;
            continue;
        }
        std::size_t lit = 0;
        while (i + lit < in.size() && lit < 128 &&
               !(i + lit + 2 < in.size() && in[i + lit] == in[i + lit + 1] && in[i + lit] == in[i + lit + 2]))
            ++lit;
        out.push_back(static_cast<std::uint8_t>(lit - 1));
        out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i),
                   in.begin() + static_cast<std::ptrdiff_t>(i + lit));
        i += lit;
    }
    return out;
}

// Byte by byte, as such decoders are usually written.
void byte_rle_decode(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out)
{
    std::size_t o = 0, i = 0;
    while (i < in.size() && o < out.size()) {
        const std::uint8_t c = in[i++];
        if (c < 128) {
            for (std::size_t k = 0; k <= c && i < in.size() && o < out.size(); ++k)
                out[o++] = in[i++];
        } else if (i < in.size()) {
            const std::uint8_t v = in[i++];
            for (std::size_t k = 0; k < static_cast<std::size_t>(c - 125) && o < out.size(); ++k)
                out[o++] = v;
        }
    }
}

void BM_byte_rle_decode(benchmark::State& state)
{
    Frames f(scene_of(state));
    const auto coded = byte_rle_encode(f.raw);
    std::vector<std::uint8_t> out(kBytes);
    byte_rle_decode(coded, out);
    if (out != f.raw)
        state.SkipWithError("byte RLE round trip failed");
    const MemcpyRatio ratio(kBytes);
    for (auto _ : state) {
        byte_rle_decode(coded, out);
        benchmark::ClobberMemory();
    }
    ratio.report(state);
    report_size(state, coded.size());
}

void scenes(benchmark::internal::Benchmark* b)
{
    b->ArgName("scene");
    for (const Scene s : {Scene::Flat, Scene::Game, Scene::Noise})
        b->Arg(static_cast<int>(s));
}

void scenes_and_modes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"scene", "mode"});
    for (const Scene s : {Scene::Flat, Scene::Game, Scene::Noise})
        for (int mode = 0; mode < 4; ++mode)
            b->Args({static_cast<int>(s), mode});
}

BENCHMARK(BM_pcp_encode)->Apply(scenes_and_modes);
BENCHMARK(BM_pcp_saveD_choice)->Apply(scenes);
BENCHMARK(BM_pcp_decode)->Apply(scenes_and_modes);
BENCHMARK(BM_pcp_check)->Apply(scenes_and_modes);
BENCHMARK(BM_png_encode)->Apply(scenes);
BENCHMARK(BM_png_decode)->Apply(scenes);
BENCHMARK(BM_lz4_compress)->Apply(scenes);
BENCHMARK(BM_lz4_decompress)->Apply(scenes);
BENCHMARK(BM_byte_rle_decode)->Apply(scenes);

}  // namespace
}  // namespace quorvel::bench
