// trace_case_runner.h -- runs one trace case (cases/trace_cases.h) in a folder of its own,
// through whichever operations `resolve` hands out: the native library's or the DLL's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cases/trace_cases.h"
#include "support/call_script.h"

namespace quorvel::test {

struct TraceCaseOutcome {
    std::string results;       // as TraceCase lists them
    std::string lines;         // the trace file's text afterwards ("" when there is none)
};

// Writes the case's fixtures into `dir`, runs its calls there and reads `trace_file`,
// which the caller has pointed the plug-in's trace at.
TraceCaseOutcome run_trace_case(const TraceCase& c, const Resolver& resolve, const std::filesystem::path& dir,
                                const std::filesystem::path& trace_file);

// The text of a file, or "" when it does not exist.
std::string read_text_file(const std::filesystem::path& file);

}  // namespace quorvel::test
