// shift_jis.cpp (studio) -- Shift-JIS names through a table of code page 932 made at build
// time (cp932_table.py): the browser's C library has no CP932 converter.
#include "shift_jis.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace quorvel::qvtool {
namespace {

struct Pair {
    std::uint16_t from;
    std::uint16_t to;
};

#include "cp932_table.inc"

// The value `key` maps to in a table sorted by `from`, or nothing.
template <std::size_t N>
bool look_up(const Pair (&table)[N], std::uint32_t key, std::uint16_t& value) noexcept
{
    const Pair* at = std::lower_bound(std::begin(table), std::end(table), key,
                                      [](const Pair& p, std::uint32_t k) { return p.from < k; });
    if (at == std::end(table) || at->from != key)
        return false;
    value = at->to;
    return true;
}

void put_utf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The next character of UTF-8 text, or false at bytes that are not UTF-8 (a stray or
// missing continuation byte, an overlong form, a surrogate, beyond U+10FFFF).
bool next_utf8(std::string_view s, std::size_t& i, std::uint32_t& c) noexcept
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    // The continuation bytes the lead byte asks for (9: none can follow it).
    const std::size_t n = b0 < 0x80 ? 0 : b0 >= 0xC2 && b0 <= 0xDF ? 1 : b0 >= 0xE0 && b0 <= 0xEF ? 2 : b0 >= 0xF0 && b0 <= 0xF4 ? 3 : 9;
    if (n == 9 || n >= s.size() - i)
        return false;
    c = n == 0 ? b0 : b0 & (0x3F >> n);
    for (std::size_t k = 1; k <= n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return false;
        c = c << 6 | (b & 0x3F);
    }
    constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return false;
    i += n + 1;
    return true;
}

}  // namespace

bool shift_jis_to_utf8(std::string_view bytes, std::string& text)
{
    text.clear();
    if (!is_shift_jis(bytes))
        return false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c >= 0xA1 && c <= 0xDF) {
            put_utf8(text, 0xFF61u + (c - 0xA1u));
        } else {
            std::uint16_t u = 0;
            if (!look_up(kToUnicode, std::uint32_t{c} << 8 | static_cast<unsigned char>(bytes[++i]), u))
                return false;
            put_utf8(text, u);
        }
    }
    return true;
}

bool utf8_to_shift_jis(std::string_view text, std::string& bytes)
{
    bytes.clear();
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t c = 0;
        if (!next_utf8(text, i, c))
            return false;
        if (c < 0x80) {
            bytes += static_cast<char>(c);
            continue;
        }
        std::uint16_t code = 0;
        if (!look_up(kFromUnicode, c, code))
            return false;
        if (code > 0xFF)
            bytes += static_cast<char>(code >> 8);
        bytes += static_cast<char>(code & 0xFF);
    }
    return true;
}

}  // namespace quorvel::qvtool
