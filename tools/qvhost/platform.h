// platform.h -- what the host needs of its platform. Each build compiles one folder:
// posix/ (the native library through dlopen, PNG through libpng) or win32/ (quorvel.dll
// through LoadLibrary, PNG through the codec over zlib, real windows).
#pragma once

#include <cstdint>
#include <string>

#include "image.h"
#include "image_files.h"
#include "plugin/operation_specs.h"

namespace quorvel::qvhost::platform {

struct PluginOptions {
    std::string path;          // the library to load; empty: the one beside the host
    bool plain_names = false;  // bind zuvo_gcopy rather than _zuvo_gcopy@16 (Windows only)
};

// "native" or "win32", for messages.
const char* build_name() noexcept;

// Prepares standard output and error (binary mode on Windows, so that transcripts have
// the same bytes on every build).
void prepare_console();

// Sets (or with an empty value removes) a variable of the process environment, where a
// plug-in loaded afterwards reads it.
void set_environment(const char* name, const std::string& value);

// The export every build of the plug-in has, by which a library is known to be it.
inline constexpr const char* kPluginMark = "zuvo_fset";

// The reason given for a library that loads but is not the plug-in; `symbol` is the
// name looked up for kPluginMark.
inline std::string not_the_plugin(const std::string& path, const std::string& symbol = kPluginMark)
{
    return path + " is not the quorvel plug-in: it has no " + symbol;
}

// Loads the plug-in afresh, so that a script meets it with all its state as at load.
// Returns false with a reason when it cannot be loaded, when it is some other library
// (it lacks kPluginMark), or when an earlier load is still in memory (its state would
// carry over).
bool load_plugin(const PluginOptions& options, std::string& error);
void unload_plugin();
// What was loaded, for messages.
std::string plugin_description();

// The entry of an operation by its plain name, resolved the way this build binds it;
// nullptr when the plug-in has no such export. `symbol` receives the name looked up.
plugin::OperationFn find_operation(const std::string& name, std::string& symbol);

// A window for a screen record (+52); natively a token that stands for one.
void* create_window(std::int32_t width, std::int32_t height);
void destroy_window(void* window);

// Waits, keeping the host's windows answering their messages.
void sleep_ms(std::uint32_t ms);

// How this build reads and writes images, for --help.
const char* image_codec_name() noexcept;

}  // namespace quorvel::qvhost::platform
