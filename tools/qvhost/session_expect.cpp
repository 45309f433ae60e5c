// session_expect.cpp -- the checks of call scripts: one handler for each kind of expectation,
// found by the word after "expect".
#include <algorithm>
#include <limits>
#include <map>

#include "files.h"
#include "session.h"
#include "session_parts.h"

namespace quorvel::qvhost {

// Reads the word after "expect" and passes the same Args to the handler found for it. Each handler
// parses its arguments first, and a malformed line ends in a ScriptError through fail(), in a dry
// run too. Only a real run goes on to count the check in checks_ and compare, and a mismatch
// throws CheckFailed. A new expectation needs an entry in the table and its word in both messages.
void Session::cmd_expect(Args& a)
{
    // Built once, at the first call. The entries are member function pointers, which is why the
    // call below goes through this.
    static const std::map<std::string, Handler> kExpectations = {
        {"status", &Session::expect_status}, {"var", &Session::expect_var},   {"text", &Session::expect_text},
        {"bytes", &Session::expect_bytes},   {"pixels", &Session::expect_pixels}, {"area", &Session::expect_area},
        {"same", &Session::expect_same},     {"file", &Session::expect_file}, {"size", &Session::expect_size},
    };
    // This consumes the kind, so the handler starts at its own first argument.
    const std::string what = a.word("status, var, text, bytes, pixels, area, same, file or size");
    const auto it = kExpectations.find(what);
    if (it == kExpectations.end())
        a.fail("expected status, var, text, bytes, pixels, area, same, file or size, not " + what);
    (this->*it->second)(a);
}

// Reads one argument as a value such as 5 or a range such as 3..7. A single value comes back with
// lo equal to hi, so callers use holds() for both.
Expected Session::expected(Args& a, const char* arg)
{
    const Token& t = a.next(arg);
    Expected e;
    if (t.quoted || !parse_expected(t.text, e))
        a.fail(std::string(arg) + " is an integer or a range lo..hi, not " + t.raw);
    return e;
}

// Compares the status_ kept in the session, so the line needs a call before it.
void Session::expect_status(Args& a)
{
    const Expected e = expected(a, "<value>");
    a.end();
    // Tested ahead of the dry_ return, so the rule applies in a dry run as well.
    if (!have_status_)
        a.fail("no call before this check");
    if (dry_)
        return;
    // Counted before the comparison, so a failed check is in the count too.
    ++checks_;
    if (!e.holds(status_))
        throw CheckFailed(a.line(), "status is " + std::to_string(status_) + ", expected " + e.text());
}

void Session::expect_var(Args& a)
{
    const std::string name = a.word("<var>");
    lookup(a, name, {Kind::Var});
    const Expected e = expected(a, "<value>");
    a.end();
    // Only a dry run notes the variable's name, and only for a range; "5" adds nothing to
    // ranged_vars_, "3..7" does.
    if (dry_) {
        if (e.ranged)
            ranged_vars_.insert(name);
        return;
    }
    ++checks_;
    // Reads the first bytes of the cell as a 32-bit integer, which is widened to 64 bits for
    // holds().
    const std::int32_t v = load_int(cell(name).data());
    if (!e.holds(v))
        throw CheckFailed(a.line(), "var " + name + " is " + std::to_string(v) + ", expected " + e.text());
}

// Compares the text up to its first zero byte, so whatever a buffer holds after that has no
// effect.
void Session::expect_text(Args& a)
{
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
    // The search stops at the end of the cell, so a missing zero byte cannot lead it into the
    // guard bytes. In a 4-byte buffer "abc" and a zero give 3 characters; 4 letters without a zero
    // give 4, the size of the cell, and the message then says "unterminated".
    const std::string have(p, std::find(p, p + c.size, '\0'));
    if (have != t.text)
        throw CheckFailed(a.line(), name + " holds " + (have.size() == c.size ? "an unterminated text " : "") +
                                        quote_text(have) + ", expected " + quote_text(t.text));
}

// Checks only the leading bytes: two bytes expected of a 4-byte variable leave the other two
// unchecked. At least one byte must be given.
void Session::expect_bytes(Args& a)
{
    const std::string name = a.word("<var, text or buffer>");
    const Symbol& s = lookup(a, name, {Kind::Var, Kind::Text, Kind::Buffer});
    const std::vector<std::uint8_t> want = hex_bytes(a, "<bytes>");
    if (want.empty())
        a.fail("missing <bytes>");
    // Keeps the comparison below inside the cell, since it reads as many bytes as are wanted.
    if (want.size() > s.size)
        a.fail(std::to_string(want.size()) + " bytes expected, but '" + name + "' holds " + std::to_string(s.size));
    if (dry_)
        return;
    ++checks_;
    const Cell& c = cell(name);
    if (!std::equal(want.begin(), want.end(), c.data()))
        throw CheckFailed(a.line(), name + " starts " + hex({c.data(), want.size()}) + ", expected " + hex(want));
}

// Checks a run of pixels in one row, from (x, y) to the right, with one value for each pixel.
void Session::expect_pixels(Args& a)
{
    const std::string name = a.word("<screen>");
    const Symbol& s = lookup(a, name, {Kind::Screen});
    const std::int32_t x = a.coord("<x>"), y = a.coord("<y>");
    std::vector<std::uint32_t> want;
    while (!a.done())
        want.push_back(colour(a, s, "<value>"));
    if (want.empty())
        a.fail("missing <value>");
    // The end of the run is summed in 64 bits, so a large x cannot overflow and pass. On a screen
    // 10 wide, two values from x 8 end at 10 and fit, while three end at 11 and fail. The symbol
    // holds the size, so a dry run checks this too.
    if (x < 0 || y < 0 || y >= s.height || static_cast<std::int64_t>(x) + static_cast<std::int64_t>(want.size()) > s.width)
        a.fail("the pixels from (" + std::to_string(x) + ", " + std::to_string(y) + ") reach off the " +
               std::to_string(s.width) + " x " + std::to_string(s.height) + " screen '" + name + "'");
    if (dry_)
        return;
    ++checks_;
    const HostScreenBuffer& scr = screen(name);
    for (std::size_t i = 0; i < want.size(); ++i) {
        // The cast is sound because the run was found to end within the screen's width.
        const std::int32_t px = x + static_cast<std::int32_t>(i);
        const std::uint32_t have = scr.get(px, y);
        if (have != want[i]) {
            // The whole run is read again only after a mismatch, to show the values around the
            // first wrong pixel.
            std::string row;
            for (std::size_t j = 0; j < want.size(); ++j)
                row += (j ? " " : "") + pixel_text(scr.get(x + static_cast<std::int32_t>(j), y), s.depth);
            throw CheckFailed(a.line(), "pixel (" + std::to_string(px) + ", " + std::to_string(y) + ") of " + name + " is " +
                                            pixel_text(have, s.depth) + ", expected " + pixel_text(want[i], s.depth) +
                                            " (the row reads " + row + ")");
        }
    }
}

void Session::expect_area(Args& a)
{
    const std::string name = a.word("<screen>");
    const Symbol& s = lookup(a, name, {Kind::Screen});
    const auto [x, y, w, h] = a.box();
    const std::uint32_t v = colour(a, s, "<value>");
    a.end();
    // Called before the dry_ return, so the area is checked in a dry run as well, and before the
    // loops below add w and h to the position.
    require_area(a, s, name, x, y, w, h);
    if (dry_)
        return;
    ++checks_;
    const HostScreenBuffer& scr = screen(name);
    // Goes row by row from the top, so the pixel reported is the leftmost wrong one in the topmost
    // wrong row. The far edges are exclusive: x 2 with width 3 reads columns 2, 3 and 4.
    for (std::int32_t py = y; py < y + h; ++py)
        for (std::int32_t px = x; px < x + w; ++px)
            if (scr.get(px, py) != v)
                throw CheckFailed(a.line(), "pixel (" + std::to_string(px) + ", " + std::to_string(py) + ") of " + name + " is " +
                                                pixel_text(scr.get(px, py), s.depth) + ", expected " + pixel_text(v, s.depth));
}

// Compares two screens pixel by pixel and stops at the first difference. Only the values from
// get() count; the palettes are not compared.
void Session::expect_same(Args& a)
{
    const std::string one = a.word("<screen>");
    const Symbol& s1 = lookup(a, one, {Kind::Screen});
    const std::string two = a.word("<screen>");
    const Symbol& s2 = lookup(a, two, {Kind::Screen});
    a.end();
    // Unequal shapes are an error of the script, not a failed check. The loops below depend on
    // this test, as they use the bounds of the first screen for both.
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
                throw CheckFailed(a.line(), "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                                                pixel_text(p.get(x, y), s1.depth) + " on " + one + " and " +
                                                pixel_text(q.get(x, y), s2.depth) + " on " + two);
}

// Counts the check and reads the file for expect_file and expect_size, which therefore must not
// count it again and call this only after their dry_ test. A file that cannot be read is a failed
// check, not a script error.
std::vector<std::uint8_t> Session::checked_file(Args& a, const std::string& file)
{
    ++checks_;
    std::vector<std::uint8_t> have;
    std::string error;
    if (!read_file(file, have, error))
        throw CheckFailed(a.line(), "cannot read " + file + ": " + error);
    return have;
}

// The whole file must match, length included, whereas expect_bytes is content with a matching
// start.
void Session::expect_file(Args& a)
{
    const std::string file = path(a, "<file>");
    const std::vector<std::uint8_t> want = hex_bytes(a, "<bytes>");
    if (dry_)
        return;
    const std::vector<std::uint8_t> have = checked_file(a, file);
    if (have != want) {
        // Finds the first difference. If one side is the start of the other, i ends at the shorter
        // length: 3 bytes against 5 with the same first 3 report byte 3.
        std::size_t i = 0;
        while (i < have.size() && i < want.size() && have[i] == want[i])
            ++i;
        throw CheckFailed(a.line(), file + " differs at byte " + std::to_string(i) + " (" + std::to_string(have.size()) +
                                        " bytes, expected " + std::to_string(want.size()) + ")");
    }
}

// Reads the file in full and compares its length alone. A size of 0 is allowed and expects an
// empty file.
void Session::expect_size(Args& a)
{
    const std::string file = path(a, "<file>");
    const std::int64_t size = a.integer("<bytes>", 0, std::numeric_limits<std::int64_t>::max());
    a.end();
    if (dry_)
        return;
    const std::vector<std::uint8_t> have = checked_file(a, file);
    if (static_cast<std::int64_t>(have.size()) != size)
        throw CheckFailed(a.line(), file + " holds " + std::to_string(have.size()) + " bytes, expected " + std::to_string(size));
}

}  // namespace quorvel::qvhost
