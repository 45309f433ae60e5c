// request_text.cpp (POSIX) -- requests are UTF-8 already: copied as they are.
#include <cstring>

#include "pack/pack.h"

namespace quorvel::pack {

std::int32_t request_to_utf8(const char* request, std::span<char> out) noexcept
{
    const std::size_t length = std::strlen(request);
    if (length >= out.size())
        return -1;
    std::memcpy(out.data(), request, length + 1);
    return static_cast<std::int32_t>(length);
}

}  // namespace quorvel::pack
