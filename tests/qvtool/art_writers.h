// art_writers.h -- BMP, PCX and GIF files of a picture, written by the tests themselves, in
// each layout the readers must take.
#pragma once

#include <cstdint>
#include <vector>

#include "tool_fixture.h"

namespace quorvel::test {

enum class BmpRows { bottom_up, top_down };
enum class BmpCoding { plain, rle };

// An indexed BMP file of 1, 4 or 8 bits a pixel (RLE4 or RLE8 for 4 and 8 bits), with
// the picture's palette; `core` writes the 12-byte header of the oldest files.
Bytes bmp_of(const Indexed& picture, int bits, BmpRows rows = BmpRows::bottom_up, BmpCoding coding = BmpCoding::plain,
             bool core = false);
// An RLE8 or RLE4 BMP file (`bits` 8 or 4) of a `width` x `height` picture whose pixel data
// is `data` as given, after a 40-byte header and the palette: for damaged RLE data.
Bytes rle_bmp_of(std::int32_t width, std::int32_t height, int bits, const std::vector<qvhost::Rgb>& palette,
                 const Bytes& data);
// A full-colour BMP file of 24 or 32 bits a pixel (32 with BI_BITFIELDS masks) of the
// picture's colours.
Bytes rgb_bmp_of(const Indexed& picture, int bits, BmpRows rows = BmpRows::bottom_up);

// An 8-bit PCX file with the picture's palette (padded to 256 entries).
Bytes pcx_of(const Indexed& picture);

// A GIF file of the frames, each the whole screen, with the first frame's palette as the
// global colour table (2^n entries); `interlaced` stores the rows in interlaced order.
Bytes gif_of(const std::vector<Indexed>& frames, bool interlaced = false);

// A frame of a GIF file placed on the logical screen, with its graphic control.
struct GifFrame {
    Indexed picture;       // the frame's own size; its palette is not used
    std::int32_t left = 0, top = 0;
    int transparent = -1;  // the index left undrawn, or -1
    int disposal = 0;      // 2: the area goes back to the background index after the frame
};

// A GIF file of a `width` x `height` screen with `palette` as the global colour table.
Bytes gif_of(std::int32_t width, std::int32_t height, const std::vector<qvhost::Rgb>& palette, std::uint8_t background,
             const std::vector<GifFrame>& frames, bool interlaced = false);

// The picture's pixels as RGB (rows top first), through its palette.
std::vector<std::uint8_t> rgb_of(const Indexed& picture);

}  // namespace quorvel::test
