// number_words.h -- numbers as the host's scripts and the tests' case tables write them.
//
// Header-only and free of the plug-in's code, so that the host (which reaches the plug-in
// only through its exports) and the tests' host-side helpers read numbers the same way.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel::words {

// The value of a hex digit 0-9, a-f or A-F; -1 for any other character.
constexpr int hex_digit(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A decimal or 0x-hex integer with one optional sign, at most 2^62 in size; false for
// anything else (out is then left as it was).
inline bool parse_int(const std::string& word, std::int64_t& out)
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
        const int d = hex_digit(word[i]);
        if (d < 0 || d >= base)
            return false;
        if (v > (std::uint64_t{1} << 62) / static_cast<unsigned>(base))
            return false;
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    out = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    return true;
}

}  // namespace quorvel::words
