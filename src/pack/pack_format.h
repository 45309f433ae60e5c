// pack_format.h -- the layouts of DPMX and DPM2 packs as data: reading their headers,
// entries and strings, and the checks a reader and a writer share (pack_writer.h, qvtool).
//
// DPMX layout (little-endian), from the base offset:
//   +0  "DPMX"                       +4  int32 offset of the data area, from the base
//   +8  int32 number of entries      +12 (not read)
//   +16 entries of 32 bytes: a NUL-terminated name in 24 bytes, int32 data offset (from
//       the data area), int32 length (not used: reads may run past a member's end).
// Byte k of a member lies at base + data-area offset + entry offset + k.
//
// DPM2 layout (little-endian), from the base offset:
//   +0  "DPM2"  +4 int32 entry count  +8 int32 string table offset  +12 int32 data area
//       offset (everything before it is header, entries and strings)  +16 int32 string id
//       of the pack's own name  +20 int32 checksum (0)  +24 int32 seed  +28 int32 salt
//   +32 entries of 32 bytes: uint16 flags (1 present, 2 encrypted, 4 compressed, 8 in an
//       executable, 16 the flat form), uint16 (not read), int32 name string id, uint64
//       size, uint64 offset (from the data area), int32 folder string id (0: none),
//       int32 key (0: not encrypted).
//   The string table holds NUL-terminated UTF-8 strings; a string id is a byte offset
//   into it, and id 0 is the empty string. Names are stored lower-cased with '/' between
//   folders; an entry's folder is its path up to and including the last '/', its name
//   the rest. A member is read as a file of its size: reads end at its last byte.
// A lookup reads the entries and, of the string table, only the names it compares, so a
// header that claims a huge table costs nothing more than its entries.
// Every DPM2 field is checked against the file before it is used; an entry that fails a
// check, a compressed one and an encrypted one whose bytes the plug-in cannot read
// (built_game.h) are not in the pack (the disk, or the runtime's reader, serves their
// names).
//
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quorvel::pack {

enum class PackFormat : std::int32_t { none = 0, dpmx = 1, dpm2 = 2 };

constexpr std::size_t kHeaderBytes = 16;
constexpr std::size_t kEntryBytes = 32;
constexpr std::size_t kEntryNameBytes = 24;
constexpr std::uint32_t kPackMagic = 0x584D5044u;  // "DPMX" as a little-endian int32

constexpr std::size_t kDpm2HeaderBytes = 32;
constexpr std::size_t kDpm2EntryBytes = 32;
constexpr std::uint32_t kDpm2Magic = 0x324D5044u;  // "DPM2" as a little-endian int32
// Requests for DPM2 members may name folders; longer ones are not in the pack.
constexpr int kMaxDpm2NameLength = 259;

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

// ---- DPM2 -------------------------------------------------------------------------------

struct Dpm2Header {
    std::int32_t entry_count = 0;
    std::int32_t string_table = 0;  // from the base offset
    std::int32_t data_area = 0;     // from the base offset
    std::int32_t own_name = 0;      // string id
    std::int32_t checksum = 0;
    std::int32_t seed = 0;
    std::int32_t salt = 0;
};

// Reads the fields of a 32-byte header (whatever the magic) and tells whether it carries
// the DPM2 magic.
bool read_dpm2_header(std::span<const std::uint8_t, kDpm2HeaderBytes> bytes, Dpm2Header& out) noexcept;

// Why a DPM2 header cannot serve as a pack of `bytes` bytes (from the base to the end of
// the file), or ok.
enum class Dpm2HeaderCheck {
    ok,
    negative_count,       // the entry count is below 0
    entries_outside,      // the entries do not end before the string table
    strings_outside,      // the string table does not end before the data area
    beyond_file,          // the data area begins beyond the end of the file
};

Dpm2HeaderCheck check_dpm2_header(const Dpm2Header& h, std::int64_t bytes) noexcept;

constexpr std::uint16_t kDpm2Present = 1;
constexpr std::uint16_t kDpm2Encrypted = 2;
constexpr std::uint16_t kDpm2Compressed = 4;
constexpr std::uint16_t kDpm2InExecutable = 8;
constexpr std::uint16_t kDpm2Flat = 16;

struct Dpm2Entry {
    std::uint16_t flags = 0;
    std::int32_t name = 0;    // string id
    std::uint64_t size = 0;
    std::uint64_t offset = 0; // from the data area
    std::int32_t folder = 0;  // string id, 0 for none
    std::int32_t key = 0;     // 0 when not encrypted
};

Dpm2Entry read_dpm2_entry(std::span<const std::uint8_t, kDpm2EntryBytes> bytes) noexcept;

// The string of `id` in `table`, up to its NUL; false when the id lies outside the table
// or no NUL ends the string inside it.
bool dpm2_string(std::span<const std::uint8_t> table, std::int32_t id, std::string_view& out) noexcept;

// Whether the bytes of an entry can be served from a data area of `data_bytes` bytes
// (from its start to the end of the file).
enum class Dpm2Member {
    ok,
    absent,       // the present flag is clear
    encrypted,    // flag 2 or a key, and the bytes are not known to be plain
    compressed,   // flag 4: the bytes are not the file's
    too_large,    // a size beyond the int32 range
    beyond_file,  // offset + size reach past the end of the file
};

// `plain_bytes`: the entry is encrypted with the stand-in cipher (stand_in_member()), so
// its bytes are read as they are stored.
Dpm2Member check_dpm2_member(const Dpm2Entry& e, std::int64_t data_bytes, bool plain_bytes = false) noexcept;

// A DPM2 request split as the lookup compares it: lower-cased (A to Z only), '\' turned
// into '/', the folder up to and including the last '/', the name the rest.
struct Dpm2Request {
    char text[4 * (kMaxDpm2NameLength + 1)] = {};
    std::size_t folder_length = 0;
    std::size_t length = 0;

    std::string_view folder() const noexcept { return {text, folder_length}; }
    std::string_view name() const noexcept { return {text + folder_length, length - folder_length}; }
};

// Fills `out` from a UTF-8 request; false when it does not fit.
bool split_dpm2_request(std::string_view utf8, Dpm2Request& out) noexcept;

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

}  // namespace quorvel::pack
