// shift_jis.cpp (POSIX) -- Shift-JIS names through iconv's CP932, the Windows code page's
// own table.
#include "shift_jis.h"

#include <iconv.h>

#include <vector>

namespace quorvel::qvtool {
namespace {

bool convert(const char* to, const char* from, std::string_view in, std::string& out)
{
    out.clear();
    if (in.empty())
        return true;
    const iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string source(in);
    std::vector<char> target(in.size() * 4 + 4);
    char* in_at = source.data();
    std::size_t in_left = source.size();
    char* out_at = target.data();
    std::size_t out_left = target.size();
    // Every character converts or the whole name fails: iconv stops at the first that
    // has no counterpart, or is no character of the source.
    const std::size_t r = iconv(cd, &in_at, &in_left, &out_at, &out_left);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1) || r != 0 || in_left != 0)
        return false;
    out.assign(target.data(), static_cast<std::size_t>(out_at - target.data()));
    return true;
}

}  // namespace

bool shift_jis_to_utf8(std::string_view bytes, std::string& text)
{
    return is_shift_jis(bytes) && convert("UTF-8", "CP932", bytes, text);
}

bool utf8_to_shift_jis(std::string_view text, std::string& bytes) { return convert("CP932", "UTF-8", text, bytes); }

}  // namespace quorvel::qvtool
