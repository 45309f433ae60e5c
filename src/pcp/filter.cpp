// filter.cpp -- the row XOR filter.
//
// Row i of the area is the w bytes at (x, y + i); its partner is row i + 1, and the last
// row's partner is row 0. Filtering runs i = 0 .. h - 1 and unfiltering i = h - 1 .. 0,
// each step XOR-ing row i with its partner's current contents:
//   filtered:   r'[i] = r[i] ^ r[i + 1] (i < h - 1),   r'[h - 1] = r[h - 1] ^ r'[0]
// An area reaching off the screen is refused rather than clipped: clipping would pair
// other rows than the ones the script named, and the pair would no longer undo each other
// as the script expects.
#include "pcp/filter.h"

#include <cstddef>
#include <cstring>

#include "pcp/codec.h"

namespace quorvel::pcp {
namespace {

// Two rows of an area never share a byte (a plane's stride holds its width), so the loop
// needs no test for overlap: whole blocks of 64 bytes, then the rest.
void xor_rows(std::uint8_t* __restrict row, const std::uint8_t* __restrict partner, std::size_t w) noexcept
{
    std::size_t x = 0;
    for (; x + 64 <= w; x += 64)
        for (std::size_t k = 0; k < 64; ++k)
            row[x + k] ^= partner[x + k];
    for (; x < w; ++x)
        row[x] ^= partner[x];
}

// Row i ^= its partner; an area one row high is its own partner, and x ^ x is 0.
void xor_row(std::uint8_t* row, const std::uint8_t* partner, std::size_t w) noexcept
{
    if (row == partner)
        std::memset(row, 0, w);
    else
        xor_rows(row, partner, w);
}

}  // namespace

bool filter_rows(const screen::Plane& plane, screen::Point at, std::int32_t w, std::int32_t h) noexcept
{
    if (!area_on_plane({plane, at}, w, h))
        return false;
    const auto n = static_cast<std::size_t>(w);
    for (std::int32_t i = 0; i < h; ++i) {
        const std::int32_t partner = i + 1 < h ? i + 1 : 0;
        xor_row(plane.at(at.x, at.y + i), plane.at(at.x, at.y + partner), n);
    }
    return true;
}

bool unfilter_rows(const screen::Plane& plane, screen::Point at, std::int32_t w, std::int32_t h) noexcept
{
    if (!area_on_plane({plane, at}, w, h))
        return false;
    const auto n = static_cast<std::size_t>(w);
    for (std::int32_t i = h - 1; i >= 0; --i) {
        const std::int32_t partner = i + 1 < h ? i + 1 : 0;
        xor_row(plane.at(at.x, at.y + i), plane.at(at.x, at.y + partner), n);
    }
    return true;
}

FilterOutcome filter_screen(const HostScreen* screen, std::int32_t w, std::int32_t h, bool undo) noexcept
{
    const screen::ScreenFault fault = screen::host_screen_fault(screen, 1);
    if (fault != screen::ScreenFault::none)
        return {FilterResult::no_screen, fault};
    if (w < 1 || h < 1)
        return {FilterResult::bad_size};
    const screen::Screen s = screen::host_screen(screen, 1);
    const bool done = undo ? unfilter_rows(s.plane, s.cursor, w, h) : filter_rows(s.plane, s.cursor, w, h);
    return {done ? FilterResult::filtered : FilterResult::off_screen};
}

}  // namespace quorvel::pcp
