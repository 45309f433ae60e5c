// bench_support.cpp -- scenes and the memcpy baseline.
#include "support/bench_support.h"

#include <chrono>
#include <cstring>
#include <map>
#include <vector>

namespace quorvel::bench {
namespace {

std::uint32_t next(std::uint32_t& s)
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// Nanoseconds per memcpy of `bytes`, measured on first use with warm buffers.
double memcpy_ns(std::size_t bytes)
{
    static std::map<std::size_t, double> cache;
    const auto it = cache.find(bytes);
    if (it != cache.end())
        return it->second;
    // Both buffers start on a 64-byte boundary: with some other relative alignments
    // (destination 16 bytes past the source's cache-line offset, say) the string-move
    // memcpy of some processors runs ten times slower, which would make every ratio
    // depend on where the heap happened to put the two buffers.
    std::vector<std::uint8_t> a_store(bytes + 64, 1), b_store(bytes + 64, 2);
    const auto align = [](std::vector<std::uint8_t>& v) {
        const auto at = reinterpret_cast<std::uintptr_t>(v.data());
        return v.data() + ((64 - at % 64) % 64);
    };
    struct {
        std::uint8_t* p;
        std::uint8_t* data() const { return p; }
    } a{align(a_store)}, b{align(b_store)};
    double best = 1e300;
    for (int round = 0; round < 7; ++round) {
        int reps = 0;
        const auto start = std::chrono::steady_clock::now();
        auto now = start;
        do {
            std::memcpy(b.data(), a.data(), bytes);
            benchmark::DoNotOptimize(b.data());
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

const char* scene_name(Scene scene)
{
    switch (scene) {
    case Scene::Game: return "scene";
    case Scene::Noise: return "noise";
    case Scene::Flat: return "flat";
    }
    return "?";
}

void fill_scene(test::GuardedScreen& screen, Scene scene, std::uint32_t seed)
{
    std::uint32_t s = seed * 2654435761u + 7u;
    const std::int32_t w = screen.width(), h = screen.height();
    switch (scene) {
    case Scene::Noise:
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) {
                const std::uint32_t r = next(s);
                screen.set(x, y, (r % 100) < 30 ? 0 : static_cast<std::uint8_t>(1 + (r >> 8) % 255));
            }
        break;
    case Scene::Flat:
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x)
                screen.set(x, y, static_cast<std::uint8_t>(y < h / 3 ? 10 : (x < w / 2 ? 20 : 30)));
        break;
    case Scene::Game:
        // A sky band, a tiled ground of 16 x 16 tiles with some texture, then sprites whose
        // surroundings are colour 0 (transparent in keyed copies).
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) {
                std::uint8_t v;
                if (y < h / 3)
                    v = static_cast<std::uint8_t>(200 + y * 8 / (h / 3 + 1));
                else {
                    const int tile = ((x / 16) + (y / 16) * 7) % 5;
                    v = static_cast<std::uint8_t>(40 + tile * 10 + (((x ^ y) & 7) == 0 ? 1 : 0));
                }
                screen.set(x, y, v);
            }
        for (int sprite = 0; sprite < 60; ++sprite) {
            const std::int32_t sx = static_cast<std::int32_t>(next(s) % static_cast<std::uint32_t>(w));
            const std::int32_t sy = static_cast<std::int32_t>(next(s) % static_cast<std::uint32_t>(h));
            const std::int32_t size = 24 + static_cast<std::int32_t>(next(s) % 40);
            for (std::int32_t y = sy; y < sy + size && y < h; ++y)
                for (std::int32_t x = sx; x < sx + size && x < w; ++x) {
                    const std::int32_t dx = x - sx - size / 2, dy = y - sy - size / 2;
                    const bool inside = dx * dx + dy * dy < size * size / 5;
                    screen.set(x, y, inside ? static_cast<std::uint8_t>(100 + (sprite % 8) * 12 + ((dx + dy) & 3)) : 0);
                }
        }
        break;
    }
}

MemcpyRatio::MemcpyRatio(std::size_t bytes) : bytes_(bytes)
{
    memcpy_ns(bytes);  // the baseline is measured before the benchmark's own clock starts
    start_ = std::chrono::steady_clock::now();
}

void MemcpyRatio::report(benchmark::State& state) const
{
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    const double per_iteration = std::chrono::duration<double, std::nano>(elapsed).count() /
                                 static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
    state.counters["x_memcpy"] = per_iteration / memcpy_ns(bytes_);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes_));
}

}  // namespace quorvel::bench
