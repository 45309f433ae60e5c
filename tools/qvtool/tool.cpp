// tool.cpp -- qvtool's shared pieces: the command line, files, pictures, progress.
#include "tool.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "files.h"
#include "image_files.h"
#include "common/replace_file.h"

namespace quorvel::qvtool {

void fail(const std::string& message) { throw Failure{message}; }

void usage_error(const std::string& message) { throw UsageError{message}; }

void warn(const std::string& message) { std::fprintf(stderr, "qvtool: warning: %s\n", message.c_str()); }

// ---- the command line ----------------------------------------------------------------

Args::Args(std::span<const Option> options, std::span<char* const> words)
{
    const auto find_long = [&](const std::string& name) -> const Option* {
        for (const Option& s : options)
            if (name == s.name)
                return &s;
        return nullptr;
    };
    const auto find_short = [&](char c) -> const Option* {
        for (const Option& s : options)
            if (s.letter != 0 && s.letter == c)
                return &s;
        return nullptr;
    };
    bool options_end = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string word = words[i];
        if (options_end || word == "-" || word.empty() || word[0] != '-') {
            files_.push_back(word);
            continue;
        }
        if (word == "--") {
            options_end = true;
            continue;
        }
        const Option* option = nullptr;
        std::optional<std::string> inline_value;
        std::string shown;
        if (word.rfind("--", 0) == 0) {
            const std::size_t eq = word.find('=');
            const std::string name = word.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            if (eq != std::string::npos)
                inline_value = word.substr(eq + 1);
            option = find_long(name);
            shown = "--" + name;
        } else {
            option = find_short(word[1]);
            if (word.size() > 2)
                inline_value = word.substr(2);
            shown = word.substr(0, 2);
        }
        if (option == nullptr)
            usage_error("unknown option " + shown);
        if (option->value_name == nullptr) {
            if (inline_value)
                usage_error("option " + shown + " takes no value");
            values_[option->name].push_back("");
            continue;
        }
        if (!inline_value) {
            if (i + 1 >= words.size())
                usage_error("option " + shown + " needs a value (" + option->value_name + ")");
            inline_value = words[++i];
        }
        values_[option->name].push_back(*inline_value);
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
    if (!replace_file(path.c_str(), bytes)) {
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
    if (!qvhost::platform::read_image(path, image, error))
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

void write_indexed_png(const std::string& path, const Picture& picture, std::vector<qvhost::Rgb> palette)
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
    Bytes bytes;
    std::string error;
    if (!qvhost::platform::png_bytes(image, bytes, error))
        fail(path + ": cannot make the PNG file: " + error);
    write_output(path, bytes);
}

std::vector<qvhost::Rgb> palette_for_output(const std::optional<std::string>& palette_file, const Picture* reference)
{
    if (palette_file) {
        qvhost::Image image;
        std::string error;
        if (!qvhost::platform::read_image(*palette_file, image, error))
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
    const bool tty = ::isatty(STDERR_FILENO) == 1;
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
