// art_files.h -- the picture formats game art comes in, beside PNG: BMP, GIF and PCX
// readers, and the 8-bit BMP writer.
//
// Every reader takes the file's bytes, checks each header field before it allocates or
// draws, and fills a qvhost::Image: indexed files keep their indices and palette exactly
// (index i of the file is index i of the image), full-colour files become RGB. A file it
// cannot read is refused with a reason; none reads past the bytes it was given.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image.h"

namespace quorvel::qvtool {

// BMP: the 12-byte core header and the 40-, 52-, 56-, 108- and 124-byte info headers;
// 1, 4 and 8 bits a pixel with a palette (uncompressed, RLE4, RLE8), 24 and 32 bits a
// pixel (uncompressed, or 32 bits with BI_BITFIELDS masks); rows bottom-up or top-down.
// Pixels that RLE data leaves unset (after its end mark, or passed over by a move) are index
// 0; pixels a run puts into a row's padding are dropped; RLE data that stops short of the
// picture, or draws or moves outside it, is refused.
bool decode_bmp(std::span<const std::uint8_t> file, qvhost::Image& out, std::string& error);

// An 8-bit indexed BMP file, bottom-up, with the palette as given (at most 256 entries).
std::vector<std::uint8_t> encode_bmp(const qvhost::Image& image);

// PCX: 8 bits a pixel in one plane, run-length coded line by line (a run that crosses the
// end of its line is refused), with the 256-colour palette that follows the image data.
bool decode_pcx(std::span<const std::uint8_t> file, qvhost::Image& out, std::string& error);

// GIF (87a and 89a): every frame drawn in turn onto the logical screen as a viewer shows
// it (frame position, transparent index, disposal), each the whole screen as indices of
// one palette. The screen starts as the background index. A frame with a colour table of
// its own is taken only when that table agrees with the palette of the frames before it.
// `first_only` stops after the first frame.
bool decode_gif(std::span<const std::uint8_t> file, bool first_only, std::vector<qvhost::Image>& frames,
                std::string& error);

}  // namespace quorvel::qvtool
