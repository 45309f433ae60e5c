// host_record.cpp -- screen records written at the host's raw offsets.
#include "support/host_record.h"

#include <cstring>
#include <stdexcept>

namespace quorvel::test {
namespace {

// Writes a host screen record at tabulated offsets, choosing the column by the pointer size of the
// build. The whole buffer is filled first and the fields are then laid over it through put, which
// checks the range and copies raw bytes, so the buffer needs no particular alignment for the
// writes.
constexpr bool kWide = sizeof(void*) == 8;

std::size_t offset_of(const HostField& f)
{
    return kWide ? f.off64 : f.off32;
}

void put(std::span<std::uint8_t> out, const HostField& f, const void* value, std::size_t bytes)
{
    const std::size_t at = offset_of(f);
    // A field may end exactly at the buffer's end: cursor_y needs 112 + 4 = 116 bytes on 32-bit
    // and 156 + 4 = 160 on 64-bit.
    if (at + bytes > out.size())
        throw std::out_of_range("host record too small for its field");
    std::memcpy(out.data() + at, value, bytes);
}

void put_int(std::span<std::uint8_t> out, const HostField& f, std::int32_t value)
{
    put(out, f, &value, sizeof value);
}

void put_pointer(std::span<std::uint8_t> out, const HostField& f, const void* pointer)
{
    // Stores the address itself, in four or eight bytes to match the chosen column.
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(pointer);
    put(out, f, &value, sizeof value);
}

}  // namespace

void write_host_record(std::span<std::uint8_t> out, const HostRecordValues& v, std::uint8_t filler)
{
    std::memset(out.data(), filler, out.size());
    put_int(out, kHostIn, 1);
    put_int(out, kHostWidth, v.width);
    put_int(out, kHostHeight, v.height);
    put_int(out, kHostPaletteMode, v.bytes_per_pixel == 1 ? 1 : 0);
    put_pointer(out, kHostPixels, v.pixels);
    put_pointer(out, kHostWindow, v.window);
    put_int(out, kHostPixelBytes, v.pixel_bytes);
    put_int(out, kHostCursorX, v.cursor_x);
    put_int(out, kHostCursorY, v.cursor_y);
}

}  // namespace quorvel::test
