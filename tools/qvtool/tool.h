// tool.h -- what qvtool's commands share: failures, the command line, input and output
// files, pictures and PNG files, and the progress line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image.h"
#include "screen/plane.h"

namespace quorvel::qvtool {

using Bytes = std::vector<std::uint8_t>;

// A file or a value was refused (exit status 1). The message names the file and, where
// there is one, the field and its offset: "title.pcp: offset 47: ...".
struct Failure {
    std::string message;
};

// A wrong command line (exit status 2).
struct UsageError {
    std::string message;
};

[[noreturn]] void fail(const std::string& message);
[[noreturn]] void usage_error(const std::string& message);

// ---- the command line ----------------------------------------------------------------

struct Option {
    const char* name;        // the long name, without "--"
    char letter;             // the short name, or 0
    const char* value_name;  // the value it takes, or nullptr for a flag
};

// A command's options and files, parsed by cxxopts from the command's option table:
// "--name value", "--name=value", "-x value", "-xvalue", switches grouped ("-qf"); "--"
// ends the options; a lone "-" is a file (standard input or output). An empty value is
// refused, so that -o "" never stands for a file.
class Args {
public:
    Args(std::span<const Option> options, std::span<char* const> words);

    bool has(const std::string& name) const { return values_.count(name) != 0; }
    // The last value given, or nothing.
    std::optional<std::string> value(const std::string& name) const;
    // Every value given, in order.
    std::vector<std::string> values(const std::string& name) const;
    const std::vector<std::string>& files() const noexcept { return files_; }

private:
    std::map<std::string, std::vector<std::string>> values_;
    std::vector<std::string> files_;
};

// A decimal integer in [lo, hi] for an option; a usage error otherwise.
std::int64_t parse_number(const std::string& option, const std::string& text, std::int64_t lo, std::int64_t hi);

// ---- files -----------------------------------------------------------------------------

Bytes read_input(const std::string& path);

// Fails unless `path` names a file that can be opened for reading (not a folder).
void require_input(const std::string& path);

// Writes a new file beside `path` and moves it over `path` only once it is written
// whole, so a failure never leaves a partly written file (nor costs an old one).
void write_output(const std::string& path, std::span<const std::uint8_t> bytes);

// `path` with its extension (the part after the last '.' of the file name) replaced.
std::string with_extension(const std::string& path, const std::string& extension);

// The value of -o, or else the input's name with `extension`; a usage error when that
// would be the input itself.
std::string output_or_default(const Args& args, const std::string& input, const std::string& extension);

// Bytes from a file as text: printable ASCII as it is (but for a backslash and `quote`),
// every other byte as \xNN.
std::string printable(std::span<const std::uint8_t> bytes, char quote = 0);

// The value of -o; a usage error "give <what> to write with -o" without it.
std::string required_output(const Args& args, const std::string& what);

// "1234 bytes", "1 byte".
std::string bytes_text(std::uint64_t n);

// ---- pictures ------------------------------------------------------------------------

// One byte a pixel, rows kept bottom-up as host screens and bank slots keep them, so that
// the codec meets the same plane layout it meets in the plug-in.
struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    Bytes rows;                           // bottom row first
    std::vector<qvhost::Rgb> palette;     // the PNG file's palette, when it came from one

    Picture() = default;
    Picture(std::int32_t w, std::int32_t h, std::uint8_t fill = 0);

    screen::Plane plane() noexcept;
    bool same_size(const Picture& other) const noexcept { return width == other.width && height == other.height; }
};

// Reads an indexed (palette) PNG file; any other kind is refused.
Picture read_indexed_png(const std::string& path);

// Writes the picture as an indexed PNG file with the palette given (entries the
// picture's indices need beyond it are added as black, with a warning).
void write_indexed_png(const std::string& path, const Picture& picture, std::vector<qvhost::Rgb> palette);
// The file write_indexed_png() writes, in memory (`path` names it in warnings).
Bytes indexed_png_bytes(const std::string& path, const Picture& picture, std::vector<qvhost::Rgb> palette);

// The palette a decoded picture gets: that of --palette, else of the reference picture,
// else the default palette of a new screen.
std::vector<qvhost::Rgb> palette_for_output(const std::optional<std::string>& palette_file, const Picture* reference);

// ---- progress ------------------------------------------------------------------------

enum class ProgressMode { automatic, on, off };

// --progress / --no-progress of a command's Args.
ProgressMode progress_mode(const Args& args);

// A progress line on stderr for work on many files: rewritten in place on a terminal
// (at most ten times a second), one line per step when asked for with --progress
// elsewhere, nothing otherwise.
class Progress {
public:
    Progress(std::string what, std::size_t total, ProgressMode mode);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void step(std::size_t done, const std::string& item);

private:
    std::string what_;
    std::size_t total_;
    bool terminal_ = false;
    bool lines_ = false;
    bool drawn_ = false;
    std::int64_t last_ms_ = -1000;
};

// Warnings go to stderr and do not change the exit status.
void warn(const std::string& message);

}  // namespace quorvel::qvtool
