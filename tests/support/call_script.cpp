// call_script.cpp -- short call lists against named test screens.
#include "support/call_script.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace quorvel::test {
namespace {

// Does not return, so callers go on after a failed check without an else, as screen() does before
// it dereferences its iterator.
[[noreturn]] void bad(const std::string& what)
{
    throw std::invalid_argument(what);
}

}  // namespace

// Runs of blanks, tabs and newlines count as one separator, so quoted text is split like anything
// else; this is why an argument in quotes cannot hold a blank.
std::vector<std::string> words_of(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

std::string results_text(const std::vector<std::int32_t>& results)
{
    std::string out;
    for (const std::int32_t r : results) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(r);
    }
    return out;
}

// With ';', "a; b;" gives "a" and "b": the piece behind the last separator is empty and is
// dropped.
std::vector<std::string> split_trimmed(std::string_view text, char sep)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // start may equal the size after a trailing separator, where substr still gives an empty
    // piece. The last step sets start to size + 1 and ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(sep, start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view piece = text.substr(start, end - start);
        while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\n' || piece.front() == '\t'))
            piece.remove_prefix(1);
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\n' || piece.back() == '\t'))
            piece.remove_suffix(1);
        if (!piece.empty())
            out.emplace_back(piece);
        start = end + 1;
    }
    return out;
}

void CallRunner::make_screens(std::string_view spec)
{
    for (const std::string& item : split_trimmed(spec, ';')) {
        const auto w = words_of(item);
        // A second name points at the same screen and owns nothing. The other id must already
        // exist, since screen() throws otherwise, so the order of the list matters.
        if (w.size() == 3 && w[1] == "=") {
            screens_[w[0]] = &screen(w[2]);
            continue;
        }
        if (w.size() < 2)
            bad("screen needs an id and a size: " + item);
        const auto x = w[1].find('x');
        std::int64_t width = 0, height = 0;
        if (x == std::string::npos || !parse_int(w[1].substr(0, x), width) || !parse_int(w[1].substr(x + 1), height))
            bad("bad screen size: " + item);
        int depth = 1;
        std::uint8_t fill = 0;
        // Of pattern, fill and random, the one written last decides.
        enum { Fill, Pattern, Random } how = Fill;
        std::int64_t seed = 0, cx = 0, cy = 0;
        // Record fields the host fills, overridden to describe a record that does not
        // match its pixels: the mode at +12 and the pixel-array size at +64.
        bool set_mode = false, set_bytes = false;
        std::int64_t mode = 0, bytes = 0;
        // An option with values moves i past them itself. If a value is missing or not a number,
        // its branch does not match and the word ends up at the error below.
        for (std::size_t i = 2; i < w.size(); ++i) {
            std::int64_t v = 0;
            if (w[i] == "pattern") {
                how = Pattern;
            } else if (w[i] == "fill" && i + 1 < w.size() && parse_int(w[i + 1], v)) {
                how = Fill;
                fill = static_cast<std::uint8_t>(v);
                ++i;
            } else if (w[i] == "random" && i + 1 < w.size() && parse_int(w[i + 1], seed)) {
                how = Random;
                ++i;
            } else if (w[i] == "depth" && i + 1 < w.size() && parse_int(w[i + 1], v)) {
                depth = static_cast<int>(v);
                ++i;
            } else if (w[i] == "cursor" && i + 2 < w.size() && parse_int(w[i + 1], cx) && parse_int(w[i + 2], cy)) {
                i += 2;
            } else if (w[i] == "mode" && i + 1 < w.size() && parse_int(w[i + 1], mode)) {
                set_mode = true;
                ++i;
            } else if (w[i] == "bytes" && i + 1 < w.size() && parse_int(w[i + 1], bytes)) {
                set_bytes = true;
                ++i;
            } else {
                bad("bad screen option '" + w[i] + "' in: " + item);
            }
        }
        auto s = std::make_unique<GuardedScreen>(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), depth, fill);
        if (how == Pattern)
            s->fill_pattern();
        else if (how == Random)
            s->fill_random(static_cast<std::uint32_t>(seed));
        s->set_cursor(static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy));
        // The overrides come after the screen is built, and without them the fields keep what the
        // screen set. They change the record alone, not the pixels.
        if (set_mode)
            s->record()->palette_mode = static_cast<std::int32_t>(mode);
        if (set_bytes)
            s->record()->pixel_bytes = static_cast<std::int32_t>(bytes);
        // The pointer must be taken before the move below, which leaves s empty. Reusing an id
        // repoints the name, while the earlier screen stays in owned_ and its guards are still
        // checked.
        screens_[w[0]] = s.get();
        owned_.push_back(std::move(s));
    }
}

GuardedScreen& CallRunner::screen(const std::string& id)
{
    const auto it = screens_.find(id);
    if (it == screens_.end())
        bad("no screen named " + id);
    return *it->second;
}

std::vector<std::int32_t> CallRunner::run(std::string_view calls)
{
    std::vector<std::int32_t> results;
    for (const std::string& item : split_trimmed(calls, ';')) {
        const auto w = words_of(item);
        if (w[0] == "@cursor") {
            std::int64_t x = 0, y = 0;
            if (w.size() != 4 || !parse_int(w[2], x) || !parse_int(w[3], y))
                bad("bad @cursor: " + item);
            screen(w[1]).set_cursor(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
            continue;
        }
        if (w[0] == "@readonly") {
            // Natively no write permission for anyone; on Windows the read-only attribute.
            if (w.size() != 2)
                bad("bad @readonly: " + item);
            std::filesystem::permissions(w[1], std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                                   std::filesystem::perms::others_write,
                                         std::filesystem::perm_options::remove);
            continue;
        }
        const plugin::OperationFn fn = resolve_(w[0]);
        if (fn == nullptr)
            bad("no operation named " + w[0]);
        if (w.size() > 5)
            bad("more than four arguments: " + item);
        QvSlot args[4] = {0, 0, 0, 0};
        for (std::size_t i = 1; i < w.size(); ++i) {
            std::int64_t v = 0;
            const std::string& a = w[i];
            if (parse_int(a, v)) {
                args[i - 1] = int_slot(v);
            } else if (a.size() >= 2 && a.front() == '"' && a.back() == '"') {
                texts_.push_back(std::make_unique<std::string>(a.substr(1, a.size() - 2)));
                args[i - 1] = reinterpret_cast<QvSlot>(texts_.back()->c_str());
            } else if (a.size() >= 2 && a.front() == '&') {
                args[i - 1] = reinterpret_cast<QvSlot>(var_bytes(a.substr(1)).data());
            } else {
                args[i - 1] = screen_slot(a);
            }
        }
        results.push_back(fn(args[0], args[1], args[2], args[3]));
    }
    return results;
}

// Gives the address an operation gets for a screen. In raw form there is one record for each
// screen object, so two names for one screen yield the same address.
QvSlot CallRunner::screen_slot(const std::string& id)
{
    GuardedScreen& s = screen(id);
    if (!form_.raw_records)
        return s.slot();
    auto& record = raw_records_[&s];
    if (!record)
        record = std::make_unique<HostRecordBuffer>();
    const HostScreen& r = *s.record();
    // Refilled each time the screen is passed, so a cursor moved between two calls is seen, and
    // whatever an operation wrote into the raw bytes is replaced.
    write_host_record(record->bytes(), {r.width, r.height, s.bytes_per_pixel(), r.pixels, r.window,
                                        static_cast<std::int32_t>(s.pixel_bytes()), r.cursor_x, r.cursor_y});
    return static_cast<QvSlot>(record->address());
}

// Reduces the value to its low 32 bits and then widens it. -1 becomes 0xFFFFFFFF, which sign
// extension turns back into -1; with high bits of 1 a 64-bit slot holds 0x00000001FFFFFFFF
// instead.
QvSlot CallRunner::int_slot(std::int64_t value) const noexcept
{
    const auto low = static_cast<std::uint32_t>(value);
    if constexpr (sizeof(QvSlot) > sizeof(std::uint32_t)) {
        if (form_.int_high_bits)
            return static_cast<QvSlot>((static_cast<std::uint64_t>(*form_.int_high_bits) << 32) | low);
    }
    return static_cast<QvSlot>(static_cast<std::int32_t>(low));
}

// The buffer is made on first use and its address is handed to operations, so callers must not
// resize it.
std::vector<std::uint8_t>& CallRunner::var_bytes(const std::string& name)
{
    auto& slot = vars_[name];
    if (!slot)
        slot = std::make_unique<std::vector<std::uint8_t>>(64, 0);
    return *slot;
}

// Puts the value together low byte first: F8 FF FF FF reads as -8. Asking for a name that was not
// used yet creates it and gives 0.
std::int32_t CallRunner::var(const std::string& name)
{
    const auto& b = var_bytes(name);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                     (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
}

std::string case_picture(CallRunner& run, const CallCase& c)
{
    const GuardedScreen& s = run.screen(c.check);
    // A width of 0 stands for no window, and the whole screen is compared.
    if (c.window.w == 0)
        return s.picture();
    return s.picture(c.window.x, c.window.y, c.window.w, c.window.h);
}

// Goes through the owned screens and not the names, so a screen with two names is checked once.
// With no screens the answer is true.
bool CallRunner::guards_intact() const
{
    for (const auto& s : owned_)
        if (!s->guards_intact())
            return false;
    return true;
}

}  // namespace quorvel::test
