// plane.cpp -- pixel addressing of host screens and slot buffers, and transfer clipping.
#include "screen/plane.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "common/copy.h"

namespace quorvel::screen {
namespace {

// The largest pixel array a plane may describe; keeps every offset a valid ptrdiff_t.
constexpr std::uint64_t kMaxArrayBytes = static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());

// Both kinds of plane are built here, so the tests below hold for every plane that host_plane()
// and packed_plane() hand out. A refusal is a default Plane, whose null pixels make empty() true.
Plane make_plane(std::uint8_t* pixels, std::int32_t width, std::int32_t height, int bpp,
                 std::uint64_t stride) noexcept
{
    if (pixels == nullptr || width <= 0 || height <= 0 || (bpp != 1 && bpp != 3))
        return {};
    // host_stride() answers 0 for a row it cannot describe, so 0 is refused here. Dividing the
    // limit avoids a product of stride and height that could wrap; the height is known to be above
    // 0 by now. With a 32-bit ptrdiff_t and 1000 rows, strides up to 2147483 pass.
    if (stride == 0 || stride > kMaxArrayBytes / static_cast<std::uint64_t>(height))
        return {};
    Plane p;
    p.pixels = pixels;
    p.width = width;
    p.height = height;
    p.stride = static_cast<std::size_t>(stride);
    p.bytes_per_pixel = bpp;
    return p;
}

// Intersects [start, start + len) with [0, limit) along one axis; moves `other` along
// with `start`. All arithmetic in 64 bits, so no sum of script values can overflow.
bool clip_axis(std::int64_t& start, std::int64_t& other, std::int64_t& len, std::int64_t limit) noexcept
{
    // The part before 0 is cut off and its partner moves by the same amount: start -3, other 5,
    // len 10 become 0, 8 and 7.
    if (start < 0) {
        len += start;
        other -= start;
        start = 0;
    }
    // A start beyond the limit makes len negative (start 12, limit 10 gives -2), which the return
    // below reports as nothing left. The arguments have been changed by then, so callers pass
    // copies.
    if (start + len > limit)
        len = limit - start;
    return len > 0;
}

}  // namespace

std::size_t host_stride(std::int32_t width, int bytes_per_pixel) noexcept
{
    if (width <= 0)
        return 0;
    const std::uint64_t row = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bytes_per_pixel);
    // Adding 3 and clearing the two low bits rounds up to a multiple of 4: 5 pixels of 3 bytes are
    // 15, then 18, then 16. A row of 16 stays 16.
    const std::uint64_t padded = (row + 3u) & ~std::uint64_t{3};
    if (padded > kMaxArrayBytes)
        return 0;
    return static_cast<std::size_t>(padded);
}

const char* screen_fault_name(ScreenFault f) noexcept
{
    // There is no default label, so a compiler can warn when an enumerator has no case; a value
    // outside the enumeration falls through to the "?".
    switch (f) {
    case ScreenFault::none: return "none";
    case ScreenFault::null_record: return "null_record";
    case ScreenFault::no_pixels: return "no_pixels";
    case ScreenFault::bad_size: return "bad_size";
    case ScreenFault::other_depth: return "other_depth";
    case ScreenFault::size_mismatch: return "size_mismatch";
    }
    return "?";
}

const char* screen_fault_reason(ScreenFault f, int bytes_per_pixel) noexcept
{
    switch (f) {
    case ScreenFault::none: return "the screen can be used";
    case ScreenFault::null_record: return "no screen was given";
    case ScreenFault::no_pixels: return "the screen has no pixels";
    case ScreenFault::bad_size: return "the screen's size is below 1 pixel or too large";
    case ScreenFault::other_depth:
        return bytes_per_pixel == 3 ? "the screen is not a full-colour screen" : "the screen is not an 8-bit palette screen";
    case ScreenFault::size_mismatch: return "the screen's pixel array is smaller than its size needs";
    }
    return "the screen cannot be used";
}

// The first fault found is the one reported, so the order matters: the null test must precede
// every read of the record, and the pixel test must precede make_plane(), which would turn null
// pixels into bad_size.
ScreenFault host_screen_fault(const HostScreen* screen, int bytes_per_pixel) noexcept
{
    if (screen == nullptr)
        return ScreenFault::null_record;
    if (screen->pixels == nullptr)
        return ScreenFault::no_pixels;
    const Plane p = make_plane(screen->pixels, screen->width, screen->height, bytes_per_pixel,
                               host_stride(screen->width, bytes_per_pixel));
    if (p.empty())
        return ScreenFault::bad_size;
    // The host marks a palette screen with 1 and a full-colour one with 0; any other
    // value is no depth an operation works on.
    if (screen->palette_mode != (bytes_per_pixel == 1 ? 1 : 0))
        return ScreenFault::other_depth;
    // A negative size is smaller than every array.
    if (screen->pixel_bytes < 0 || p.size_bytes() > static_cast<std::uint64_t>(screen->pixel_bytes))
        return ScreenFault::size_mismatch;
    // The array may be larger than needed but not smaller: 5 × 4 pixels of 3 bytes take 16 × 4 =
    // 64 bytes, so a record giving 63 was refused above and one giving 64 or more arrives here.
    return ScreenFault::none;
}

Plane host_plane(const HostScreen* screen, int bytes_per_pixel) noexcept
{
    if (host_screen_fault(screen, bytes_per_pixel) != ScreenFault::none)
        return {};
    // These are the arguments host_screen_fault() tested; they must stay the same in both places,
    // or the size check would no longer cover the plane returned.
    return make_plane(screen->pixels, screen->width, screen->height, bytes_per_pixel,
                      host_stride(screen->width, bytes_per_pixel));
}

Screen host_screen(const HostScreen* screen, int bytes_per_pixel) noexcept
{
    Screen s;
    s.plane = host_plane(screen, bytes_per_pixel);
    // The position is taken even when the plane came out empty, and it is not held to the screen's
    // area, so a caller must not use it as a pixel address unchecked.
    if (screen != nullptr) {
        s.cursor.x = screen->cursor_x;
        s.cursor.y = screen->cursor_y;
    }
    return s;
}

Plane packed_plane(std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                   int bytes_per_pixel) noexcept
{
    // A negative width would turn into a huge unsigned number in the product below, so it is
    // turned away before the cast.
    if (width <= 0)
        return {};
    return make_plane(pixels, width, height, bytes_per_pixel,
                      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bytes_per_pixel));
}

bool clip_transfer(const Plane& src, const Plane& dst, Transfer& t) noexcept
{
    if (src.empty() || dst.empty() || t.w <= 0 || t.h <= 0)
        return false;
    // The work is done on 64-bit copies, so a transfer that is refused leaves t as the caller gave
    // it.
    std::int64_t sx = t.sx, sy = t.sy, dx = t.dx, dy = t.dy, w = t.w, h = t.h;
    // The source is fitted first and the target second. The second pass can only raise sx and
    // lower w by the same amount or shorten w, so the source stays fitted. With widths 10 and 8,
    // sx -2, dx 5, w 10 become 0, 7, 8 and then 0, 7, 1.
    if (!clip_axis(sx, dx, w, src.width) || !clip_axis(dx, sx, w, dst.width))
        return false;
    if (!clip_axis(sy, dy, h, src.height) || !clip_axis(dy, sy, h, dst.height))
        return false;
    // The casts lose nothing: each start now lies in [0, limit) and each length in [1, limit],
    // where the limit is a 32-bit size.
    t = {static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy),
         static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy),
         static_cast<std::int32_t>(w),  static_cast<std::int32_t>(h)};
    return true;
}

bool clip_area(const Plane& plane, std::int32_t& x, std::int32_t& y, std::int32_t& w,
               std::int32_t& h) noexcept
{
    if (plane.empty() || w <= 0 || h <= 0)
        return false;
    // An area has no partner to move along, so both axes share a dummy whose value is not read
    // afterwards.
    std::int64_t x64 = x, y64 = y, w64 = w, h64 = h, unused = 0;
    if (!clip_axis(x64, unused, w64, plane.width) || !clip_axis(y64, unused, h64, plane.height))
        return false;
    x = static_cast<std::int32_t>(x64);
    y = static_cast<std::int32_t>(y64);
    w = static_cast<std::int32_t>(w64);
    h = static_cast<std::int32_t>(h64);
    return true;
}

bool transfer_overlaps(const Plane& src, const Plane& dst, const Transfer& t) noexcept
{
    // Byte spans [first, last] touched on each side: the bottom row of the area comes
    // first in memory, the top row last.
    const auto span_of = [&t](const Plane& p, std::int32_t x, std::int32_t y) {
        const auto lo = reinterpret_cast<std::uintptr_t>(p.at(x, y + t.h - 1));
        // This end is one past the last byte of the top row's part, which is why the test below
        // uses strict comparisons: spans that merely touch do not overlap.
        const auto hi = reinterpret_cast<std::uintptr_t>(p.at(x, y)) +
                        static_cast<std::uintptr_t>(t.w) * static_cast<std::uintptr_t>(p.bytes_per_pixel);
        return std::pair{lo, hi};
    };
    const auto [slo, shi] = span_of(src, t.sx, t.sy);
    const auto [dlo, dhi] = span_of(dst, t.dx, t.dy);
    // The answer errs towards true, since a span includes the bytes between rows. Two 10 × 5 areas
    // at x 0 and x 50 on one 8-bit plane of stride 100 span 0..410 and 50..460, yet share no
    // pixel.
    return slo < dhi && dlo < shi;
}

void copy_rows(const Plane& src, const Plane& dst, const Transfer& t) noexcept
{
    if (t.w <= 0 || t.h <= 0)
        return;
    const std::size_t row = static_cast<std::size_t>(t.w) * static_cast<std::size_t>(src.bytes_per_pixel);
    // For a fitted transfer this holds only when it covers whole rows that have no padding on
    // either plane. A full-colour host screen 4 pixels wide qualifies (12 = 12); one 5 pixels wide
    // does not (15 against 16).
    if (src.stride == row && dst.stride == row) {
        copy_bytes(dst.at(t.dx, t.dy + t.h - 1), src.at(t.sx, t.sy + t.h - 1), row * static_cast<std::size_t>(t.h));
        return;
    }
    // From the bottom row up, the order in which rows lie in memory.
    const RowCopy copy = copy_kernels(simd_level()).row;
    // Only the transfer's own bytes are written, so row padding keeps its contents. The counter is
    // signed, which lets the loop end after row 0.
    for (std::int32_t v = t.h - 1; v >= 0; --v)
        copy(dst.at(t.dx, t.dy + v), src.at(t.sx, t.sy + v), row);
}

}  // namespace quorvel::screen
