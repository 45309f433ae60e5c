// host_record.h -- the host's screen record as the bytes its two runtimes lay out, written
// field by field at offsets taken from the host's own dumps, not from the HostScreen
// declaration: a test hands such a record to the plug-in to show that the declaration
// puts every field where the host does, on each target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quorvel::test {

// One field of the record: where the 32-bit and the 64-bit runtime keep it.
struct HostField {
    const char* name;
    std::size_t off32;
    std::size_t off64;
};

inline constexpr HostField kHostIn{"in_use", 0, 0};
inline constexpr HostField kHostWidth{"width", 4, 4};
inline constexpr HostField kHostHeight{"height", 8, 8};
inline constexpr HostField kHostPaletteMode{"palette_mode", 12, 12};
inline constexpr HostField kHostPixels{"pixels", 20, 24};
inline constexpr HostField kHostWindow{"window", 52, 88};
inline constexpr HostField kHostPixelBytes{"pixel_bytes", 64, 108};
inline constexpr HostField kHostCursorX{"cursor_x", 108, 152};
inline constexpr HostField kHostCursorY{"cursor_y", 112, 156};

// The bytes of the record up to the last field the plug-in reads, on this target.
inline constexpr std::size_t kHostRecordBytes = sizeof(void*) == 8 ? 160 : 116;

// The values a host keeps in the fields the plug-in reads.
struct HostRecordValues {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int bytes_per_pixel = 1;
    std::uint8_t* pixels = nullptr;
    void* window = nullptr;
    std::int32_t pixel_bytes = 0;
    std::int32_t cursor_x = 0;
    std::int32_t cursor_y = 0;
};

// Writes a record in use, as the host fills it, at this target's offsets; every other
// byte holds `filler`, as the host's own fields would hold something there.
void write_host_record(std::span<std::uint8_t> out, const HostRecordValues& v, std::uint8_t filler = 0xCC);

// An 8-byte-aligned buffer of kHostRecordBytes, as the host allocates its records.
class HostRecordBuffer {
public:
    HostRecordBuffer() : words_((kHostRecordBytes + 7) / 8, 0) {}
    std::span<std::uint8_t> bytes() noexcept
    {
        return {reinterpret_cast<std::uint8_t*>(words_.data()), kHostRecordBytes};
    }
    std::uintptr_t address() noexcept { return reinterpret_cast<std::uintptr_t>(words_.data()); }

private:
    std::vector<std::uint64_t> words_;
};

}  // namespace quorvel::test
