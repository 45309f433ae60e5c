// file_names.h -- file names as the tools hold them: UTF-8 text on every build.
//
// The Windows programs declare the UTF-8 code page in their manifest, so that the command
// line, the C library and every "A" call of the system (the plug-in's own file code among
// them) take and give UTF-8 on Windows as on Linux. The C++ library's paths do not follow
// the process code page: a path is made from a name, and a name from a path, only here,
// through UTF-8, so that a Japanese name means the same file to fopen and to
// std::filesystem.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvel::files {

// The path a UTF-8 name stands for.
inline std::filesystem::path path_of(std::string_view name)
{
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// The UTF-8 name of a path.
inline std::string name_of(const std::filesystem::path& path)
{
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

// The length of the UTF-8 character at `at`, or 0 when the bytes there are none (a stray
// continuation byte, a cut or overlong sequence, a surrogate, beyond U+10FFFF).
inline std::size_t utf8_length(std::string_view s, std::size_t at)
{
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned c = b(at);
    if (c < 0x80)
        return 1;
    const std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || s.size() - at < n)
        return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((b(at + i) & 0xC0) != 0x80)
            return 0;
    const unsigned second = b(at + 1);
    if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90) ||
        (c == 0xF4 && second > 0x8F))
        return 0;
    return n;
}

// True when all of `s` is UTF-8 text.
inline bool is_utf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_length(s, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

// The separator the platform writes between folders, and that the tools use when they
// put a folder and a name together, so that a message shows one style of path.
#if defined(_WIN32)
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

// `name` inside `folder`, with the platform's separator between them and, on Windows,
// between the folders of `name` (which may be written with '/').
inline std::string joined(std::string_view folder, std::string_view name)
{
    std::string out(folder);
    if (!out.empty() && out.back() != '/' && out.back() != '\\')
        out += kSeparator;
    for (const char c : name)
        out += c == '/' ? kSeparator : c;
    return out;
}

// The folder a file is written into ("" for the current one).
inline std::string folder_of(std::string_view name)
{
    const std::size_t end = name.find_last_of(kSeparator == '/' ? "/" : "/\\:");
    return end == std::string_view::npos ? std::string() : std::string(name.substr(0, end + 1));
}

}  // namespace quorvel::files
