// tool.cpp -- qvtool's shared pieces: the command line, files, pictures.
#include "tool.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <cxxopts.hpp>

#include "file_names.h"
#include "files.h"
#include "art_files.h"
#include "png_codec.h"
#include "common/replace_file.h"

namespace quorvel::qvtool {

// Throws and does not return, as usage_error below does too, so callers write no return after it
// and the statements that follow may rely on the check having passed.
void fail(const std::string& message) { throw Failure{message}; }

void usage_error(const std::string& message) { throw UsageError{message}; }

void warn(const std::string& message) { std::fprintf(stderr, "qvtool: warning: %s\n", message.c_str()); }

// ---- the command line ----------------------------------------------------------------

namespace {

// The option a parser message names, between its quotation marks.
std::string named_in(const std::string& message)
{
    // The parser quotes a name in curly marks or in plain ones depending on how it was built. The
    // curly pair is tried first, as UTF-8 bytes. A message with ‘force’ in it gives force.
    static const char* const kOpen[] = {"\xE2\x80\x98", "'"};   // ‘ and '
    static const char* const kClose[] = {"\xE2\x80\x99", "'"};  // ’ and '
    for (std::size_t q = 0; q < 2; ++q) {
        const std::size_t from = message.find(kOpen[q]);
        if (from == std::string::npos)
            continue;
        const std::size_t start = from + std::strlen(kOpen[q]);
        const std::size_t end = message.find(kClose[q], start);
        if (end != std::string::npos)
            return message.substr(start, end - start);
    }
    // Without a complete pair of marks the whole message stands in for the name, so the user still
    // sees what the parser said.
    return message;
}

// Puts a name back in the form the user types: "f" becomes "-f", "force" becomes "--force".
std::string shown(const std::string& name) { return (name.size() == 1 ? "-" : "--") + name; }

}  // namespace

// Builds a parser from the option table, runs it over the words and copies what it found into
// values_ and files_, so nothing of the parser outlives the constructor. Each parser exception is
// turned into a usage_error in the tool's own wording.
Args::Args(std::span<const Option> options, std::span<char* const> words)
{
    cxxopts::Options parser("qvtool");
    auto add = parser.add_options();
    for (const Option& o : options) {
        // The parser takes both spellings in one text, as "f,force"; an option without a letter
        // passes its long name alone.
        const std::string names = o.letter != 0 ? std::string(1, o.letter) + "," + o.name : std::string(o.name);
        if (o.value_name != nullptr)
            add(names, "", cxxopts::value<std::vector<std::string>>());
        else
            add(names, "", cxxopts::value<bool>());
    }
    // Words that belong to no option are gathered under this internal name, which is how the
    // parser hands over positional arguments. They end up in files_.
    add("qvtool-files", "", cxxopts::value<std::vector<std::string>>());
    parser.parse_positional({"qvtool-files"});

    // The parser skips the first word as the program's name, so one is supplied here. The other
    // pointers are borrowed from words and are used only during the parse.
    std::vector<const char*> argv = {"qvtool"};
    for (char* const w : words)
        argv.push_back(w);
    // Finds the table entry for a name out of an error message, which may be the long name or the
    // letter. A null result only means that the message below goes without the kind of value.
    const auto find = [&](const std::string& name) -> const Option* {
        for (const Option& o : options)
            if (name == o.name || (name.size() == 1 && o.letter == name[0]))
                return &o;
        return nullptr;
    };
    try {
        const cxxopts::ParseResult result = parser.parse(static_cast<int>(argv.size()), argv.data());
        for (const Option& o : options) {
            if (result.count(o.name) == 0)
                continue;
            // A switch that is on is stored as one empty text, so that its name has an entry in
            // values_. One given as --name=false is left out, as if it had not been given.
            if (o.value_name == nullptr) {
                if (result[o.name].as<bool>())
                    values_[o.name].push_back("");
                continue;
            }
            for (const std::string& v : result[o.name].as<std::vector<std::string>>()) {
                // An empty text, as from --output=, counts as a missing value. Stopping it here
                // means that the values stored for an option that takes one are not empty.
                if (v.empty())
                    usage_error("option " + (o.letter != 0 ? shown(std::string(1, o.letter)) + " (" : std::string()) +
                                shown(o.name) + (o.letter != 0 ? ")" : "") + " needs a " +
                                o.value_name + ", and was given an empty text");
                values_[o.name].push_back(v);
            }
        }
        if (result.count("qvtool-files") != 0)
            files_ = result["qvtool-files"].as<std::vector<std::string>>();
    } catch (const cxxopts::exceptions::no_such_option& e) {
        // The specific exceptions are caught before their common base class below, because
        // handlers are tried in order and the base would take them all.
        usage_error("unknown option " + shown(named_in(e.what())));
    } catch (const cxxopts::exceptions::missing_argument& e) {
        const std::string name = named_in(e.what());
        const Option* o = find(name);
        usage_error("option " + shown(name) + " needs a value" +
                    (o != nullptr && o->value_name != nullptr ? std::string(" (") + o->value_name + ")" : std::string()));
    } catch (const cxxopts::exceptions::incorrect_argument_type& e) {
        usage_error("a switch takes no value, or only true or false: '" + named_in(e.what()) + "'");
    } catch (const cxxopts::exceptions::exception& e) {
        usage_error(e.what());
    }
}

// The last value wins when an option is repeated: -o a -o b gives b. Use values() where each
// repetition counts; it keeps them in the order given.
std::optional<std::string> Args::value(const std::string& name) const
{
    const auto it = values_.find(name);
    if (it == values_.end() || it->second.empty())
        return std::nullopt;
    return it->second.back();
}

std::vector<std::string> Args::values(const std::string& name) const
{
    const auto it = values_.find(name);
    return it != values_.end() ? it->second : std::vector<std::string>{};
}

// Reads a whole decimal number in the closed range lo to hi, or ends in a usage error that names
// the option and the range.
std::int64_t parse_number(const std::string& option, const std::string& text, std::int64_t lo, std::int64_t hi)
{
    std::int64_t v = 0;
    // from_chars accepts no leading plus sign, so one is stepped over. A lone "+" is left in place
    // and then fails as no number.
    const char* first = text.data() + (text.size() > 1 && text[0] == '+' ? 1 : 0);
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, v);
    // The end must be the end of the text, so "12x" is refused though 12 was read. A number too
    // large for 64 bits shows in ec rather than in v.
    if (text.empty() || ec != std::errc{} || end != last || v < lo || v > hi)
        usage_error(option + " takes a number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not '" +
                    text + "'");
    return v;
}

// ---- files -----------------------------------------------------------------------------

namespace {

constexpr std::size_t kMostInputBytes = std::size_t{1} << 30;  // as qvhost::read_file

// Reads until a short count, which means either the end or an error; ferror after the loop tells
// the two apart. The size is checked after each chunk, so an endless stream stops at most one 64
// KiB chunk past the limit.
Bytes read_stdin()
{
    Bytes bytes;
    std::uint8_t chunk[1 << 16];
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, stdin);
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (bytes.size() > kMostInputBytes)
            fail("-: cannot read it: standard input holds more than 1 GiB");
        if (n < sizeof chunk)
            break;
    }
    if (std::ferror(stdin))
        fail("-: cannot read standard input");
    return bytes;
}

// True when the two names reach the same file, or would once written.
bool same_file(const std::string& a, const std::string& b)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path pa = files::path_of(a), pb = files::path_of(b);
    // When both exist, the file system compares the files themselves, so links and different
    // spellings are seen through. A file not yet written has no identity, so then the resolved
    // paths are compared.
    if (fs::exists(pa, ec) && fs::exists(pb, ec))
        return fs::equivalent(pa, pb, ec);
    return fs::weakly_canonical(pa, ec) == fs::weakly_canonical(pb, ec);
}

// Only s is folded, and only the letters A to Z, so tail must be given in lower case: "A.PNG" ends
// with ".png", but nothing in capitals matches a tail of ".PNG".
bool ends_with_folded(const std::string& s, const std::string& tail)
{
    if (s.size() < tail.size())
        return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const char c = s[s.size() - tail.size() + i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != tail[i])
            return false;
    }
    return true;
}

}  // namespace

Bytes read_input(const std::string& path)
{
    if (path == "-")
        return read_stdin();
    Bytes bytes;
    std::string error;
    if (!qvhost::read_file(path, bytes, error))
        fail(path + ": cannot read it: " + error);
    return bytes;
}

// Tests an input without reading it, so that a missing file or a folder is reported in plain words
// before any work starts. Standard input passes untested, since probing it could consume data.
void require_input(const std::string& path)
{
    if (path == "-")
        return;
    std::error_code ec;
    const auto status = std::filesystem::status(files::path_of(path), ec);
    if (ec || !std::filesystem::exists(status))
        fail(path + ": cannot read it: no such file");
    if (std::filesystem::is_directory(status))
        fail(path + ": cannot read it: it is a folder");
    // A trial opening catches a file that exists but may not be read, and errno gives the reason.
    // The handle is closed at once: the later read opens the file anew.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        fail(path + ": cannot read it: " + std::strerror(errno));
    std::fclose(f);
}

void write_output(const std::string& path, std::span<const std::uint8_t> bytes)
{
    if (path == "-") {
        // Output is buffered, so a full disk may show only when the buffer is flushed; both
        // results are needed to know that the bytes went out.
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
            fail("-: cannot write standard output");
        return;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(files::path_of(path), ec))
        fail(path + ": cannot write it: it is a folder");
    // Cleared first so that a value left by an earlier call is not taken for the cause, and copied
    // straight after the failure because building the message may change it.
    errno = 0;
    if (!replace_file(path.c_str(), bytes)) {
        const int err = errno;
        fail(path + ": cannot write it: " + qvhost::write_failure(path, err));
    }
}

// Runs the refusals from the strictest to the mildest. Writing over an input or onto a folder is
// refused even with --force; an existing file or an unexpected extension is refused only without
// it. Standard output skips them all.
void check_output(const Args& args, const std::string& output, const std::vector<std::string>& inputs,
                  const char* kind, std::initializer_list<const char*> extensions)
{
    if (output == "-")
        return;
    for (const std::string& input : inputs)
        if (input != "-" && same_file(input, output))
            fail(output + ": it is also an input: an output never replaces what is read (not even with --force)");
    std::error_code ec;
    if (std::filesystem::is_directory(files::path_of(output), ec))
        fail(output + ": cannot write it: it is a folder");
    const bool force = args.has("force");
    // symlink_status looks at the link itself, so a link whose target is missing still counts as
    // existing and is not replaced without --force.
    if (!force && std::filesystem::exists(std::filesystem::symlink_status(files::path_of(output), ec)))
        fail(output + ": it exists already: give --force (-f) to replace it");
    if (force || extensions.size() == 0)
        return;
    std::string listed;
    // One matching extension is enough. The list grows along the way only for the message, as
    // ".png or .bmp".
    for (const char* e : extensions) {
        if (ends_with_folded(output, e))
            return;
        listed += (listed.empty() ? "" : " or ") + std::string(e);
    }
    fail(output + ": " + kind + " is written, and the name does not end in " + listed +
         ": give --force (-f) to write it under this name");
}

// Replaces the last extension or adds one. A dot counts only in the last part of the path, after
// either kind of slash: with ".png", "art/a.pcp" gives "art/a.png", "art.d/a" gives "art.d/a.png"
// and "art/.a" gives "art/.a.png".
std::string with_extension(const std::string& path, const std::string& extension)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    const bool has = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (has ? path.substr(0, dot) : path) + extension;
}

// An explicit -o is taken as it stands. Otherwise the name is derived from the input, which cannot
// work for standard input, nor when the input already has the wanted extension, since the result
// would be the input itself.
std::string output_or_default(const Args& args, const std::string& input, const std::string& extension)
{
    if (const auto o = args.value("output"))
        return *o;
    if (input == "-")
        usage_error("the input is standard input: give -o (a file, or - for standard output)");
    const std::string out = with_extension(input, extension);
    if (out == input)
        usage_error("the output would be " + input + " itself: give -o");
    return out;
}

// Makes bytes showable on one line. Control bytes, the backslash and the quote in use become \xNN,
// so a shown backslash always begins an escape: a line feed reads \x0A and a backslash \x5C.
std::string printable(std::span<const std::uint8_t> bytes, char quote)
{
    std::string out;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Names in any language read as they are written; bytes that are not text all show
    // as bytes, so that a name in another encoding never reads as some other text.
    const bool utf8 = files::is_utf8(text);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t c = bytes[i];
        // A multi-byte character is copied whole, and the loop's own step accounts for its last
        // byte, hence n - 1.
        if (const std::size_t n = utf8 && c >= 0x80 ? files::utf8_length(text, i) : 0; n > 1) {
            out.append(text.substr(i, n));
            i += n - 1;
        } else if (c >= 0x20 && c < 0x7F && c != '\\' && c != static_cast<std::uint8_t>(quote)) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string required_output(const Args& args, const std::string& what)
{
    const auto output = args.value("output");
    if (!output)
        usage_error("give " + what + " to write with -o");
    return *output;
}

std::string bytes_text(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// Progress lines share standard output with the data when the output is "-", so they are held back
// there as well as under --quiet. Warnings go to standard error and need no such care.
void report(const Args& args, const std::string& line)
{
    if (args.has("quiet") || args.value("output") == std::optional<std::string>("-"))
        return;
    std::printf("%s\n", line.c_str());
}

// ---- pictures ------------------------------------------------------------------------

Picture::Picture(std::int32_t w, std::int32_t h, std::uint8_t fill)
    : width(w), height(h), rows(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill)
{
}

// Hands over a raw pointer into rows, which a later change of the size of rows would leave
// dangling.
screen::Plane Picture::plane() noexcept { return screen::packed_plane(rows.data(), width, height, 1); }

namespace {

enum class Format { png, bmp, gif, pcx, unknown };

// Judges by the first bytes alone, not by the file's name. The length is tested before the
// comparison, so an empty or very short file is unknown. PCX is known by a single byte, which
// makes it the weakest match; read_palette allows for that.
Format format_of(std::span<const std::uint8_t> b)
{
    const auto starts = [&](std::initializer_list<std::uint8_t> magic) {
        return b.size() >= magic.size() && std::equal(magic.begin(), magic.end(), b.begin());
    };
    if (starts({0x89, 'P', 'N', 'G'}))
        return Format::png;
    if (starts({'B', 'M'}))
        return Format::bmp;
    if (starts({'G', 'I', 'F', '8'}))
        return Format::gif;
    if (starts({0x0A}))
        return Format::pcx;
    return Format::unknown;
}

// Every image of a file, as the readers give them.
std::vector<qvhost::Image> decode_file(const std::string& path, bool all_frames)
{
    const Bytes bytes = read_input(path);
    // Starts with one image because the PNG, BMP and PCX readers fill images[0]. The GIF reader
    // gets the whole vector, as it may give several frames.
    std::vector<qvhost::Image> images(1);
    std::string error;
    bool ok = false;
    switch (format_of(bytes)) {
    case Format::png: ok = qvhost::decode_png(bytes, images[0], error, qvhost::PaletteIndices::within_palette); break;
    case Format::bmp: ok = decode_bmp(bytes, images[0], error); break;
    case Format::pcx: ok = decode_pcx(bytes, images[0], error); break;
    case Format::gif: ok = decode_gif(bytes, !all_frames, images, error); break;
    case Format::unknown: error = "no PNG, BMP, GIF or PCX file"; break;
    }
    if (!ok)
        fail(path + ": cannot read it as a picture: " + error);
    return images;
}

// A PCP image holds no opacity: transparency the file has is never dropped without a word.
void warn_of_opacity(const std::string& path, std::span<const std::uint8_t> opacity, bool keyed,
                     const std::string& frame)
{
    // Two counts for one message: pixels that are not fully opaque, and those among them below the
    // limit at which --key would apply. With a key, or with every pixel opaque, there is nothing
    // to say.
    const auto not_opaque = static_cast<std::size_t>(
        std::count_if(opacity.begin(), opacity.end(), [](std::uint8_t a) { return a != 255; }));
    const auto transparent = static_cast<std::size_t>(
        std::count_if(opacity.begin(), opacity.end(), [](std::uint8_t a) { return a < kTransparentBelow; }));
    if (keyed || not_opaque == 0)
        return;
    warn(path + frame + ": " + std::to_string(not_opaque) + " of " + std::to_string(opacity.size()) +
         " pixels are not opaque (" + std::to_string(transparent) +
         " of them under half opacity), and a PCP image holds no opacity: each took the palette colour nearest its "
         "own; give --key INDEX for the index the transparent ones take (the colour a keyed copy leaves out)");
}

// Turns a decoded image into palette indices with a palette. An indexed image keeps its own, and
// mapping options only bring a warning; a full-colour one needs mapping.palette and fails without
// it. The frame number enters the messages only when there are several frames.
Picture picture_of(const std::string& path, const qvhost::Image& image, const Mapping& mapping, std::size_t frame,
                   std::size_t frames)
{
    Picture p(image.width, image.height);
    Bytes top_first;
    if (image.indexed) {
        if (mapping.file)
            warn(path + ": an indexed picture keeps its own indices and palette; --palette maps full-colour "
                        "pictures only");
        if (mapping.key)
            warn(path + ": an indexed picture keeps its own indices, its transparent ones too; --key is for "
                        "full-colour pictures only");
        top_first = image.pixels;
        p.palette = image.palette;
        p.alpha = image.alpha;
    } else {
        if (!mapping.palette)
            fail(path + ": a full-colour picture: PCP images hold palette indices, so give --palette FILE (an indexed "
                        "picture, or a palette file, with the game's palette) to map its colours onto" +
                 std::string(frames > 1 ? " (frame " + std::to_string(frame) + ")" : ""));
        top_first = map_to_palette(image.pixels, image.width, image.height, mapping.palette->colours, mapping.dither,
                                   image.opacity, mapping.key);
        p.palette = mapping.palette->colours;
        p.alpha = mapping.palette->alpha;
        warn_of_opacity(path, image.opacity, mapping.key.has_value(),
                        frames > 1 ? " (frame " + std::to_string(frame) + ")" : std::string());
    }
    // Readers give the top row first while Picture keeps the bottom row first, so rows are copied
    // in reverse: with a height of 3, row 0 goes to row 2. picture_file undoes this.
    const auto w = static_cast<std::size_t>(image.width);
    for (std::int32_t y = 0; y < image.height; ++y)
        std::copy_n(top_first.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * w), w,
                    p.rows.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(image.height - 1 - y) * w));
    return p;
}

// A JASC-PAL file: "JASC-PAL", "0100", the count, then "r g b" lines.
bool read_jasc(const Bytes& bytes, PaletteFile& out)
{
    // Copied into a string because strtol needs a terminating zero to stop at, which the raw bytes
    // lack.
    std::string text(bytes.begin(), bytes.end());
    std::vector<long> numbers;
    if (text.rfind("JASC-PAL", 0) != 0)
        return false;
    const char* at = text.c_str() + 8;
    char* end = nullptr;
    for (long v = std::strtol(at, &end, 10); end != at; v = std::strtol(at, &end, 10)) {
        numbers.push_back(v);
        at = end;
    }
    // numbers[0] is the "0100" line, read as 100 and not checked; numbers[1] is the count. The
    // total must fit exactly: 2 colours need 2 + 3 * 2 = 8 numbers.
    if (numbers.size() < 2 || numbers[1] < 1 || numbers[1] > 256 ||
        numbers.size() != 2 + 3 * static_cast<std::size_t>(numbers[1]))
        return false;
    for (std::size_t i = 2; i < numbers.size(); i += 3) {
        for (std::size_t c = 0; c < 3; ++c)
            if (numbers[i + c] < 0 || numbers[i + c] > 255)
                return false;
        out.colours.push_back({static_cast<std::uint8_t>(numbers[i]), static_cast<std::uint8_t>(numbers[i + 1]),
                               static_cast<std::uint8_t>(numbers[i + 2])});
    }
    return true;
}

// The squared distance in RGB. The root is left out because only the order of distances matters;
// for components of 0 to 255 it is at most 3 * 255 * 255 = 195075, far below the starting value in
// map_to_palette.
std::uint32_t distance(const qvhost::Rgb& c, int r, int g, int b)
{
    const int dr = c.r - r, dg = c.g - g, db = c.b - b;
    return static_cast<std::uint32_t>(dr * dr + dg * dg + db * db);
}

}  // namespace

// Tries the kinds from the surest sign to the weakest: the JASC-PAL heading, then a picture's
// first bytes, and last the bare size, as a raw palette has no mark of its own.
PaletteFile read_palette(const std::string& path)
{
    require_input(path);
    const Bytes bytes = read_input(path);
    PaletteFile out;
    if (read_jasc(bytes, out))
        return out;
    // A raw palette whose first red value is 10 begins like a PCX file. At exactly 768 bytes, 256
    // colours of 3 bytes, it is taken as a palette.
    if (format_of(bytes) != Format::unknown && !(format_of(bytes) == Format::pcx && bytes.size() == 768)) {
        const qvhost::Image image = decode_file(path, false)[0];
        if (!image.indexed)
            fail(path + ": a full-colour picture, so it has no palette to take: give an indexed picture or a palette file");
        return {image.palette, image.alpha};
    }
    if (bytes.size() == 768 || bytes.size() == 772) {
        for (std::size_t i = 0; i < 256; ++i)
            out.colours.push_back({bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]});
        if (bytes.size() == 772) {
            // An .act file's count of entries in use, big-endian, at byte 768.
            const std::size_t used = std::size_t{bytes[768]} << 8 | bytes[769];
            // A count of 0, or of 256 and more, leaves all 256 entries. The bytes 0x00 0x10 keep
            // the first 16.
            if (used >= 1 && used < 256)
                out.colours.resize(used);
        }
        return out;
    }
    fail(path + ": no palette: give an indexed picture (PNG, BMP, GIF, PCX), a JASC-PAL file or a raw palette of 768 "
                "bytes");
}

// Reads the palette before looking at the key, since the key can be checked only against the
// number of entries. The cast to a byte loses nothing because parse_number has limited the key to
// 0 to 255.
Mapping mapping_of(const Args& args)
{
    Mapping m;
    m.file = args.value("palette");
    if (m.file)
        m.palette = read_palette(*m.file);
    m.dither = args.has("dither");
    if (const auto key = args.value("key")) {
        m.key = static_cast<std::uint8_t>(parse_number("--key", *key, 0, 255));
        if (!m.palette)
            usage_error("--key goes with --palette: the index is one of the game's palette");
        if (*m.key >= m.palette->colours.size())
            usage_error("--key " + *key + ": the palette " + *m.file + " has " +
                        std::to_string(m.palette->colours.size()) + " entries, 0 to " +
                        std::to_string(m.palette->colours.size() - 1));
        // map_to_palette never gives the key to an opaque pixel, so at least one other entry must
        // be there to choose.
        if (m.palette->colours.size() < 2)
            usage_error("--key " + *key + ": the palette " + *m.file + " has no colour besides the key");
    }
    return m;
}

// Four bytes are enough for the longest mark format_of looks for. A file that cannot be opened
// gives false rather than an error, and a true answer does not promise that the picture decodes.
bool is_picture_file(const std::string& path)
{
    std::uint8_t head[4] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return format_of({head, got}) != Format::unknown;
}

Picture read_picture(const std::string& path, const Mapping& mapping)
{
    require_input(path);
    return picture_of(path, decode_file(path, false)[0], mapping, 0, 1);
}

// Frames are mapped one by one, so a warning may come once for each, with the frame's number
// counted from 0.
std::vector<Picture> read_frames(const std::string& path, const Mapping& mapping)
{
    require_input(path);
    const std::vector<qvhost::Image> images = decode_file(path, true);
    std::vector<Picture> out;
    for (std::size_t i = 0; i < images.size(); ++i)
        out.push_back(picture_of(path, images[i], mapping, i, images.size()));
    return out;
}

// Gives one palette index per pixel, in the row order of rgb. With a key, pixels under the opacity
// limit take the key and the others take the nearest colour among the remaining entries; without
// one, opacity plays no part.
Bytes map_to_palette(std::span<const std::uint8_t> rgb, std::int32_t width, std::int32_t height,
                     const std::vector<qvhost::Rgb>& palette, bool dither, std::span<const std::uint8_t> opacity,
                     std::optional<std::uint8_t> key)
{
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    Bytes out(w * h, 0);
    // Colours seen before keep their answer: game art repeats few colours many times.
    std::map<std::uint32_t, std::uint8_t> known;
    const auto nearest = [&](int r, int g, int b) {
        const std::uint32_t colour = static_cast<std::uint32_t>(r << 16 | g << 8 | b);
        if (const auto it = known.find(colour); it != known.end())
            return it->second;
        // The starting choice must not be the key either, so it moves to 1 when the key is 0.
        std::size_t best = key && *key == 0 ? 1 : 0;
        std::uint32_t best_d = UINT32_MAX;
        for (std::size_t i = 0; i < palette.size() && i < 256; ++i) {
            if (key && i == *key)
                continue;
            const std::uint32_t d = distance(palette[i], r, g, b);
            // Strictly less, so of equally near entries the lowest index wins and duplicate
            // colours in a palette always resolve the same way.
            if (d < best_d) {
                best = i;
                best_d = d;
            }
        }
        return known[colour] = static_cast<std::uint8_t>(best);
    };
    // A pixel beyond the end of opacity counts as opaque, so an empty span means a picture without
    // transparency.
    const auto transparent = [&](std::size_t i) { return key && i < opacity.size() && opacity[i] < kTransparentBelow; };
    if (!dither) {
        for (std::size_t i = 0; i < w * h; ++i)
            out[i] = transparent(i) ? *key : nearest(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
        return out;
    }
    // Floyd-Steinberg: 7/16 right, 3/16 down-left, 5/16 down, 1/16 down-right, in whole
    // numbers (sixteenths) so that every build gives the same indices.
    std::vector<int> error_now((w + 2) * 3, 0), error_next((w + 2) * 3, 0);
    for (std::size_t y = 0; y < h; ++y) {
        // After the swap this buffer still holds the errors of the row just finished, which would
        // otherwise be added a second time.
        std::fill(error_next.begin(), error_next.end(), 0);
        for (std::size_t x = 0; x < w; ++x) {
            // A transparent pixel drops the error that reached it and passes none on, so hidden
            // colours do not tint the visible ones beside them.
            if (transparent(y * w + x)) {
                out[y * w + x] = *key;
                continue;
            }
            int c[3];
            for (std::size_t k = 0; k < 3; ++k) {
                // Rounds sixteenths to the nearest whole number, alike on both sides of zero, as
                // division alone would cut towards zero: 70 gives 78 / 16 = 4, and -70 gives -4.
                const int v = rgb[3 * (y * w + x) + k] + (error_now[(x + 1) * 3 + k] >= 0 ? error_now[(x + 1) * 3 + k] + 8
                                                                                         : error_now[(x + 1) * 3 + k] - 8) /
                                                             16;
                c[k] = std::clamp(v, 0, 255);
            }
            const std::uint8_t index = nearest(c[0], c[1], c[2]);
            out[y * w + x] = index;
            const int got[3] = {palette[index].r, palette[index].g, palette[index].b};
            for (std::size_t k = 0; k < 3; ++k) {
                // Measured from the clamped colour, so what lies outside 0 to 255 is dropped and
                // cannot build up along a row. The shares 7, 3, 5 and 1 add up to 16, so the rest
                // of the error is passed on in full.
                const int e = c[k] - got[k];
                error_now[(x + 2) * 3 + k] += e * 7;
                error_next[x * 3 + k] += e * 3;
                error_next[(x + 1) * 3 + k] += e * 5;
                error_next[(x + 2) * 3 + k] += e;
            }
        }
        std::swap(error_now, error_next);
    }
    return out;
}

// Encodes a picture as BMP when the path ends in .bmp, and as PNG under any other name. It only
// returns the bytes; path serves to choose the format and to word the messages. The palette is
// taken by value because it may be extended and is then moved into the image.
Bytes picture_file(const std::string& path, const Picture& picture, PaletteFile palette)
{
    qvhost::Image image;
    image.width = picture.width;
    image.height = picture.height;
    image.indexed = true;
    image.pixels.resize(picture.rows.size());
    const auto w = static_cast<std::size_t>(picture.width);
    for (std::int32_t y = 0; y < picture.height; ++y)
        std::copy_n(picture.rows.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(picture.height - 1 - y) * w),
                    w, image.pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * w));
    // Every index must have an entry in the written palette. With 16 entries and a highest index
    // of 20, the palette grows to 21.
    const std::uint8_t highest = picture.rows.empty() ? 0 : *std::max_element(picture.rows.begin(), picture.rows.end());
    if (palette.colours.size() <= highest) {
        warn(path + ": the palette has " + std::to_string(palette.colours.size()) + " entries, the picture uses index " +
             std::to_string(highest) + "; the missing entries are black");
        palette.colours.resize(static_cast<std::size_t>(highest) + 1);
    }
    image.palette = std::move(palette.colours);
    image.alpha = std::move(palette.alpha);
    if (ends_with_folded(path, ".bmp")) {
        if (std::any_of(image.alpha.begin(), image.alpha.end(), [](std::uint8_t a) { return a != 255; }))
            warn(path + ": a BMP file holds no palette opacity: the transparency of the palette is left out");
        return encode_bmp(image);
    }
    Bytes bytes = qvhost::encode_png(image);
    // The PNG encoder signals failure by an empty result, which must not reach the caller as a
    // file of no bytes.
    if (bytes.empty())
        fail(path + ": cannot make the PNG file: out of memory");
    return bytes;
}

// Picks the palette in order of precedence: the file the user named, then the reference picture's
// own, then the default one with a warning. The reference may be null, and one with an empty
// palette is passed over.
PaletteFile palette_for_output(const std::optional<std::string>& palette_file, const Picture* reference,
                               const std::string& output)
{
    if (palette_file)
        return read_palette(*palette_file);
    if (reference != nullptr && !reference->palette.empty())
        return {reference->palette, reference->alpha};
    // Indices are what a PCP image holds: they come out right either way. The colours a
    // script sees are those of its screen, which the file does not say.
    warn(output + ": no --palette given: the picture takes the default palette of a new screen, so its colours are "
                  "not the game's (give -p with a picture or palette file of the game's palette)");
    const qvhost::Palette p = qvhost::default_palette();
    // The empty second member means that no opacity is given for the default colours.
    return {{p.begin(), p.end()}, {}};
}

}  // namespace quorvel::qvtool
