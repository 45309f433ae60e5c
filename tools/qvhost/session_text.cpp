// session_text.cpp -- integers, ranges, bytes and texts as call scripts and transcripts
// write them.
#include "session_text.h"

#include <cstring>

namespace quorvel::qvhost {

// Returns false for a malformed word or a reversed range such as 7..3. out may be partly filled by
// then, so it counts only after true.
bool parse_expected(const std::string& word, Expected& out)
{
    const std::size_t dots = word.find("..");
    if (dots == std::string::npos) {
        out.ranged = false;
        // The comma expression copies lo to hi only once the parse has succeeded, and then yields
        // true.
        return parse_int(word, out.lo) && ((out.hi = out.lo), true);
    }
    out.ranged = true;
    // For "3..7" dots is 1, so the parts are "3" and, from position 3, "7".
    return parse_int(word.substr(0, dots), out.lo) && parse_int(word.substr(dots + 2), out.hi) && out.lo <= out.hi;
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
    // Fills from the right, lowest four bits first, so leading zeros remain.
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
    // Positions 7 down to 2 are the six digits after "0x", so 255 gives 0x0000ff and bits above
    // the 24th are dropped.
    for (int i = 7; i >= 2; --i, v >>= 4)
        s[static_cast<std::size_t>(i)] = kDigits[v & 15];
    return s;
}

std::string quote_text(std::string_view text)
{
    std::string s = "\"";
    for (const char c : text) {
        // A plain char may be negative, which would break the range test and the digit index.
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
    // Copied with memcpy, as p need not be aligned for an integer.
    std::memcpy(&v, p, sizeof v);
    return v;
}
}  // namespace quorvel::qvhost
