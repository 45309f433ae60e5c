// pcx_file.cpp -- 8-bit PCX files.
//
// A PCX file is a 128-byte header (0x0A, version, encoding 1, bits a pixel, the window
// xmin ymin xmax ymax as 16-bit words at 4, ..., planes at 65, bytes a plane line at 66),
// the run-length coded scan lines, and for 8-bit files a 0x0C byte and 256 palette
// entries (red, green, blue) as the last 769 bytes. A byte of 0xC0 or more is a run of
// (byte & 0x3F) copies of the next byte; any other byte stands for itself. Each line holds
// `bytes a plane line` bytes, of which the first width are pixels, and is coded on its own:
// no run crosses the end of a line.
#include <algorithm>

#include "art_files.h"
#include "common/byte_cursor.h"

namespace quorvel::qvtool {

bool decode_pcx(std::span<const std::uint8_t> file, qvhost::Image& out, std::string& error)
{
    ByteCursor in(file);
    const auto header = in.take(128);
    if (!in.ok() || header[0] != 0x0A) {
        error = "not a PCX file";
        return false;
    }
    ByteCursor h(header);
    h.seek(2);
    const std::uint8_t encoding = h.u8();
    const std::uint8_t bits = h.u8();
    const std::int32_t xmin = h.u16le(), ymin = h.u16le(), xmax = h.u16le(), ymax = h.u16le();
    h.seek(65);
    const std::uint8_t planes = h.u8();
    const std::uint16_t line_bytes = h.u16le();
    if (encoding != 1 || bits != 8 || planes != 1) {
        error = "a PCX file of " + std::to_string(planes) + " plane(s) of " + std::to_string(bits) +
                " bits: this reader takes 8-bit run-length coded files in one plane";
        return false;
    }
    const std::int32_t width = xmax - xmin + 1, height = ymax - ymin + 1;
    if (width < 1 || height < 1 || line_bytes < width ||
        std::uint64_t(width) * std::uint64_t(height) > qvhost::kMaxImagePixels) {
        error = "a PCX window of " + std::to_string(width) + " x " + std::to_string(height) + " with lines of " +
                std::to_string(line_bytes) + " bytes";
        return false;
    }
    if (file.size() < 128 + 769 || file[file.size() - 769] != 0x0C) {
        error = "the PCX file has no 256-colour palette at its end";
        return false;
    }

    // Two bytes give at most 63 pixels: a picture larger than the data could ever fill is
    // refused before anything is allocated for it.
    const std::uint64_t data_bytes = file.size() - 128 - 769;
    if (std::uint64_t{line_bytes} * static_cast<std::uint64_t>(height) > 32 * data_bytes) {
        error = "the PCX header claims " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels, more than its " + std::to_string(data_bytes) + " bytes of data hold";
        return false;
    }

    qvhost::Image img;
    img.width = width;
    img.height = height;
    img.indexed = true;
    const auto palette = file.last(768);
    for (std::size_t i = 0; i < 256; ++i)
        img.palette.push_back({palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]});
    const auto w = static_cast<std::size_t>(width);
    img.pixels.assign(w * static_cast<std::size_t>(height), 0);

    // The scan lines lie between the header and the palette.
    ByteCursor data(file.subspan(128, file.size() - 128 - 769));
    const std::size_t total = std::size_t{line_bytes} * static_cast<std::size_t>(height);
    for (std::size_t at = 0; at < total;) {
        const std::size_t record_at = 128 + data.pos();
        if (!data.need(1)) {
            error = "the PCX data ends after " + std::to_string(at / line_bytes) + " of " + std::to_string(height) +
                    " lines";
            return false;
        }
        std::uint8_t value = data.u8();
        std::size_t count = 1;
        if (value >= 0xC0) {
            count = value & 0x3Fu;
            if (!data.need(1)) {
                error = "the PCX data ends inside a run";
                return false;
            }
            value = data.u8();
        }
        const std::size_t line_left = line_bytes - at % line_bytes;
        if (count > line_left) {
            error = "the PCX run of " + std::to_string(count) + " bytes at offset " + std::to_string(record_at) +
                    " crosses the end of line " + std::to_string(at / line_bytes) + ", which has " + std::to_string(line_left) +
                    " of its " + std::to_string(line_bytes) + " bytes left";
            return false;
        }
        for (std::size_t i = 0; i < count; ++i, ++at)
            if (at % line_bytes < w)
                img.pixels[at / line_bytes * w + at % line_bytes] = value;
    }
    out = std::move(img);
    return true;
}

}  // namespace quorvel::qvtool
