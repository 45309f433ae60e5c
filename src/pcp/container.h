// container.h -- QVX containers: many PCP streams behind an offset table.
#pragma once

#include <cstdint>

#include "pack/pack.h"

namespace quorvel::pcp {

constexpr std::uint32_t kContainerMagic = 0x6F76555Au;  // "ZUvo" as a little-endian int32

enum class ContainerStatus : std::int32_t {
    ok = 0,
    cannot_open,     // the file cannot be opened
    short_header,    // fewer than the 8 bytes of magic and member count
    wrong_magic,     // the first four bytes are not "ZUvo"
    bad_index,       // the index is below 0 or not below the member count
    short_table,     // the member's table entry is not in the file whole
    bad_offset,      // the member's offset is negative
};

const char* container_status_name(ContainerStatus s) noexcept;

// Reads the container's header through the pack reader: the magic and the member count
// N, which the header states (the table behind it is not looked at).
ContainerStatus read_container_header(const char* name, std::int32_t& count) noexcept;
ContainerStatus read_container_header(pack::NamedFile& file, std::int32_t& count) noexcept;

// Finds member `index` (counted from 0) of the container `name`, read through the pack
// reader (the open pack, else the disk), and stores the member's offset from byte 0 of the
// file in `offset`.
ContainerStatus find_member(const char* name, std::int32_t index, std::int32_t& offset) noexcept;
// The same through a file already open (the container stays open for the member's reads).
ContainerStatus find_member(pack::NamedFile& file, std::int32_t index, std::int32_t& offset) noexcept;

}  // namespace quorvel::pcp
