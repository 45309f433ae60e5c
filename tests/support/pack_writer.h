// pack_writer.h -- builds DPMX and DPM2 packs in memory for tests, including damaged ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::test {

struct PackMember {
    std::string name;  // DPMX: stored as given (up to 24 bytes; a 24-byte name has no NUL);
                       // DPM2: a path the pack writer stores (lower-cased, folders split off)
    std::vector<std::uint8_t> data;
};

struct PackLayout {
    std::size_t prefix_bytes = 0;       // other data before the pack (the base offset)
    std::uint8_t prefix_fill = 0x5A;
    const char* magic = "DPMX";         // DPMX packs only
    bool dpm2 = false;                  // a DPM2 pack, as the pack writer writes it
    std::int32_t entry_count = -1;      // -1: the number of members
    std::uint32_t data_gap = 0;         // DPMX: extra bytes between directory and data area
    std::int32_t encrypted_entry = -1;  // DPM2: this entry marked encrypted (-1: none)
};

// Returns the whole file: prefix, header, directory (DPM2: and string table), then the
// members' data one after another in order. Offsets in the directory count from the data
// area.
std::vector<std::uint8_t> build_pack(const std::vector<PackMember>& members, const PackLayout& layout = {});

void append_u32le(std::vector<std::uint8_t>& out, std::uint32_t v);

}  // namespace quorvel::test
