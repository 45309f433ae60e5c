// filter.h -- the row XOR filter: a reversible, in-place transform of a screen area.
#pragma once

#include <cstdint>

#include "quorvel.h"
#include "screen/plane.h"

namespace quorvel::pcp {

// Replaces each row i of the w × h area at `at` by row i XOR row i + 1, top to bottom,
// the last row being paired with the (already filtered) first row. Rows that repeat the
// row below them become zeros. Returns false, changing nothing, when w or h is below 1
// or the area does not lie wholly on the plane.
bool filter_rows(const screen::Plane& plane, screen::Point at, std::int32_t w, std::int32_t h) noexcept;

// Undoes filter_rows() with the same area: the same steps, bottom to top.
bool unfilter_rows(const screen::Plane& plane, screen::Point at, std::int32_t w, std::int32_t h) noexcept;

// What a filter of a host screen came to, one value per reason (worded in
// pcp/reasons.cpp); the status is 0 for every one, and every refusal leaves the screen as
// it was.
enum class FilterResult : std::int32_t {
    filtered = 0,
    no_screen,   // the screen has no 8-bit pixels
    bad_size,    // w or h below 1
    off_screen,  // the area does not lie wholly on the screen
};

struct FilterOutcome {
    FilterResult result = FilterResult::filtered;
    screen::ScreenFault fault = screen::ScreenFault::none;  // for no_screen
};

// filter_rows() (or with `undo`, unfilter_rows()) on the w × h area at the screen's
// current position.
FilterOutcome filter_screen(const HostScreen* screen, std::int32_t w, std::int32_t h, bool undo) noexcept;

}  // namespace quorvel::pcp
