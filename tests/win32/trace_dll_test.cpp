// trace_dll_test.cpp -- the trace through quorvel.dll: QUORVEL_TRACE set in the process
// environment before the first call, the line of each refusal, and the PCP and bank
// load cases unchanged while it is written.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cases/bank_load_cases.h"
#include "cases/pcp_cases.h"
#include "cases/trace_cases.h"
#include "support/pcp_case_check.h"
#include "support/pcp_case_runner.h"
#include "support/temp_dir.h"
#include "support/trace_case_runner.h"
#include "win32/dll_support.h"

namespace quorvel::test {
namespace {

// A fresh plug-in whose trace goes to trace.txt in a folder of its own; the variable is
// set while the calls run, as a host sets it for the game.
class TracedPlugin {
public:
    TracedPlugin() : file_(traces_.path() / "trace.txt"), plugin_(modules_.path())
    {
        SetEnvironmentVariableW(L"QUORVEL_TRACE", file_.wstring().c_str());
    }
    ~TracedPlugin() { SetEnvironmentVariableW(L"QUORVEL_TRACE", nullptr); }
    TracedPlugin(const TracedPlugin&) = delete;
    TracedPlugin& operator=(const TracedPlugin&) = delete;

    HMODULE module() const noexcept { return plugin_.module(); }
    const std::filesystem::path& file() const noexcept { return file_; }
    Resolver resolver() const
    {
        return [this](const std::string& name) { return operation(plugin_.module(), decorated(name.c_str())); };
    }

private:
    // The plug-in goes first, closing the trace file, and its folder after it.
    const TempDir traces_;
    const TempDir modules_;
    const std::filesystem::path file_;
    const FreshPlugin plugin_;
};

class TraceDll : public testing::TestWithParam<TraceCase> {};

TEST_P(TraceDll, WritesTheReasonOfEachRefusal)
{
    const TraceCase& c = GetParam();
    const TempDir files;
    const TracedPlugin plugin;
    ASSERT_NE(plugin.module(), nullptr) << "LoadLibrary failed: " << GetLastError();
    const TraceCaseOutcome out = run_trace_case(c, plugin.resolver(), files.path(), plugin.file());
    EXPECT_EQ(out.results, c.results);
    EXPECT_EQ(out.lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(Dll, TraceDll, testing::ValuesIn(kTraceCases),
                         [](const auto& i) { return std::string(i.param.name); });

class TracedLoadsDll : public testing::TestWithParam<PcpFileCase> {};

TEST_P(TracedLoadsDll, GiveTheStatusesPicturesAndFilesOfTheCase)
{
    const PcpFileCase& c = GetParam();
    const TempDir files;
    const TracedPlugin plugin;
    ASSERT_NE(plugin.module(), nullptr) << "LoadLibrary failed: " << GetLastError();
    expect_pcp_outcome(c, run_pcp_file_case(c, plugin.resolver(), files.path()));
    // The trace was on: its first call opened the file.
    EXPECT_TRUE(std::filesystem::exists(plugin.file()));
}

INSTANTIATE_TEST_SUITE_P(Pcp, TracedLoadsDll, testing::ValuesIn(kPcpFileCases),
                         [](const auto& i) { return std::string(i.param.name); });
INSTANTIATE_TEST_SUITE_P(BankLoad, TracedLoadsDll, testing::ValuesIn(kBankLoadCases),
                         [](const auto& i) { return std::string(i.param.name); });

// A setting that names what could hold the game up leaves the trace off: a pipe whose
// other end never reads (with the old open it received the line), a device, a folder.
// The calls answer as ever and nothing reaches the pipe.
TEST(TraceDllSetting, OnlyAFileOnADiskIsWritten)
{
    const TempDir dir;
    const std::string pipe_name = "\\\\.\\pipe\\quorvel-trace-" + std::to_string(GetCurrentProcessId());
    const HANDLE pipe = CreateNamedPipeA(pipe_name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_NOWAIT, 1,
                                         4096, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
    for (const std::string& setting : {pipe_name, std::string("NUL"), dir.path().string()}) {
        SetEnvironmentVariableA("QUORVEL_TRACE", setting.c_str());
        {
            const TempDir modules;
            const FreshPlugin plugin(modules.path());
            ASSERT_NE(plugin.module(), nullptr) << "LoadLibrary failed: " << GetLastError();
            const auto put = operation(plugin.module(), decorated("chibi_Put"));
            ASSERT_NE(put, nullptr);
            EXPECT_EQ(put(0, 3, 0, 0), 0) << setting;
            EXPECT_EQ(put(0, 4, 0, 0), 0) << setting;
        }
        SetEnvironmentVariableA("QUORVEL_TRACE", nullptr);
        DWORD waiting = 0;
        // A pipe no client opened answers with an error: nothing was written either way.
        if (PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr)) {
            EXPECT_EQ(waiting, 0u) << setting;
        }
        DisconnectNamedPipe(pipe);
    }
    CloseHandle(pipe);
}

}  // namespace
}  // namespace quorvel::test
