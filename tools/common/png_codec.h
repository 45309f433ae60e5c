// png_codec.h -- the host's and the tools' PNG writer and reader over zlib.
//
// The writer compresses at zlib's highest level with no row filters, so that every build
// linking the same zlib writes the same bytes. The reader takes PNG files of every colour
// type and bit depth, plain or interlaced (Adam7).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image.h"

namespace quorvel::qvhost {

// Indexed images become palette PNG files (8 bits a pixel, the whole palette, a tRNS chunk
// when the image has palette alpha), others RGB. Empty when zlib fails (out of memory).
std::vector<std::uint8_t> encode_png(const Image& image);

// Decodes a PNG file. Indexed files keep their indices and palette; every other colour
// type becomes RGB (16-bit samples keep their high byte, smaller gray samples are scaled
// to 0..255, alpha is dropped); a palette file's tRNS chunk becomes its palette alpha. Returns false with a reason for anything it cannot read.
// An index past the palette is kept as it is (the host reads such files as libpng does,
// on both builds) unless `indices` asks for it to be refused, as qvtool does.
enum class PaletteIndices { kept, within_palette };
bool decode_png(std::span<const std::uint8_t> file, Image& out, std::string& error,
                PaletteIndices indices = PaletteIndices::kept);

// Inflates a zlib stream whose inflated size must be exactly `expected` bytes.
bool zlib_inflate(std::span<const std::uint8_t> in, std::size_t expected, std::vector<std::uint8_t>& out,
                  std::string& error);

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0) noexcept;
std::uint32_t adler32(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace quorvel::qvhost
