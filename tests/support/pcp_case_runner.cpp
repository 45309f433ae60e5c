// pcp_case_runner.cpp -- one PCP file case in a folder of its own.
#include "support/pcp_case_runner.h"

#include <sstream>

#include "support/file_fixtures.h"
#include "support/qvx_writer.h"
#include "support/temp_dir.h"

namespace quorvel::test {

// Carries one case from its fixture text to a collected outcome and leaves the comparing to the
// caller. The files must exist and the folder must be current before the calls run; picture, file
// and guards are read only afterwards.
PcpCaseOutcome run_pcp_file_case(const PcpFileCase& c, const Resolver& resolve, const std::filesystem::path& dir)
{
    PcpCaseOutcome out;
    std::istringstream want(c.results);
    // "0 -1 0" becomes three values; reading stops at the first word that is not a number.
    for (std::int32_t v; want >> v;)
        out.want_results.push_back(v);

    write_fixtures(c.files, dir);
    const CurrentFolder in_dir(dir);
    CallRunner run(resolve);
    run.make_screens(c.screens);
    out.results = run.run(c.calls);
    if (c.want != nullptr)
        out.picture = run.screen(c.check).picture();
    if (c.file != nullptr) {
        const std::filesystem::path f = dir / c.file;
        out.file_hex = std::filesystem::exists(f) ? to_hex(read_file_bytes(f)) : "missing";
    }
    out.guards_intact = run.guards_intact();
    return out;
}

}  // namespace quorvel::test
