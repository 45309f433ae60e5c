// version_text.cpp -- the version text that scripts ask for.
#include "plugin/version_text.h"

#include <cstring>

namespace quorvel::plugin {

void copy_version_text(void* buffer) noexcept
{
    if (buffer != nullptr)
        std::memcpy(buffer, kVersionText, kVersionBytes);
}

}  // namespace quorvel::plugin
