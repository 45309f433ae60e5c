// tool.cpp -- qvtool's shared pieces: the command line, files, pictures, progress.
#include "tool.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <cxxopts.hpp>

#include "files.h"
#include "png_codec.h"
#include "pcp/replace_file.h"

namespace quorvel::qvtool {

void fail(const std::string& message) { throw Failure{message}; }

void usage_error(const std::string& message) { throw UsageError{message}; }

void warn(const std::string& message) { std::fprintf(stderr, "qvtool: warning: %s\n", message.c_str()); }

// ---- the command line ----------------------------------------------------------------

namespace {

// The option a parser message names, between its quotation marks.
std::string named_in(const std::string& message)
{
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
    return message;
}

std::string shown(const std::string& name) { return (name.size() == 1 ? "-" : "--") + name; }

}  // namespace

Args::Args(std::span<const Option> options, std::span<char* const> words)
{
    cxxopts::Options parser("qvtool");
    auto add = parser.add_options();
    for (const Option& o : options) {
        const std::string spec = o.letter != 0 ? std::string(1, o.letter) + "," + o.name : std::string(o.name);
        if (o.value_name != nullptr)
            add(spec, "", cxxopts::value<std::vector<std::string>>());
        else
            add(spec, "", cxxopts::value<bool>());
    }
    add("qvtool-files", "", cxxopts::value<std::vector<std::string>>());
    parser.parse_positional({"qvtool-files"});

    std::vector<const char*> argv = {"qvtool"};
    for (char* const w : words)
        argv.push_back(w);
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
            if (o.value_name == nullptr) {
                if (result[o.name].as<bool>())
                    values_[o.name].push_back("");
                continue;
            }
            for (const std::string& v : result[o.name].as<std::vector<std::string>>()) {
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

std::int64_t parse_number(const std::string& option, const std::string& text, std::int64_t lo, std::int64_t hi)
{
    std::int64_t v = 0;
    const char* first = text.data() + (text.size() > 1 && text[0] == '+' ? 1 : 0);
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, v);
    if (text.empty() || ec != std::errc{} || end != last || v < lo || v > hi)
        usage_error(option + " takes a number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not '" +
                    text + "'");
    return v;
}

// ---- files -----------------------------------------------------------------------------

Bytes read_input(const std::string& path)
{
    Bytes bytes;
    std::string error;
    if (!qvhost::read_file(path, bytes, error))
        fail(path + ": cannot read it: " + error);
    return bytes;
}

void require_input(const std::string& path)
{
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status))
        fail(path + ": cannot read it: no such file");
    if (std::filesystem::is_directory(status))
        fail(path + ": cannot read it: it is a folder");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        fail(path + ": cannot read it: " + std::strerror(errno));
    std::fclose(f);
}

void write_output(const std::string& path, std::span<const std::uint8_t> bytes)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        fail(path + ": cannot write it: it is a folder");
    errno = 0;
    if (!pcp::replace_file(path.c_str(), bytes)) {
        const int err = errno;
        fail(path + ": cannot write it" + (err != 0 ? std::string(": ") + std::strerror(err) : std::string()));
    }
}

std::string with_extension(const std::string& path, const std::string& extension)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    const bool has = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (has ? path.substr(0, dot) : path) + extension;
}

std::string output_or_default(const Args& args, const std::string& input, const std::string& extension)
{
    if (const auto o = args.value("output"))
        return *o;
    const std::string out = with_extension(input, extension);
    if (out == input)
        usage_error("the output would be " + input + " itself: give -o");
    return out;
}

std::string printable(std::span<const std::uint8_t> bytes, char quote)
{
    std::string out;
    for (const std::uint8_t c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != static_cast<std::uint8_t>(quote)) {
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

// ---- pictures ------------------------------------------------------------------------

Picture::Picture(std::int32_t w, std::int32_t h, std::uint8_t fill)
    : width(w), height(h), rows(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill)
{
}

screen::Plane Picture::plane() noexcept { return screen::packed_plane(rows.data(), width, height, 1); }

Picture read_indexed_png(const std::string& path)
{
    qvhost::Image image;
    std::string error;
    if (!qvhost::decode_png(read_input(path), image, error))
        fail(path + ": cannot read it as PNG: " + error);
    if (!image.indexed)
        fail(path + ": not an indexed (palette) PNG file: PCP images hold palette indices, one byte a pixel");
    Picture p(image.width, image.height);
    const auto w = static_cast<std::size_t>(image.width);
    for (std::int32_t y = 0; y < image.height; ++y)
        std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * w), w,
                    p.rows.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(image.height - 1 - y) * w));
    p.palette = image.palette;
    return p;
}

Bytes indexed_png_bytes(const std::string& path, const Picture& picture, std::vector<qvhost::Rgb> palette)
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
    const std::uint8_t highest = picture.rows.empty() ? 0 : *std::max_element(picture.rows.begin(), picture.rows.end());
    if (palette.size() <= highest) {
        warn(path + ": the palette has " + std::to_string(palette.size()) + " entries, the picture uses index " +
             std::to_string(highest) + "; the missing entries are black");
        palette.resize(static_cast<std::size_t>(highest) + 1);
    }
    image.palette = std::move(palette);
    Bytes bytes = qvhost::encode_png(image);
    if (bytes.empty())
        fail(path + ": cannot make the PNG file: out of memory");
    return bytes;
}

void write_indexed_png(const std::string& path, const Picture& picture, std::vector<qvhost::Rgb> palette)
{
    write_output(path, indexed_png_bytes(path, picture, std::move(palette)));
}

std::vector<qvhost::Rgb> palette_for_output(const std::optional<std::string>& palette_file, const Picture* reference)
{
    if (palette_file) {
        qvhost::Image image;
        std::string error;
        if (!qvhost::decode_png(read_input(*palette_file), image, error))
            fail(*palette_file + ": cannot read it as PNG: " + error);
        if (!image.indexed)
            fail(*palette_file + ": not an indexed (palette) PNG file, so it has no palette to take");
        return image.palette;
    }
    if (reference != nullptr && !reference->palette.empty())
        return reference->palette;
    const qvhost::Palette p = qvhost::default_palette();
    return {p.begin(), p.end()};
}

// ---- progress ------------------------------------------------------------------------

ProgressMode progress_mode(const Args& args)
{
    if (args.has("no-progress"))
        return ProgressMode::off;
    return args.has("progress") ? ProgressMode::on : ProgressMode::automatic;
}

namespace {

std::int64_t now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Progress::Progress(std::string what, std::size_t total, ProgressMode mode) : what_(std::move(what)), total_(total)
{
#if defined(_WIN32)
    const bool tty = ::_isatty(::_fileno(stderr)) != 0;
#else
    const bool tty = ::isatty(STDERR_FILENO) == 1;
#endif
    terminal_ = mode != ProgressMode::off && tty;
    lines_ = mode == ProgressMode::on && !tty;
}

Progress::~Progress()
{
    if (drawn_)
        std::fputc('\n', stderr);
}

void Progress::step(std::size_t done, const std::string& item)
{
    const std::string text = what_ + ": " + std::to_string(done) + "/" + std::to_string(total_) + " " + item;
    if (lines_) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return;
    }
    if (!terminal_)
        return;
    const std::int64_t t = now_ms();
    if (done != total_ && t - last_ms_ < 100)
        return;
    last_ms_ = t;
    // Carriage return and erase to the end of the line: the line is rewritten in place.
    std::fprintf(stderr, "\r%s\x1b[K", text.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

}  // namespace quorvel::qvtool
