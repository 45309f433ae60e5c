// trace_fixture.h -- the trace tests' fixture: every subsystem as at load, the trace into
// a file of its own folder, and calls run in a folder of their own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/trace.h"
#include "support/call_script.h"
#include "support/file_fixtures.h"
#include "support/native_ops.h"
#include "support/temp_dir.h"

namespace quorvel::test {

class TraceTest : public testing::Test {
protected:
    void SetUp() override { reset_all_state(); }
    void TearDown() override { reset_all_state(); }

    // Starts the trace into trace.txt of a folder of its own.
    std::filesystem::path trace_to_file()
    {
        const std::filesystem::path file = trace_dir_.path() / "trace.txt";
        trace::configure(file.string().c_str());
        return file;
    }

    // Runs calls in a folder of their own (files written there first).
    std::string run(const std::string& calls, const char* files = "")
    {
        write_fixtures(files, files_.path());
        const CurrentFolder in_dir(files_.path());
        CallRunner runner(native_op);
        runner.make_screens("dst 3x1 fill 9");
        return results_text(runner.run(calls));
    }

    TempDir trace_dir_;
    TempDir files_;
};

}  // namespace quorvel::test
