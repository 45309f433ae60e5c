// session_parts.h -- what the files of a session share: the guarded bytes of texts,
// variables and buffers, and the reader of a line's arguments.
#pragma once

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "session.h"
#include "session_text.h"

namespace quorvel::qvhost {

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
        if (t.quoted || !parse_int(t.text, v))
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
    // An area: <x> <y> <width> <height>, read in that order.
    struct Box {
        std::int32_t x = 0, y = 0, w = 0, h = 0;
    };
    Box box()
    {
        Box b;
        b.x = coord("<x>");
        b.y = coord("<y>");
        b.w = coord("<width>");
        b.h = coord("<height>");
        return b;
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

}  // namespace quorvel::qvhost
