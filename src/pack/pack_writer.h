// pack_writer.h -- writing DPMX packs that the pack reader finds every member of.
//
// The writer fills the header fields and directory entries that pack.h lays out (the
// magic, the data area's offset, the number of entries; each member's name, offset and
// length) and writes zeros everywhere else: header bytes 12 to 15 and the name field
// behind each name's NUL. The data area follows the directory, the members back to back
// in the order given. Nothing in the plug-in writes packs; tools and tests do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "pack/pack.h"

namespace quorvel::pack {

struct PackInput {
    std::string_view name;               // stored as given: check_stored_name() must find it findable
    std::span<const std::uint8_t> data;
};

enum class WriteStatus : std::int32_t {
    ok = 0,
    bad_name,        // a name the lookup could never find (check_stored_name)
    duplicate_name,  // a name stored twice: the lookup would only ever find the first
    too_large,       // base offset + pack beyond what the reader's int32 positions reach
    short_buffer,    // the output holds fewer than pack_bytes() bytes
};

const char* write_status_name(WriteStatus s) noexcept;

// The size of the pack holding `members` (header, directory, data), or 0 when a pack
// placed at `base_offset` would reach beyond the largest int32 file position.
std::size_t pack_bytes(std::span<const PackInput> members, std::int64_t base_offset = 0) noexcept;

// Writes the pack into the first pack_bytes(members) bytes of `out`. A pack does not
// depend on where it is placed (offsets count from the base), so the same bytes serve
// at every base offset. On failure nothing is written and `member` (when given) receives
// the index of the member at fault (the later one of a duplicate pair).
WriteStatus write_pack(std::span<const PackInput> members, std::span<std::uint8_t> out,
                       std::size_t* member = nullptr) noexcept;

}  // namespace quorvel::pack
