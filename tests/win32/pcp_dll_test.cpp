// pcp_dll_test.cpp -- the PCP file cases through quorvel.dll: files on disk and in packs,
// containers, savers and image bank slots loaded from them, each case with a plug-in
// whose state is as it is at load.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cases/bank_load_cases.h"
#include "cases/depth_cases.h"
#include "cases/pcp_cases.h"
#include "support/pcp_case_check.h"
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

}  // namespace
}  // namespace quorvel::test
