// bench_sound.cpp -- loading a sound slot from a WAVE file (read, chunk walk, buffer,
// copy) on the software device, as a ratio to memcpy of the file's bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "quorvel.h"
#include "support/bench_support.h"
#include "support/guarded_screen.h"

namespace quorvel::bench {
namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A 16-bit stereo file at 44100 Hz with `bytes` of samples, behind a LIST chunk.
std::vector<std::uint8_t> wave_file(std::uint32_t bytes)
{
    std::vector<std::uint8_t> f = {'R', 'I', 'F', 'F'};
    put32(f, 4 + 8 + 16 + 8 + 8 + 8 + bytes);
    f.insert(f.end(), {'W', 'A', 'V', 'E', 'L', 'I', 'S', 'T'});
    put32(f, 8);
    f.insert(f.end(), {'I', 'N', 'F', 'O', 'n', 'a', 'm', 'e', 'f', 'm', 't', ' '});
    put32(f, 16);
    f.insert(f.end(), {1, 0, 2, 0});
    put32(f, 44100);
    put32(f, 176400);
    f.insert(f.end(), {4, 0, 16, 0, 'd', 'a', 't', 'a'});
    put32(f, bytes);
    for (std::uint32_t i = 0; i < bytes; ++i)
        f.push_back(static_cast<std::uint8_t>(i * 7));
    return f;
}

void BM_dsload(benchmark::State& state)
{
    const auto bytes = static_cast<std::uint32_t>(state.range(0));
    const std::vector<std::uint8_t> file = wave_file(bytes);
    const std::string path = (std::filesystem::temp_directory_path() / "qv-bench-sound.wav").string();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    // A screen as the host makes it; only its window counts here.
    quorvel::test::GuardedScreen screen(1, 1);
    screen.record()->window = screen.record();
    if (zuvo_dsinit(screen.slot(), -1, 0, 0) != 0 ||
        zuvo_dsload(reinterpret_cast<QvSlot>(path.c_str()), static_cast<QvSlot>(file.size()), 0,
                    reinterpret_cast<QvSlot>("")) != 0) {
        state.SkipWithError("cannot load the sound");
        return;
    }
    const MemcpyRatio ratio(file.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(zuvo_dsload(reinterpret_cast<QvSlot>(path.c_str()),
                                             static_cast<QvSlot>(file.size()), 0, reinterpret_cast<QvSlot>("")));
        benchmark::ClobberMemory();
    }
    ratio.report(state);
    zuvo_dsexit(0, 0, 0, 0);
    std::filesystem::remove(path);
}

BENCHMARK(BM_dsload)->Arg(64 << 10)->Arg(1 << 20)->Arg(8 << 20);

}  // namespace
}  // namespace quorvel::bench
