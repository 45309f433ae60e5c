// bmp_file.cpp -- BMP files: the reader of every layout game art uses, and the 8-bit writer.
//
// A BMP file is a 14-byte file header ("BM", file size, two reserved words, the offset of
// the pixel array), an info header whose first field is its own size, the palette (4 bytes
// an entry, blue green red and a reserved byte; 3 bytes after a 12-byte core header), then
// the pixel array. Rows are padded to a multiple of 4 bytes and stored bottom-up, or
// top-down when the height is negative. RLE8 and RLE4 data is a list of pairs: a count
// and a value (the count repeats the value, for RLE4 its two nibbles in turn), or 0 and an
// escape: 0 ends a row, 1 ends the picture, 2 moves by the next two bytes (right, up),
// 3 and more is a literal run of that many pixels, padded to a 16-bit boundary.
#include <algorithm>
#include <bit>

#include "art_files.h"
#include "common/byte_cursor.h"

namespace quorvel::qvtool {
namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3;

bool refuse(std::string& error, const std::string& why)
{
    error = why;
    return false;
}

// Unpacks RLE data into `pixels` (rows top first): row r of the file is row height-1-r.
// `base` is the data's offset in the file, for the messages. Every record is checked
// against the picture before it is drawn: data that ends before the picture does without
// its end-of-picture mark, a run or move that leaves the picture (a row's padding aside),
// and runs after the last row are refused. Pixels the data leaves unset (after an early
// end mark, or passed over by a move) are index 0.
bool decode_rle(ByteCursor in, std::size_t base, bool four_bits, std::int32_t width, std::int32_t height,
                std::vector<std::uint8_t>& pixels, std::string& error)
{
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    const std::string kind = four_bits ? "RLE4" : "RLE8";
    // Encoders that code whole stored rows run on into the row's padding (to 4 bytes, as
    // an uncompressed row is stored): those pixels are dropped. Past the padding a run
    // leaves the picture.
    const std::size_t reach = (w * (four_bits ? 4 : 8) + 31) / 32 * 32 / (four_bits ? 4 : 8);
    std::size_t x = 0, row = 0;  // row counts from the bottom
    const auto where = [&](std::size_t at) {
        return "at offset " + std::to_string(base + at) + " (row " + std::to_string(row) + " from the bottom, column " +
               std::to_string(x) + ")";
    };
    const auto put = [&](std::uint8_t v) {
        if (x < w)
            pixels[(h - 1 - row) * w + x] = v;
        ++x;
    };
    while (row < h) {
        const std::size_t at = in.pos();
        if (!in.need(2))
            return refuse(error, "the " + kind + " data ends " + where(at) + " before its end-of-picture mark, " +
                                     std::to_string(row) + " of " + std::to_string(h) + " rows done");
        const std::uint8_t count = in.u8();
        const std::uint8_t value = in.u8();
        if (count != 0) {
            if (count > reach - std::min(x, reach))
                return refuse(error, "the " + kind + " run of " + std::to_string(count) + " pixels " + where(at) +
                                         " reaches past the end of its row of " + std::to_string(w) + " (" +
                                         std::to_string(reach) + " with the row's padding)");
            for (unsigned i = 0; i < count; ++i)
                put(four_bits ? static_cast<std::uint8_t>((i % 2 == 0) ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        switch (value) {
        case 0:
            x = 0;
            ++row;
            break;
        case 1: return true;
        case 2: {
            if (!in.need(2))
                return refuse(error, "the " + kind + " data ends inside the move " + where(at));
            const std::uint8_t dx = in.u8();
            const std::uint8_t dy = in.u8();
            if (dx > w - std::min(x, w) || dy >= h - row)
                return refuse(error, "the " + kind + " move by " + std::to_string(dx) + " right and " +
                                         std::to_string(dy) + " up " + where(at) + " leaves the " + std::to_string(w) +
                                         " x " + std::to_string(h) + " picture");
            x += dx;
            row += dy;
            break;
        }
        default: {
            const std::size_t bytes = four_bits ? (value + 1u) / 2u : value;
            if (!in.need(bytes + bytes % 2))
                return refuse(error, "the " + kind + " data ends inside the literal run of " + std::to_string(value) +
                                         " pixels " + where(at));
            if (value > reach - std::min(x, reach))
                return refuse(error, "the " + kind + " literal run of " + std::to_string(value) + " pixels " +
                                         where(at) + " reaches past the end of its row of " + std::to_string(w) + " (" +
                                         std::to_string(reach) + " with the row's padding)");
            const auto run = in.take(bytes);
            for (unsigned i = 0; i < value; ++i)
                put(four_bits ? static_cast<std::uint8_t>(i % 2 == 0 ? run[i / 2] >> 4 : run[i / 2] & 0x0F) : run[i]);
            in.skip(bytes % 2);
        }
        }
    }
    // Every row is done: what may follow is the end-of-picture mark or more ends of rows
    // (which some writers pad with), never more pixels.
    while (in.need(2)) {
        const std::size_t at = in.pos();
        const std::uint8_t count = in.u8();
        const std::uint8_t value = in.u8();
        if (count == 0 && value == 1)
            break;
        if (count != 0 || value != 0)
            return refuse(error, "the " + kind + " data goes on at offset " + std::to_string(base + at) +
                                     " past the last of the picture's " + std::to_string(h) + " rows");
    }
    return true;
}

// A channel of a 32-bit pixel under a BI_BITFIELDS mask, scaled to 0..255.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) noexcept
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t top = mask >> shift;
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255u / top);
}

}  // namespace

bool decode_bmp(std::span<const std::uint8_t> file, qvhost::Image& out, std::string& error)
{
    ByteCursor in(file);
    if (in.u8() != 'B' || in.u8() != 'M')
        return refuse(error, "not a BMP file");
    in.skip(8);  // file size and reserved words: readers do not depend on them
    const std::uint32_t data_at = in.u32le();
    const std::size_t header_at = in.pos();
    const std::uint32_t header_size = in.u32le();
    if (!in.ok())
        return refuse(error, "the BMP file ends inside its headers");
    std::int64_t width = 0, height = 0;
    std::uint32_t bits = 0, compression = kRgb, colours = 0;
    std::uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    if (header_size == 12) {
        width = in.u16le();
        height = in.u16le();
        in.u16le();  // planes
        bits = in.u16le();
    } else if (header_size == 40 || header_size == 52 || header_size == 56 || header_size == 108 ||
               header_size == 124) {
        width = in.i32le();
        height = in.i32le();
        in.u16le();  // planes
        bits = in.u16le();
        compression = in.u32le();
        in.skip(12);  // image size, resolution: not needed to read the pixels
        colours = in.u32le();
        in.u32le();  // important colours
        if (compression == kBitfields) {
            // The masks follow a 40-byte header, or are its own fields in the longer ones.
            for (std::uint32_t& m : masks)
                m = in.u32le();
        }
    } else {
        return refuse(error, "a BMP info header of " + std::to_string(header_size) + " bytes, which this reader does not know");
    }
    if (!in.ok())
        return refuse(error, "the BMP file ends inside its headers");
    const bool top_down = height < 0;
    height = top_down ? -height : height;
    if (width < 1 || height < 1 || width > qvhost::kMaxImageSide || height > qvhost::kMaxImageSide ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > qvhost::kMaxImagePixels)
        return refuse(error, "a BMP picture of " + std::to_string(width) + " x " + std::to_string(height) +
                                 ", outside 1 to " + std::to_string(qvhost::kMaxImageSide) + " a side");
    const bool indexed = bits == 1 || bits == 4 || bits == 8;
    const bool known = (indexed && (compression == kRgb || (compression == kRle8 && bits == 8) ||
                                    (compression == kRle4 && bits == 4))) ||
                       (bits == 24 && compression == kRgb) || (bits == 32 && (compression == kRgb || compression == kBitfields));
    if (!known)
        return refuse(error, "a BMP file of " + std::to_string(bits) + " bits a pixel with compression " +
                                 std::to_string(compression) + ", which this reader does not know");
    if (top_down && (compression == kRle8 || compression == kRle4))
        return refuse(error, "a top-down BMP file with RLE data, which the format does not allow");

    qvhost::Image img;
    img.width = static_cast<std::int32_t>(width);
    img.height = static_cast<std::int32_t>(height);
    img.indexed = indexed;
    if (indexed) {
        const std::uint32_t most = 1u << bits;
        const std::uint32_t entries = colours == 0 ? most : colours;
        if (entries > most)
            return refuse(error, "the BMP palette claims " + std::to_string(entries) + " entries, more than " +
                                     std::to_string(bits) + " bits a pixel can name");
        const std::size_t entry_bytes = header_size == 12 ? 3 : 4;
        in.seek(header_at + header_size + (compression == kBitfields && header_size == 40 ? 12 : 0));
        if (!in.need(entries * entry_bytes))
            return refuse(error, "the BMP file ends inside its palette");
        for (std::uint32_t i = 0; i < entries; ++i) {
            const auto e = in.take(entry_bytes);
            img.palette.push_back({e[2], e[1], e[0]});
        }
    }
    // The headers, the masks and the palette come before the pixels: an offset inside them
    // would read them as pixels.
    const std::size_t headers_end =
        std::max(in.pos(), header_at + header_size + (compression == kBitfields && header_size == 40 ? 12 : 0));
    if (data_at < headers_end)
        return refuse(error, "the BMP pixel data offset " + std::to_string(data_at) +
                                 " (the field at offset 10) points inside the headers and palette, which end at offset " +
                                 std::to_string(headers_end));
    if (!in.seek(data_at))
        return refuse(error, "the BMP pixel data offset " + std::to_string(data_at) + " lies beyond the file");

    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    const std::size_t stride = (w * bits + 31) / 32 * 4;
    const bool rle = compression == kRle8 || compression == kRle4;
    if (!rle && !in.need(stride * h))
        return refuse(error, "the BMP file holds " + std::to_string(in.left()) + " bytes of pixel data, " +
                                 std::to_string(stride * h) + " are needed");
    img.pixels.assign(w * h * static_cast<std::size_t>(img.bytes_per_pixel()), 0);
    if (rle) {
        if (!decode_rle(ByteCursor(in.rest()), data_at, compression == kRle4, img.width, img.height, img.pixels, error))
            return false;
    } else {
        for (std::size_t r = 0; r < h; ++r) {
            const auto row = in.take(stride);
            std::uint8_t* to = img.pixels.data() + (top_down ? r : h - 1 - r) * w * static_cast<std::size_t>(img.bytes_per_pixel());
            for (std::size_t x = 0; x < w; ++x) {
                if (indexed) {
                    const std::size_t bit = x * bits;
                    const unsigned shift = 8u - bits - static_cast<unsigned>(bit % 8);
                    *to++ = static_cast<std::uint8_t>((row[bit / 8] >> shift) & ((1u << bits) - 1u));
                } else if (bits == 24) {
                    *to++ = row[3 * x + 2];
                    *to++ = row[3 * x + 1];
                    *to++ = row[3 * x];
                } else {
                    const std::uint32_t p = load_u32le(row.data() + 4 * x);
                    *to++ = channel(p, masks[0]);
                    *to++ = channel(p, masks[1]);
                    *to++ = channel(p, masks[2]);
                }
            }
        }
    }
    if (indexed) {
        const std::uint8_t highest = *std::max_element(img.pixels.begin(), img.pixels.end());
        if (highest >= img.palette.size())
            return refuse(error, "a BMP pixel uses index " + std::to_string(highest) + ", beyond the " +
                                     std::to_string(img.palette.size()) + " entries of its palette");
    }
    out = std::move(img);
    return true;
}

std::vector<std::uint8_t> encode_bmp(const qvhost::Image& image)
{
    const auto w = static_cast<std::size_t>(image.width);
    const auto h = static_cast<std::size_t>(image.height);
    const std::size_t stride = (w + 3) / 4 * 4;
    const std::size_t entries = std::min<std::size_t>(image.palette.size(), 256);
    const std::size_t data_at = 14 + 40 + 4 * entries;
    std::vector<std::uint8_t> out(data_at + stride * h, 0);
    const auto put16 = [&](std::size_t at, std::uint32_t v) {
        out[at] = static_cast<std::uint8_t>(v);
        out[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    out[0] = 'B';
    out[1] = 'M';
    store_u32le(&out[2], static_cast<std::uint32_t>(out.size()));
    store_u32le(&out[10], static_cast<std::uint32_t>(data_at));
    store_u32le(&out[14], 40);
    store_u32le(&out[18], static_cast<std::uint32_t>(w));
    store_u32le(&out[22], static_cast<std::uint32_t>(h));  // positive: bottom-up
    put16(26, 1);                                           // planes
    put16(28, 8);                                           // bits a pixel
    store_u32le(&out[34], static_cast<std::uint32_t>(stride * h));
    store_u32le(&out[38], 2835);  // 72 dots an inch, as pixels a metre
    store_u32le(&out[42], 2835);
    store_u32le(&out[46], static_cast<std::uint32_t>(entries));
    for (std::size_t i = 0; i < entries; ++i) {
        out[54 + 4 * i] = image.palette[i].b;
        out[54 + 4 * i + 1] = image.palette[i].g;
        out[54 + 4 * i + 2] = image.palette[i].r;
    }
    for (std::size_t y = 0; y < h; ++y)
        std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(y * w), w,
                    out.begin() + static_cast<std::ptrdiff_t>(data_at + (h - 1 - y) * stride));
    return out;
}

}  // namespace quorvel::qvtool
