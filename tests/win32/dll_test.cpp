// dll_test.cpp -- quorvel.dll as the host meets it: loaded with LoadLibrary, every operation
// reached by both of its names, the stack as stdcall leaves it (32-bit x86) and the slots
// as the x64 convention fills them, the headers, export and import directories and the
// version resource of the built file, and the shared case tables run through the exports
// on host screen records, also on records written at the host's raw offsets.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cases/blit_cases.h"
#include "plugin/version.h"
#include "support/call_script.h"
#include "support/dll_cases.h"
#include "support/guarded_screen.h"
#include "support/host_record.h"
#include "win32/dll_support.h"
#include "win32/pe_exports.h"

namespace quorvel::test {
namespace {

constexpr auto& kListed = plugin::kOperationSpecs;
constexpr bool kWideSlots = sizeof(QvSlot) == 8;

DWORD WINAPI thread_body(LPVOID) { return 7; }

#if defined(__i386__)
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
#endif

// The names of every listed operation, both forms.
std::set<std::string> listed_names()
{
    std::set<std::string> want;
    for (const auto& op : kListed) {
        want.insert(op.name);
        want.insert(decorated(op.name));
    }
    return want;
}

std::wstring module_path(HMODULE module)
{
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    return std::wstring(path, n);
}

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

    EXPECT_EQ(found, listed_names());
    EXPECT_EQ(found.size(), 2 * std::size(kListed));

    for (const auto& op : kListed) {
        const FARPROC plain = GetProcAddress(dll, op.name);
        const FARPROC host = GetProcAddress(dll, decorated(op.name).c_str());
        ASSERT_NE(plain, nullptr) << op.name;
        EXPECT_EQ(plain, host) << op.name << ": both names lead to one entry";
    }
}

TEST(Dll, HeadersAreThoseOfADllOfThisProgramsWidth)
{
    const HMODULE dll = plugin_module();
    ASSERT_NE(dll, nullptr);
    const IMAGE_NT_HEADERS* nt = nt_headers(dll);
    EXPECT_EQ(nt->Signature, IMAGE_NT_SIGNATURE);
    EXPECT_EQ(nt->FileHeader.Machine, kWideSlots ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(nt->OptionalHeader.Magic, kWideSlots ? IMAGE_NT_OPTIONAL_HDR64_MAGIC : IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    EXPECT_EQ(nt->FileHeader.SizeOfOptionalHeader, sizeof(IMAGE_OPTIONAL_HEADER));
    EXPECT_NE(nt->FileHeader.Characteristics & IMAGE_FILE_DLL, 0);
}

// The export table read from the file on disk, without the loader, is the one the loaded
// module shows; and the other width's build of the plug-in, when it has been built beside
// this one (QV_PEER_DLL), exports exactly the same names, so that one declarations file
// serves both runtimes.
TEST(Dll, FileExportsTheListedNamesAsThePeerBuildDoes)
{
    const HMODULE dll = plugin_module();
    ASSERT_NE(dll, nullptr);
    const PeExports own = read_pe_exports(module_path(dll));
    ASSERT_TRUE(own.error.empty()) << own.error;
    EXPECT_EQ(own.wide, kWideSlots);
    EXPECT_EQ(own.dll_name, "quorvel.dll");
    EXPECT_EQ(own.names, listed_names());

    const wchar_t* peer = _wgetenv(L"QV_PEER_DLL");
    if (peer == nullptr || *peer == L'\0' || GetFileAttributesW(peer) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no build of the other width beside this one";
    const std::filesystem::path peer_path(peer);
    const PeExports other = read_pe_exports(peer_path);
    ASSERT_TRUE(other.error.empty()) << peer_path.string() << ": " << other.error;
    EXPECT_NE(other.wide, own.wide) << peer_path.string() << " is of this build's own width";
    EXPECT_EQ(other.dll_name, own.dll_name);
    EXPECT_EQ(other.names, own.names);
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

// Every operation through both names, with empty slots: no positive result and, on 32-bit
// x86, the stack as it was (each operation removes its 16 bytes of arguments).
TEST(Dll, EveryOperationAnswersThroughBothNames)
{
    const HMODULE dll = plugin_module();
    ASSERT_NE(dll, nullptr);
    for (const auto& op : kListed)
        for (const std::string& name : {std::string(op.name), decorated(op.name)}) {
            const auto fn = operation(dll, name);
            ASSERT_NE(fn, nullptr) << name;
#if defined(__i386__)
            std::int32_t delta = -1;
            const std::int32_t result = qv_call_counting_stack(fn, 0, 0, 0, 0, &delta);
            EXPECT_EQ(delta, 0) << name;
#else
            const std::int32_t result = fn(0, 0, 0, 0);
#endif
            EXPECT_LE(result, 0) << name << ": no operation returns a positive value";
        }
}

// Each of the four slots (on x64 the four argument registers) carries its own value to
// the operation: a screen record's address in the first, integers in the others, also
// negative ones as the host sign-extends them, and only their low 32 bits count (a
// 32-bit build sees just those bits).
struct SlotCase {
    const char* name;
    std::uint64_t width, height, colour;  // slots 2 to 4, as the host leaves them
    const char* want;                    // the 6 x 3 screen afterwards, cursor at (1, 0)
};

constexpr SlotCase kSlotCases[] = {
    {"plain_values", 3, 2, 9, "0 0 9 0 0 0 / 0 9 0 9 0 0 / 0 0 0 0 0 0"},
    {"colour_minus1_sign_extended", 3, 2, ~std::uint64_t{0}, "0 0 255 0 0 0 / 0 255 0 255 0 0 / 0 0 0 0 0 0"},
    {"negative_width_sign_extended", ~std::uint64_t{2}, 2, 9, "0 0 0 0 0 0 / 0 0 0 0 0 0 / 0 0 0 0 0 0"},
    {"high_bits_above_each_integer", 0xFFFFFFFF00000004u, 0x8000000000000003u, 0x1234567800000107u,
     "0 0 7 0 7 0 / 0 7 0 7 0 0 / 0 0 7 0 7 0"},
};

TEST(Dll, EachSlotCarriesItsOwnArgument)
{
    const auto meshbox = host_op("zuvo_MeshBOX");
    ASSERT_NE(meshbox, nullptr);
    for (const SlotCase& c : kSlotCases) {
        GuardedScreen screen(6, 3);
        screen.set_cursor(1, 0);
        EXPECT_EQ(meshbox(screen.slot(), static_cast<QvSlot>(c.width), static_cast<QvSlot>(c.height),
                          static_cast<QvSlot>(c.colour)),
                  0)
            << c.name;
        EXPECT_EQ(screen.picture(), c.want) << c.name;
        EXPECT_TRUE(screen.guards_intact()) << c.name;
    }
}

class DllCases : public testing::TestWithParam<DllCase> {};

// The ways a case reaches the plug-in: by either name, on records at the host's raw
// offsets, and (where slots are wider) with garbage above every integer's low 32 bits.
struct CasePass {
    const char* name;
    bool decorated_names;
    SlotForm form;
};

std::vector<CasePass> case_passes()
{
    std::vector<CasePass> passes = {
        {"decorated", true, {}},
        {"plain", false, {}},
        {"raw host records", true, {.raw_records = true, .int_high_bits = {}}},
    };
    if (kWideSlots)
        passes.push_back({"high bits above integers", true, {.raw_records = false, .int_high_bits = 0xA5A5A5A5u}});
    return passes;
}

TEST_P(DllCases, DrawExpectedPixelsInEveryPass)
{
    const DllCase& dc = GetParam();
    const HMODULE dll = plugin_module();
    ASSERT_NE(dll, nullptr);
    for (const CasePass& pass : case_passes()) {
        SCOPED_TRACE(pass.name);
        CallRunner run(
            [&](const std::string& name) {
                return operation(dll, pass.decorated_names ? decorated(name.c_str()) : name);
            },
            pass.form);
        run.make_screens(dc.c.screens);
        const auto results = run.run(dc.c.calls);
        for (const std::int32_t r : results)
            EXPECT_LE(r, 0);
        if (dc.c.results != nullptr) {
            EXPECT_EQ(results_text(results), dc.c.results);
        }
        EXPECT_EQ(case_picture(run, dc.c), dc.c.want);
        EXPECT_TRUE(run.guards_intact());
    }
}

INSTANTIATE_TEST_SUITE_P(Dll, DllCases, testing::ValuesIn(all_dll_cases()),
                         [](const auto& i) { return std::string(i.param.table) + "_" + i.param.c.name; });

}  // namespace
}  // namespace quorvel::test
