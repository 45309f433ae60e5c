// session_text.h -- the words and texts of call scripts: integers and ranges as scripts
// write them, and bytes, pixels and texts as transcripts and messages show them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "number_words.h"

namespace quorvel::qvhost {

using words::parse_int;

// A value or a range "lo..hi" in an expectation.
struct Expected {
    std::int64_t lo = 0, hi = 0;
    bool ranged = false;
    bool holds(std::int64_t v) const noexcept { return v >= lo && v <= hi; }
    std::string text() const { return ranged ? std::to_string(lo) + ".." + std::to_string(hi) : std::to_string(lo); }
};

// "v" or "lo..hi" with lo <= hi.
bool parse_expected(const std::string& word, Expected& out);

// Bytes as "0a ff 10".
std::string hex(std::span<const std::uint8_t> bytes);
// Sixteen lower-case hex digits.
std::string hex64(std::uint64_t v);
// A palette index in decimal, or 0xRRGGBB on 24-bit screens (depth 3).
std::string pixel_text(std::uint32_t v, int depth);
// The text in double quotes, with quotes, backslashes and bytes outside ASCII escaped.
std::string quote_text(std::string_view text);
// The 32-bit integer stored at p in the machine's byte order.
std::int32_t load_int(const std::uint8_t* p);

}  // namespace quorvel::qvhost
