// art_writers.cpp -- the tests' own BMP, PCX and GIF writers.
#include "art_writers.h"

#include <algorithm>
#include <stdexcept>

#include "support/le_bytes.h"

namespace quorvel::test {
namespace {

// File header, info header (40 or 12 bytes) and the palette.
Bytes bmp_head(std::int32_t w, std::int32_t h, int bits, std::uint32_t compression, const std::vector<qvhost::Rgb>& palette,
               bool core, std::size_t extra)
{
    const std::size_t header = core ? 12 : 40;
    const std::size_t entry = core ? 3 : 4;
    // The palette entry size chosen here has to match what put_palette writes, or the header would
    // point the reader at the wrong byte. Sixteen entries after a 12-byte header give 14 + 12 + 16
    // * 3 = 74.
    const std::size_t data_at = 14 + header + extra + entry * palette.size();
    Bytes out = {'B', 'M'};
    put32(out, 0);  // the file size, filled in by the callers that know it (readers ignore it)
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(data_at));
    put32(out, static_cast<std::uint32_t>(header));
    // The short header has 16-bit sizes and no fields for compression or palette length, so the
    // compression argument has no effect on this branch.
    if (core) {
        put16(out, static_cast<std::uint32_t>(w));
        put16(out, static_cast<std::uint32_t>(h));
        put16(out, 1);
        put16(out, static_cast<std::uint32_t>(bits));
    } else {
        put32(out, static_cast<std::uint32_t>(w));
        // A negative height, the mark of top-down rows, goes out in two's complement: -5 becomes
        // 0xFFFFFFFB.
        put32(out, static_cast<std::uint32_t>(h));
        put16(out, 1);
        put16(out, static_cast<std::uint32_t>(bits));
        put32(out, compression);
        put32(out, 0);
        put32(out, 2835);
        put32(out, 2835);
        put32(out, static_cast<std::uint32_t>(palette.size()));
        put32(out, 0);
    }
    return out;
}

void put_palette(Bytes& out, const std::vector<qvhost::Rgb>& palette, bool core)
{
    for (const qvhost::Rgb& c : palette) {
        out.insert(out.end(), {c.b, c.g, c.r});
        if (!core)
            out.push_back(0);
    }
}

// The file rows in storage order: bottom-up unless top-down.
std::vector<std::int32_t> storage_rows(std::int32_t h, BmpRows rows)
{
    std::vector<std::int32_t> order;
    // Expects the picture's positive height, not the negated one in the header, which would give
    // no rows at all. Three bottom-up rows come out as 2, 1, 0.
    for (std::int32_t i = 0; i < h; ++i)
        order.push_back(rows == BmpRows::top_down ? i : h - 1 - i);
    return order;
}

// RLE rows: runs of equal pixels as count/value pairs, and a row of distinct pixels as one
// literal run where it is long enough, so that both kinds of record are met.
void put_rle_row(Bytes& out, const Indexed& p, std::int32_t y, int bits)
{
    const bool four = bits == 4;
    std::int32_t x = 0;
    while (x < p.width) {
        std::int32_t run = 1;
        // The cap keeps the count within its one byte; 300 equal pixels become a record of 254 and
        // one of 46.
        while (x + run < p.width && run < 254 && p.at(x + run, y) == p.at(x, y))
            ++run;
        std::int32_t distinct = 1;
        // Only neighbours are compared, so 1 2 1 counts as three. In 1 2 3 3 the literal takes 1 2
        // 3 and the last 3 becomes a run of one.
        while (x + distinct < p.width && distinct < 254 && p.at(x + distinct, y) != p.at(x + distinct - 1, y))
            ++distinct;
        // A zero byte followed by 0, 1 or 2 means end of row, end of picture or a move, so a
        // literal needs at least three pixels. Shorter stretches go out as runs of one.
        if (run == 1 && distinct >= 3) {
            out.push_back(0);
            out.push_back(static_cast<std::uint8_t>(distinct));
            const std::size_t from = out.size();
            for (std::int32_t i = 0; i < distinct; ++i) {
                const std::uint8_t v = p.at(x + i, y);
                // RLE4 packs two pixels to a byte, the left one in the high half: 1 2 3 becomes
                // 0x12 0x30. Indices must stay below 16, or the second would spill into its
                // neighbour.
                if (!four)
                    out.push_back(v);
                else if (i % 2 == 0)
                    out.push_back(static_cast<std::uint8_t>(v << 4));
                else
                    out.back() |= v;
            }
            // Literal data is padded to an even number of bytes, counted from after the two-byte
            // record head. Three RLE8 pixels need a pad byte; three RLE4 pixels fill two bytes and
            // need none.
            if ((out.size() - from) % 2 != 0)
                out.push_back(0);
            x += distinct;
        } else {
            out.push_back(static_cast<std::uint8_t>(run));
            const std::uint8_t v = p.at(x, y);
            // An RLE4 run alternates between the two halves of its value byte, so both must hold
            // the same index: 5 gives 0x55.
            out.push_back(four ? static_cast<std::uint8_t>(v << 4 | v) : v);
            x += run;
        }
    }
    out.insert(out.end(), {0, 0});
}

// An LZW code stream of 9-bit-or-narrower literal codes: a clear code before the table
// would widen the codes, so every code is one index. Valid for every decoder.
Bytes lzw_literals(const std::vector<std::uint8_t>& indices, unsigned min_size)
{
    // Indices must be below this value, because the clear code and the end code after it take the
    // next two numbers.
    const unsigned clear = 1u << min_size;
    const unsigned size = min_size + 1;
    Bytes out;
    std::uint32_t bits = 0;
    unsigned count = 0;
    const auto put = [&](unsigned code) {
        // Codes are packed from the least significant bit up. Fewer than 8 bits are left over
        // between calls, so the 32-bit accumulator has ample space for the next code.
        bits |= code << count;
        count += size;
        while (count >= 8) {
            out.push_back(static_cast<std::uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    // Each literal after the first adds a table entry; clear before the entry that needs a wider code.
    const unsigned room = (1u << size) - (clear + 2);
    unsigned since_clear = 0;
    put(clear);
    for (const std::uint8_t v : indices) {
        // With a minimum size of 2 the room is 8 - 6 = 2, so five indices are written as clear,
        // two literals, clear, two literals, clear, one literal, end.
        if (since_clear == room) {
            put(clear);
            since_clear = 0;
        }
        put(v);
        ++since_clear;
    }
    put(clear + 1);
    // The last partial byte goes out with its unused high bits zero; without it the end code could
    // be lost.
    if (count > 0)
        out.push_back(static_cast<std::uint8_t>(bits));
    return out;
}

}  // namespace

std::vector<std::uint8_t> rgb_of(const Indexed& picture)
{
    std::vector<std::uint8_t> out;
    for (const std::uint8_t v : picture.pixels) {
        // An index past the palette throws std::out_of_range instead of yielding a made-up colour.
        const qvhost::Rgb c = picture.palette.at(v);
        out.insert(out.end(), {c.r, c.g, c.b});
    }
    return out;
}

Bytes bmp_of(const Indexed& p, int bits, BmpRows rows, BmpCoding coding, bool core)
{
    const bool rle = coding == BmpCoding::rle;
    // With RLE, any depth other than 8 is labelled RLE4, which agrees with put_rle_row only when
    // bits is 4.
    const std::uint32_t compression = !rle ? 0 : bits == 8 ? 1 : 2;
    const std::int32_t h = rows == BmpRows::top_down ? -p.height : p.height;
    Bytes out = bmp_head(p.width, h, bits, compression, p.palette, core, 0);
    put_palette(out, p.palette, core);
    for (const std::int32_t y : storage_rows(p.height, rows)) {
        if (rle) {
            put_rle_row(out, p, y, bits);
            continue;
        }
        // Rows are rounded up to whole 4-byte units: 9 pixels of 4 bits are 36 bits, which take 8
        // bytes.
        const std::size_t stride = (static_cast<std::size_t>(p.width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
        Bytes row(stride, 0);
        for (std::int32_t x = 0; x < p.width; ++x) {
            const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
            // The leftmost pixel takes the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1 by
            // 0; an index too wide for the depth would disturb its neighbour.
            row[bit / 8] |= static_cast<std::uint8_t>(p.at(x, y) << (8 - bits - static_cast<int>(bit % 8)));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    // The end-of-picture mark follows the end-of-row mark that put_rle_row has already written for
    // the last row.
    if (rle)
        out.insert(out.end(), {0, 1});
    return out;
}

Bytes rle_bmp_of(std::int32_t width, std::int32_t height, int bits, const std::vector<qvhost::Rgb>& palette,
                 const Bytes& data)
{
    Bytes out = bmp_head(width, height, bits, bits == 8 ? 1 : 2, palette, false, 0);
    put_palette(out, palette, false);
    // The records are copied as given, with no end marks or padding added, so a caller can build
    // streams that stop early or overrun a row.
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes rgb_bmp_of(const Indexed& p, int bits, BmpRows rows)
{
    const std::int32_t h = rows == BmpRows::top_down ? -p.height : p.height;
    const bool fields = bits == 32;
    // Compression 3 announces colour masks, whose 12 bytes lie between the header and the pixels.
    // The data therefore starts at 66 for 32 bits and at 54 otherwise.
    Bytes out = bmp_head(p.width, h, bits, fields ? 3 : 0, {}, false, fields ? 12 : 0);
    if (fields) {
        // Blue in the low byte, red in the third, the top byte unused: the masks written out.
        put32(out, 0x00FF0000u);
        put32(out, 0x0000FF00u);
        put32(out, 0x000000FFu);
    }
    const std::size_t stride = (static_cast<std::size_t>(p.width) * static_cast<std::size_t>(bits) / 8 + 3) / 4 * 4;
    for (const std::int32_t y : storage_rows(p.height, rows)) {
        Bytes row;
        for (std::int32_t x = 0; x < p.width; ++x) {
            const qvhost::Rgb c = p.palette.at(p.at(x, y));
            row.insert(row.end(), {c.b, c.g, c.r});
            if (fields)
                row.push_back(0xA5);  // whatever the unused byte holds, no channel takes it
        }
        row.resize(stride, 0);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

Bytes pcx_of(const Indexed& p)
{
    const std::size_t line = (static_cast<std::size_t>(p.width) + 1) / 2 * 2;  // even, as the format asks
    Bytes out(128, 0);
    out[0] = 0x0A;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    // The window stores its last column and row, not its size, low byte first: a width of 9 is
    // written as 8.
    out[8] = static_cast<std::uint8_t>(p.width - 1);
    out[9] = static_cast<std::uint8_t>((p.width - 1) >> 8);
    out[10] = static_cast<std::uint8_t>(p.height - 1);
    out[11] = static_cast<std::uint8_t>((p.height - 1) >> 8);
    out[65] = 1;
    out[66] = static_cast<std::uint8_t>(line);
    out[67] = static_cast<std::uint8_t>(line >> 8);
    for (std::int32_t y = 0; y < p.height; ++y) {
        Bytes row(line, 0);
        for (std::int32_t x = 0; x < p.width; ++x)
            row[static_cast<std::size_t>(x)] = p.at(x, y);
        // Each line is encoded on its own, so no run crosses into the next one. The padding byte
        // of an odd width is part of the line and may join a run.
        for (std::size_t x = 0; x < line;) {
            std::size_t run = 1;
            while (x + run < line && run < 63 && row[x + run] == row[x])
                ++run;
            // A byte with both top bits set reads as a count, leaving six bits for the length,
            // hence the limit of 63. A lone pixel of 0xC5 must therefore be written as 0xC1 0xC5.
            if (run > 1 || row[x] >= 0xC0)
                out.push_back(static_cast<std::uint8_t>(0xC0 | run));
            out.push_back(row[x]);
            x += run;
        }
    }
    out.push_back(0x0C);
    // All 256 entries are written whatever the palette's size, since the table is found by
    // counting 769 bytes, marker included, back from the end of the file.
    for (std::size_t i = 0; i < 256; ++i) {
        const qvhost::Rgb c = i < p.palette.size() ? p.palette[i] : qvhost::Rgb{};
        out.insert(out.end(), {c.r, c.g, c.b});
    }
    return out;
}

Bytes gif_of(const std::vector<Indexed>& frames, bool interlaced)
{
    std::vector<GifFrame> placed;
    for (const Indexed& f : frames)
        placed.push_back({f});
    // The first frame sets the screen size and the only colour table; palettes of later frames are
    // ignored. An empty list throws here, from at(0).
    return gif_of(frames.at(0).width, frames.at(0).height, frames.at(0).palette, 0, placed, interlaced);
}

Bytes gif_of(std::int32_t width, std::int32_t height, const std::vector<qvhost::Rgb>& palette, std::uint8_t background,
             const std::vector<GifFrame>& frames, bool interlaced)
{
    unsigned depth = 1;
    // Finds the smallest power of two that holds the palette: 3 entries give a depth of 2, and an
    // empty palette still gives 1.
    while ((1u << depth) < palette.size())
        ++depth;
    if (depth > 8)
        throw std::runtime_error("a GIF palette holds at most 256 entries");
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    put16(out, static_cast<std::uint32_t>(width));
    put16(out, static_cast<std::uint32_t>(height));
    out.push_back(static_cast<std::uint8_t>(0x80 | (depth - 1)));
    out.insert(out.end(), {background, 0});
    // The header states the table's length only as a power of two, so it is filled up to that
    // length; a shorter table would shift everything after it.
    for (std::size_t i = 0; i < (std::size_t{1} << depth); ++i) {
        const qvhost::Rgb c = i < palette.size() ? palette[i] : qvhost::Rgb{};
        out.insert(out.end(), {c.r, c.g, c.b});
    }
    // GIF allows no LZW minimum below 2, even for a two-colour table.
    const unsigned min_size = std::max(2u, depth);
    for (const GifFrame& g : frames) {
        const Indexed& f = g.picture;
        // A graphic control: the disposal, 0.1 s, and the transparent index when there is one.
        out.insert(out.end(), {0x21, 0xF9, 4, static_cast<std::uint8_t>(g.disposal << 2 | (g.transparent >= 0 ? 1 : 0)),
                               10, 0, static_cast<std::uint8_t>(g.transparent >= 0 ? g.transparent : 0), 0});
        out.push_back(0x2C);
        put16(out, static_cast<std::uint32_t>(g.left));
        put16(out, static_cast<std::uint32_t>(g.top));
        put16(out, static_cast<std::uint32_t>(f.width));
        put16(out, static_cast<std::uint32_t>(f.height));
        out.push_back(interlaced ? 0x40 : 0);
        std::vector<std::uint8_t> indices;
        std::vector<std::int32_t> order;
        if (interlaced) {
            // The four interlace passes visit each row once; a height of 5 gives 0, 4, 2, 1, 3.
            for (const auto& [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
                for (std::int32_t y = start; y < f.height; y += step)
                    order.push_back(y);
        } else {
            for (std::int32_t y = 0; y < f.height; ++y)
                order.push_back(y);
        }
        for (const std::int32_t y : order)
            for (std::int32_t x = 0; x < f.width; ++x)
                indices.push_back(f.at(x, y));
        out.push_back(static_cast<std::uint8_t>(min_size));
        const Bytes data = lzw_literals(indices, min_size);
        // A sub-block's length is one byte, so 300 bytes of data are split into 255 and 45.
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, data.size() - at);
            out.push_back(static_cast<std::uint8_t>(n));
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                       data.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        // A zero length closes the frame's data; the loop above never writes one, as each block it
        // makes holds at least one byte.
        out.push_back(0);
    }
    out.push_back(0x3B);
    return out;
}

}  // namespace quorvel::test
