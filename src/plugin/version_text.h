// version_text.h -- the version text that scripts ask for.
#pragma once

#include <cstddef>

namespace quorvel::plugin {

// The text and its NUL: 12 bytes.
inline constexpr char kVersionText[] = "[zuvo 0.17]";
inline constexpr std::size_t kVersionBytes = sizeof kVersionText;
static_assert(kVersionBytes == 12);

// Copies the 12 bytes of the version text, NUL included, to `buffer`; a null buffer gets
// nothing. No byte past the twelfth is written.
void copy_version_text(void* buffer) noexcept;

}  // namespace quorvel::plugin
