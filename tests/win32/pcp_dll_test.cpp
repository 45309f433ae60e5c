// pcp_dll_test.cpp -- the PCP file cases through quorvel.dll: files on disk and in packs,
// containers, savers and image bank slots loaded from them, each case with a plug-in
// whose state is as it is at load.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cases/bank_load_cases.h"
#include "cases/depth_cases.h"
#include "cases/pcp_cases.h"
#include "support/pcp_case_check.h"
#include "support/guarded_screen.h"
#include "support/pcp_case_runner.h"
#include "support/temp_dir.h"
#include "win32/dll_support.h"

namespace quorvel::test {
namespace {

class PcpDll : public testing::TestWithParam<PcpFileCase> {};

TEST_P(PcpDll, GivesTheStatusesPicturesAndFilesOfTheCase)
{
    const PcpFileCase& c = GetParam();
    const TempDir modules;
    const TempDir files;
    const FreshPlugin plugin(modules.path());
    ASSERT_NE(plugin.module(), nullptr) << "LoadLibrary failed: " << GetLastError();
    ASSERT_NE(plugin.module(), plugin_module());
    const PcpCaseOutcome out = run_pcp_file_case(
        c, [&plugin](const std::string& name) { return operation(plugin.module(), decorated(name.c_str())); },
        files.path());
    expect_pcp_outcome(c, out);
}

INSTANTIATE_TEST_SUITE_P(Dll, PcpDll, testing::ValuesIn(kPcpFileCases),
                         [](const auto& i) { return std::string(i.param.name); });
INSTANTIATE_TEST_SUITE_P(BankLoad, PcpDll, testing::ValuesIn(kBankLoadCases),
                         [](const auto& i) { return std::string(i.param.name); });
INSTANTIATE_TEST_SUITE_P(Depth, PcpDll, testing::ValuesIn(kDepthCases),
                         [](const auto& i) { return std::string(i.param.name); });

// What a save leaves of other saves' scratch files of its target (the tag b3879753 names
// old.pcp): a file that a running save holds open stays, as does one of a process that
// still runs; a killed process's file that nobody holds goes.
TEST(PcpDllScratch, ASaveRemovesOnlyWhatKilledSavesLeft)
{
    const TempDir modules;
    const TempDir files;
    const FreshPlugin plugin(modules.path());
    ASSERT_NE(plugin.module(), nullptr) << "LoadLibrary failed: " << GetLastError();
    const auto save = operation(plugin.module(), decorated("zuvo_PCPSaveA"));
    ASSERT_NE(save, nullptr);

    // A process that runs (suspended, so that it does nothing) and one that has ended.
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION running{};
    wchar_t command[] = L"cmd.exe /c exit";
    ASSERT_TRUE(CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si,
                               &running))
        << GetLastError();
    char name[64];
    std::snprintf(name, sizeof name, ".~qvb3879753-%lx-0.tmp", static_cast<unsigned long>(running.dwProcessId));
    const std::string of_running = name;
    const std::string held = ".~qvb3879753-3ffffff0-0.tmp", killed = ".~qvb3879753-3ffffff4-1.tmp";
    for (const std::string& n : {of_running, held, killed})
        write_file_bytes(files.path() / n, {1, 2});
    const HANDLE hold = CreateFileW((files.path() / held).wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hold, INVALID_HANDLE_VALUE);

    GuardedScreen screen(2, 2);
    const std::string target = (files.path() / "old.pcp").string();
    EXPECT_EQ(save(screen.slot(), reinterpret_cast<QvSlot>(target.c_str()), 2, 2), -1);
    EXPECT_TRUE(std::filesystem::exists(files.path() / of_running));
    EXPECT_TRUE(std::filesystem::exists(files.path() / held));
    EXPECT_FALSE(std::filesystem::exists(files.path() / killed));

    // Once the process has ended and the file is let go, the next save removes both.
    CloseHandle(hold);
    TerminateProcess(running.hProcess, 0);
    WaitForSingleObject(running.hProcess, 5000);
    CloseHandle(running.hThread);
    CloseHandle(running.hProcess);
    EXPECT_EQ(save(screen.slot(), reinterpret_cast<QvSlot>(target.c_str()), 2, 2), -1);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(files.path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"old.pcp"});
}

// A game saving one file over and over searches its folder at the first save only: a
// killed save's file that turns up later stays until the plug-in's next load (the game's
// next run), whose first save removes it.
TEST(PcpDllScratch, TheFolderIsSearchedAtEachLoadsFirstSaveOfAFile)
{
    const TempDir first_modules, next_modules, files;
    GuardedScreen screen(2, 2);
    const std::string target = (files.path() / "old.pcp").string();
    const QvSlot name = reinterpret_cast<QvSlot>(target.c_str());
    const std::string killed = ".~qvb3879753-3ffffff4-1.tmp";
    {
        const FreshPlugin plugin(first_modules.path());
        ASSERT_NE(plugin.module(), nullptr) << "LoadLibrary failed: " << GetLastError();
        const auto save = operation(plugin.module(), decorated("zuvo_PCPSaveA"));
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save(screen.slot(), name, 2, 2), -1);
        write_file_bytes(files.path() / killed, {1, 2});
        EXPECT_EQ(save(screen.slot(), name, 2, 2), -1);
        EXPECT_TRUE(std::filesystem::exists(files.path() / killed));
    }
    const FreshPlugin plugin(next_modules.path());
    ASSERT_NE(plugin.module(), nullptr) << "LoadLibrary failed: " << GetLastError();
    const auto save = operation(plugin.module(), decorated("zuvo_PCPSaveA"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save(screen.slot(), name, 2, 2), -1);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(files.path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"old.pcp"});
}

}  // namespace
}  // namespace quorvel::test
