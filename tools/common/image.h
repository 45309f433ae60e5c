// image.h -- an image file's pixels as the host uses them: palette indices with their
// palette, or RGB triples.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace quorvel::qvhost {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Image {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool indexed = false;               // true: one palette index a pixel; false: r, g, b
    std::vector<std::uint8_t> pixels;   // rows top first, packed
    std::vector<Rgb> palette;           // the file's palette (indexed images; up to 256)
    std::vector<std::uint8_t> alpha;    // the opacity of the first palette entries (tRNS); the rest are opaque
    std::vector<std::uint8_t> opacity;  // full-colour images from a file with an alpha channel: one a pixel
                                        // (0 transparent, 255 opaque); empty when the file has none

    int bytes_per_pixel() const noexcept { return indexed ? 1 : 3; }
};

using Palette = std::array<Rgb, 256>;

// The palette of a new 8-bit screen (and qvtool's palette for images that come without
// one): 16 basic colours, a 6 x 6 x 6 colour cube (16..231) and a gray ramp (232..255).
Palette default_palette();

// The largest image the host reads or writes (also bounds every allocation a header asks for).
inline constexpr std::int32_t kMaxImageSide = 32768;
inline constexpr std::uint64_t kMaxImagePixels = 64u << 20;

}  // namespace quorvel::qvhost
