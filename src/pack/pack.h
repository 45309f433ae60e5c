// pack.h -- the one file reader: named files from the host's DPMX pack, or else from disk.
//
// A pack specification is a path, a comma and a base offset in decimal ("data.dpm,0");
// without a comma it is the path alone, at base offset 0. Once a pack with at least one
// entry is open it serves every later read; an empty pack is opened anew by the next
// pack_open(). The caller's text is never changed.
//
// Pack layout (little-endian), from the base offset:
//   +0  "DPMX"                       +4  int32 offset of the data area, from the base
//   +8  int32 number of entries      +12 (not read)
//   +16 entries of 32 bytes: a NUL-terminated name in 24 bytes, int32 data offset (from
//       the data area), int32 length (not used: reads may run past a member's end).
// Byte k of a member lies at base + data-area offset + entry offset + k.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

namespace quorvel::pack {

constexpr int kMaxPathLength = 511;   // characters of a pack path
constexpr int kMaxNameLength = 63;    // characters of a requested member name

constexpr std::size_t kHeaderBytes = 16;
constexpr std::size_t kEntryBytes = 32;
constexpr std::size_t kEntryNameBytes = 24;
constexpr std::uint32_t kPackMagic = 0x584D5044u;  // "DPMX" as a little-endian int32

// The header fields a reader takes.
struct PackHeader {
    std::int32_t data_offset = 0;  // the data area's offset from the base offset
    std::int32_t entry_count = 0;
};

// Reads the fields of a 16-byte header (whatever the magic) and tells whether it carries
// the magic.
bool read_pack_header(std::span<const std::uint8_t, kHeaderBytes> bytes, PackHeader& out) noexcept;

// One 32-byte directory entry.
struct DirectoryEntry {
    std::span<const std::uint8_t> name;  // the stored name, up to its NUL (or the whole field)
    bool name_ends = false;              // the NUL lies within the field; a name without one never matches
    std::int32_t offset = 0;             // from the data area
    std::int32_t length = 0;             // bytes of the member, as the directory says
};

DirectoryEntry read_directory_entry(std::span<const std::uint8_t, kEntryBytes> bytes) noexcept;

// The lookup's lower-casing: A to Z become a to z, every other byte stays (bytes of 128
// and above too, so the second byte of a double-byte character may change).
constexpr char ascii_lower(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether a lookup can ever find a member stored under `name`: the requested name is
// lower-cased and compared whole with the stored one, which must end within its field.
enum class StoredName {
    findable,
    empty,           // no request names the empty name
    too_long,        // more than kEntryNameBytes - 1 bytes: no room for the NUL
    capital_letter,  // a byte A to Z: a lower-cased request never matches it
    holds_nul,       // the name would end at its first NUL
};

constexpr StoredName check_stored_name(std::string_view name) noexcept
{
    if (name.empty())
        return StoredName::empty;
    if (name.size() > kEntryNameBytes - 1)
        return StoredName::too_long;
    for (const char c : name) {
        if (c == '\0')
            return StoredName::holds_nul;
        if (ascii_lower(c) != c)
            return StoredName::capital_letter;
    }
    return StoredName::findable;
}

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

// A named file opened once for several reads, found as read_file_at() finds it: the open
// pack's member of that name (one open of the pack serves the lookup and the reads), else
// the disk file of that name. read_at() answers as read_file_at() does.
class NamedFile {
public:
    explicit NamedFile(const char* name) noexcept;
    ~NamedFile();
    NamedFile(const NamedFile&) = delete;
    NamedFile& operator=(const NamedFile&) = delete;

    bool is_open() const noexcept { return f_ != nullptr; }
    std::int32_t read_at(void* buffer, std::int32_t count, std::int32_t offset) noexcept;

private:
    std::FILE* f_ = nullptr;
    bool from_pack_ = false;
    std::int64_t member_start_ = 0;  // where byte 0 of a pack member lies in the pack
};

// Reads up to `count` bytes at `offset` of the named file into `buffer`: from the pack
// member when the open pack holds the name, else from the disk file of that name.
// Returns the number of bytes read (0 to count), or -1 when the file cannot be opened.
std::int32_t read_file_at(const char* name, void* buffer, std::int32_t count, std::int32_t offset) noexcept;

// Test seam: how many files the reader has opened since load.
std::uint64_t files_opened() noexcept;

}  // namespace quorvel::pack
