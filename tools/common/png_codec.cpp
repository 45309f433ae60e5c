// png_codec.cpp -- PNG files through zlib: the writer the tools share and a reader of every
// colour type.
//
// A PNG file is the signature 89 50 4E 47 0D 0A 1A 0A and a list of chunks, each a
// big-endian length, a four-letter type, the data and a CRC-32 of type and data. IHDR
// (size, bit depth, colour type) comes first, PLTE holds the palette, the IDAT chunks
// together hold one zlib stream (two header bytes, deflate blocks, a big-endian Adler-32),
// and IEND ends the file. The inflated data is one filter byte and the packed samples of
// each row, top row first.
#include "png_codec.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace quorvel::qvhost {
namespace {

// Turns an Image into PNG bytes and back, with zlib doing the compression and both checksums.
// Encoding lays the rows out unfiltered, compresses them in one call and wraps the result in
// chunks. Decoding walks the chunks first, gathering the header fields, palette and compressed
// bytes, and only then inflates, undoes the row filters and spreads the samples into 8-bit pixels.
// The inflated size is computed from the header before inflating, so a stream of a different
// length is refused. Nothing is kept between calls.
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

std::uint32_t be32(const std::uint8_t* p) noexcept
{
    // Each shifted byte is widened to 32 bits first; as a plain int, a first byte of 0x80 or more
    // would be shifted into the sign bit.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void put_chunk(std::vector<std::uint8_t>& out, const char* type, std::span<const std::uint8_t> data)
{
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    // The CRC leaves out the length, so its start is marked after the length has gone in; the
    // length in turn counts the data alone.
    const std::size_t from = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, crc32(std::span(out).subspan(from)));
}

// ---- rows -------------------------------------------------------------------------------

std::uint8_t paeth(int a, int b, int c) noexcept
{
    // a is the byte to the left, b the one above and c the one above-left. The neighbour closest
    // to a + b - c is chosen: with 10, 20 and 15 the estimate is 15, the distances are 5, 5 and 0,
    // and c is returned.
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    // The comparisons settle ties in the order a, b, c, which has to match the writer of the file
    // or the restored bytes come out wrong.
    if (pa <= pb && pa <= pc)
        return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Undoes the row filters in place; `data` holds height rows of 1 + row_bytes bytes.
bool unfilter(std::span<std::uint8_t> data, std::size_t row_bytes, std::size_t height, std::size_t bpp,
              std::string& error)
{
    const std::size_t span = row_bytes + 1;
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* row = data.data() + y * span + 1;
        // A first row has no row above it; its upper neighbours count as zero. decode_png calls
        // this once for each interlace pass that has pixels, so each of them starts that way.
        const std::uint8_t* up = y > 0 ? data.data() + (y - 1) * span + 1 : nullptr;
        const std::uint8_t filter = row[-1];
        for (std::size_t i = 0; i < row_bytes; ++i) {
            // The work goes left to right and top to bottom, so row[i - bpp] and the row above
            // already hold restored values, which the filters are defined on. The first bpp bytes
            // have no left neighbour and take 0.
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int b = up != nullptr ? up[i] : 0;
            const int c = up != nullptr && i >= bpp ? up[i - bpp] : 0;
            // Sums are made in int and cut to 8 bits, so they wrap modulo 256: 200 + 100 gives 44.
            // The average in case 3 halves the full sum of a and b, not a wrapped one.
            switch (filter) {
            case 0: break;
            case 1: row[i] = static_cast<std::uint8_t>(row[i] + a); break;
            case 2: row[i] = static_cast<std::uint8_t>(row[i] + b); break;
            case 3: row[i] = static_cast<std::uint8_t>(row[i] + (a + b) / 2); break;
            case 4: row[i] = static_cast<std::uint8_t>(row[i] + paeth(a, b, c)); break;
            default: error = "a row with an unknown filter type"; return false;
            }
        }
    }
    return true;
}

// Sample i of a row of `depth`-bit samples.
unsigned sample(const std::uint8_t* row, std::size_t i, int depth) noexcept
{
    switch (depth) {
    case 16: return row[2 * i];  // the high byte
    case 8: return row[i];
    default: {
        const std::size_t bit = i * static_cast<std::size_t>(depth);
        // Samples fill a byte from its high bits down. Sample 5 at depth 2 starts at bit 10, so
        // byte 1 is shifted right by 8 - 2 - 2 = 4 and masked with 3.
        const unsigned shift = 8u - static_cast<unsigned>(depth) - static_cast<unsigned>(bit % 8);
        return (row[bit / 8] >> shift) & ((1u << depth) - 1u);
    }
    }
}

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) noexcept
{
    return static_cast<std::uint32_t>(::crc32_z(crc, bytes.data(), bytes.size()));
}

std::uint32_t adler32(std::span<const std::uint8_t> bytes) noexcept
{
    return static_cast<std::uint32_t>(::adler32_z(1, bytes.data(), bytes.size()));
}

bool zlib_inflate(std::span<const std::uint8_t> in, std::size_t expected, std::vector<std::uint8_t>& out,
                  std::string& error)
{
    // Two header bytes and the four of the Adler-32 are needed in any zlib stream, so less than
    // that is refused at once.
    if (in.size() < 6) {
        error = "the compressed data is too short";
        return false;
    }
    // The output is sized by the image, never by the compressed data: one byte beyond it
    // is room enough to see that the data would go on.
    out.assign(expected + 1, 0);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        error = "out of memory";
        return false;
    }
    z.next_in = const_cast<Bytef*>(in.data());
    z.next_out = out.data();
    std::size_t in_left = in.size(), out_left = out.size();
    int r = Z_OK;
    // zlib counts in 32-bit lengths; larger spans are handed over in pieces.
    constexpr std::size_t kPiece = std::size_t{1} << 30;
    while (r == Z_OK) {
        const uInt in_piece = static_cast<uInt>(std::min(in_left, kPiece));
        const uInt out_piece = static_cast<uInt>(std::min(out_left, kPiece));
        z.avail_in = in_piece;
        z.avail_out = out_piece;
        r = inflate(&z, Z_NO_FLUSH);
        // What inflate left unused is still in avail_in and avail_out, so the differences are the
        // bytes taken and made in this round.
        in_left -= in_piece - z.avail_in;
        out_left -= out_piece - z.avail_out;
        if (r == Z_OK && (in_piece == z.avail_in && out_piece == z.avail_out))
            r = Z_BUF_ERROR;  // no progress: the input ended or the output is full
    }
    const std::size_t made = out.size() - out_left;
    const char* message = z.msg;
    inflateEnd(&z);
    out.resize(made);
    // Checked ahead of the status: reaching the extra byte proves the data too long, whether or
    // not the stream also ended.
    if (made > expected) {
        error = "the image data is longer than the image";
        return false;
    }
    // Z_STREAM_END comes only after zlib has verified the Adler-32, so a right length alone is not
    // enough.
    if (r == Z_STREAM_END && made == expected)
        return true;
    // These two causes are told apart only by zlib's own message text; with any other wording the
    // general branch below reports them.
    if (r == Z_DATA_ERROR && message != nullptr && std::string(message) == "incorrect header check") {
        error = "the compressed data has no valid zlib header";
    } else if (r == Z_DATA_ERROR && message != nullptr && std::string(message) == "incorrect data check") {
        error = "the compressed data fails its Adler-32 check";
    } else if (r == Z_DATA_ERROR) {
        error = std::string("damaged compressed data (") + (message != nullptr ? message : "no reason given") + ")";
    } else if (r == Z_MEM_ERROR) {
        error = "out of memory";
    } else if (r == Z_STREAM_END || in_left == 0) {
        // A finished stream gets here only when it is too short. Otherwise the input ran out: with
        // all pixels made, it is the end of the stream that is missing, hence the second message.
        error = made < expected ? "the image data is shorter than the image" : "the compressed data ends early";
    } else {
        error = "damaged compressed data";
    }
    return false;
}

std::vector<std::uint8_t> encode_png(const Image& image)
{
    const std::size_t row_bytes = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.bytes_per_pixel());
    const std::size_t height = static_cast<std::size_t>(image.height);

    std::vector<std::uint8_t> raw;
    raw.reserve(height * (row_bytes + 1));
    for (std::size_t y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y * row_bytes);
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(row_bytes));
    }

    // One zlib stream at the highest level: the same bytes on every build that links the
    // same zlib, which is what makes the native and Windows tools' files agree.
    std::vector<std::uint8_t> z(compressBound(static_cast<uLong>(raw.size())));
    uLongf z_size = static_cast<uLongf>(z.size());
    if (compress2(z.data(), &z_size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        return {};
    z.resize(z_size);

    std::vector<std::uint8_t> out(std::begin(kSignature), std::end(kSignature));
    std::vector<std::uint8_t> ihdr;
    put_be32(ihdr, static_cast<std::uint32_t>(image.width));
    put_be32(ihdr, static_cast<std::uint32_t>(image.height));
    ihdr.push_back(8);                          // bit depth
    ihdr.push_back(image.indexed ? 3 : 2);      // colour type: palette or RGB
    ihdr.insert(ihdr.end(), {0, 0, 0});         // deflate, adaptive filters, not interlaced
    put_chunk(out, "IHDR", ihdr);
    if (image.indexed) {
        std::vector<std::uint8_t> plte;
        for (const Rgb& c : image.palette)
            plte.insert(plte.end(), {c.r, c.g, c.b});
        put_chunk(out, "PLTE", plte);
        // The chunk is cut to the palette's length, as decode_png refuses a tRNS longer than its
        // PLTE.
        if (!image.alpha.empty())
            put_chunk(out, "tRNS", std::span(image.alpha).first(std::min(image.alpha.size(), image.palette.size())));
    }
    // IDAT chunks of at most 1 MiB each.
    for (std::size_t i = 0; i < z.size(); i += std::size_t{1} << 20)
        put_chunk(out, "IDAT", std::span(z).subspan(i, std::min<std::size_t>(z.size() - i, std::size_t{1} << 20)));
    put_chunk(out, "IEND", {});
    return out;
}

bool decode_png(std::span<const std::uint8_t> file, Image& out, std::string& error, PaletteIndices indices)
{
    if (file.size() < 8 || !std::equal(std::begin(kSignature), std::end(kSignature), file.begin())) {
        error = "not a PNG file";
        return false;
    }
    std::uint32_t width = 0, height = 0;
    // A negative colour marks that no IHDR has been read; the loop uses it both to demand IHDR
    // first and to refuse a second one.
    int depth = 0, colour = -1;
    bool interlaced = false;
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> alpha;
    std::vector<std::uint8_t> idat;
    bool ended = false;
    std::size_t at = 8, plte_at = 0, idat_at = 0;
    while (!ended) {
        // Length, type and CRC take 12 bytes, even around empty data. The position never passes
        // the end of the file, so the subtraction cannot wrap.
        if (file.size() - at < 12) {
            error = "the PNG file ends early";
            return false;
        }
        const std::uint32_t len = be32(file.data() + at);
        // The 12 is taken from what is left rather than added to len, where the sum could wrap in
        // 32 bits: with 20 bytes left, len may be 8 at most.
        if (len > file.size() - at - 12) {
            error = "a PNG chunk is longer than the file";
            return false;
        }
        const std::span<const std::uint8_t> typed = file.subspan(at + 4, 4 + len);
        const std::string type(typed.begin(), typed.begin() + 4);
        const std::span<const std::uint8_t> data = typed.subspan(4);
        if (be32(file.data() + at + 8 + len) != crc32(typed)) {
            error = "the PNG chunk " + type + " fails its CRC check";
            return false;
        }
        // Moved on before the chunk is handled, so the chunk's own offset is at - 12 - len below.
        at += 12 + len;
        if (colour < 0 && type != "IHDR") {
            error = "the PNG file does not start with IHDR";
            return false;
        }
        if (type == "IHDR") {
            if (colour >= 0 || len != 13) {
                error = "a damaged IHDR chunk";
                return false;
            }
            width = be32(data.data());
            height = be32(data.data() + 4);
            depth = data[8];
            colour = data[9];
            const bool depth_ok = (colour == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)) ||
                                  (colour == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8)) ||
                                  ((colour == 2 || colour == 4 || colour == 6) && (depth == 8 || depth == 16));
            if (!depth_ok || data[10] != 0 || data[11] != 0) {
                error = "a PNG colour type, bit depth or method this reader does not know";
                return false;
            }
            if (data[12] > 1) {
                error = "a PNG interlace method this reader does not know";
                return false;
            }
            interlaced = data[12] == 1;
            if (width < 1 || height < 1) {
                error = "a PNG image of no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")";
                return false;
            }
            // The side limit alone would admit 2^30 pixels, so the product is limited too, in 64
            // bits: 8192 x 8192 is just allowed, 8192 x 8193 is not.
            if (width > static_cast<std::uint32_t>(kMaxImageSide) ||
                height > static_cast<std::uint32_t>(kMaxImageSide) ||
                std::uint64_t{width} * height > kMaxImagePixels) {
                error = "a PNG image larger than the host takes (" + std::to_string(width) + " x " + std::to_string(height) + ")";
                return false;
            }
        } else if (type == "PLTE") {
            if (len % 3 != 0 || len == 0 || len > 768) {
                error = "a damaged PLTE chunk";
                return false;
            }
            palette.clear();
            plte_at = at - 12 - len;
            for (std::size_t i = 0; i < len; i += 3)
                palette.push_back({data[i], data[i + 1], data[i + 2]});
        } else if (type == "tRNS" && colour == 3) {
            // Palette alpha: one byte for each of the first entries; after PLTE, before IDAT.
            if (palette.empty() || !idat.empty() || len > palette.size()) {
                error = "a damaged tRNS chunk";
                return false;
            }
            alpha.assign(data.begin(), data.end());
        } else if (type == "IDAT") {
            if (idat.empty())
                idat_at = at - 12 - len;
            idat.insert(idat.end(), data.begin(), data.end());
        } else if (type == "IEND") {
            ended = true;
        } else if ((type[0] & 0x20) == 0) {
            // A capital first letter marks a chunk that a reader must understand. Others, such as
            // gAMA, or a tRNS in a file that is not colour type 3, are skipped.
            error = "the PNG file has a critical chunk this reader does not know: " + type;
            return false;
        }
    }
    if (colour == 3 && palette.empty()) {
        error = "a palette PNG file without a PLTE chunk";
        return false;
    }

    const int channels = colour == 0 ? 1 : colour == 2 ? 3 : colour == 3 ? 1 : colour == 4 ? 2 : 4;
    // The filters look back a whole pixel in bytes, and at least one byte: 1-bit gray gives 0,
    // raised to 1; 16-bit RGBA gives 8.
    const std::size_t bpp = std::max<std::size_t>(1, static_cast<std::size_t>(channels * depth) / 8);
    // The passes the rows come in: one for a plain file, Adam7's seven for an interlaced
    // one (first column, first row, column step, row step), each a small image of its own
    // with its own filter bytes; a pass with no pixels has no rows at all.
    struct Pass {
        std::size_t x0, y0, dx, dy, w = 0, h = 0, row_bytes = 0, at = 0;
    };
    std::vector<Pass> passes;
    if (interlaced)
        passes = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    else
        passes = {{0, 0, 1, 1}};
    std::size_t total = 0;
    for (Pass& p : passes) {
        // Counts the columns x0, x0 + dx and so on below width. For the second Adam7 pass, width 5
        // gives (5 - 4 + 7) / 8 = 1 and width 4 gives 0; the test keeps the unsigned difference
        // from wrapping.
        p.w = width > p.x0 ? (width - p.x0 + p.dx - 1) / p.dx : 0;
        p.h = height > p.y0 ? (height - p.y0 + p.dy - 1) / p.dy : 0;
        p.row_bytes = (p.w * static_cast<std::size_t>(channels) * static_cast<std::size_t>(depth) + 7) / 8;
        p.at = total;
        if (p.w != 0 && p.h != 0)
            total += p.h * (p.row_bytes + 1);
    }
    std::vector<std::uint8_t> data;
    if (!zlib_inflate(idat, total, data, error))
        return false;

    // Built apart and moved to out at the end, so a failure leaves the caller's image as it was.
    Image img;
    img.width = static_cast<std::int32_t>(width);
    img.height = static_cast<std::int32_t>(height);
    img.indexed = colour == 3;
    img.palette = img.indexed ? palette : std::vector<Rgb>{};
    img.alpha = img.indexed ? alpha : std::vector<std::uint8_t>{};
    const std::size_t out_bpp = static_cast<std::size_t>(img.bytes_per_pixel());
    img.pixels.resize(std::size_t{width} * height * out_bpp);
    // Gray and colour with alpha keep each pixel's opacity beside its colour.
    const bool has_alpha = colour == 4 || colour == 6;
    if (has_alpha)
        img.opacity.resize(std::size_t{width} * height);
    // sample gives at most 8 bits, so 16-bit files scale from 255 like 8-bit ones. At 2 bits top
    // is 3, and a gray sample of 2 becomes 2 * 255 / 3 = 170.
    const unsigned top = (1u << std::min(depth, 8)) - 1u;
    for (const Pass& p : passes) {
        if (p.w == 0 || p.h == 0)
            continue;
        const std::span<std::uint8_t> part = std::span(data).subspan(p.at, p.h * (p.row_bytes + 1));
        if (!unfilter(part, p.row_bytes, p.h, bpp, error))
            return false;
        for (std::size_t y = 0; y < p.h; ++y) {
            const std::uint8_t* row = part.data() + y * (p.row_bytes + 1) + 1;
            for (std::size_t x = 0; x < p.w; ++x) {
                // Maps the pass's pixel to its place in the whole image: in the second Adam7 pass,
                // x = 1 lands in column 4 + 8 = 12.
                std::uint8_t* to =
                    img.pixels.data() + ((p.y0 + y * p.dy) * std::size_t{width} + p.x0 + x * p.dx) * out_bpp;
                const std::size_t s = x * static_cast<std::size_t>(channels);
                if (colour == 3) {
                    *to = static_cast<std::uint8_t>(sample(row, s, depth));
                    if (indices == PaletteIndices::within_palette && *to >= palette.size()) {
                        error = "the PNG image data (the IDAT chunks from offset " + std::to_string(idat_at) +
                                ") gives pixel (" + std::to_string(p.x0 + x * p.dx) + ", " +
                                std::to_string(p.y0 + y * p.dy) + ") the index " + std::to_string(*to) + ", beyond the " +
                                std::to_string(palette.size()) + " entries of the PLTE chunk at offset " +
                                std::to_string(plte_at);
                        return false;
                    }
                } else if (colour == 0 || colour == 4) {
                    const auto v = static_cast<std::uint8_t>(sample(row, s, depth) * 255u / top);
                    to[0] = to[1] = to[2] = v;
                } else {
                    // Colour types 2 and 6 come with 8 or 16 bits only, as checked at IHDR, so no
                    // scaling is needed here.
                    for (std::size_t c = 0; c < 3; ++c)
                        to[c] = static_cast<std::uint8_t>(sample(row, s + c, depth));
                }
                // Alpha follows the colour samples: it is sample 1 of a gray pixel and sample 3 of
                // an RGB one.
                if (has_alpha)
                    img.opacity[(p.y0 + y * p.dy) * std::size_t{width} + p.x0 + x * p.dx] =
                        static_cast<std::uint8_t>(sample(row, s + (colour == 4 ? 1 : 3), depth) * 255u / top);
            }
        }
    }
    out = std::move(img);
    return true;
}

}  // namespace quorvel::qvhost
