// filter.h -- the row XOR filter: a reversible, in-place transform of a screen area.
#pragma once

#include <cstdint>

#include "screen/plane.h"

namespace quorvel::pcp {

// Replaces each row i of the w × h area at `at` by row i XOR row i + 1, top to bottom,
// the last row being paired with the (already filtered) first row. Rows that repeat the
// row below them become zeros. Returns false, changing nothing, when w or h is below 1
// or the area does not lie wholly on the plane.
bool filter_rows(const screen::Plane& plane, screen::Point at, std::int32_t w, std::int32_t h) noexcept;

// Undoes filter_rows() with the same area: the same steps, bottom to top.
bool unfilter_rows(const screen::Plane& plane, screen::Point at, std::int32_t w, std::int32_t h) noexcept;

}  // namespace quorvel::pcp
