// platform.cpp (posix) -- the native library through dlopen, windows as tokens.
//
// The host reaches libquorvel.so the way the interpreter reaches quorvel.dll: loaded at
// run time, every operation looked up by its exported name. Unloading and loading it
// again between scripts gives each script a plug-in whose state is as at load.
#include "platform.h"

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace quorvel::qvhost::platform {
namespace {

void* g_library = nullptr;
std::string g_path;

std::string library_beside_host()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "libquorvel.so";
    return (exe.parent_path().parent_path() / "lib" / "libquorvel.so").string();
}

}  // namespace

const char* build_name() noexcept { return "native"; }

void prepare_console() {}

void set_environment(const char* name, const std::string& value)
{
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
}

bool load_plugin(const PluginOptions& options, std::string& error)
{
    if (options.plain_names) {
        error = "--plain-names is for the Windows build; the native library has plain names only";
        return false;
    }
    std::string path = options.path.empty() ? library_beside_host() : options.path;
    // Without a slash dlopen searches the library path instead of opening this file.
    if (path.find('/') == std::string::npos)
        path = "./" + path;
    // A library already in the process is either the plug-in left from an earlier
    // script or some other library the host itself uses (the C library, say).
    if (void* earlier = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        const bool is_plugin = dlsym(earlier, kPluginMark) != nullptr;
        dlclose(earlier);
        error = is_plugin ? path + " is still loaded from an earlier script; its state would carry over"
                          : not_the_plugin(path);
        return false;
    }
    g_library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (g_library == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : ("cannot load " + path);
        return false;
    }
    if (dlsym(g_library, kPluginMark) == nullptr) {
        dlclose(g_library);
        g_library = nullptr;
        error = not_the_plugin(path);
        return false;
    }
    g_path = path;
    return true;
}

void unload_plugin()
{
    if (g_library != nullptr)
        dlclose(g_library);
    g_library = nullptr;
}

std::string plugin_description() { return std::filesystem::path(g_path).filename().string(); }

plugin::OperationFn find_operation(const std::string& name, std::string& symbol)
{
    symbol = name;
    if (g_library == nullptr)
        return nullptr;
    return reinterpret_cast<plugin::OperationFn>(dlsym(g_library, name.c_str()));
}

// A native screen has no window; the record gets a token of its own, so that what needs
// a window (the sound device) finds one, as it does under the interpreter.
void* create_window(std::int32_t, std::int32_t) { return new char('w'); }

void destroy_window(void* window) { delete static_cast<char*>(window); }

void sleep_ms(std::uint32_t ms)
{
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

const char* image_codec_name() noexcept { return "libpng"; }

}  // namespace quorvel::qvhost::platform
