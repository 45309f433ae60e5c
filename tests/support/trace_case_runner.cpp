// trace_case_runner.cpp -- one trace case in a folder of its own.
#include "support/trace_case_runner.h"

#include <fstream>
#include <sstream>

#include "support/file_fixtures.h"
#include "support/temp_dir.h"

namespace quorvel::test {

// Writes a case's fixtures, runs its calls and then collects the trace text. A file that cannot be
// opened reads as an empty string.
std::string read_text_file(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TraceCaseOutcome run_trace_case(const TraceCase& c, const Resolver& resolve, const std::filesystem::path& dir,
                                const std::filesystem::path& trace_file)
{
    write_fixtures(c.files, dir);
    TraceCaseOutcome out;
    {
        // The inner scope destroys the runner, then restores the previous folder, both before the
        // trace file is read.
        const CurrentFolder in_dir(dir);
        CallRunner run(resolve);
        run.make_screens(c.screens);
        out.results = results_text(run.run(c.calls));
    }
    out.lines = read_text_file(trace_file);
    return out;
}

}  // namespace quorvel::test
