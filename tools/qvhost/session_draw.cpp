// session_draw.cpp -- the commands that make screens, draw on them and set their palettes.
#include <algorithm>
#include <memory>

#include "platform.h"
#include "session.h"
#include "session_parts.h"

namespace quorvel::qvhost {

// ---- screens and drawing ----------------------------------------------------------------

void Session::cmd_screen(Args& a)
{
    // The arguments come in a fixed order, name, width, height, and then options until the line is
    // used up, so there is no end() call here.
    const std::string name = a.word("<name>");
    const auto w = static_cast<std::int32_t>(a.integer("<width>", 1, kMaxScreenSide));
    const auto h = static_cast<std::int32_t>(a.integer("<height>", 1, kMaxScreenSide));
    int depth = 1;
    bool window = true;
    while (!a.done()) {
        const std::string opt = a.word("option");
        // Options may stand in any order and may repeat. Of several depths the last one counts:
        // "24 8" makes an 8-bit screen.
        if (opt == "8")
            depth = 1;
        else if (opt == "24")
            depth = 3;
        else if (opt == "nowindow")
            window = false;
        else
            a.fail("unknown option " + opt + " (8, 24 or nowindow)");
    }
    // A row is rounded up to a multiple of 4 bytes: 5 pixels at depth 3 take 15 bytes, and (15 +
    // 3) & ~3 gives 16, so 5 x 2 pixels need 32 bytes. The width is widened to 64 bits before the
    // multiplication, so the product cannot wrap and slip under the limit below.
    const std::uint64_t bytes = ((std::uint64_t{static_cast<std::uint32_t>(w)} * static_cast<unsigned>(depth) + 3) & ~std::uint64_t{3}) *
                                static_cast<std::uint64_t>(h);
    if (bytes > kMaxScreenBytes)
        a.fail("a screen of " + std::to_string(bytes) + " bytes is larger than the host makes (256 MiB)");
    Symbol s{Kind::Screen, 0};
    s.width = w;
    s.height = h;
    s.depth = depth;
    // The symbol is defined before the dry_ return, because later lines look up the screen's
    // width, height and depth in a dry run too.
    define(a, name, s);
    if (dry_)
        return;
    // The handle stays null with "nowindow": the && then skips create_window, and the buffer is
    // made with a null handle. Only a window that was asked for and not made is a failure.
    void* handle = nullptr;
    if (window && (handle = platform::create_window(w, h)) == nullptr)
        a.fail("cannot create a window for the screen");
    screens_[name] = std::make_unique<HostScreenBuffer>(w, h, depth, handle);
}

// Takes any two 32-bit coordinates, negative ones included; they are not compared with the
// screen's size.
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

// The word after the screen picks the form. Each form reads its remaining arguments and calls
// end() before the dry_ test, so a dry run finds malformed lines without touching a screen.
void Session::cmd_fill(Args& a)
{
    const std::string name = a.word("<screen>");
    const Symbol& s = lookup(a, name, {Kind::Screen});
    // The reference points into the line's own words, so it stays valid while further arguments
    // are read.
    const Token& what = a.next("<colour>, pattern, random or image");
    // The keywords count only without quotes. A quoted "pattern" falls through to the colour
    // branch, which refuses it.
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
        // The position is optional as a pair: with nothing after the file the image goes to 0, 0,
        // but once <x> is given <y> must follow.
        if (!a.done()) {
            x = a.coord("<x>");
            y = a.coord("<y>");
        }
        a.end();
        // A dry run stops before the file is opened, so an unreadable image is reported only by a
        // real run.
        if (dry_)
            return;
        Image img;
        std::string error;
        if (!platform::read_image(file, img, error))
            a.fail("cannot read " + file + ": " + error);
        screen(name).draw_image(img, x, y);
        return;
    }
    // The token was already taken to choose the form, so the colour is parsed from it here;
    // reading another argument would skip it.
    std::int64_t v = 0;
    if (what.quoted || !parse_int(what.text, v))
        a.fail("expected <colour>, pattern, random <seed> or image <file>, not " + what.raw);
    // The limit follows the screen's depth: 256 is refused on an 8-bit screen, whose top is 255,
    // and accepted on a 24-bit one.
    const std::int64_t top = s.depth == 1 ? 255 : 0xFFFFFF;
    if (v < 0 || v > top)
        a.fail("<colour> must be 0.." + std::to_string(top) + " on the " + (s.depth == 1 ? "8" : "24") +
               "-bit screen '" + name + "', not " + what.text);
    a.end();
    if (!dry_)
        screen(name).fill(static_cast<std::uint32_t>(v));
}

// The box may hold any 32-bit values. Nothing here clips it, so negative positions and sizes reach
// fill_rect as written.
void Session::cmd_rect(Args& a)
{
    const std::string name = a.word("<screen>");
    const Symbol& s = lookup(a, name, {Kind::Screen});
    const auto [x, y, w, h] = a.box();
    const std::uint32_t c = colour(a, s, "<colour>");
    a.end();
    if (!dry_)
        screen(name).fill_rect(x, y, w, h, c);
}

// Same argument order as cmd_rect, but with two colours, the top one first.
void Session::cmd_gradient(Args& a)
{
    const std::string name = a.word("<screen>");
    const Symbol& s = lookup(a, name, {Kind::Screen});
    const auto [x, y, w, h] = a.box();
    const std::uint32_t top = colour(a, s, "<top colour>");
    const std::uint32_t bottom = colour(a, s, "<bottom colour>");
    a.end();
    if (!dry_)
        screen(name).gradient(x, y, w, h, top, bottom);
}

// Unlike the boxes of cmd_rect and cmd_gradient, the width and height must lie in
// 1..kMaxScreenSide; only the position may be negative.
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

// Has no dry_ test on purpose: cmd_art checks its pixels against inks_ in a dry run as well, so
// the inks must be there by then. Defining a character again replaces its colour.
void Session::cmd_ink(Args& a)
{
    const std::string ch = a.word("<character>");
    // '.' is refused because cmd_art takes it as a gap. The size is counted in bytes, so a
    // character that takes several bytes in UTF-8 is refused too.
    if (ch.size() != 1 || ch == ".")
        a.fail("<character> is one character other than '.', not " + ch);
    // An ink belongs to no screen, so the full 24-bit range is allowed here; cmd_art applies the
    // 8-bit limit once the screen is known.
    const auto v = static_cast<std::uint32_t>(a.integer("<colour>", 0, 0xFFFFFF));
    a.end();
    inks_[ch[0]] = v;
}

// Draws one row of squares, a character for each. With x 10, scale 4 and the row "a.b", a is drawn
// at 10, the gap covers 14 to 17 and b is drawn at 18.
void Session::cmd_art(Args& a)
{
    const std::string name = a.word("<screen>");
    const Symbol& s = lookup(a, name, {Kind::Screen});
    const std::int32_t x = a.coord("<x>"), y = a.coord("<y>");
    const auto scale = static_cast<std::int32_t>(a.integer("<scale>", 1, 256));
    // Read with next() and not word(), so the row may be quoted or bare.
    const Token& row = a.next("<pixels>");
    a.end();
    // The whole row is checked before the first square is drawn, so a bad character leaves the
    // screen untouched and is found in a dry run too. The second loop relies on this when it calls
    // inks_.at.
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
    // Kept in 64 bits, since x may be near the 32-bit limit and a long row at a large scale would
    // overflow a 32-bit sum.
    std::int64_t px = x;
    for (const char c : row.text) {
        if (c != '.')
            scr.fill_rect(px, y, scale, scale, inks_.at(c));
        // Moves on for '.' as well, which is what leaves the gap.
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
    // Null in a dry run, so every branch below parses its arguments in full and tests p before it
    // changes anything.
    Palette* p = dry_ ? nullptr : &screen(name).palette;
    // integer() has already limited the value to 0..255, so the cast loses nothing.
    const auto byte = [&](const char* what) { return static_cast<std::uint8_t>(a.integer(what, 0, 255)); };
    if (how == "default") {
        a.end();
        if (p)
            *p = default_palette();
    } else if (how == "set") {
        const auto i = static_cast<std::size_t>(a.integer("<index>", 0, 255));
        // Braces evaluate their initialisers from left to right, which keeps red, green and blue
        // in the order of the line. Arguments of an ordinary function call would give no such
        // promise.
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
        // Blends u into v in n steps, and adding n / 2 rounds to the nearest. From 0 to 255 with n
        // = 4, step 1 gives (0 * 3 + 255 * 1 + 2) / 4 = 64. Step 0 gives u and step n gives v
        // exactly. A ramp of one index has n = 0 and takes the first colour, which avoids dividing
        // by zero.
        const auto mix = [n](int u, int v, std::int64_t i) {
            return static_cast<std::uint8_t>(n == 0 ? u : (u * (n - i) + v * i + n / 2) / n);
        };
        // Both ends belong to the ramp, so n + 1 entries are written.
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
        // The checks stand before the palette is cleared, so a file that fails them leaves the old
        // palette in place.
        if (!img.indexed)
            a.fail(file + " has no palette (it is not an indexed image)");
        *p = Palette{};
        // Copies no more than either palette holds. A 16-entry image palette fills entries 0 to
        // 15, and the later ones stay as Palette{} made them.
        std::copy_n(img.palette.begin(), std::min<std::size_t>(img.palette.size(), p->size()), p->begin());
    } else {
        a.fail("expected default, image, set, ramp or copy, not " + how);
    }
}

}  // namespace quorvel::qvhost
