// plane.h -- views of pixel arrays: host screens (padded rows) and slot buffers (packed rows).
//
// Every subsystem addresses pixels through a Plane, never through HostScreen fields:
// a host screen is a device-independent bitmap whose rows run bottom-up and are padded
// to a multiple of 4 bytes; a slot buffer keeps its rows packed (stride = width × bytes
// per pixel). Pixel (x, y) counts y from the top row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quorvel.h"

namespace quorvel::screen {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct Plane {
    std::uint8_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t stride = 0;  // bytes from one row to the next
    int bytes_per_pixel = 1;

    bool empty() const noexcept { return pixels == nullptr; }
    bool contains(std::int32_t x, std::int32_t y) const noexcept
    {
        return x >= 0 && y >= 0 && x < width && y < height;
    }
    // Start of row y (0 = top row), which lies height - 1 - y strides into the array.
    std::uint8_t* row(std::int32_t y) const noexcept
    {
        return pixels + static_cast<std::size_t>(height - 1 - y) * stride;
    }
    std::uint8_t* at(std::int32_t x, std::int32_t y) const noexcept
    {
        return row(y) + static_cast<std::size_t>(x) * static_cast<std::size_t>(bytes_per_pixel);
    }
    std::size_t size_bytes() const noexcept { return stride * static_cast<std::size_t>(height); }
};

// A host screen as one operation sees it: its pixels and its current position.
struct Screen {
    Plane plane;
    Point cursor;
};

// The host's row stride: width × bytes per pixel, rounded up to a multiple of 4.
std::size_t host_stride(std::int32_t width, int bytes_per_pixel) noexcept;

// Why a host screen record gives no pixels to an operation of a given depth.
enum class ScreenFault : std::int32_t {
    none = 0,       // the record is usable
    null_record,    // no record at all (no screen selected)
    no_pixels,      // the record's pixel address is null
    bad_size,       // width or height below 1, or more bytes than the address space holds
    other_depth,    // the record's mode is not that of the operation's depth (+12: 1 for
                    // 8-bit palette screens, 0 for full-colour 24-bit ones)
    size_mismatch,  // stride × height exceeds the pixel-array size the record gives (+64)
};

const char* screen_fault_name(ScreenFault f) noexcept;

// The reason in plain words, for an operation that works on screens of the given depth
// (1 or 3 bytes per pixel): "the screen is not an 8-bit palette screen", and so on.
const char* screen_fault_reason(ScreenFault f, int bytes_per_pixel) noexcept;

// Checks a record for an operation that addresses it with the given depth (1 or 3 bytes
// per pixel). Every reason given here makes host_plane() answer an empty plane.
ScreenFault host_screen_fault(const HostScreen* screen, int bytes_per_pixel) noexcept;

// The pixels of a host screen, addressed with the given depth (1 or 3 bytes per pixel).
// Empty for every record that host_screen_fault() refuses: an operation then does what it
// does with no screen selected.
Plane host_plane(const HostScreen* screen, int bytes_per_pixel) noexcept;

// A host screen with its current position; the position of a null record is (0, 0).
Screen host_screen(const HostScreen* screen, int bytes_per_pixel) noexcept;

// Packed rows, as slot buffers keep them. Empty under the same rules as host_plane().
Plane packed_plane(std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                   int bytes_per_pixel) noexcept;

// A copy of w × h pixels from (sx, sy) on one plane to (dx, dy) on another.
struct Transfer {
    std::int32_t sx = 0, sy = 0;
    std::int32_t dx = 0, dy = 0;
    std::int32_t w = 0, h = 0;
};

// Shrinks the transfer so that every pixel read lies on `src` and every pixel written on
// `dst`, keeping source and target pixels paired. Returns false when nothing is left
// (also for empty planes and sizes below 1).
bool clip_transfer(const Plane& src, const Plane& dst, Transfer& t) noexcept;

// Shrinks the w × h area at (x, y) to the part that lies on the plane. Returns false when
// nothing is left.
bool clip_area(const Plane& plane, std::int32_t& x, std::int32_t& y, std::int32_t& w,
               std::int32_t& h) noexcept;

// True when the bytes that the transfer reads and writes might overlap in memory
// (the same pixel array, or arrays that share bytes). Used to choose between block
// copies and the exact pixel-by-pixel order.
bool transfer_overlaps(const Plane& src, const Plane& dst, const Transfer& t) noexcept;

// True when the two pixel arrays share a byte, so that drawing on one may change what is
// read from the other (whatever parts of them an operation touches).
inline bool share_bytes(const Plane& a, const Plane& b) noexcept
{
    const auto a0 = reinterpret_cast<std::uintptr_t>(a.pixels), b0 = reinterpret_cast<std::uintptr_t>(b.pixels);
    return a0 < b0 + b.size_bytes() && b0 < a0 + a.size_bytes();
}

// True when the two views are one: the same pixels, size and row stride.
inline bool same_view(const Plane& a, const Plane& b) noexcept
{
    return a.pixels == b.pixels && a.width == b.width && a.height == b.height && a.stride == b.stride;
}

// Copies a transfer that clip_transfer() has fitted, between planes of one depth whose
// bytes do not overlap: as one block when the rows follow each other without gaps on both
// sides (the block starts at the bottom row), else row by row.
void copy_rows(const Plane& src, const Plane& dst, const Transfer& clipped) noexcept;

}  // namespace quorvel::screen
