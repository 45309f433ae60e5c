// built_game.h -- the pack behind a built game executable, and the encrypted members the
// plug-in can read.
//
// The exe builder writes the runtime's bytes, then the pack, and records where the pack
// starts in a 38-byte array of the runtime's initialized data. The unbuilt runtime holds
// "HSPHED~~", NUL, then 28 characters "_1_________2_________3______" and a NUL there; the
// builder overwrites bytes 0 to 35 with:
//   +0  9 zero bytes
//   +9  the pack's position - 65536 as decimal text (blanks before it, a NUL after it;
//       zero bytes up to +16)
//   +17 the mode: 0, 'f' (full screen) or 's' (screen saver)     +18 0
//   +19 'x' +20 int16 width    +22 'y' +23 int16 height    +25 'd' +26 int16 display flags
//   +28 's' +29 uint16 checksum    +31 'k' +32 int32 the pack's key
//   +36 '_' and +37 NUL stay.
// A built executable no longer holds "HSPHED~~"; one that still does was never built.
// The patched form is a weak signature (a packed member may itself be a built game), so
// only the raw bytes of the executable's writable sections are searched, and the position
// counts only where a pack's magic starts at it. The pack does not start where the
// sections end (a symbol table may follow them): the recorded position is the one used.
//
// Encrypted members: the interpreter's published tools encrypt with a stand-in cipher that
// leaves every byte as it is. Under it an encrypted entry's key is the CRC-32 of its path
// (folder and name as stored; a CRC of 0 becomes 1), and the header's salt is its seed
// plus the writer's key, which a built game records in its marker. A member whose key (and,
// where the reader's key is known, the salt) shows exactly that is stored as plain bytes;
// any other key belongs to a cipher the plug-in does not have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "pack/pack.h"

namespace quorvel::pack {

constexpr std::size_t kMarkerBytes = 38;
constexpr std::int64_t kMarkerOffsetBias = 65536;

struct GameMarker {
    std::int64_t pack_offset = 0;  // where the pack starts in the executable
    std::int32_t key = 0;          // the key the runtime reads the pack with
};

// Whether `bytes` hold a patched marker; fills `out` when they do.
bool read_game_marker(std::span<const std::uint8_t, kMarkerBytes> bytes, GameMarker& out) noexcept;

// Random access to the bytes of a file (or of memory, in tests).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::int64_t size() noexcept = 0;
    // Reads up to into.size() bytes at `pos`; returns how many it read.
    virtual std::size_t read_at(std::int64_t pos, std::span<std::uint8_t> into) noexcept = 0;
};

enum class GameSearch {
    found,
    not_executable,   // no MZ and PE headers, or a section table outside the file
    no_marker,        // no patched marker in a writable section (an unbuilt runtime too)
    no_pack_there,    // markers, but none records a position at which a pack starts
};

const char* game_search_name(GameSearch g) noexcept;

// Searches the writable sections of the executable in `file` for patched markers and
// takes the last one whose position holds the magic of a DPM2 or DPMX pack.
GameSearch find_game_pack(ByteSource& file, GameMarker& out) noexcept;

// The standard reflected CRC-32 (polynomial 0xEDB88320, as zlib's crc32) of the bytes.
std::uint32_t crc32(std::string_view bytes) noexcept;

// Whether an encrypted entry's bytes are plain: its key is the stand-in's key of its
// stored folder and name, and (when `reader_key` > 0, the key a built game records) the
// header's salt is its seed plus that key. False for an entry that is not encrypted.
bool stand_in_member(const Dpm2Header& h, std::int32_t reader_key, std::string_view folder, std::string_view name,
                     const Dpm2Entry& e) noexcept;

}  // namespace quorvel::pack
