// pack_dll_test.cpp -- packs through quorvel.dll: DPM2 member names (a script's request
// arrives in the process's ANSI code page, the pack stores UTF-8, and the plug-in converts
// the one into the other before it compares), and reads through the runtime's reader.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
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

// A runtime's info record as the 32-bit and 64-bit runtimes lay it out: two 16-bit
// versions, 15 pointers, then read and size in the C calling convention.
struct RuntimeRecord {
    std::int16_t version;
    std::int16_t minor;
    void* unused[15];
    int (*read)(char*, void*, int, int);
    int (*size)(char*);
};

std::map<std::string, std::vector<std::uint8_t>> g_runtime_files;
int g_widest_read = -1;  // the most bytes asked for beyond what the file has left

int runtime_size(char* name)
{
    const auto it = g_runtime_files.find(name);
    return it == g_runtime_files.end() ? -1 : static_cast<int>(it->second.size());
}

// Like the runtime's own reader, it does not stop at the file's end: it fills what it is
// asked for with what would follow in the pack.
int runtime_read(char* name, void* buffer, int count, int offset)
{
    const auto it = g_runtime_files.find(name);
    if (it == g_runtime_files.end())
        return -1;
    const int left = static_cast<int>(it->second.size()) - offset;
    g_widest_read = std::max(g_widest_read, count - left);
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (int i = 0; i < count; ++i)
        out[i] = offset + i < static_cast<int>(it->second.size()) ? it->second[static_cast<std::size_t>(offset + i)] : 0x77;
    return count;
}

TEST(PackDll, TheRuntimesReaderServesLoadsClampedToTheSizeItReports)
{
    const TempDir modules;
    const TempDir files;
    const FreshPlugin plugin(modules.path());
    ASSERT_NE(plugin.module(), nullptr) << "LoadLibrary failed: " << GetLastError();
    const CurrentFolder here(files.path());
    const auto streams = build_fixtures("a = pcp QV00 2 1 0 0A 0B; b = pcp QV01 2 1 0 14 15");
    g_runtime_files = {{"title.pcp", streams.at("a")}};
    files.write("title.pcp", streams.at("b"));

    const plugin::OperationFn host = operation(plugin.module(), decorated("zuvo_dpmhost"));
    const plugin::OperationFn load = operation(plugin.module(), decorated("zuvo_PCP2Load"));
    ASSERT_NE(host, nullptr);
    GuardedScreen screen(2, 3, 1, 0);

    RuntimeRecord unknown{0x2600, 0, {}, runtime_read, runtime_size};
    EXPECT_EQ(host(reinterpret_cast<QvSlot>(&unknown), 0, 0, 0), -1) << "a record of a version it does not know";
    EXPECT_EQ(load(screen.slot(), text("title.pcp"), 0, text("")), 0);
    EXPECT_EQ(screen.picture(0, 0, 2, 1), "20 21") << "the plug-in's own reader: the disk";

    RuntimeRecord record{0x370C, 12, {}, runtime_read, runtime_size};
    EXPECT_EQ(host(reinterpret_cast<QvSlot>(&record), 0, 0, 0), 0);
    screen.set_cursor(0, 1);
    EXPECT_EQ(load(screen.slot(), text("title.pcp"), 0, text("")), 0);
    EXPECT_EQ(screen.picture(0, 1, 2, 1), "10 11") << "the runtime's file";
    EXPECT_LE(g_widest_read, 0) << "a read asked for more than the file has left";
    screen.set_cursor(0, 2);
    EXPECT_EQ(load(screen.slot(), text("other.pcp"), 0, text("")), 0);
    EXPECT_EQ(screen.picture(0, 2, 2, 1), "0 0") << "a name the runtime has no size for is not there";
    EXPECT_TRUE(screen.guards_intact());
}

}  // namespace
}  // namespace quorvel::test
