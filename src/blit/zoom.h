// zoom.h -- the scaled copy and the trapezoid copy of the copy rectangle.
#pragma once

#include <cstdint>

#include "blit/state.h"

namespace quorvel::blit {

// Draws the copy rectangle scaled to dw × dh pixels at the target's current position,
// sampling the nearest source pixel in 8.8 fixed point; clipped to the target. Samples
// off the source screen take `fill` (its low 8 bits; a negative fill leaves the target
// pixel as it was); source pixels equal to `key` (0..255) are skipped. A size of 0 or
// less draws nothing.
TransferOutcome zoomcopy(std::int32_t dw, std::int32_t dh, std::int32_t fill, std::int32_t key) noexcept;

// Draws the copy rectangle as a symmetric trapezoid of n rows, each row_width pixels
// wide, at the target's current position: the first row's image is `top` pixels wide,
// and the image width changes by half the difference to row_width over the n rows. The
// margins beside each row's image continue the sampling; samples off the source take
// `fill` as in zoomcopy. There is no transparent colour. n of 0 or less draws nothing; a
// row whose image width comes out below 1 is left as it was; target pixels off the
// screen are not written.
TransferOutcome polycopy(std::int32_t row_width, std::int32_t n, std::int32_t top, std::int32_t fill) noexcept;

}  // namespace quorvel::blit
