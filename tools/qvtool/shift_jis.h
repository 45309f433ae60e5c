// shift_jis.h -- pack member names in Shift-JIS (Windows code page 932), the encoding of
// the interpreter's scripts on a Japanese Windows, to and from UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::qvtool {

// True when `bytes` are laid out as Shift-JIS text: single bytes 0x00 to 0x7F and
// 0xA1 to 0xDF (half-width katakana), and pairs of a lead byte (0x81 to 0x9F, 0xE0 to
// 0xFC) and a trail byte (0x40 to 0x7E, 0x80 to 0xFC). Checked here, so that both builds
// tell Shift-JIS names apart alike, whatever their converters make of other bytes.
inline bool is_shift_jis(std::string_view bytes) noexcept
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80 || (c >= 0xA1 && c <= 0xDF))
            continue;
        if (!((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) || i + 1 == bytes.size())
            return false;
        const auto t = static_cast<unsigned char>(bytes[++i]);
        if (t < 0x40 || t == 0x7F || t > 0xFC)
            return false;
    }
    return true;
}

// The UTF-8 text of Shift-JIS bytes; false when they are not Shift-JIS text, or hold a
// pair no character stands for. (Defined per platform: win32/ and posix/.)
bool shift_jis_to_utf8(std::string_view bytes, std::string& text);

// The Shift-JIS bytes of UTF-8 text; false when the text is not UTF-8 or holds a
// character Shift-JIS lacks. (Defined per platform: win32/ and posix/.)
bool utf8_to_shift_jis(std::string_view text, std::string& bytes);

}  // namespace quorvel::qvtool
