// png_codec.h -- a small PNG writer and reader of the host's own, for builds without libpng.
//
// The writer stores the image data in uncompressed ("stored") deflate blocks: a valid PNG
// that any reader opens, larger than a compressed one. The reader takes non-interlaced
// PNG files of every colour type and bit depth, compressed or not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image.h"

namespace quorvel::qvhost {

// Indexed images become palette PNG files (8 bits a pixel, the whole palette), others RGB.
std::vector<std::uint8_t> encode_png(const Image& image);

// Decodes a PNG file. Indexed files keep their indices and palette; every other colour
// type becomes RGB (16-bit samples keep their high byte, smaller gray samples are scaled
// to 0..255, alpha is dropped). Returns false with a reason for anything it cannot read.
bool decode_png(std::span<const std::uint8_t> file, Image& out, std::string& error);

// Inflates a zlib stream whose inflated size must be exactly `expected` bytes.
bool zlib_inflate(std::span<const std::uint8_t> in, std::size_t expected, std::vector<std::uint8_t>& out,
                  std::string& error);

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0) noexcept;
std::uint32_t adler32(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace quorvel::qvhost
