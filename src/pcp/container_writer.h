// container_writer.h -- writing QVX containers (container.h reads them).
//
// "ZUvo", the member count N, the table of N offsets from byte 0 of the file, then the
// members back to back in the order given. Each member is placed as it is; that it is
// a complete PCP stream whose length field counts its bytes is the caller's affair.
// Nothing in the plug-in writes containers; tools and tests do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quorvel::pcp {

using MemberBytes = std::span<const std::uint8_t>;

// The size of the container holding `members`, or 0 when it would reach beyond the
// largest int32 file position (the loaders' offsets are int32).
std::size_t container_bytes(std::span<const MemberBytes> members) noexcept;

// Writes the container into the first container_bytes(members) bytes of `out` and
// returns that size; 0, writing nothing, when the container cannot be written or `out`
// is too small.
std::size_t write_container(std::span<const MemberBytes> members, std::span<std::uint8_t> out) noexcept;

}  // namespace quorvel::pcp
