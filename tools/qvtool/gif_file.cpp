// gif_file.cpp -- GIF files, frame by frame, as palette indices.
//
// A GIF file is "GIF87a" or "GIF89a", the logical screen (width, height, flags, the
// background index, the aspect byte), the global colour table when the flags say so
// (2^(n+1) entries of red, green, blue), then blocks: 0x21 an extension (a label and data
// sub-blocks; label 0xF9, the graphic control, holds the disposal method, the delay and
// the transparent index), 0x2C an image (left, top, width, height, flags, an optional
// local colour table, the LZW minimum code size and the data sub-blocks), 0x3B the end.
// Sub-blocks are a length byte and that many bytes, ended by a length of 0.
//
// The image data is LZW: codes of 3 to 12 bits, least significant bit first, starting one
// bit wider than the minimum code size; `clear` (2^min) resets the table, `clear + 1` ends
// the data. Each code is a string of indices the table builds as it goes.
#include <algorithm>
#include <array>

#include "art_files.h"
#include "common/byte_cursor.h"

namespace quorvel::qvtool {
namespace {

bool refuse(std::string& error, const std::string& why)
{
    error = why;
    return false;
}

// The bytes of a run of sub-blocks, joined; false when the file ends inside them.
bool read_sub_blocks(ByteCursor& in, std::vector<std::uint8_t>* into)
{
    for (;;) {
        const std::uint8_t n = in.u8();
        if (!in.ok())
            return false;
        if (n == 0)
            return true;
        const auto block = in.take(n);
        if (!in.ok())
            return false;
        if (into != nullptr)
            into->insert(into->end(), block.begin(), block.end());
    }
}

// Decodes LZW data into exactly `out.size()` indices; `what` names the data (the frame and
// its offset) for the messages. Data that ends, or whose end code comes, before every
// index is decoded is refused, as are codes that name no string.
bool decode_lzw(std::span<const std::uint8_t> data, unsigned min_size, std::vector<std::uint8_t>& out,
                const std::string& what, std::string& error)
{
    constexpr unsigned kMaxCodes = 4096;
    std::array<std::uint16_t, kMaxCodes> prefix{};
    std::array<std::uint8_t, kMaxCodes> suffix{};
    std::array<std::uint16_t, kMaxCodes> length{};
    std::array<std::uint8_t, kMaxCodes> first{};
    const unsigned clear = 1u << min_size, end = clear + 1;
    for (unsigned c = 0; c < clear; ++c) {
        suffix[c] = static_cast<std::uint8_t>(c);
        first[c] = static_cast<std::uint8_t>(c);
        length[c] = 1;
    }
    unsigned size = min_size + 1, next = clear + 2;
    int previous = -1;
    std::size_t at = 0, bit = 0;
    const std::size_t total_bits = data.size() * 8;
    const auto short_of = [&](const char* how) {
        return refuse(error, what + " " + how + " after " + std::to_string(at) + " of its " +
                                 std::to_string(out.size()) + " pixels");
    };
    while (at < out.size()) {
        if (bit + size > total_bits)
            return short_of("ends");
        unsigned code = 0;
        for (unsigned i = 0; i < size; ++i, ++bit)
            code |= ((data[bit / 8] >> (bit % 8)) & 1u) << i;
        if (code == clear) {
            size = min_size + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end)
            return short_of("ends with its end code");
        if (code > next || (code == next && previous < 0) || (code >= clear && code < clear + 2))
            return refuse(error, what + " holds a code that names nothing yet");
        // The string of `code`; a code one past the table is the previous string and its first index.
        const bool known = code < next;
        if (previous >= 0 && next < kMaxCodes) {
            prefix[next] = static_cast<std::uint16_t>(previous);
            suffix[next] = known ? first[code] : first[static_cast<unsigned>(previous)];
            first[next] = first[static_cast<unsigned>(previous)];
            length[next] = static_cast<std::uint16_t>(length[static_cast<unsigned>(previous)] + 1);
            ++next;
            if (next == (1u << size) && size < 12)
                ++size;
        }
        const std::size_t n = std::min<std::size_t>(length[code], out.size() - at);
        // Written from the end of the string back: only the part that fits is kept.
        unsigned c = code;
        for (std::size_t skip = length[code]; skip > n; --skip)
            c = prefix[c];
        for (std::size_t i = n; i > 0; --i) {
            out[at + i - 1] = suffix[c];
            c = prefix[c];
        }
        at += n;
        previous = static_cast<int>(code);
    }
    return true;
}

}  // namespace

bool decode_gif(std::span<const std::uint8_t> file, bool first_only, std::vector<qvhost::Image>& frames,
                std::string& error)
{
    ByteCursor in(file);
    const auto magic = in.take(6);
    if (!in.ok() || !(std::equal(magic.begin(), magic.end(), "GIF87a") || std::equal(magic.begin(), magic.end(), "GIF89a")))
        return refuse(error, "not a GIF file");
    const std::int32_t width = in.u16le(), height = in.u16le();
    const std::uint8_t flags = in.u8();
    const std::uint8_t background = in.u8();
    in.u8();  // aspect
    if (!in.ok())
        return refuse(error, "the GIF file ends inside its screen descriptor");
    if (width < 1 || height < 1 || std::uint64_t(width) * std::uint64_t(height) > qvhost::kMaxImagePixels)
        return refuse(error, "a GIF screen of " + std::to_string(width) + " x " + std::to_string(height));
    const auto read_table = [&](std::uint8_t f, std::vector<qvhost::Rgb>& table) {
        const std::size_t n = std::size_t{2} << (f & 7u);
        const auto bytes = in.take(3 * n);
        table.clear();
        for (std::size_t i = 0; i < bytes.size() / 3; ++i)
            table.push_back({bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]});
        return in.ok();
    };
    std::vector<qvhost::Rgb> global;
    if ((flags & 0x80u) != 0 && !read_table(flags, global))
        return refuse(error, "the GIF file ends inside its global colour table");

    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    qvhost::Image screen;
    screen.width = width;
    screen.height = height;
    screen.indexed = true;
    screen.palette = global;
    screen.pixels.assign(w * h, background);
    std::vector<qvhost::Image> out;
    int transparent = -1;
    unsigned disposal = 0;
    for (;;) {
        const std::uint8_t block = in.u8();
        if (!in.ok())
            break;  // no trailer: the frames so far are the file
        if (block == 0x3B)
            break;
        if (block == 0x21) {
            const std::uint8_t label = in.u8();
            std::vector<std::uint8_t> body;
            if (!read_sub_blocks(in, &body))
                return refuse(error, "the GIF file ends inside an extension");
            if (label == 0xF9 && body.size() >= 4) {
                disposal = (body[0] >> 2) & 7u;
                transparent = (body[0] & 1u) != 0 ? body[3] : -1;
            }
            continue;
        }
        if (block != 0x2C)
            return refuse(error, "the GIF file holds a block of the unknown kind " + std::to_string(block) +
                                     " at offset " + std::to_string(in.pos() - 1));
        const std::int32_t left = in.u16le(), top = in.u16le(), fw = in.u16le(), fh = in.u16le();
        const std::uint8_t frame_flags = in.u8();
        if (!in.ok())
            return refuse(error, "the GIF file ends inside an image descriptor");
        if (std::uint64_t(fw) * std::uint64_t(fh) > qvhost::kMaxImagePixels)
            return refuse(error, "a GIF frame of " + std::to_string(fw) + " x " + std::to_string(fh));
        // Every frame is kept as a whole screen: so many that they would take more memory
        // than the largest picture four times over are refused.
        if ((out.size() + 1) * w * h > 4 * qvhost::kMaxImagePixels)
            return refuse(error, "the GIF file holds more frames of " + std::to_string(width) + " x " +
                                     std::to_string(height) + " than this reader keeps");
        std::vector<qvhost::Rgb> local;
        if ((frame_flags & 0x80u) != 0) {
            if (!read_table(frame_flags, local))
                return refuse(error, "the GIF file ends inside a local colour table");
            if (screen.palette.empty()) {
                screen.palette = local;
            } else if (local != screen.palette) {
                return refuse(error, "GIF frame " + std::to_string(out.size()) +
                                         " has a colour table of its own that differs from the one before it: "
                                         "the frames of one picture share one palette");
            }
        }
        if (screen.palette.empty())
            return refuse(error, "a GIF frame without a colour table");
        const std::size_t data_at = in.pos();
        const unsigned min_size = in.u8();
        if (!in.ok() || min_size < 2 || min_size > 11)
            return refuse(error, "a GIF image with the LZW code size " + std::to_string(min_size));
        std::vector<std::uint8_t> data;
        if (!read_sub_blocks(in, &data))
            return refuse(error, "the GIF file ends inside image data");
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(fw) * static_cast<std::size_t>(fh), 0);
        const std::string what =
            "the image data of GIF frame " + std::to_string(out.size()) + " at offset " + std::to_string(data_at);
        if (!decode_lzw(data, min_size, indices, what, error))
            return false;

        // Rows in file order: with interlacing every 8th from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
        std::vector<std::size_t> rows;
        if ((frame_flags & 0x40u) != 0) {
            for (const auto& [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
                for (std::int32_t y = start; y < fh; y += step)
                    rows.push_back(static_cast<std::size_t>(y));
        } else {
            for (std::int32_t y = 0; y < fh; ++y)
                rows.push_back(static_cast<std::size_t>(y));
        }
        const std::vector<std::uint8_t> before = screen.pixels;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const std::size_t y = static_cast<std::size_t>(top) + rows[r];
            for (std::size_t x = 0; x < static_cast<std::size_t>(fw); ++x) {
                const std::uint8_t v = indices[r * static_cast<std::size_t>(fw) + x];
                const std::size_t sx = static_cast<std::size_t>(left) + x;
                if (y < h && sx < w && v != transparent)  // parts outside the screen are not shown
                    screen.pixels[y * w + sx] = v;
            }
        }
        const std::uint8_t highest = *std::max_element(screen.pixels.begin(), screen.pixels.end());
        if (highest >= screen.palette.size())
            return refuse(error, "GIF frame " + std::to_string(out.size()) + " uses index " + std::to_string(highest) +
                                     ", beyond the " + std::to_string(screen.palette.size()) +
                                     " entries of its colour table");
        out.push_back(screen);
        if (first_only)
            break;
        // What the next frame is drawn onto.
        if (disposal == 2) {
            for (std::size_t r = 0; r < static_cast<std::size_t>(fh); ++r)
                for (std::size_t x = 0; x < static_cast<std::size_t>(fw); ++x) {
                    const std::size_t y = static_cast<std::size_t>(top) + r, sx = static_cast<std::size_t>(left) + x;
                    if (y < h && sx < w)
                        screen.pixels[y * w + sx] = background;
                }
        } else if (disposal == 3) {
            screen.pixels = before;
        }
        transparent = -1;
        disposal = 0;
    }
    if (out.empty())
        return refuse(error, "the GIF file holds no image");
    frames = std::move(out);
    return true;
}

}  // namespace quorvel::qvtool
