// shift_jis.cpp (Windows) -- Shift-JIS names through the system's code page 932.
#include "shift_jis.h"

#include <windows.h>

#include <climits>

namespace quorvel::qvtool {
namespace {

bool widen(UINT code_page, std::string_view in, std::wstring& out)
{
    out.clear();
    // The API rejects a zero length with 0, which would read as a failure below, so empty input
    // succeeds here.
    if (in.empty())
        return true;
    if (in.size() > INT_MAX)
        return false;
    // This pass only counts the wide units; the flag makes malformed bytes fail instead of being
    // replaced.
    const int n = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()), nullptr, 0);
    if (n <= 0)
        return false;
    out.resize(static_cast<std::size_t>(n));
    return MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()), out.data(), n) == n;
}

// `used_default` stays null for UTF-8, which has a character for every one.
bool narrow(UINT code_page, const std::wstring& in, std::string& out, BOOL* used_default)
{
    out.clear();
    if (in.empty())
        return true;
    // The UTF-8 conversion rejects this flag. For 932 it stops a near lookalike from standing in
    // for a missing character, which sets `used_default` instead.
    const DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int n = WideCharToMultiByte(code_page, flags, in.data(), static_cast<int>(in.size()), nullptr, 0, nullptr,
                                      used_default);
    if (n <= 0 || (used_default != nullptr && *used_default))
        return false;
    out.resize(static_cast<std::size_t>(n));
    return WideCharToMultiByte(code_page, flags, in.data(), static_cast<int>(in.size()), out.data(), n, nullptr,
                               used_default) == n &&
           (used_default == nullptr || !*used_default);
}

}  // namespace

// The bytes 83 65 widen to the single unit U+30C6, then narrow to E3 83 86. If the first check
// fails, `text` keeps its old contents.
bool shift_jis_to_utf8(std::string_view bytes, std::string& text)
{
    std::wstring wide;
    return is_shift_jis(bytes) && widen(932, bytes, wide) && narrow(CP_UTF8, wide, text, nullptr);
}

// Fails when a character has no exact form in 932, rather than returning a substituted name.
bool utf8_to_shift_jis(std::string_view text, std::string& bytes)
{
    std::wstring wide;
    BOOL used_default = FALSE;
    return widen(CP_UTF8, text, wide) && narrow(932, wide, bytes, &used_default);
}

}  // namespace quorvel::qvtool
