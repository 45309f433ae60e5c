// boundary.h -- turns argument slots into typed values and results into the script's status.
#pragma once

#include <cstdint>
#include <cstring>

#include "quorvel.h"

namespace quorvel::plugin {

// Integer slots carry a signed 32-bit value; on 64-bit builds only the low 32 bits count.
inline std::int32_t as_int(QvSlot slot) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uintptr_t>(slot)));
}

inline const HostScreen* as_screen(QvSlot slot) noexcept
{
    return reinterpret_cast<const HostScreen*>(slot);
}

// The plug-in never writes into a text it is given.
inline const char* as_text(QvSlot slot) noexcept
{
    return reinterpret_cast<const char*>(slot);
}

inline void* as_var(QvSlot slot) noexcept
{
    return reinterpret_cast<void*>(slot);
}

// Stores a 32-bit value into a script variable (variables need not be aligned).
inline void store_int(void* var, std::int32_t value) noexcept
{
    if (var != nullptr)
        std::memcpy(var, &value, sizeof value);
}

// An operation that reports status v returns -v (wrapping, so that every 32-bit
// status, also one of 2^31 or more, comes back to the script unchanged).
inline std::int32_t status(std::int32_t v) noexcept
{
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v));
}

inline std::int32_t status(std::uint32_t v) noexcept
{
    return static_cast<std::int32_t>(0u - v);
}

}  // namespace quorvel::plugin
