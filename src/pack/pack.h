// pack.h -- the one file reader: named files from the host's pack (DPMX or DPM2), or
// else from disk. The packs' layouts are in pack_format.h.
//
// A pack specification is a path, a comma and a base offset in decimal ("data.dpm,0");
// without a comma it is the path alone, at base offset 0. Once a pack with at least one
// entry is open it serves every later read; an empty pack is opened anew by the next
// pack_open(). The caller's text is never changed.
//
// A specification that names a built game executable with no offset, or with one at which
// no pack starts, opens the pack the executable records (built_game.h). With the
// runtime's reader installed (host_reader.h), what the open pack does not hold is read
// through the runtime instead of from the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "pack/pack_format.h"

namespace quorvel::pack {

constexpr int kMaxPathLength = 511;   // characters of a pack path
constexpr int kMaxNameLength = 63;    // characters of a requested member name

// Converts a requested name from the script's text encoding to UTF-8: the process's ANSI
// code page on Windows, UTF-8 already elsewhere. Returns the length written to `out`
// (without a NUL), or -1 when it cannot be converted or does not fit.
std::int32_t request_to_utf8(const char* request, std::span<char> out) noexcept;

struct PackState {
    std::int32_t is_open = 0;
    std::int32_t entry_count = 0;
    char path[kMaxPathLength + 1] = {};
    std::int32_t base_offset = 0;
    std::int32_t data_start = 0;
    std::int32_t found_offset = 0;
    PackFormat format = PackFormat::none;
    std::int32_t string_table = 0;  // DPM2: the header's string table offset
    std::int64_t found_size = -1;   // DPM2: the found member's size; -1 (no limit) for DPMX
    std::int32_t reader_key = 0;    // the key a built game records for its pack; 0 when unknown
    bool from_game = false;         // the pack was found through a built game's record
};

PackState& state() noexcept;
void reset_state() noexcept;

// Opens the pack that `spec` names unless a pack with entries is open already.
// Returns 0 when a pack is open afterwards, -1 otherwise.
std::int32_t pack_open(const char* spec) noexcept;

// What a lookup found: the member, or why the disk serves the name instead.
enum class Lookup : std::int32_t {
    found = 0,
    no_pack,         // no pack is open
    name_too_long,   // longer than a request may be (or not convertible to UTF-8)
    pack_unreadable, // the pack file cannot be opened, or its index no longer checks out
    not_in_pack,     // no entry holds the name
    encrypted,       // the entry of the name is encrypted
    compressed,      // the entry of the name is stored compressed
    damaged,         // the entry of the name is larger than 2 GiB or reaches past the file
};

const char* lookup_name(Lookup l) noexcept;

// Looks `name` up in the open pack (DPMX: lower-cased, compared whole with the stored
// names; DPM2: converted to UTF-8, split into folder and name as the pack stores them);
// sets found_offset (and found_size) when found. The first entry of the name decides.
Lookup pack_lookup(const char* name) noexcept;

// pack_lookup() as 0 when found, -1 otherwise.
std::int32_t pack_find(const char* name) noexcept;

// A named file opened once for several reads, found as read_file_at() finds it: the open
// pack's member of that name (one open of the pack serves the lookup and the reads), else
// the disk file of that name. read_at() answers as read_file_at() does.
class NamedFile {
public:
    explicit NamedFile(const char* name) noexcept;
    ~NamedFile();
    NamedFile(const NamedFile&) = delete;
    NamedFile& operator=(const NamedFile&) = delete;

    bool is_open() const noexcept { return f_ != nullptr || host_name_ != nullptr; }
    std::int32_t read_at(void* buffer, std::int32_t count, std::int32_t offset) noexcept;

private:
    std::FILE* f_ = nullptr;
    const char* host_name_ = nullptr;  // read through the runtime, a file of host_size_ bytes
    std::int64_t host_size_ = -1;
    bool from_pack_ = false;
    std::int64_t member_start_ = 0;  // where byte 0 of a pack member lies in the pack
    std::int64_t member_size_ = -1;  // a DPM2 member's size (it reads as a file of that size); -1 for DPMX
};

// Reads up to `count` bytes at `offset` of the named file into `buffer`: from the pack
// member when the open pack holds the name, else through the runtime when its reader is
// installed, else from the disk file of that name.
// Returns the number of bytes read (0 to count), or -1 when the file cannot be opened.
std::int32_t read_file_at(const char* name, void* buffer, std::int32_t count, std::int32_t offset) noexcept;

// Test seam: how many files the reader has opened since load.
std::uint64_t files_opened() noexcept;

}  // namespace quorvel::pack
