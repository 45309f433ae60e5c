// compress_kernels.h -- the inner loops of compressed slots, one table per level: the
// encoder and the drawing of the form onto a plane.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/simd.h"
#include "screen/plane.h"

namespace quorvel::bank {

// The form's little-endian 32-bit words, at any byte address.
inline std::uint32_t load_word(const std::uint8_t* at) noexcept
{
    std::uint8_t b[4];
    std::memcpy(b, at, 4);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

inline void store_word(std::uint8_t* at, std::uint32_t v) noexcept
{
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    std::memcpy(at, b, 4);
}

struct CompressKernels {
    // Writes the form of the `words` words at buf over them and returns its size in
    // bytes, or returns 0 and changes nothing when they hold no run of four equal words
    // (their form is one word longer than they are).
    std::size_t (*encode)(std::uint8_t* buf, std::size_t words) noexcept;
    // Draws the form of a w × h image (total = w × h bytes) onto the 8-bit plane dst with
    // its top-left corner at (x, y); pixels off the plane are not written.
    void (*draw)(const std::uint8_t* form, std::size_t total, const screen::Plane& dst, std::int32_t w,
                 std::int32_t h, std::int32_t x, std::int32_t y) noexcept;
};

// The table for a level: plain, SSE2, and AVX2 for the drawing.
const CompressKernels& compress_kernels(Simd level) noexcept;

}  // namespace quorvel::bank
