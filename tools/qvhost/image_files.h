// image_files.h -- reading and writing PNG files, one way a build (posix/: libpng; win32/:
// the codec over zlib). qvtool reads and writes through the codec over zlib on every build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace quorvel::qvhost::platform {

bool read_image(const std::string& path, Image& out, std::string& error);
bool write_png(const std::string& path, const Image& image, std::string& error);

#if !defined(_WIN32)
// The PNG file of an image, in memory, through libpng.
bool png_bytes(const Image& image, std::vector<std::uint8_t>& out, std::string& error);
#endif

}  // namespace quorvel::qvhost::platform
