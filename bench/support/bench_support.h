// bench_support.h -- screens for the benchmarks and the memcpy baseline they are measured against.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "support/guarded_screen.h"
#include "support/scenes.h"

namespace quorvel::bench {

// Two 640 × 480 screens, the source filled with a scene and the target flat, selected as
// the source and target of the screen transfers.
struct TransferScreens {
    static constexpr std::int32_t kWidth = 640, kHeight = 480;
    static constexpr std::size_t kBytes = static_cast<std::size_t>(kWidth) * kHeight;

    test::GuardedScreen src{kWidth, kHeight};
    test::GuardedScreen dst{kWidth, kHeight};
    explicit TransferScreens(Scene scene);
};

// Measures a benchmark against memcpy of the same bytes in the same process. Make it just
// before the timing loop and call report() just after: the counter "x_memcpy" is then
// (time per iteration) / (memcpy time of `bytes`), and bytes_per_second is set.
class MemcpyRatio {
public:
    explicit MemcpyRatio(std::size_t bytes);
    void report(benchmark::State& state) const;

    // Leaves the time from pause() to resume() out of the measurement, for set-up that
    // must run inside the timing loop; pair them with state.PauseTiming()/ResumeTiming().
    void pause();
    void resume();

private:
    std::size_t bytes_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point paused_at_;
    std::chrono::steady_clock::duration paused_{};
};

}  // namespace quorvel::bench
