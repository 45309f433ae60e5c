// session.cpp -- the commands of call scripts, checked and then run.
#include "session.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "files.h"
#include "plugin/op_table.h"
#include "platform.h"

namespace quorvel::qvhost {
namespace {

constexpr std::size_t kMaxBufferBytes = 16u << 20;
constexpr std::int64_t kMaxWaitMs = 60'000;

bool parse_integer(const std::string& word, std::int64_t& out)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '-' || word[i] == '+'))
        negative = word[i++] == '-';
    int base = 10;
    if (word.size() - i > 2 && word[i] == '0' && (word[i + 1] == 'x' || word[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= word.size())
        return false;
    std::uint64_t v = 0;
    for (; i < word.size(); ++i) {
        const char c = word[i];
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0)
            return false;
        if (v > (std::uint64_t{1} << 62) / static_cast<unsigned>(base))
            return false;
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    out = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    return true;
}

// A value or a range "lo..hi" in an expectation.
struct Expected {
    std::int64_t lo = 0, hi = 0;
    bool ranged = false;
    bool holds(std::int64_t v) const noexcept { return v >= lo && v <= hi; }
    std::string text() const { return ranged ? std::to_string(lo) + ".." + std::to_string(hi) : std::to_string(lo); }
};

bool parse_expected(const std::string& word, Expected& out)
{
    const std::size_t dots = word.find("..");
    if (dots == std::string::npos) {
        out.ranged = false;
        return parse_integer(word, out.lo) && ((out.hi = out.lo), true);
    }
    out.ranged = true;
    return parse_integer(word.substr(0, dots), out.lo) && parse_integer(word.substr(dots + 2), out.hi) && out.lo <= out.hi;
}

std::string hex(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            s += ' ';
        s += kDigits[bytes[i] >> 4];
        s += kDigits[bytes[i] & 15];
    }
    return s;
}

std::string hex64(std::uint64_t v)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4)
        s[static_cast<std::size_t>(i)] = kDigits[v & 15];
    return s;
}

std::string pixel_text(std::uint32_t v, int depth)
{
    if (depth == 1)
        return std::to_string(v);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s = "0x000000";
    for (int i = 7; i >= 2; --i, v >>= 4)
        s[static_cast<std::size_t>(i)] = kDigits[v & 15];
    return s;
}

std::string quote_text(std::string_view text)
{
    std::string s = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            s += '\\';
            s += c;
        } else if (u < 0x20 || u >= 0x7F) {
            static constexpr char kDigits[] = "0123456789abcdef";
            s += "\\x";
            s += kDigits[u >> 4];
            s += kDigits[u & 15];
        } else {
            s += c;
        }
    }
    return s + "\"";
}

std::int32_t load_int(const std::uint8_t* p)
{
    std::int32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

const char* slot_words(plugin::SlotKind k) noexcept
{
    switch (k) {
    case plugin::SlotKind::Int: return "an integer";
    case plugin::SlotKind::Screen: return "a screen";
    case plugin::SlotKind::Text: return "a text";
    case plugin::SlotKind::Var: return "a variable";
    case plugin::SlotKind::Unused: return "nothing";
    }
    return "nothing";
}

}  // namespace

// Bytes the plug-in is handed (texts, variables, buffers) with guard bytes on both sides.
// A text also keeps its original bytes: the plug-in never writes a text.
struct Session::Cell {
    static constexpr std::size_t kGuardBytes = 16;
    static constexpr std::uint8_t kGuard = 0x5A;

    Cell(Kind k, std::size_t n) : kind(k), size(n), storage(2 * kGuardBytes + n, kGuard)
    {
        std::memset(data(), 0, n);
    }
    std::uint8_t* data() noexcept { return storage.data() + kGuardBytes; }
    const std::uint8_t* data() const noexcept { return storage.data() + kGuardBytes; }
    std::span<const std::uint8_t> bytes() const noexcept { return {data(), size}; }

    std::string damage() const
    {
        for (std::size_t i = 0; i < kGuardBytes; ++i)
            if (storage[i] != kGuard || storage[storage.size() - 1 - i] != kGuard)
                return "bytes outside it were written";
        if (kind == Kind::Text && !std::equal(original.begin(), original.end(), data()))
            return "the text was written";
        return "";
    }

    Kind kind;
    std::size_t size;
    std::vector<std::uint8_t> storage;
    std::vector<std::uint8_t> original;
};

// The words of one line after its command, read one by one with messages that name the
// command and the argument.
class Session::Args {
public:
    explicit Args(const Line& line) : line_(line) {}

    const std::string& command() const { return line_.words[0].text; }
    int line() const { return line_.number; }
    bool done() const { return pos_ >= line_.words.size(); }
    const Token& peek() const { return line_.words[pos_]; }

    [[noreturn]] void fail(const std::string& message) const { throw ScriptError(line(), command() + ": " + message); }

    const Token& next(const char* what)
    {
        if (done())
            fail(std::string("missing ") + what);
        return line_.words[pos_++];
    }
    std::string word(const char* what)
    {
        const Token& t = next(what);
        if (t.quoted)
            fail(std::string(what) + " is a word, not a quoted text");
        return t.text;
    }
    std::int64_t integer(const char* what, std::int64_t lo, std::int64_t hi)
    {
        const Token& t = next(what);
        std::int64_t v = 0;
        if (t.quoted || !parse_integer(t.text, v))
            fail(std::string(what) + " must be an integer, not " + t.raw);
        if (v < lo || v > hi)
            fail(std::string(what) + " must be " + std::to_string(lo) + ".." + std::to_string(hi) + ", not " + t.text);
        return v;
    }
    std::int32_t coord(const char* what)
    {
        return static_cast<std::int32_t>(integer(what, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
    }
    void end()
    {
        if (!done())
            fail("unexpected argument " + peek().raw);
    }

private:
    const Line& line_;
    std::size_t pos_ = 1;
};

Session::Session(const Script& script, SessionOptions options, std::ostream& out)
    : script_(script), options_(std::move(options)), out_(out)
{
}

Session::~Session()
{
    for (auto& [name, s] : screens_)
        if (s->window() != nullptr)
            platform::destroy_window(s->window());
}

void Session::check()
{
    first_call_.clear();
    ranged_status_.clear();
    ranged_vars_.clear();
    saved_.clear();
    pass(true);
}

void Session::run()
{
    // Bind every operation before the first line runs, so that a missing export stops
    // the script before it has done anything.
    for (const auto& [name, line] : first_call_) {
        std::string symbol;
        const plugin::OperationFn fn = platform::find_operation(name, symbol);
        if (fn == nullptr)
            throw ScriptError(line, "call: " + platform::plugin_description() + " has no export " + symbol);
        entries_[name] = fn;
    }
    pass(false);
    if (options_.transcript)
        print_final_state();
}

void Session::pass(bool dry)
{
    dry_ = dry;
    symbols_.clear();
    inks_.clear();
    order_.clear();
    have_status_ = false;
    status_ = 0;
    calls_ = 0;
    checks_ = 0;
    for (std::size_t i = 0; i < script_.lines.size(); ++i)
        execute(script_.lines[i], i);
}

void Session::execute(const Line& line, std::size_t index)
{
    if (line.words.empty())
        return;
    static const std::map<std::string, Handler> kCommands = {
        {"screen", &Session::cmd_screen},     {"pos", &Session::cmd_pos},         {"fill", &Session::cmd_fill},
        {"rect", &Session::cmd_rect},         {"gradient", &Session::cmd_gradient}, {"ellipse", &Session::cmd_ellipse},
        {"ink", &Session::cmd_ink},           {"art", &Session::cmd_art},         {"palette", &Session::cmd_palette},
        {"text", &Session::cmd_text},         {"var", &Session::cmd_var},         {"buffer", &Session::cmd_buffer},
        {"set", &Session::cmd_set},           {"call", &Session::cmd_call},       {"expect", &Session::cmd_expect},
        {"wait", &Session::cmd_wait},         {"save", &Session::cmd_save},       {"show", &Session::cmd_show},
        {"print", &Session::cmd_print},       {"write", &Session::cmd_write},     {"copy", &Session::cmd_copy},
    };
    const Token& command = line.words[0];
    const auto it = command.quoted ? kCommands.end() : kCommands.find(command.text);
    if (it == kCommands.end()) {
        std::string message = "unknown command " + command.raw;
        if (plugin::find_operation_spec(command.text) != nullptr)
            message += " (operations are called with: call " + command.text + " ...)";
        throw ScriptError(line.number, message);
    }
    line_ = &line;
    // A call whose status the next line checks against a range shows that range in the
    // transcript: its exact value may differ between runs (ticks, play positions).
    if (dry_ && command.text == "call") {
        for (std::size_t j = index + 1; j < script_.lines.size(); ++j) {
            const auto& w = script_.lines[j].words;
            if (w.empty())
                continue;
            if (w.size() >= 3 && w[0].text == "expect" && w[1].text == "status" && w[2].text.find("..") != std::string::npos)
                ranged_status_[line.number] = w[2].text;
            break;
        }
    }
    Args a(line);
    (this->*it->second)(a);
}

// ---- names ------------------------------------------------------------------------------

const char* Session::kind_name(Kind k) noexcept
{
    switch (k) {
    case Kind::Screen: return "screen";
    case Kind::Text: return "text";
    case Kind::Var: return "var";
    case Kind::Buffer: return "buffer";
    }
    return "name";
}

void Session::define(Args& a, const std::string& name, Symbol symbol)
{
    const bool identifier = !name.empty() && (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_') &&
                            std::all_of(name.begin(), name.end(), [](char c) {
                                return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                            });
    if (!identifier)
        a.fail("a name is letters, digits and '_', starting with a letter or '_', not " + name);
    if (name == "null")
        a.fail("'null' stands for no address and cannot be a name");
    const auto it = symbols_.find(name);
    if (it != symbols_.end())
        a.fail("'" + name + "' is already defined (line " + std::to_string(it->second.line) + ")");
    symbol.line = a.line();
    symbols_.emplace(name, symbol);
    order_.push_back(name);
}

const Session::Symbol& Session::lookup(Args& a, const std::string& name, std::initializer_list<Kind> kinds)
{
    const auto it = symbols_.find(name);
    std::string wanted;
    for (const Kind k : kinds)
        wanted += std::string(wanted.empty() ? "" : (k == *(kinds.end() - 1) ? " or " : ", ")) + kind_name(k);
    if (it == symbols_.end())
        a.fail("no " + wanted + " named '" + name + "'");
    if (std::find(kinds.begin(), kinds.end(), it->second.kind) == kinds.end())
        a.fail("'" + name + "' is a " + kind_name(it->second.kind) + ", not a " + wanted);
    return it->second;
}

HostScreenBuffer& Session::screen(const std::string& name) { return *screens_.at(name); }

Session::Cell& Session::cell(const std::string& name) { return *cells_.at(name); }

// ---- arguments --------------------------------------------------------------------------

std::uint32_t Session::colour(Args& a, const Symbol& s, const char* what)
{
    return static_cast<std::uint32_t>(a.integer(what, 0, s.depth == 1 ? 255 : 0xFFFFFF));
}

std::string Session::path(Args& a, const char* what)
{
    const Token& t = a.next(what);
    if (t.text.empty())
        a.fail(std::string(what) + " is empty");
    if (t.text.rfind("script:", 0) == 0) {
        if (t.text.size() == 7)
            a.fail(std::string(what) + " names no file after script:");
        return (std::filesystem::path(options_.script_dir) / t.text.substr(7)).string();
    }
    return t.text;
}

std::vector<std::uint8_t> Session::hex_bytes(Args& a, const char* what)
{
    std::vector<std::uint8_t> bytes;
    while (!a.done()) {
        const Token& t = a.next(what);
        if (t.quoted || t.text.size() % 2 != 0)
            a.fail(std::string(what) + " are pairs of hex digits, not " + t.raw);
        for (std::size_t i = 0; i < t.text.size(); i += 2) {
            std::int64_t v = 0;
            if (!std::isxdigit(static_cast<unsigned char>(t.text[i])) || !std::isxdigit(static_cast<unsigned char>(t.text[i + 1])) ||
                !parse_integer("0x" + t.text.substr(i, 2), v))
                a.fail(std::string(what) + " are pairs of hex digits, not " + t.raw);
            bytes.push_back(static_cast<std::uint8_t>(v));
        }
    }
    return bytes;
}

void Session::require_area(Args& a, const Symbol& s, const std::string& name, std::int32_t x, std::int32_t y,
                           std::int32_t w, std::int32_t h)
{
    if (w < 1 || h < 1 || x < 0 || y < 0 || static_cast<std::int64_t>(x) + w > s.width || static_cast<std::int64_t>(y) + h > s.height)
        a.fail("the area is not on the " + std::to_string(s.width) + " x " + std::to_string(s.height) + " screen '" + name + "'");
}

// ---- screens and drawing ----------------------------------------------------------------

void Session::cmd_screen(Args& a)
{
    const std::string name = a.word("<name>");
    const auto w = static_cast<std::int32_t>(a.integer("<width>", 1, kMaxScreenSide));
    const auto h = static_cast<std::int32_t>(a.integer("<height>", 1, kMaxScreenSide));
    int depth = 1;
    bool window = true;
    while (!a.done()) {
        const std::string opt = a.word("option");
        if (opt == "8")
            depth = 1;
        else if (opt == "24")
            depth = 3;
        else if (opt == "nowindow")
            window = false;
        else
            a.fail("unknown option " + opt + " (8, 24 or nowindow)");
    }
    const std::uint64_t bytes = ((std::uint64_t{static_cast<std::uint32_t>(w)} * static_cast<unsigned>(depth) + 3) & ~std::uint64_t{3}) *
                                static_cast<std::uint64_t>(h);
    if (bytes > kMaxScreenBytes)
        a.fail("a screen of " + std::to_string(bytes) + " bytes is larger than the host makes (256 MiB)");
    Symbol s{Kind::Screen, 0};
    s.width = w;
    s.height = h;
    s.depth = depth;
    define(a, name, s);
    if (dry_)
        return;
    void* handle = nullptr;
    if (window && (handle = platform::create_window(w, h)) == nullptr)
        a.fail("cannot create a window for the screen");
    screens_[name] = std::make_unique<HostScreenBuffer>(w, h, depth, handle);
}

void Session::cmd_pos(Args& a)
{
    const std::string name = a.word("<screen>");
    lookup(a, name, {Kind::Screen});
    const std::int32_t x = a.coord("<x>");
    const std::int32_t y = a.coord("<y>");
    a.end();
    if (!dry_)
        screen(name).set_position(x, y);
}

void Session::cmd_fill(Args& a)
{
    const std::string name = a.word("<screen>");
    const Symbol& s = lookup(a, name, {Kind::Screen});
    const Token& what = a.next("<colour>, pattern, random or image");
    if (what.text == "pattern" && !what.quoted) {
        a.end();
        if (!dry_)
            screen(name).fill_pattern();
        return;
    }
    if (what.text == "random" && !what.quoted) {
        const auto seed = static_cast<std::uint32_t>(a.integer("<seed>", 0, 0xFFFFFFFF));
        a.end();
        if (!dry_)
            screen(name).fill_random(seed);
        return;
    }
    if (what.text == "image" && !what.quoted) {
        const std::string file = path(a, "<file>");
        std::int32_t x = 0, y = 0;
        if (!a.done()) {
            x = a.coord("<x>");
            y = a.coord("<y>");
        }
        a.end();
        if (dry_)
            return;
        Image img;
        std::string error;
        if (!platform::read_image(file, img, error))
            a.fail("cannot read " + file + ": " + error);
        screen(name).draw_image(img, x, y);
        return;
    }
    std::int64_t v = 0;
    if (what.quoted || !parse_integer(what.text, v))
        a.fail("expected <colour>, pattern, random <seed> or image <file>, not " + what.raw);
    const std::int64_t top = s.depth == 1 ? 255 : 0xFFFFFF;
    if (v < 0 || v > top)
        a.fail("<colour> must be 0.." + std::to_string(top) + " on the " + (s.depth == 1 ? "8" : "24") +
               "-bit screen '" + name + "', not " + what.text);
    a.end();
    if (!dry_)
        screen(name).fill(static_cast<std::uint32_t>(v));
}

void Session::cmd_rect(Args& a)
{
    const std::string name = a.word("<screen>");
    const Symbol& s = lookup(a, name, {Kind::Screen});
    const std::int32_t x = a.coord("<x>"), y = a.coord("<y>");
    const std::int32_t w = a.coord("<width>"), h = a.coord("<height>");
    const std::uint32_t c = colour(a, s, "<colour>");
    a.end();
    if (!dry_)
        screen(name).fill_rect(x, y, w, h, c);
}

void Session::cmd_gradient(Args& a)
{
    const std::string name = a.word("<screen>");
    const Symbol& s = lookup(a, name, {Kind::Screen});
    const std::int32_t x = a.coord("<x>"), y = a.coord("<y>");
    const std::int32_t w = a.coord("<width>"), h = a.coord("<height>");
    const std::uint32_t top = colour(a, s, "<top colour>");
    const std::uint32_t bottom = colour(a, s, "<bottom colour>");
    a.end();
    if (!dry_)
        screen(name).gradient(x, y, w, h, top, bottom);
}

void Session::cmd_ellipse(Args& a)
{
    const std::string name = a.word("<screen>");
    const Symbol& s = lookup(a, name, {Kind::Screen});
    const std::int32_t x = a.coord("<x>"), y = a.coord("<y>");
    const auto w = static_cast<std::int32_t>(a.integer("<width>", 1, kMaxScreenSide));
    const auto h = static_cast<std::int32_t>(a.integer("<height>", 1, kMaxScreenSide));
    const std::uint32_t c = colour(a, s, "<colour>");
    a.end();
    if (!dry_)
        screen(name).ellipse(x, y, w, h, c);
}

void Session::cmd_ink(Args& a)
{
    const std::string ch = a.word("<character>");
    if (ch.size() != 1 || ch == ".")
        a.fail("<character> is one character other than '.', not " + ch);
    const auto v = static_cast<std::uint32_t>(a.integer("<colour>", 0, 0xFFFFFF));
    a.end();
    inks_[ch[0]] = v;
}

void Session::cmd_art(Args& a)
{
    const std::string name = a.word("<screen>");
    const Symbol& s = lookup(a, name, {Kind::Screen});
    const std::int32_t x = a.coord("<x>"), y = a.coord("<y>");
    const auto scale = static_cast<std::int32_t>(a.integer("<scale>", 1, 256));
    const Token& row = a.next("<pixels>");
    a.end();
    for (const char c : row.text) {
        if (c == '.')
            continue;
        const auto it = inks_.find(c);
        if (it == inks_.end())
            a.fail(std::string("no ink for '") + c + "' (define it with: ink " + c + " <colour>)");
        if (s.depth == 1 && it->second > 255)
            a.fail(std::string("the ink of '") + c + "' is " + std::to_string(it->second) + ", more than an 8-bit screen holds");
    }
    if (dry_)
        return;
    HostScreenBuffer& scr = screen(name);
    std::int64_t px = x;
    for (const char c : row.text) {
        if (c != '.')
            scr.fill_rect(px, y, scale, scale, inks_.at(c));
        px += scale;
    }
}

void Session::cmd_palette(Args& a)
{
    const std::string name = a.word("<screen>");
    const Symbol& s = lookup(a, name, {Kind::Screen});
    if (s.depth != 1)
        a.fail("'" + name + "' is a 24-bit screen; only 8-bit screens have a palette");
    const std::string how = a.word("default, image, set, ramp or copy");
    Palette* p = dry_ ? nullptr : &screen(name).palette;
    const auto byte = [&](const char* what) { return static_cast<std::uint8_t>(a.integer(what, 0, 255)); };
    if (how == "default") {
        a.end();
        if (p)
            *p = default_palette();
    } else if (how == "set") {
        const auto i = static_cast<std::size_t>(a.integer("<index>", 0, 255));
        const Rgb c{byte("<red>"), byte("<green>"), byte("<blue>")};
        a.end();
        if (p)
            (*p)[i] = c;
    } else if (how == "ramp") {
        const auto first = a.integer("<first index>", 0, 255);
        const auto last = a.integer("<last index>", 0, 255);
        const Rgb c0{byte("<red 0>"), byte("<green 0>"), byte("<blue 0>")};
        const Rgb c1{byte("<red 1>"), byte("<green 1>"), byte("<blue 1>")};
        a.end();
        if (first > last)
            a.fail("<first index> is above <last index>");
        const std::int64_t n = last - first;
        const auto mix = [n](int u, int v, std::int64_t i) {
            return static_cast<std::uint8_t>(n == 0 ? u : (u * (n - i) + v * i + n / 2) / n);
        };
        if (p)
            for (std::int64_t i = 0; i <= n; ++i)
                (*p)[static_cast<std::size_t>(first + i)] = {mix(c0.r, c1.r, i), mix(c0.g, c1.g, i), mix(c0.b, c1.b, i)};
    } else if (how == "copy") {
        const std::string from = a.word("<screen>");
        const Symbol& f = lookup(a, from, {Kind::Screen});
        if (f.depth != 1)
            a.fail("'" + from + "' is a 24-bit screen; only 8-bit screens have a palette");
        a.end();
        if (p)
            *p = screen(from).palette;
    } else if (how == "image") {
        const std::string file = path(a, "<file>");
        a.end();
        if (!p)
            return;
        Image img;
        std::string error;
        if (!platform::read_image(file, img, error))
            a.fail("cannot read " + file + ": " + error);
        if (!img.indexed)
            a.fail(file + " has no palette (it is not an indexed image)");
        *p = Palette{};
        std::copy_n(img.palette.begin(), std::min<std::size_t>(img.palette.size(), p->size()), p->begin());
    } else {
        a.fail("expected default, image, set, ramp or copy, not " + how);
    }
}

// ---- values -----------------------------------------------------------------------------

void Session::cmd_text(Args& a)
{
    const std::string name = a.word("<name>");
    const Token& t = a.next("<quoted text>");
    if (!t.quoted)
        a.fail("<quoted text> must be in double quotes, not " + t.raw);
    a.end();
    define(a, name, {Kind::Text, 0, 0, 0, 1, t.text.size() + 1});
    if (dry_)
        return;
    auto c = std::make_unique<Cell>(Kind::Text, t.text.size() + 1);
    std::memcpy(c->data(), t.text.data(), t.text.size());
    c->original.assign(c->data(), c->data() + c->size);
    cells_[name] = std::move(c);
}

void Session::cmd_var(Args& a)
{
    const std::string name = a.word("<name>");
    const auto v = a.done() ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(a.integer("<value>", INT32_MIN, UINT32_MAX)));
    a.end();
    define(a, name, {Kind::Var, 0, 0, 0, 1, 4});
    if (dry_)
        return;
    auto c = std::make_unique<Cell>(Kind::Var, 4);
    std::memcpy(c->data(), &v, 4);
    cells_[name] = std::move(c);
}

void Session::cmd_buffer(Args& a)
{
    const std::string name = a.word("<name>");
    const auto size = static_cast<std::size_t>(a.integer("<size>", 1, kMaxBufferBytes));
    const auto fill = a.done() ? std::uint8_t{0} : static_cast<std::uint8_t>(a.integer("<byte>", 0, 255));
    a.end();
    define(a, name, {Kind::Buffer, 0, 0, 0, 1, size});
    if (dry_)
        return;
    auto c = std::make_unique<Cell>(Kind::Buffer, size);
    std::memset(c->data(), fill, size);
    cells_[name] = std::move(c);
}

void Session::cmd_set(Args& a)
{
    const std::string name = a.word("<var>");
    lookup(a, name, {Kind::Var});
    const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(a.integer("<value>", INT32_MIN, UINT32_MAX)));
    a.end();
    if (!dry_)
        std::memcpy(cell(name).data(), &v, 4);
}

// ---- calls ------------------------------------------------------------------------------

void Session::cmd_call(Args& a)
{
    const std::string op = a.word("<operation>");
    const plugin::OperationSpec* spec = plugin::find_operation_spec(op);
    if (spec == nullptr)
        a.fail("unknown operation " + op);
    QvSlot slots[4] = {0, 0, 0, 0};
    std::string shown;
    for (int i = 0; i < 4 && !a.done(); ++i) {
        const Token& t = a.next("");
        shown += ' ';
        shown += t.raw;
        const plugin::SlotKind k = spec->slots[i];
        const std::string where = "argument " + std::to_string(i + 1) + " of " + op + " takes " + slot_words(k);
        if (t.quoted) {
            if (k != plugin::SlotKind::Text && k != plugin::SlotKind::Unused)
                a.fail(where + ", not a quoted text");
            if (dry_)
                continue;
            auto c = std::make_unique<Cell>(Kind::Text, t.text.size() + 1);
            std::memcpy(c->data(), t.text.data(), t.text.size());
            c->original.assign(c->data(), c->data() + c->size);
            slots[i] = reinterpret_cast<QvSlot>(c->data());
            literals_.push_back(std::move(c));
            continue;
        }
        if (t.text == "null")
            continue;
        std::int64_t v = 0;
        if (parse_integer(t.text, v)) {
            if (v < INT32_MIN || v > static_cast<std::int64_t>(UINT32_MAX))
                a.fail("argument " + std::to_string(i + 1) + " does not fit in 32 bits: " + t.text);
            if (v != 0 && k != plugin::SlotKind::Int && k != plugin::SlotKind::Unused)
                a.fail(where + ", not the integer " + t.text + " (null passes no address)");
            slots[i] = static_cast<QvSlot>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
            continue;
        }
        if (t.text[0] == '$') {
            const std::string name = t.text.substr(1);
            lookup(a, name, {Kind::Var});
            if (k != plugin::SlotKind::Int && k != plugin::SlotKind::Unused)
                a.fail(where + ", not the value of a variable");
            if (!dry_)
                slots[i] = static_cast<QvSlot>(load_int(cell(name).data()));
            continue;
        }
        const Symbol& s = lookup(a, t.text, {Kind::Screen, Kind::Text, Kind::Var, Kind::Buffer});
        const bool fits = k == plugin::SlotKind::Unused || (k == plugin::SlotKind::Screen && s.kind == Kind::Screen) ||
                          (k == plugin::SlotKind::Text && (s.kind == Kind::Text || s.kind == Kind::Buffer)) ||
                          (k == plugin::SlotKind::Var && (s.kind == Kind::Var || s.kind == Kind::Buffer));
        if (!fits)
            a.fail(where + "; '" + t.text + "' is a " + kind_name(s.kind));
        if (!dry_)
            slots[i] = s.kind == Kind::Screen ? reinterpret_cast<QvSlot>(screen(t.text).record())
                                              : reinterpret_cast<QvSlot>(cell(t.text).data());
    }
    if (!a.done())
        a.fail(op + " takes four arguments; " + a.peek().raw + " is a fifth");
    have_status_ = true;
    if (dry_) {
        first_call_.emplace(op, a.line());
        return;
    }

    // What the call changes is what differs afterwards.
    if (options_.transcript)
        record_state(false);
    const std::int32_t result = entries_.at(op)(slots[0], slots[1], slots[2], slots[3]);
    // An operation that reports status v returns -v.
    status_ = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(result));
    ++calls_;
    after_call(a, op, shown);
}

void Session::after_call(Args& a, const std::string& op, const std::string& shown_args)
{
    for (const auto& [name, s] : screens_) {
        const std::string d = s->damage();
        if (!d.empty())
            throw CheckFailed(a.line(), op + " wrote outside what it was given: screen '" + name + "': " + d);
    }
    for (const auto& [name, c] : cells_) {
        const std::string d = c->damage();
        if (!d.empty())
            throw CheckFailed(a.line(), op + " wrote outside what it was given: " + kind_name(c->kind) + " '" + name + "': " + d);
    }
    for (const auto& c : literals_) {
        const std::string d = c->damage();
        if (!d.empty())
            throw CheckFailed(a.line(), op + " wrote into a quoted text it was given: " + d);
    }
    if (!options_.transcript) {
        print_trace(a.line());
        return;
    }
    out_ << a.line() << ": call " << op << shown_args << " -> status ";
    const auto r = ranged_status_.find(a.line());
    if (r != ranged_status_.end())
        out_ << "in " << r->second << '\n';
    else
        out_ << status_ << '\n';
    print_trace(a.line());
    record_state(true);
}

// Every whole line the plug-in appended since the last call, as "<line>: trace: <text>"
// in a transcript and "<script>:<line>: trace: <text>" otherwise.
void Session::print_trace(int line)
{
    if (options_.trace_file.empty())
        return;
    std::ifstream in(options_.trace_file, std::ios::binary);
    if (!in)
        return;
    in.seekg(static_cast<std::streamoff>(trace_read_));
    const std::string fresh{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t at = 0;
    // Where the script compares the status by range, the reason varies with it (a device's
    // answer): a transcript tells only how many lines there were, so that it stays the same
    // on every build.
    const bool ranged = options_.transcript && ranged_status_.count(line) != 0;
    int hidden = 0;
    for (std::size_t end; (end = fresh.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string text = fresh.substr(at, end - at);
        trace_lines_.push_back(std::to_string(line) + ": " + text);
        if (ranged) {
            ++hidden;
            continue;
        }
        if (!options_.transcript)
            out_ << script_.path << ':';
        out_ << line << ": trace: " << text << '\n';
    }
    trace_read_ += at;
    if (hidden != 0)
        out_ << line << ": trace: " << hidden << (hidden == 1 ? " line" : " lines")
             << ", not shown: the status is compared by range\n";
}

// Records every screen's digest and every variable's and buffer's bytes; with `print`,
// prints those that differ from the last record.
void Session::record_state(bool print)
{
    for (const std::string& name : order_) {
        const Symbol& s = symbols_.at(name);
        if (s.kind == Kind::Screen) {
            const std::uint64_t d = screen(name).digest();
            std::uint64_t& last = shown_digest_[name];
            if (print && last != d)
                out_ << "  screen " << name << " fnv " << hex64(d) << '\n';
            last = d;
            continue;
        }
        if (s.kind == Kind::Text || ranged_vars_.count(name) != 0)
            continue;
        const Cell& c = cell(name);
        std::vector<std::uint8_t>& last = shown_bytes_[name];
        if (std::equal(last.begin(), last.end(), c.data(), c.data() + c.size))
            continue;
        last.assign(c.data(), c.data() + c.size);
        if (!print)
            continue;
        if (s.kind == Kind::Var)
            out_ << "  var " << name << " = " << load_int(c.data()) << '\n';
        else
            out_ << "  buffer " << name << " = " << hex(c.bytes()) << '\n';
    }
}

void Session::print_final_state()
{
    out_ << "end: " << calls_ << " calls, " << checks_ << " checks\n";
    for (const std::string& name : order_) {
        const Symbol& s = symbols_.at(name);
        if (s.kind == Kind::Screen) {
            const HostScreenBuffer& scr = screen(name);
            out_ << "screen " << name << ' ' << scr.width() << 'x' << scr.height() << ' ' << (scr.depth() == 1 ? 8 : 24)
                 << "-bit fnv " << hex64(scr.digest()) << '\n';
            for (std::int32_t y = 0; y < scr.height(); ++y)
                out_ << "  " << y << ": " << hex({scr.row(y), scr.row_bytes()}) << '\n';
        } else if (s.kind == Kind::Var) {
            if (ranged_vars_.count(name) != 0)
                out_ << "var " << name << " checked by range\n";
            else
                out_ << "var " << name << " = " << load_int(cell(name).data()) << '\n';
        } else if (s.kind == Kind::Buffer) {
            out_ << "buffer " << name << " = " << hex(cell(name).bytes()) << '\n';
        }
    }
}

// ---- checks -----------------------------------------------------------------------------

void Session::cmd_expect(Args& a)
{
    const std::string what = a.word("status, var, text, bytes, pixels, area, same, file or size");
    const auto expected = [&](const char* arg) {
        const Token& t = a.next(arg);
        Expected e;
        if (t.quoted || !parse_expected(t.text, e))
            a.fail(std::string(arg) + " is an integer or a range lo..hi, not " + t.raw);
        return e;
    };
    const auto failed = [&](const std::string& message) { throw CheckFailed(a.line(), message); };
    if (what == "status") {
        const Expected e = expected("<value>");
        a.end();
        if (!have_status_)
            a.fail("no call before this check");
        if (dry_)
            return;
        ++checks_;
        if (!e.holds(status_))
            failed("status is " + std::to_string(status_) + ", expected " + e.text());
    } else if (what == "var") {
        const std::string name = a.word("<var>");
        lookup(a, name, {Kind::Var});
        const Expected e = expected("<value>");
        a.end();
        if (dry_) {
            if (e.ranged)
                ranged_vars_.insert(name);
            return;
        }
        ++checks_;
        const std::int32_t v = load_int(cell(name).data());
        if (!e.holds(v))
            failed("var " + name + " is " + std::to_string(v) + ", expected " + e.text());
    } else if (what == "text") {
        const std::string name = a.word("<text or buffer>");
        lookup(a, name, {Kind::Text, Kind::Buffer});
        const Token& t = a.next("<quoted text>");
        if (!t.quoted)
            a.fail("<quoted text> must be in double quotes, not " + t.raw);
        a.end();
        if (dry_)
            return;
        ++checks_;
        const Cell& c = cell(name);
        const auto* p = reinterpret_cast<const char*>(c.data());
        const std::string have(p, std::find(p, p + c.size, '\0'));
        if (have != t.text)
            failed(name + " holds " + (have.size() == c.size ? "an unterminated text " : "") + quote_text(have) + ", expected " +
                   quote_text(t.text));
    } else if (what == "bytes") {
        const std::string name = a.word("<var, text or buffer>");
        const Symbol& s = lookup(a, name, {Kind::Var, Kind::Text, Kind::Buffer});
        const std::vector<std::uint8_t> want = hex_bytes(a, "<bytes>");
        if (want.empty())
            a.fail("missing <bytes>");
        if (want.size() > s.size)
            a.fail(std::to_string(want.size()) + " bytes expected, but '" + name + "' holds " + std::to_string(s.size));
        if (dry_)
            return;
        ++checks_;
        const Cell& c = cell(name);
        if (!std::equal(want.begin(), want.end(), c.data()))
            failed(name + " starts " + hex({c.data(), want.size()}) + ", expected " + hex(want));
    } else if (what == "pixels") {
        const std::string name = a.word("<screen>");
        const Symbol& s = lookup(a, name, {Kind::Screen});
        const std::int32_t x = a.coord("<x>"), y = a.coord("<y>");
        std::vector<std::uint32_t> want;
        while (!a.done())
            want.push_back(colour(a, s, "<value>"));
        if (want.empty())
            a.fail("missing <value>");
        if (x < 0 || y < 0 || y >= s.height || static_cast<std::int64_t>(x) + static_cast<std::int64_t>(want.size()) > s.width)
            a.fail("the pixels from (" + std::to_string(x) + ", " + std::to_string(y) + ") reach off the " +
                   std::to_string(s.width) + " x " + std::to_string(s.height) + " screen '" + name + "'");
        if (dry_)
            return;
        ++checks_;
        const HostScreenBuffer& scr = screen(name);
        for (std::size_t i = 0; i < want.size(); ++i) {
            const std::int32_t px = x + static_cast<std::int32_t>(i);
            const std::uint32_t have = scr.get(px, y);
            if (have != want[i]) {
                std::string row;
                for (std::size_t j = 0; j < want.size(); ++j)
                    row += (j ? " " : "") + pixel_text(scr.get(x + static_cast<std::int32_t>(j), y), s.depth);
                failed("pixel (" + std::to_string(px) + ", " + std::to_string(y) + ") of " + name + " is " +
                       pixel_text(have, s.depth) + ", expected " + pixel_text(want[i], s.depth) + " (the row reads " + row + ")");
            }
        }
    } else if (what == "area") {
        const std::string name = a.word("<screen>");
        const Symbol& s = lookup(a, name, {Kind::Screen});
        const std::int32_t x = a.coord("<x>"), y = a.coord("<y>");
        const std::int32_t w = a.coord("<width>"), h = a.coord("<height>");
        const std::uint32_t v = colour(a, s, "<value>");
        a.end();
        require_area(a, s, name, x, y, w, h);
        if (dry_)
            return;
        ++checks_;
        const HostScreenBuffer& scr = screen(name);
        for (std::int32_t py = y; py < y + h; ++py)
            for (std::int32_t px = x; px < x + w; ++px)
                if (scr.get(px, py) != v)
                    failed("pixel (" + std::to_string(px) + ", " + std::to_string(py) + ") of " + name + " is " +
                           pixel_text(scr.get(px, py), s.depth) + ", expected " + pixel_text(v, s.depth));
    } else if (what == "same") {
        const std::string one = a.word("<screen>");
        const Symbol& s1 = lookup(a, one, {Kind::Screen});
        const std::string two = a.word("<screen>");
        const Symbol& s2 = lookup(a, two, {Kind::Screen});
        a.end();
        if (s1.width != s2.width || s1.height != s2.height || s1.depth != s2.depth)
            a.fail("'" + one + "' and '" + two + "' differ in size or depth");
        if (dry_)
            return;
        ++checks_;
        const HostScreenBuffer& p = screen(one);
        const HostScreenBuffer& q = screen(two);
        for (std::int32_t y = 0; y < p.height(); ++y)
            for (std::int32_t x = 0; x < p.width(); ++x)
                if (p.get(x, y) != q.get(x, y))
                    failed("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + pixel_text(p.get(x, y), s1.depth) +
                           " on " + one + " and " + pixel_text(q.get(x, y), s2.depth) + " on " + two);
    } else if (what == "file" || what == "size") {
        const std::string file = path(a, "<file>");
        std::vector<std::uint8_t> want;
        std::int64_t size = 0;
        if (what == "file") {
            want = hex_bytes(a, "<bytes>");
        } else {
            size = a.integer("<bytes>", 0, std::numeric_limits<std::int64_t>::max());
            a.end();
        }
        if (dry_)
            return;
        ++checks_;
        std::vector<std::uint8_t> have;
        std::string error;
        if (!read_file(file, have, error))
            failed("cannot read " + file + ": " + error);
        if (what == "size" && static_cast<std::int64_t>(have.size()) != size)
            failed(file + " holds " + std::to_string(have.size()) + " bytes, expected " + std::to_string(size));
        if (what == "file" && have != want) {
            std::size_t i = 0;
            while (i < have.size() && i < want.size() && have[i] == want[i])
                ++i;
            failed(file + " differs at byte " + std::to_string(i) + " (" + std::to_string(have.size()) + " bytes, expected " +
                   std::to_string(want.size()) + ")");
        }
    } else {
        a.fail("expected status, var, text, bytes, pixels, area, same, file or size, not " + what);
    }
}

// ---- the rest ---------------------------------------------------------------------------

void Session::cmd_wait(Args& a)
{
    const auto ms = a.integer("<milliseconds>", 0, kMaxWaitMs);
    a.end();
    if (!dry_)
        platform::sleep_ms(static_cast<std::uint32_t>(ms));
}

void Session::cmd_save(Args& a)
{
    const std::string name = a.word("<screen>");
    lookup(a, name, {Kind::Screen});
    const std::string how = a.word("png, raw or array");
    if (how != "png" && how != "raw" && how != "array")
        a.fail("expected png, raw or array, not " + how);
    const std::string file = path(a, "<file>");
    a.end();
    if (dry_) {
        if (how == "png")
            saved_.push_back({a.line(), file});
        return;
    }
    const HostScreenBuffer& scr = screen(name);
    std::string error;
    bool ok = false;
    if (how == "png") {
        ok = platform::write_png(file, scr.to_image(), error);
    } else if (how == "raw") {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(scr.row_bytes() * static_cast<std::size_t>(scr.height()));
        for (std::int32_t y = 0; y < scr.height(); ++y)
            bytes.insert(bytes.end(), scr.row(y), scr.row(y) + scr.row_bytes());
        ok = write_file(file, bytes, error);
    } else {
        ok = write_file(file, {scr.array(), scr.array_bytes()}, error);
    }
    if (!ok)
        a.fail("cannot write " + file + ": " + error);
}

void Session::cmd_show(Args& a)
{
    const std::string name = a.word("<screen>");
    const Symbol& s = lookup(a, name, {Kind::Screen});
    std::int32_t x = 0, y = 0, w = s.width, h = s.height;
    if (!a.done()) {
        x = a.coord("<x>");
        y = a.coord("<y>");
        w = a.coord("<width>");
        h = a.coord("<height>");
    }
    a.end();
    require_area(a, s, name, x, y, w, h);
    if (static_cast<std::int64_t>(w) * h > 65536)
        a.fail("at most 65536 pixels are shown at once");
    if (dry_)
        return;
    const HostScreenBuffer& scr = screen(name);
    out_ << name << " (" << x << ", " << y << ") " << w << " x " << h << ":\n";
    // Values right-aligned in columns: three digits, or 0xRRGGBB.
    for (std::int32_t py = y; py < y + h; ++py) {
        out_ << ' ';
        for (std::int32_t px = x; px < x + w; ++px) {
            const std::string v = pixel_text(scr.get(px, py), s.depth);
            out_ << std::string(v.size() < 3 ? 4 - v.size() : 1, ' ') << v;
        }
        out_ << '\n';
    }
}

void Session::cmd_print(Args& a)
{
    std::string text;
    while (!a.done())
        text += (text.empty() ? "" : " ") + a.next("").text;
    if (!dry_)
        out_ << text << '\n';
}

void Session::cmd_write(Args& a)
{
    const std::string file = path(a, "<file>");
    const std::vector<std::uint8_t> bytes = hex_bytes(a, "<bytes>");
    if (dry_)
        return;
    std::string error;
    if (!write_file(file, bytes, error))
        a.fail("cannot write " + file + ": " + error);
}

void Session::cmd_copy(Args& a)
{
    const std::string from = path(a, "<from>");
    const std::string to = path(a, "<to>");
    a.end();
    if (dry_)
        return;
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!read_file(from, bytes, error))
        a.fail("cannot read " + from + ": " + error);
    if (!write_file(to, bytes, error))
        a.fail("cannot write " + to + ": " + error);
}

}  // namespace quorvel::qvhost
