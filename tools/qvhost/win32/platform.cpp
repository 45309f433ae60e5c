// platform.cpp (win32) -- quorvel.dll through LoadLibrary, as the interpreter loads it, and
// real windows for the screen records.
//
// Every operation is bound with GetProcAddress by its decorated name (_zuvo_gcopy@16), as
// the interpreter binds them, or by its plain name on request. Each screen gets a
// message-only window: a real window handle that needs no display.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <filesystem>

#include "file_names.h"
#include "files.h"
#include "win32/console_code_page.h"
#include "platform.h"
#include "png_codec.h"

namespace quorvel::qvhost::platform {
namespace {

HMODULE g_dll = nullptr;
std::string g_path;
bool g_plain = false;

std::string dll_beside_host()
{
    // Wide, so that a folder whose UTF-8 name is longer than MAX_PATH bytes still fits.
    wchar_t exe[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    const std::string path = files::name_of(std::filesystem::path(std::wstring(exe, n)));
    const std::size_t slash = path.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "quorvel.dll";
}

LRESULT CALLBACK screen_window_proc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    return DefWindowProcA(window, message, w, l);
}

const char* window_class()
{
    static const char* name = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = screen_window_proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "qvhost_screen";
        RegisterClassA(&wc);
        return "qvhost_screen";
    }();
    return name;
}

void pump_messages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace

const char* build_name() noexcept { return "win32"; }

void prepare_console()
{
    // Text mode would turn every "\n" into "\r\n".
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    static const files::ConsoleCodePage utf8_console;
}

// The plug-in reads its settings from the process environment block, which this sets.
void set_environment(const char* name, const std::string& value)
{
    SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
}

bool load_plugin(const PluginOptions& options, std::string& error)
{
    const std::string path = options.path.empty() ? dll_beside_host() : options.path;
    const std::string mark = options.plain_names ? kPluginMark : std::string("_") + kPluginMark + "@16";
    const auto has_mark = [&mark](HMODULE m) { return GetProcAddress(m, mark.c_str()) != nullptr; };
    // A module already in the process is either the plug-in left from an earlier script
    // or some other library the host itself uses (KERNEL32, say).
    if (const HMODULE earlier = GetModuleHandleA(path.c_str())) {
        error = has_mark(earlier) ? path + " is still loaded from an earlier script; its state would carry over"
                                  : not_the_plugin(path, mark);
        return false;
    }
    g_dll = LoadLibraryA(path.c_str());
    if (g_dll == nullptr) {
        error = "LoadLibrary(" + path + ") failed with error " + std::to_string(GetLastError());
        return false;
    }
    if (!has_mark(g_dll)) {
        FreeLibrary(g_dll);
        g_dll = nullptr;
        error = not_the_plugin(path, mark);
        return false;
    }
    g_path = path;
    g_plain = options.plain_names;
    return true;
}

void unload_plugin()
{
    if (g_dll != nullptr)
        FreeLibrary(g_dll);
    g_dll = nullptr;
}

std::string plugin_description()
{
    const std::size_t slash = g_path.find_last_of("\\/");
    return slash == std::string::npos ? g_path : g_path.substr(slash + 1);
}

plugin::OperationFn find_operation(const std::string& name, std::string& symbol)
{
    symbol = g_plain ? name : "_" + name + "@16";
    if (g_dll == nullptr)
        return nullptr;
    return reinterpret_cast<plugin::OperationFn>(reinterpret_cast<void*>(GetProcAddress(g_dll, symbol.c_str())));
}

void* create_window(std::int32_t width, std::int32_t height)
{
    return CreateWindowExA(0, window_class(), "qvhost screen", WS_OVERLAPPEDWINDOW, 0, 0, width, height, HWND_MESSAGE,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
}

void destroy_window(void* window) { DestroyWindow(static_cast<HWND>(window)); }

void sleep_ms(std::uint32_t ms)
{
    const DWORD start = GetTickCount();
    for (;;) {
        pump_messages();
        const DWORD passed = GetTickCount() - start;
        if (passed >= ms)
            break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - passed, QS_ALLINPUT);
    }
}

bool read_image(const std::string& path, Image& out, std::string& error)
{
    std::vector<std::uint8_t> bytes;
    return read_file(path, bytes, error) && decode_png(bytes, out, error);
}

bool write_png(const std::string& path, const Image& image, std::string& error)
{
    return write_file(path, encode_png(image), error);
}

const char* image_codec_name() noexcept { return "the host's PNG codec over zlib"; }

}  // namespace quorvel::qvhost::platform
