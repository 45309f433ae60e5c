// built_game.cpp -- finding the pack of a built game executable, and the stand-in cipher's
// checks (built_game.h describes both).
#include "pack/built_game.h"

#include <algorithm>
#include <cstring>

#include "common/byte_cursor.h"
#include "common/wrap.h"

namespace quorvel::pack {
namespace {

constexpr std::size_t kPeSectionBytes = 40;
constexpr std::uint32_t kSectionWritable = 0x80000000u;
constexpr std::uint32_t kMaxSections = 96;  // the loader's own limit
constexpr std::size_t kScanChunk = 64 * 1024;

// One step of the reflected CRC-32 over more bytes, from the running value `crc`.
std::uint32_t crc32_feed(std::uint32_t crc, std::string_view bytes) noexcept
{
    for (const char ch : bytes) {
        crc ^= static_cast<std::uint8_t>(ch);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

bool is_digit(std::uint8_t c) noexcept { return c >= '0' && c <= '9'; }

// The position text at +9 to +16: blanks, an optional '-', at least one digit, then zero
// bytes to the end of the field (so at least one). Read as the runtime reads it, as C's
// atoi would; `out` is the value.
bool read_position_text(std::span<const std::uint8_t> field, std::int64_t& out) noexcept
{
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    const bool negative = i < field.size() && field[i] == '-';
    if (negative)
        ++i;
    const std::size_t digits = i;
    std::int64_t v = 0;
    for (; i < field.size() && is_digit(field[i]); ++i)
        v = v * 10 + (field[i] - '0');  // at most 8 digits: no overflow
    if (i == digits || i == field.size())
        return false;
    for (; i < field.size(); ++i)
        if (field[i] != 0)
            return false;
    out = negative ? -v : v;
    return true;
}

bool holds_pack_magic(ByteSource& file, std::int64_t at) noexcept
{
    std::uint8_t magic[4];
    if (at < 0 || file.read_at(at, magic) != sizeof magic)
        return false;
    ByteCursor in(magic);
    const std::uint32_t m = in.u32le();
    return m == kDpm2Magic || m == kPackMagic;
}

struct Section {
    std::int64_t start = 0;
    std::int64_t bytes = 0;
};

// Scans the raw bytes of one section for markers; keeps the last one that leads to a
// pack. Reads in chunks that overlap by a marker's length, so a marker across two
// chunks is seen once, in the chunk where it starts.
void scan_section(ByteSource& file, Section s, bool& marker_seen, bool& found, GameMarker& out) noexcept
{
    // The plug-in is called from the script's one thread; the chunk is too large for its stack.
    static std::uint8_t chunk[kScanChunk + kMarkerBytes];
    for (std::int64_t at = 0; at + static_cast<std::int64_t>(kMarkerBytes) <= s.bytes; at += kScanChunk) {
        const std::int64_t left = s.bytes - at;
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(left, kScanChunk + kMarkerBytes - 1));
        const std::size_t got = file.read_at(s.start + at, std::span<std::uint8_t>(chunk, want));
        if (got < kMarkerBytes)
            return;
        for (std::size_t i = 0; i + kMarkerBytes <= got && i < kScanChunk; ++i) {
            // The cheap tests first: the letters at their places, then the whole form.
            if (chunk[i + 19] != 'x' || chunk[i + 31] != 'k' || chunk[i + 36] != '_')
                continue;
            GameMarker m;
            if (!read_game_marker(std::span<const std::uint8_t, kMarkerBytes>(chunk + i, kMarkerBytes), m))
                continue;
            marker_seen = true;
            if (holds_pack_magic(file, m.pack_offset)) {
                out = m;
                found = true;
            }
        }
    }
}

}  // namespace

bool read_game_marker(std::span<const std::uint8_t, kMarkerBytes> bytes, GameMarker& out) noexcept
{
    for (std::size_t i = 0; i < 9; ++i)
        if (bytes[i] != 0)
            return false;
    const std::uint8_t mode = bytes[17];
    if ((mode != 0 && mode != 'f' && mode != 's') || bytes[18] != 0)
        return false;
    if (bytes[19] != 'x' || bytes[22] != 'y' || bytes[25] != 'd' || bytes[28] != 's' || bytes[31] != 'k' ||
        bytes[36] != '_' || bytes[37] != 0)
        return false;
    std::int64_t position = 0;
    if (!read_position_text(bytes.subspan(9, 8), position))
        return false;
    ByteCursor key(bytes.subspan(32, 4));
    out.pack_offset = position + kMarkerOffsetBias;
    out.key = key.i32le();
    return true;
}

const char* game_search_name(GameSearch g) noexcept
{
    switch (g) {
    case GameSearch::found: return "found";
    case GameSearch::not_executable: return "not an executable";
    case GameSearch::no_marker: return "not a built game (no pack position recorded in it)";
    case GameSearch::no_pack_there: return "no pack starts where the executable says";
    }
    return "?";
}

GameSearch find_game_pack(ByteSource& file, GameMarker& out) noexcept
{
    const std::int64_t file_size = file.size();
    std::uint8_t dos[64];
    if (file_size < static_cast<std::int64_t>(sizeof dos) || file.read_at(0, dos) != sizeof dos || dos[0] != 'M' ||
        dos[1] != 'Z')
        return GameSearch::not_executable;
    ByteCursor d(dos);
    d.seek(0x3C);
    const std::int64_t pe = d.u32le();
    std::uint8_t coff[24];
    if (pe + static_cast<std::int64_t>(sizeof coff) > file_size || file.read_at(pe, coff) != sizeof coff ||
        std::memcmp(coff, "PE\0\0", 4) != 0)
        return GameSearch::not_executable;
    ByteCursor c(coff);
    c.seek(6);
    const std::uint32_t sections = c.u16le();
    c.seek(20);
    const std::int64_t optional_bytes = c.u16le();
    const std::int64_t table = pe + static_cast<std::int64_t>(sizeof coff) + optional_bytes;
    if (sections == 0 || sections > kMaxSections ||
        table + static_cast<std::int64_t>(sections * kPeSectionBytes) > file_size)
        return GameSearch::not_executable;

    bool marker_seen = false, found = false;
    for (std::uint32_t i = 0; i < sections; ++i) {
        std::uint8_t entry[kPeSectionBytes];
        if (file.read_at(table + static_cast<std::int64_t>(i * kPeSectionBytes), entry) != sizeof entry)
            return GameSearch::not_executable;
        ByteCursor e(entry);
        e.seek(16);
        const std::int64_t raw_bytes = e.u32le();
        const std::int64_t raw_start = e.u32le();
        e.seek(36);
        if ((e.u32le() & kSectionWritable) == 0 || raw_start >= file_size)
            continue;
        // A section that claims more than the file holds is searched as far as it goes.
        scan_section(file, {raw_start, std::min(raw_bytes, file_size - raw_start)}, marker_seen, found, out);
    }
    if (found)
        return GameSearch::found;
    return marker_seen ? GameSearch::no_pack_there : GameSearch::no_marker;
}

std::uint32_t crc32(std::string_view bytes) noexcept { return crc32_feed(0xFFFFFFFFu, bytes) ^ 0xFFFFFFFFu; }

bool stand_in_member(const Dpm2Header& h, std::int32_t reader_key, std::string_view folder, std::string_view name,
                     const Dpm2Entry& e) noexcept
{
    if (e.key == 0)
        return false;
    if (reader_key > 0 && h.salt != wrap_add(h.seed, reader_key))
        return false;
    // The path is hashed as one text, the folder (with its closing '/') then the name.
    const std::uint32_t crc = crc32_feed(crc32_feed(0xFFFFFFFFu, folder), name) ^ 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(e.key) == (crc == 0 ? 1u : crc);
}

}  // namespace quorvel::pack
