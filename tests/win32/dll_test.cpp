// dll_test.cpp -- quorvel.dll as the host meets it: loaded with LoadLibrary, every operation
// reached by both of its names, the stack as stdcall leaves it, the export and import
// directories and the version resource of the built file, and the shared case tables run
// through the exports on host screen records.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cases/blit_cases.h"
#include "plugin/version.h"
#include "support/call_script.h"
#include "support/dll_cases.h"
#include "win32/dll_support.h"

namespace quorvel::test {
namespace {

constexpr auto& kListed = plugin::kOperationSpecs;

DWORD WINAPI thread_body(LPVOID) { return 7; }

// Calls a stdcall operation through a thunk that records how far the stack pointer moved
// across the call: 0 when the operation removed its 16 bytes of arguments.
extern "C" std::int32_t qv_call_counting_stack(plugin::OperationFn fn, QvSlot a, QvSlot b, QvSlot c, QvSlot d,
                                               std::int32_t* stack_delta);
asm(R"(
    .text
    .globl _qv_call_counting_stack
_qv_call_counting_stack:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    movl %esp, %esi
    pushl 24(%ebp)
    pushl 20(%ebp)
    pushl 16(%ebp)
    pushl 12(%ebp)
    call *8(%ebp)
    movl %esp, %ecx
    subl %esi, %ecx
    movl 28(%ebp), %edx
    movl %ecx, (%edx)
    movl %esi, %esp
    popl %esi
    popl %ebp
    ret
)");

TEST(Dll, LoadsFromBesideTheProgram)
{
    ASSERT_NE(plugin_module(), nullptr) << "LoadLibrary failed: " << GetLastError();
}

TEST(Dll, ExportsExactlyBothNamesOfEveryListedOperation)
{
    const HMODULE dll = plugin_module();
    ASSERT_NE(dll, nullptr);
    const auto& dir = nt_headers(dll)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    const auto* exports = image_at<IMAGE_EXPORT_DIRECTORY>(dll, dir.VirtualAddress);
    EXPECT_STREQ(image_at<char>(dll, exports->Name), "quorvel.dll");

    std::set<std::string> found;
    const auto* names = image_at<DWORD>(dll, exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        found.insert(image_at<char>(dll, names[i]));

    std::set<std::string> want;
    for (const auto& op : kListed) {
        want.insert(op.name);
        want.insert(decorated(op.name));
    }
    EXPECT_EQ(found, want);
    EXPECT_EQ(found.size(), 2 * std::size(kListed));

    for (const auto& op : kListed) {
        const FARPROC plain = GetProcAddress(dll, op.name);
        const FARPROC host = GetProcAddress(dll, decorated(op.name).c_str());
        ASSERT_NE(plain, nullptr) << op.name;
        EXPECT_EQ(plain, host) << op.name << ": both names lead to one entry";
    }
}

TEST(Dll, ImportsOnlySystemLibraries)
{
    const HMODULE dll = plugin_module();
    ASSERT_NE(dll, nullptr);
    const std::set<std::string> allowed = {"kernel32.dll", "msvcrt.dll", "dsound.dll", "winmm.dll", "user32.dll"};
    const auto& dir = nt_headers(dll)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    for (const auto* imp = image_at<IMAGE_IMPORT_DESCRIPTOR>(dll, dir.VirtualAddress); imp->Name != 0; ++imp) {
        std::string name = image_at<char>(dll, imp->Name);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(allowed.count(name)) << "imports " << name;
    }
}

TEST(Dll, EntryRoutineAnswersEveryNotificationWithSuccess)
{
    const HMODULE dll = plugin_module();
    ASSERT_NE(dll, nullptr);
    using Entry = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
    const auto entry = reinterpret_cast<Entry>(reinterpret_cast<const BYTE*>(dll) +
                                               nt_headers(dll)->OptionalHeader.AddressOfEntryPoint);
    EXPECT_TRUE(entry(dll, DLL_THREAD_ATTACH, nullptr));
    EXPECT_TRUE(entry(dll, DLL_THREAD_DETACH, nullptr));

    // A second load and unload of the same module, and a thread's start and end, go
    // through the loader's own notifications.
    HMODULE again = LoadLibraryW(L"quorvel.dll");
    ASSERT_EQ(again, dll);
    HANDLE thread = CreateThread(nullptr, 0, thread_body, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(FreeLibrary(again));
}

TEST(Dll, VersionResourceReadsAsIssued)
{
    const HMODULE dll = plugin_module();
    ASSERT_NE(dll, nullptr);
    wchar_t path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(dll, path, MAX_PATH), 0u);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00000001u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x0007000Cu);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x0007000Cu);

    const auto text = [&](const wchar_t* key) {
        std::wstring query = std::wstring(L"\\StringFileInfo\\041104b0\\") + key;
        wchar_t* value = nullptr;
        UINT chars = 0;
        if (!VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &chars) || value == nullptr)
            return std::wstring(L"<missing>");
        return std::wstring(value);
    };
    EXPECT_EQ(text(L"FileDescription"), L"Hot Soup Processor\u7528\u6A5F\u80FD\u62E1\u5F35Plugin");
    EXPECT_EQ(text(L"FileVersion"), L"0.1.7.12");
    EXPECT_EQ(text(L"ProductVersion"), L"1.0.0.0");
    EXPECT_EQ(text(L"InternalName"), L"Quorvel.DLL");
    EXPECT_EQ(text(L"OriginalFilename"), L"Quorvel.DLL");
    EXPECT_EQ(text(L"ProductName"), L"Quorvel.DLL");
}

TEST(Dll, EveryOperationRemovesItsSixteenBytesOfArguments)
{
    const HMODULE dll = plugin_module();
    ASSERT_NE(dll, nullptr);
    for (const auto& op : kListed)
        for (const std::string& name : {std::string(op.name), decorated(op.name)}) {
            const auto fn = operation(dll, name);
            ASSERT_NE(fn, nullptr) << name;
            std::int32_t delta = -1;
            const std::int32_t result = qv_call_counting_stack(fn, 0, 0, 0, 0, &delta);
            EXPECT_EQ(delta, 0) << name;
            EXPECT_LE(result, 0) << name << ": no operation returns a positive value";
        }
}

class DllCases : public testing::TestWithParam<DllCase> {};

TEST_P(DllCases, DrawExpectedPixelsThroughBothNames)
{
    const DllCase& dc = GetParam();
    const HMODULE dll = plugin_module();
    ASSERT_NE(dll, nullptr);
    for (const bool use_decorated : {true, false}) {
        CallRunner run([&](const std::string& name) {
            const std::string symbol = use_decorated ? decorated(name.c_str()) : name;
            return operation(dll, symbol);
        });
        run.make_screens(dc.c.screens);
        const auto results = run.run(dc.c.calls);
        for (const std::int32_t r : results)
            EXPECT_LE(r, 0);
        if (dc.c.results != nullptr) {
            EXPECT_EQ(results_text(results), dc.c.results);
        }
        EXPECT_EQ(case_picture(run, dc.c), dc.c.want) << (use_decorated ? "decorated" : "plain");
        EXPECT_TRUE(run.guards_intact());
    }
}

INSTANTIATE_TEST_SUITE_P(Dll, DllCases, testing::ValuesIn(all_dll_cases()),
                         [](const auto& i) { return std::string(i.param.table) + "_" + i.param.c.name; });

}  // namespace
}  // namespace quorvel::test
