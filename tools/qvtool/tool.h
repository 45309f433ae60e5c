// tool.h -- what qvtool's commands share: failures, the command line, input and output
// files, pictures and PNG files, and the progress line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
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

// The whole file, or standard input for "-".
Bytes read_input(const std::string& path);

// Fails unless `path` names a file that can be opened for reading (not a folder); "-"
// (standard input) passes.
void require_input(const std::string& path);

// Writes a new file beside `path` and moves it over `path` only once it is written
// whole, so a failure never leaves a partly written file (nor costs an old one). "-"
// writes to standard output.
void write_output(const std::string& path, std::span<const std::uint8_t> bytes);

// `path` with its extension (the part after the last '.' of the file name) replaced.
std::string with_extension(const std::string& path, const std::string& extension);

// The value of -o, or else the input's name with `extension`; a usage error when that
// would be the input itself.
std::string output_or_default(const Args& args, const std::string& input, const std::string& extension);

// The rules every output meets before anything is written: never one of the `inputs`
// (not even with --force); an existing file only with --force; a name that ends in
// none of `extensions` (".png", ...) only with --force; `kind` ("a PCP image") names
// what is written in the message. "-" (standard output) meets them.
void check_output(const Args& args, const std::string& output, const std::vector<std::string>& inputs,
                  const char* kind, std::initializer_list<const char*> extensions);

// Bytes from a file as text: printable ASCII, and the characters of bytes that are all
// UTF-8 text, as they are (but for a backslash and `quote`), every other byte as \xNN.
std::string printable(std::span<const std::uint8_t> bytes, char quote = 0);

// The value of -o; a usage error "give <what> to write with -o" without it.
std::string required_output(const Args& args, const std::string& what);

// "1234 bytes", "1 byte".
std::string bytes_text(std::uint64_t n);

// The success line of a command, on standard output, unless --quiet was given or the
// command's output itself goes to standard output.
void report(const Args& args, const std::string& line);

// ---- pictures ------------------------------------------------------------------------

// One byte a pixel, rows kept bottom-up as host screens and bank slots keep them, so that
// the codec meets the same plane layout it meets in the plug-in.
struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    Bytes rows;                           // bottom row first
    std::vector<qvhost::Rgb> palette;     // the file's palette, when it came from one
    Bytes alpha;                          // the palette's opacity (PNG tRNS), when it had one

    Picture() = default;
    Picture(std::int32_t w, std::int32_t h, std::uint8_t fill = 0);

    screen::Plane plane() noexcept;
    bool same_size(const Picture& other) const noexcept { return width == other.width && height == other.height; }
};

// A palette for pictures: the colours and the opacity of the first entries.
struct PaletteFile {
    std::vector<qvhost::Rgb> colours;
    Bytes alpha;
};

// Reads a palette: that of an indexed picture (PNG, BMP, GIF, PCX), a JASC-PAL text file,
// or 768 bytes of red, green, blue (a raw .pal or .act file, 772 with a count behind).
PaletteFile read_palette(const std::string& path);

// How full-colour and gray inputs become indices: --palette FILE, --dither and --key INDEX.
struct Mapping {
    std::optional<std::string> file;
    std::optional<PaletteFile> palette;
    bool dither = false;
    // The index transparent pixels take (those under half opacity); no other pixel takes it.
    std::optional<std::uint8_t> key;
};

// Pixels of under half opacity count as transparent: with --key they take the key index,
// the others their colour's.
inline constexpr std::uint8_t kTransparentBelow = 128;
Mapping mapping_of(const Args& args);

// Reads a picture (PNG of any colour type, BMP, GIF's first frame, PCX; told apart by
// their first bytes). Indexed inputs keep their indices and palette exactly; full-colour
// and gray ones are mapped onto the mapping's palette, refused without one.
Picture read_picture(const std::string& path, const Mapping& mapping);
// True when the file begins as a PNG, BMP, GIF or PCX file does.
bool is_picture_file(const std::string& path);
// Every frame of a GIF file, as each is shown; one picture for the other formats.
std::vector<Picture> read_frames(const std::string& path, const Mapping& mapping);

// Maps RGB pixels (rows top first) onto a palette: a colour the palette holds takes its
// (lowest) index, any other the nearest by squared distance, the lowest index on a tie;
// with `dither`, the error of each pixel spreads to its neighbours (Floyd-Steinberg), and
// exact colours stay exact only where no error reaches them. With a `key` index, pixels
// whose `opacity` (one a pixel, or none) is under kTransparentBelow take the key and pass
// no error on, and no other pixel takes it, not even one of the key's own colour.
Bytes map_to_palette(std::span<const std::uint8_t> rgb, std::int32_t width, std::int32_t height,
                     const std::vector<qvhost::Rgb>& palette, bool dither,
                     std::span<const std::uint8_t> opacity = {}, std::optional<std::uint8_t> key = {});

// The picture as an indexed file in the format its name asks for: ".bmp" an 8-bit BMP
// file, anything else PNG (with tRNS when the palette has opacity). Entries the picture's
// indices need beyond the palette are added as black, with a warning.
Bytes picture_file(const std::string& path, const Picture& picture, PaletteFile palette);

// The palette a decoded picture gets: that of --palette, else of the reference picture,
// else the default palette of a new screen (with a warning: its colours are not the game's).
PaletteFile palette_for_output(const std::optional<std::string>& palette_file, const Picture* reference,
                               const std::string& output);

// ---- progress ------------------------------------------------------------------------

enum class ProgressMode { automatic, on, off };

// --progress / --no-progress of a command's Args.
ProgressMode progress_mode(const Args& args);

// A progress line on stderr for work on many files: rewritten in place on a terminal
// (at most ten times a second) and erased when the work is done, one line per step when
// asked for with --progress elsewhere, nothing otherwise. Call done() before printing
// the result, so that it never shares the line.
class Progress {
public:
    Progress(std::string what, std::size_t total, ProgressMode mode);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void step(std::size_t done, const std::string& item);
    // Erases the line on a terminal (also at the end of the object's life).
    void done();

private:
    // What ends a line of `written` characters so that nothing of a longer one before it shows.
    std::string erase_to_end(std::size_t written) const;

    std::string what_;
    std::size_t total_;
    std::size_t shown_ = 0;
    bool terminal_ = false;
    bool lines_ = false;
    bool drawn_ = false;
    std::int64_t last_ms_ = -1000;
};

// Warnings go to stderr and do not change the exit status.
void warn(const std::string& message);

}  // namespace quorvel::qvtool
