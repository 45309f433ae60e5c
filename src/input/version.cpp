// version.cpp -- the version text that scripts ask for.
#include "input/version.h"

#include <cstring>

namespace quorvel::input {

void copy_version_text(void* buffer) noexcept
{
    if (buffer != nullptr)
        std::memcpy(buffer, kVersionText, kVersionBytes);
}

}  // namespace quorvel::input
