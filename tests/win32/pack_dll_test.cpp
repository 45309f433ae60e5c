// pack_dll_test.cpp -- DPM2 member names through quorvel.dll: a script's request arrives
// in the process's ANSI code page, the pack stores UTF-8, and the plug-in converts the
// one into the other before it compares.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "support/file_fixtures.h"
#include "support/guarded_screen.h"
#include "support/pack_writer.h"
#include "support/temp_dir.h"
#include "win32/dll_support.h"

namespace quorvel::test {
namespace {

QvSlot text(const std::string& s) { return reinterpret_cast<QvSlot>(s.c_str()); }

// The name in the ANSI code page, or "" when the code page cannot write it.
std::string ansi_of(const wchar_t* name)
{
    char out[260] = {};
    BOOL lossy = FALSE;
    const bool utf8 = GetACP() == CP_UTF8;
    if (WideCharToMultiByte(CP_ACP, 0, name, -1, out, sizeof out, nullptr, utf8 ? nullptr : &lossy) <= 0 || lossy)
        return "";
    return out;
}

TEST(PackDll, ANonAsciiRequestInTheAnsiCodePageFindsItsUtf8Member)
{
    const std::string request = ansi_of(L"\u00e9t\u00e9/Caf\u00e9.PCP");
    if (request.empty())
        GTEST_SKIP() << "code page " << GetACP() << " has no e with an acute accent";
    const TempDir modules;
    const TempDir files;
    const FreshPlugin plugin(modules.path());
    ASSERT_NE(plugin.module(), nullptr) << "LoadLibrary failed: " << GetLastError();
    const CurrentFolder here(files.path());

    const auto streams = build_fixtures("a = pcp QV00 2 1 0 0A 0B; b = pcp QV01 2 1 0 14 15");
    PackLayout layout;
    layout.dpm2 = true;
    layout.prefix_bytes = 2048;
    files.write("game.exe", build_pack({{"\xc3\xa9t\xc3\xa9/caf\xc3\xa9.pcp", streams.at("a")}}, layout));
    // The same name on disk, as the file system spells it, holds the other picture.
    write_file_bytes(files.path() / std::filesystem::path(L"\u00e9t\u00e9.pcp"), streams.at("b"));

    const plugin::OperationFn load = operation(plugin.module(), decorated("zuvo_PCP2Load"));
    ASSERT_NE(load, nullptr);
    GuardedScreen screen(2, 2, 1, 0);
    EXPECT_EQ(load(screen.slot(), text(request), 0, text("game.exe,2048")), 0);
    EXPECT_EQ(screen.picture(0, 0, 2, 1), "10 11") << "code page " << GetACP();
    // A name the pack does not hold goes to the disk in the same encoding.
    screen.set_cursor(0, 1);
    EXPECT_EQ(load(screen.slot(), text(ansi_of(L"\u00e9t\u00e9.pcp")), 0, text("")), 0);
    EXPECT_EQ(screen.picture(0, 1, 2, 1), "20 21");
    EXPECT_TRUE(screen.guards_intact());
}

}  // namespace
}  // namespace quorvel::test
