// pack.h -- the one file reader: named files from the host's DPMX pack, or else from disk.
//
// A pack specification is a path, a comma and a base offset in decimal ("data.dpm,0");
// without a comma it is the path alone, at base offset 0. Once a pack with at least one
// entry is open it serves every later read; an empty pack is opened anew by the next
// pack_open(). The caller's text is never changed.
#pragma once

#include <cstdint>

namespace quorvel::pack {

constexpr int kMaxPathLength = 511;   // characters of a pack path
constexpr int kMaxNameLength = 63;    // characters of a requested member name

struct PackState {
    std::int32_t is_open = 0;
    std::int32_t entry_count = 0;
    char path[kMaxPathLength + 1] = {};
    std::int32_t base_offset = 0;
    std::int32_t data_start = 0;
    std::int32_t found_offset = 0;
};

PackState& state() noexcept;
void reset_state() noexcept;

// Opens the pack that `spec` names unless a pack with entries is open already.
// Returns 0 when a pack is open afterwards, -1 otherwise.
std::int32_t pack_open(const char* spec) noexcept;

// Looks `name` up (lower-cased) in the open pack's directory; sets found_offset.
// Returns 0 when found, -1 otherwise.
std::int32_t pack_find(const char* name) noexcept;

// Reads up to `count` bytes at `offset` of the named file into `buffer`: from the pack
// member when the open pack holds the name, else from the disk file of that name.
// Returns the number of bytes read (0 to count), or -1 when the file cannot be opened.
std::int32_t read_file_at(const char* name, void* buffer, std::int32_t count, std::int32_t offset) noexcept;

}  // namespace quorvel::pack
