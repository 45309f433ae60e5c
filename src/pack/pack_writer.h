// pack_writer.h -- writing DPMX and DPM2 packs that the pack reader finds every member of.
//
// The DPMX writer fills the header fields and directory entries that pack.h lays out (the
// magic, the data area's offset, the number of entries; each member's name, offset and
// length) and writes zeros everywhere else: header bytes 12 to 15 and the name field
// behind each name's NUL. The data area follows the directory, the members back to back
// in the order given. With `older_writer_marks` it writes FF FF FF FF at bytes 16 to 19 of
// every entry, as the older runtime's own writer does; that writer also overwrites name
// bytes 16 to 23, so it then refuses names of 16 bytes or more, which no runtime could find.
//
// The DPM2 writer stores each name lower-cased (A to Z) with '\' turned into '/', its
// folder (the path up to the last '/') and name as separate strings, then the pack's own
// name, the table padded with zeros to a multiple of 16 bytes; seed, salt and checksum 0,
// no member encrypted. Flags: present, plus "flat" for a member without a folder, plus
// "in an executable" when asked for. Nothing in the plug-in writes packs; tools and tests do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pack/pack_format.h"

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
    name_past_16,    // DPMX with the older writer's marks: a name of 16 bytes or more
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
                       std::size_t* member = nullptr, bool older_writer_marks = false) noexcept;

// ---- DPM2 ------------------------------------------------------------------------------

// Whether a DPM2 lookup can find a member stored under `path` once normalized: a name
// part after the last separator, at most kMaxDpm2NameLength bytes, no NUL.
StoredName check_dpm2_path(std::string_view path) noexcept;

// The path as a DPM2 pack stores it: A to Z lower-cased, '\' turned into '/'.
std::string dpm2_stored_path(std::string_view path);

struct Dpm2Options {
    std::string_view own_name;   // the pack's own name, stored in its string table
    bool in_executable = false;  // the pack stands behind a program
};

// The size of the DPM2 pack of `members`, or 0 when a pack placed at `base_offset` would
// reach beyond the largest int32 file position.
std::size_t dpm2_pack_bytes(std::span<const PackInput> members, const Dpm2Options& options,
                            std::int64_t base_offset = 0);

// Writes the pack into the first dpm2_pack_bytes() bytes of `out`; as write_pack().
// Names equal once normalized are duplicates.
WriteStatus write_dpm2_pack(std::span<const PackInput> members, const Dpm2Options& options,
                            std::span<std::uint8_t> out, std::size_t* member = nullptr);

}  // namespace quorvel::pack
