// member_names.cpp -- the names pack extract refuses to write, and links on the way.
#include "member_names.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>

#include "file_names.h"

namespace quorvel::qvtool {
namespace {

std::string byte_at(unsigned char c, std::size_t at)
{
    char text[40];
    std::snprintf(text, sizeof text, "byte 0x%02X at %zu", c, at);
    return text;
}

bool is_device_name(std::string_view part)
{
    // A device name stays one whatever extension follows it ("nul.txt").
    const std::string_view stem = part.substr(0, part.find('.'));
    std::string lower;
    for (const char c : stem)
        lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    static constexpr std::array<std::string_view, 4> kPlain = {"con", "prn", "aux", "nul"};
    for (const std::string_view d : kPlain)
        if (lower == d)
            return true;
    return lower.size() == 4 && (lower.starts_with("com") || lower.starts_with("lpt")) && lower[3] >= '1' &&
           lower[3] <= '9';
}

}  // namespace

std::string not_utf8_at(std::string_view name)
{
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t n = files::utf8_length(name, i);
        if (n == 0)
            return byte_at(static_cast<unsigned char>(name[i]), i);
        i += n;
    }
    return "";
}

std::string unwritable_member_name(std::string_view name)
{
    if (name.empty() || name[0] == '/')
        return "the name is no path inside the output folder (absolute, or with empty, . or .. parts)";
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F)
            return "the name holds a control character (" + byte_at(c, i) +
                   (c == '\n' || c == '\r' ? ", a line break" : "") + "), which no file name should";
        const std::size_t n = files::utf8_length(name, i);
        if (n == 0)
            return "the name is not UTF-8 text (" + byte_at(c, i) +
                   "): a name in another encoding (Shift-JIS, say) would become another file's name";
        if (n == 1 && std::string_view("\\:*?\"<>|").find(name[i]) != std::string_view::npos)
            return std::string("the name holds '") + name[i] + "', which a Windows file name cannot hold";
        i += n;
    }
    for (std::size_t start = 0;;) {
        const std::size_t slash = name.find('/', start);
        const std::string_view part = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return "the name is no path inside the output folder (absolute, or with empty, . or .. parts)";
        if (part.back() == '.' || part.back() == ' ')
            return "a part of the name ends in a dot or a space, which Windows leaves out of a file name";
        if (is_device_name(part))
            return "'" + std::string(part) + "' is the name of a Windows device, not of a file";
        if (slash == std::string_view::npos)
            return "";
        start = slash + 1;
    }
}

namespace {

// On Windows a symbolic link or a junction is a reparse point, which the C++ library does
// not always report as a link.
bool is_reparse_point([[maybe_unused]] const std::filesystem::path& p)
{
#if defined(_WIN32)
    const DWORD a = GetFileAttributesW(p.wstring().c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
    return false;
#endif
}

}  // namespace

std::string link_on_the_way(const std::string& folder, const std::string& name)
{
    std::string at = folder;
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t slash = std::min(name.find('/', start), name.size());
        at = files::joined(at, name.substr(start, slash - start));
        start = slash + 1;
        std::error_code ec;
        const std::filesystem::path p = files::path_of(at);
        const auto st = std::filesystem::symlink_status(p, ec);
        if (ec || !std::filesystem::exists(st))
            return "";  // nothing further exists yet: the writer makes plain folders
        if (std::filesystem::is_symlink(st) || is_reparse_point(p))
            return at;
    }
    return "";
}

}  // namespace quorvel::qvtool
