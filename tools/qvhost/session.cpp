// session.cpp -- a session's passes over the script, its names and arguments, its values,
// and the commands that wait, save, show, print and copy files.
#include "session.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <limits>

#include "file_names.h"
#include "files.h"
#include "plugin/operation_specs.h"
#include "platform.h"
#include "session_parts.h"

namespace quorvel::qvhost {
namespace {

// Goes through a script twice with the same handlers: check() is a dry pass that finds faults
// without effects, and run() binds the operations and then carries the commands out. check() has
// to come first, because run() binds what is listed in first_call_, which check() starts afresh.
// Both use pass(), which resets the state of a pass and hands each line that has words to
// execute(), where a table picks the handler. The handlers here parse their arguments and register
// or look up names in both passes, and return on dry_ before they touch values, files or the
// output.
constexpr std::size_t kMaxBufferBytes = 16u << 20;
// Limit of a single wait; several in a row add up.
constexpr std::int64_t kMaxWaitMs = 60'000;

}  // namespace

// The line source and the output stream are used by reference, so both must outlive the session.
Session::Session(LineSource& lines, SessionOptions options, std::ostream& out)
    : lines_(lines), options_(std::move(options)), out_(out)
{
}

// The screen buffers do not free the window in their record, so it is done here, while the buffers
// still exist: members are destroyed only after this body.
Session::~Session()
{
    for (auto& [name, s] : screens_)
        if (s->window() != nullptr)
            platform::destroy_window(s->window());
}

// These three are cleared here and not in pass(), so that what the check collects is still there
// during and after run().
void Session::check()
{
    first_call_.clear();
    ranged_vars_.clear();
    saved_.clear();
    pass(true);
}

void Session::run()
{
    // Bind every operation before the first line runs, so that a missing export stops
    // the script before it has done anything.
    for (const auto& [name, line] : first_call_) {
        // find_operation fills this with the export name it looked up, which the message quotes.
        std::string symbol;
        const plugin::OperationFn fn = platform::find_operation(name, symbol);
        if (fn == nullptr)
            throw ScriptError(line, "call: " + platform::plugin_description() + " has no export " + symbol);
        entries_[name] = fn;
    }
    pass(false);
    // Reached only when every line held; a fault thrown in the pass skips it.
    if (options_.transcript)
        print_final_state();
}

// Each pass defines the names anew. If symbols_ kept those of the check, define() would refuse the
// first definition of the real pass as a duplicate.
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
    // One line ahead: a call looks at the line after it (see execute).
    lines_.rewind();
    Line line, following;
    for (bool more = next_command(line); more;) {
        // With two commands A and B, the first turn executes A with B as the line after it, the
        // second executes B with nullptr. At the end `following` still holds old words, so `more`
        // decides whether it is passed on.
        more = next_command(following);
        execute(line, more ? &following : nullptr);
        // Moves the line read ahead into place without copying it; the old one is overwritten by
        // the next read.
        std::swap(line, following);
    }
}

// Because lines without words are skipped, comments and blank lines may stand between a call and
// the expect that execute() pairs with it.
bool Session::next_command(Line& line)
{
    while (lines_.next(line))
        if (!line.words.empty())
            return true;
    return false;
}

void Session::execute(const Line& line, const Line* following)
{
    // Built once, on the first command, and shared by all sessions. A new command needs an entry
    // here and a handler that respects dry_.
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
    // A quoted word is never a command, even if its text matches one.
    const auto it = command.quoted ? kCommands.end() : kCommands.find(command.text);
    if (it == kCommands.end()) {
        std::string message = "unknown command " + command.raw;
        // Helps a script that names an operation directly, leaving out the word call.
        if (plugin::find_operation_spec(command.text) != nullptr)
            message += " (operations are called with: call " + command.text + " ...)";
        throw ScriptError(line.number, message);
    }
    // A call whose status the next line checks against a range shows that range in the
    // transcript: its exact value may differ between runs (ticks, play positions).
    call_range_.clear();
    if (command.text == "call" && following != nullptr) {
        const auto& w = following->words;
        // The size test comes first and guards the three indexes. After a call, the line `expect
        // status 0..100` sets call_range_ to "0..100"; an exact status such as 5 leaves it empty.
        if (w.size() >= 3 && w[0].text == "expect" && w[1].text == "status" && w[2].text.find("..") != std::string::npos)
            call_range_ = w[2].text;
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
    // Reached only for a kind the switch does not list.
    return "name";
}

// Registers a name in either pass. Handlers call it before their dry_ return, so that the check
// can resolve the names used by later lines.
void Session::define(Args& a, const std::string& name, Symbol symbol)
{
    // The casts matter: passing a negative char to isalpha or isalnum is undefined behaviour.
    const bool identifier = !name.empty() && (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_') &&
                            std::all_of(name.begin(), name.end(), [](char c) {
                                return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                            });
    if (!identifier)
        a.fail("a name is letters, digits and '_', starting with a letter or '_', not " + name);
    if (name == "null")
        a.fail("'null' stands for no address and cannot be a name");
    // All kinds share one set of names, so a var cannot be called like a screen. There is no
    // redefinition either; cmd_set changes a var in place.
    const auto it = symbols_.find(name);
    if (it != symbols_.end())
        a.fail("'" + name + "' is already defined (line " + std::to_string(it->second.line) + ")");
    // Kept so that a later duplicate can name the line of the first definition.
    symbol.line = a.line();
    symbols_.emplace(name, symbol);
    order_.push_back(name);
}

// Finds a name and insists on one of the given kinds, with separate messages for an unknown name
// and for one of the wrong kind.
const Session::Symbol& Session::lookup(Args& a, const std::string& name, std::initializer_list<Kind> kinds)
{
    const auto it = symbols_.find(name);
    std::string wanted;
    // Joins the kinds for the messages: screen, text and buffer become "screen, text or buffer", a
    // single kind stands alone.
    for (const Kind k : kinds)
        wanted += std::string(wanted.empty() ? "" : (k == *(kinds.end() - 1) ? " or " : ", ")) + kind_name(k);
    if (it == symbols_.end())
        a.fail("no " + wanted + " named '" + name + "'");
    if (std::find(kinds.begin(), kinds.end(), it->second.kind) == kinds.end())
        a.fail("'" + name + "' is a " + kind_name(it->second.kind) + ", not a " + wanted);
    return it->second;
}

HostScreenBuffer& Session::screen(const std::string& name) { return *screens_.at(name); }

// For use in the real pass only: cmd_text, cmd_var and cmd_buffer make no cell in a dry one, and
// at() throws for a name without one.
Session::Cell& Session::cell(const std::string& name) { return *cells_.at(name); }

// ---- arguments --------------------------------------------------------------------------

std::uint32_t Session::colour(Args& a, const Symbol& s, const char* what)
{
    // The screen's depth sets the range: 256 is refused on an 8-bit screen and is a valid 0x000100
    // on a 24-bit one.
    return static_cast<std::uint32_t>(a.integer(what, 0, s.depth == 1 ? 255 : 0xFFFFFF));
}

std::string Session::path(Args& a, const char* what)
{
    const Token& t = a.next(what);
    if (t.text.empty())
        a.fail(std::string(what) + " is empty");
    // rfind from position 0 tests the start of the text only. With script_dir "demo",
    // script:out.png means out.png in demo; a name without the prefix is returned as written.
    if (t.text.rfind("script:", 0) == 0) {
        if (t.text.size() == 7)
            a.fail(std::string(what) + " names no file after script:");
        return files::name_of(files::path_of(options_.script_dir) / files::path_of(t.text.substr(7)));
    }
    return t.text;
}

// Takes every word that is left, so it must come last on a line and needs no a.end() after it.
// `00ff 10` gives the bytes 0, 255 and 16; no words give no bytes.
std::vector<std::uint8_t> Session::hex_bytes(Args& a, const char* what)
{
    std::vector<std::uint8_t> bytes;
    while (!a.done()) {
        const Token& t = a.next(what);
        // The even length is needed before the loop, which reads digits i and i + 1 together.
        if (t.quoted || t.text.size() % 2 != 0)
            a.fail(std::string(what) + " are pairs of hex digits, not " + t.raw);
        for (std::size_t i = 0; i < t.text.size(); i += 2) {
            std::int64_t v = 0;
            if (!std::isxdigit(static_cast<unsigned char>(t.text[i])) || !std::isxdigit(static_cast<unsigned char>(t.text[i + 1])) ||
                !parse_int("0x" + t.text.substr(i, 2), v))
                a.fail(std::string(what) + " are pairs of hex digits, not " + t.raw);
            bytes.push_back(static_cast<std::uint8_t>(v));
        }
    }
    return bytes;
}

void Session::require_area(Args& a, const Symbol& s, const std::string& name, std::int32_t x, std::int32_t y,
                           std::int32_t w, std::int32_t h)
{
    // The sums are made in 64 bits because x + w could overflow 32. On a screen 640 wide, x = 600
    // with w = 40 just fits and w = 41 is refused.
    if (w < 1 || h < 1 || x < 0 || y < 0 || static_cast<std::int64_t>(x) + w > s.width || static_cast<std::int64_t>(y) + h > s.height)
        a.fail("the area is not on the " + std::to_string(s.width) + " x " + std::to_string(s.height) + " screen '" + name + "'");
}

// ---- values -----------------------------------------------------------------------------

void Session::cmd_text(Args& a)
{
    const std::string name = a.word("<name>");
    const Token& t = a.next("<quoted text>");
    if (!t.quoted)
        a.fail("<quoted text> must be in double quotes, not " + t.raw);
    a.end();
    // One byte more than the text, for its end: "ab" takes 3 bytes. The copy below fills the first
    // 2 and leaves the last as the cell was made.
    define(a, name, {Kind::Text, 0, 0, 0, 1, t.text.size() + 1});
    if (dry_)
        return;
    auto c = std::make_unique<Cell>(Kind::Text, t.text.size() + 1);
    std::memcpy(c->data(), t.text.data(), t.text.size());
    // A copy of the whole cell as it is before any call can write to it. Vars and buffers get none
    // here.
    c->original.assign(c->data(), c->data() + c->size);
    cells_[name] = std::move(c);
}

void Session::cmd_var(Args& a)
{
    const std::string name = a.word("<name>");
    // Accepts signed and unsigned spellings of 32 bits: -1 and 4294967295 store the same four
    // bytes. Without a value the var starts at 0.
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
    // The fill byte is optional: `buffer b 16 255` gives 16 bytes of 255, `buffer b 16` gives
    // zeros.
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
    // Looked up in both passes, so setting a var above the line that defines it already fails in
    // the check.
    lookup(a, name, {Kind::Var});
    const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(a.integer("<value>", INT32_MIN, UINT32_MAX)));
    a.end();
    // Overwrites the bytes of the existing cell instead of making a new one, so an address taken
    // from it earlier stays valid.
    if (!dry_)
        std::memcpy(cell(name).data(), &v, 4);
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
    // png goes through to_image() and so carries the palette or RGB; raw is the pixel rows from
    // the top without padding; array is the memory as it lies, bottom row first and padding
    // included.
    const std::string how = a.word("png, raw or array");
    if (how != "png" && how != "raw" && how != "array")
        a.fail("expected png, raw or array, not " + how);
    const std::string file = path(a, "<file>");
    a.end();
    // The check writes nothing, but notes each PNG with its line if a record is kept. raw and
    // array files are not noted.
    if (dry_) {
        if (how == "png" && options_.keep_record)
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
        // row(0) is the top row, so this turns the bottom-up array round. A 24-bit screen of 10 x
        // 4 gives 4 rows of 30 bytes, 120 in all.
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
    // Without a box the whole screen is meant, and the limit below holds for it too: 256 x 256 is
    // just allowed, while 640 x 480 needs a box.
    const auto [x, y, w, h] = a.done() ? Args::Box{0, 0, s.width, s.height} : a.box();
    a.end();
    require_area(a, s, name, x, y, w, h);
    if (static_cast<std::int64_t>(w) * h > 65536)
        a.fail("at most 65536 pixels are shown at once");
    // The area and its size have been tested by now, so a bad box stops the script before its
    // first command runs.
    if (dry_)
        return;
    const HostScreenBuffer& scr = screen(name);
    out_ << name << " (" << x << ", " << y << ") " << w << " x " << h << ":\n";
    // Values right-aligned in columns: three digits, or 0xRRGGBB.
    for (std::int32_t py = y; py < y + h; ++py) {
        out_ << ' ';
        for (std::int32_t px = x; px < x + w; ++px) {
            const std::string v = pixel_text(scr.get(px, py), s.depth);
            // Short values are padded to four characters: one digit gets three blanks, two digits
            // two. Longer ones get a single blank in front.
            out_ << std::string(v.size() < 3 ? 4 - v.size() : 1, ' ') << v;
        }
        out_ << '\n';
    }
}

void Session::cmd_print(Args& a)
{
    std::string text;
    // Joins the words with one blank each, whatever stood between them in the script; blanks
    // inside a quoted text are kept. Without words an empty line is printed.
    while (!a.done())
        text += (text.empty() ? "" : " ") + a.next("").text;
    if (!dry_)
        out_ << text << '\n';
}

void Session::cmd_write(Args& a)
{
    const std::string file = path(a, "<file>");
    // Parsed before the dry_ return, so wrong digits are found by the check. With no digits the
    // file is written with an empty list of bytes.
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
    // The check does not look for the source file, since an earlier line of the same script may be
    // the one that writes it.
    if (dry_)
        return;
    std::vector<std::uint8_t> bytes;
    std::string error;
    // The source is read whole into memory first, so if that fails the target has not been
    // touched.
    if (!read_file(from, bytes, error))
        a.fail("cannot read " + from + ": " + error);
    if (!write_file(to, bytes, error))
        a.fail("cannot write " + to + ": " + error);
}

}  // namespace quorvel::qvhost
