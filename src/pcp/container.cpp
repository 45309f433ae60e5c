// container.cpp -- reading QVX containers.
//
// Layout (integers little-endian):
//   +0        4      "ZUvo"
//   +4        4      int32 N, the number of members
//   +8        4 × N  int32 offset of member i from byte 0 of the file, at 8 + 4i
//   at each offset   a complete PCP stream, whose own length field says how long it is
// Nothing in the plug-in writes containers.
#include "pcp/container.h"

#include <cstdint>

#include "common/byte_cursor.h"
#include "pack/pack.h"

namespace quorvel::pcp {

const char* container_status_name(ContainerStatus s) noexcept
{
    switch (s) {
    case ContainerStatus::ok: return "ok";
    case ContainerStatus::cannot_open: return "cannot_open";
    case ContainerStatus::short_header: return "short_header";
    case ContainerStatus::wrong_magic: return "wrong_magic";
    case ContainerStatus::bad_index: return "bad_index";
    case ContainerStatus::short_table: return "short_table";
    case ContainerStatus::bad_offset: return "bad_offset";
    }
    return "?";
}

ContainerStatus read_container_header(pack::NamedFile& file, std::int32_t& count) noexcept
{
    std::uint8_t header[8];
    const std::int32_t got = file.read_at(header, sizeof header, 0);
    if (got < 0)
        return ContainerStatus::cannot_open;
    ByteCursor in({header, static_cast<std::size_t>(got)});
    const std::uint32_t magic = in.u32le();
    if (!in.ok())
        return ContainerStatus::short_header;
    if (magic != kContainerMagic)
        return ContainerStatus::wrong_magic;
    count = in.i32le();
    if (!in.ok())
        return ContainerStatus::short_header;
    return ContainerStatus::ok;
}

ContainerStatus read_container_header(const char* name, std::int32_t& count) noexcept
{
    pack::NamedFile file(name);
    return read_container_header(file, count);
}

ContainerStatus find_member(pack::NamedFile& file, std::int32_t index, std::int32_t& offset) noexcept
{
    std::int32_t count = 0;
    const ContainerStatus header = read_container_header(file, count);
    if (header != ContainerStatus::ok)
        return header;
    // Only entries of the table name members: a negative index, or one at or beyond N,
    // would read a word outside it.
    if (index < 0 || index >= count)
        return ContainerStatus::bad_index;

    // Entry offsets beyond what the reader's int32 offsets reach cannot be read.
    const std::int64_t at = 8 + std::int64_t{4} * index;
    if (at > INT32_MAX - 3)
        return ContainerStatus::short_table;
    std::uint8_t entry[4];
    const std::int32_t got_entry = file.read_at(entry, sizeof entry, static_cast<std::int32_t>(at));
    ByteCursor e({entry, got_entry > 0 ? static_cast<std::size_t>(got_entry) : 0u});
    const std::int32_t member = e.i32le();
    if (!e.ok())
        return ContainerStatus::short_table;
    // A member offset below 0 names no byte of the file.
    if (member < 0)
        return ContainerStatus::bad_offset;
    offset = member;
    return ContainerStatus::ok;
}

ContainerStatus find_member(const char* name, std::int32_t index, std::int32_t& offset) noexcept
{
    pack::NamedFile file(name);
    return find_member(file, index, offset);
}

}  // namespace quorvel::pcp
