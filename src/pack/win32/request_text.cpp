// request_text.cpp (Windows) -- requests arrive in the process's ANSI code page, as the
// script's texts do; DPM2 packs store UTF-8 names.
#include <windows.h>

#include <cstring>

#include "pack/pack.h"

namespace quorvel::pack {

std::int32_t request_to_utf8(const char* request, std::span<char> out) noexcept
{
    const std::size_t length = std::strlen(request);
    bool ascii = true;
    for (std::size_t i = 0; i < length && ascii; ++i)
        ascii = static_cast<unsigned char>(request[i]) < 0x80;
    if (ascii) {
        // The same bytes in every code page.
        if (length >= out.size())
            return -1;
        std::memcpy(out.data(), request, length + 1);
        return static_cast<std::int32_t>(length);
    }
    wchar_t wide[kMaxDpm2NameLength + 1];
    if (length > static_cast<std::size_t>(kMaxDpm2NameLength) || out.empty())
        return -1;
    const int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, request, static_cast<int>(length) + 1, wide,
                                          kMaxDpm2NameLength + 1);
    if (units <= 0)
        return -1;
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, units, out.data(), static_cast<int>(out.size()), nullptr,
                                          nullptr);
    if (bytes <= 0)
        return -1;
    return bytes - 1;  // the NUL came along
}

}  // namespace quorvel::pack
