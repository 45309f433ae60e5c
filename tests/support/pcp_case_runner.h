// pcp_case_runner.h -- runs one PCP file case (cases/pcp_cases.h) in a folder of its own,
// through whichever operations `resolve` hands out: the native library's or the DLL's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cases/pcp_cases.h"
#include "support/call_script.h"

namespace quorvel::test {

struct PcpCaseOutcome {
    std::vector<std::int32_t> results;
    std::vector<std::int32_t> want_results;
    std::string picture;     // of the checked screen; empty when the case names none
    std::string file_hex;    // of the checked file, or "missing"; empty when none is named
    bool guards_intact = false;
};

// Writes the case's fixtures into `dir`, makes it the current folder for the calls (the
// previous one is restored afterwards) and collects what the case compares.
PcpCaseOutcome run_pcp_file_case(const PcpFileCase& c, const Resolver& resolve, const std::filesystem::path& dir);

}  // namespace quorvel::test
