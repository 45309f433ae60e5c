// bench_trace.cpp -- what the trace costs: a small draw through its export (one test of
// the trace flag while off) beside the same draw through the bank's own routine (no test),
// and a refused load with the trace off beside the same load writing its line to a file.
#include <benchmark/benchmark.h>

#include <string>

#include "bank/bank.h"
#include "common/trace.h"
#include "quorvel.h"
#include "support/bench_support.h"
#include "support/guarded_screen.h"
#include "support/temp_dir.h"

namespace quorvel::bench {
namespace {

constexpr std::int32_t kSlot = 7;

// Argument: 1 through the export chibi_Put, 0 through bank::put.
void BM_PutSmallSlot(benchmark::State& state)
{
    trace::configure(nullptr);
    test::GuardedScreen source(4, 4);
    fill_scene(source, Scene::Noise);
    test::GuardedScreen screen(640, 480);
    chibi_Init(0, 0, 0, 0);
    chibi_Get(source.slot(), kSlot, 4, 4);
    screen.set_cursor(100, 100);
    const bool exported = state.range(0) != 0;
    const MemcpyRatio ratio(16);
    for (auto _ : state) {
        if (exported)
            benchmark::DoNotOptimize(chibi_Put(screen.slot(), kSlot, 0, 0));
        else
            benchmark::DoNotOptimize(bank::put(screen.record(), kSlot));
    }
    ratio.report(state);
    state.SetLabel(exported ? "chibi_Put, trace off" : "bank::put, no trace test");
    bank::free_all_slots();
    trace::reset_state();
}
BENCHMARK(BM_PutSmallSlot)->Arg(1)->Arg(0);

// Argument: 1 with the trace written to a file, 0 with it off.
void BM_RefusedLoad(benchmark::State& state)
{
    const test::TempDir dir;
    const std::string file = dir.file("trace.txt");
    trace::configure(state.range(0) != 0 ? file.c_str() : nullptr);
    test::GuardedScreen screen(640, 480);
    const std::string missing = dir.file("missing.pcp");
    const char* empty = "";
    for (auto _ : state)
        benchmark::DoNotOptimize(zuvo_PCP2Load(screen.slot(), reinterpret_cast<QvSlot>(missing.c_str()), 0,
                                               reinterpret_cast<QvSlot>(empty)));
    state.SetLabel(state.range(0) != 0 ? "trace to a file" : "trace off");
    trace::reset_state();
}
BENCHMARK(BM_RefusedLoad)->Arg(0)->Arg(1);

}  // namespace
}  // namespace quorvel::bench
