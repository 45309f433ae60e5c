// bench_qvhost.cpp -- what a call script costs the substitute host a call: scripts of 10,000
// to 160,000 calls of zuvo_fset against the native plug-in, their texts quoted in each call
// line or named once, read from their file, checked and run as qvhost runs them. The calls
// a second stay flat as long as a call's cost does not grow with the calls before it;
// x_memcpy is against a memcpy of the script's bytes, as every benchmark here reports.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cli.h"
#include "support/bench_support.h"
#include "support/temp_dir.h"

namespace quorvel::bench {
namespace {

// Arguments: the number of calls; 1 with a quoted text in every call line, 0 with a named one.
void BM_ScriptCalls(benchmark::State& state)
{
    const test::TempDir dir;
    const auto calls = state.range(0);
    const bool quoted = state.range(1) != 0;
    const std::string script = dir.file("calls.qvs");
    {
        std::ofstream out(script, std::ios::binary);
        out << "screen s 8 4\n" << (quoted ? "" : "text t \"abc\"\n");
        for (std::int64_t i = 0; i < calls; ++i)
            out << (quoted ? "call zuvo_fset s \"abc\"\n" : "call zuvo_fset s t\n");
        out << "expect status 0\n";
    }
    const std::vector<std::string> args = {"--plugin", QVHOST_PLUGIN, "--dir", dir.file("work"), script};
    const MemcpyRatio ratio(static_cast<std::size_t>(std::filesystem::file_size(script)));
    for (auto _ : state) {
        std::ostringstream out, err;
        if (qvhost::run_command_line(args, out, err) != 0)
            state.SkipWithError(err.str().c_str());
    }
    ratio.report(state);
    state.SetItemsProcessed(state.iterations() * calls);
    state.SetLabel(quoted ? "quoted texts" : "named text");
}
BENCHMARK(BM_ScriptCalls)
    ->ArgsProduct({{10000, 40000, 160000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvel::bench
