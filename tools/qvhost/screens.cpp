// screens.cpp -- host screens with guards, their palettes and the host's drawing.
#include "screens.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace quorvel::qvhost {
namespace {

// Draws on a host screen and reads it back as colours, a digest or an Image. Coordinates count
// from the top and row() finds the stored row, so the drawing code does not deal with the storage
// order. The area drawing methods cut their rectangle with clip and then write through put, which
// relies on that; fill_pattern and fill_random write the row bytes directly and leave the padding
// alone. The palette is shared state on 8-bit screens: shown, draw_image and to_image look at it,
// so changing it changes the colours without changing a pixel.
struct Span {
    std::int32_t x0, y0, x1, y1;  // clipped area, [x0, x1) x [y0, y1)
    bool empty() const noexcept { return x0 >= x1 || y0 >= y1; }
};

// Works in 64 bits so that x + w does not wrap at the 32-bit limit. Both edges are clamped to the
// screen: x = -5, w = 20 gives columns 0 to 15, and x = -5, w = 3 gives 0 to 0, which is empty.
Span clip(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::int32_t width, std::int32_t height) noexcept
{
    const auto lo = [](std::int64_t v, std::int64_t limit) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, limit)); };
    if (w <= 0 || h <= 0)
        return {0, 0, 0, 0};
    return {lo(x, width), lo(y, height), lo(x + w, width), lo(y + h, height)};
}

std::uint8_t channel(std::uint32_t rgb, int shift) noexcept { return static_cast<std::uint8_t>(rgb >> shift); }

// a + (b - a) * i / n, rounded to nearest, for 0 <= i <= n.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::int64_t i, std::int64_t n) noexcept
{
    // A gradient one row high has n = 0; it takes colour a instead of dividing by zero.
    if (n <= 0)
        return a;
    // Adding n / 2 does the rounding: a = 0, b = 255, i = 1, n = 2 gives 256 / 2 = 128. Weighting
    // both ends keeps the sum from going negative when b is below a, where the division would
    // round the other way.
    const std::int64_t v = (static_cast<std::int64_t>(a) * (n - i) + static_cast<std::int64_t>(b) * i + n / 2) / n;
    return static_cast<std::uint32_t>(v);
}

}  // namespace

HostScreenBuffer::HostScreenBuffer(std::int32_t width, std::int32_t height, int depth, void* window)
    : width_(width), height_(height), depth_(depth), screen_(width, height, depth, {.window = window, .check_record = true})
{
    palette = default_palette();
}

void HostScreenBuffer::set_position(std::int32_t x, std::int32_t y) noexcept { screen_.set_cursor(x, y); }

// The pixel must lie on the screen; contains tells whether it does.
std::uint32_t HostScreenBuffer::get(std::int32_t x, std::int32_t y) const noexcept
{
    const std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * static_cast<std::size_t>(depth_);
    if (depth_ == 1)
        return p[0];
    return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

// Takes the form get returns. An 8-bit screen keeps the low byte only, so 0x105 is stored as index
// 5; a 24-bit screen stores 0x112233 as the bytes 33, 22, 11 and ignores the top byte.
void HostScreenBuffer::put(std::int32_t x, std::int32_t y, std::uint32_t value) noexcept
{
    std::uint8_t* p = const_cast<std::uint8_t*>(row(y)) + static_cast<std::size_t>(x) * static_cast<std::size_t>(depth_);
    if (depth_ == 1) {
        p[0] = static_cast<std::uint8_t>(value);
        return;
    }
    p[0] = channel(value, 0);
    p[1] = channel(value, 8);
    p[2] = channel(value, 16);
}

Rgb HostScreenBuffer::shown(std::int32_t x, std::int32_t y) const noexcept
{
    const std::uint32_t v = get(x, y);
    if (depth_ == 1)
        return palette[v];
    return {channel(v, 16), channel(v, 8), channel(v, 0)};
}

// Neither the palette nor the size enters the hash: 8-bit screens with equal indices but different
// palettes have the same digest, and so do a 2 x 1 and a 1 x 2 screen with the same bytes.
std::uint64_t HostScreenBuffer::digest() const noexcept
{
    std::uint64_t h = 0xCBF29CE484222325u;
    for (std::int32_t y = 0; y < height_; ++y) {
        const std::uint8_t* r = row(y);
        for (std::size_t i = 0; i < row_bytes(); ++i) {
            h ^= r[i];
            h *= 0x100000001B3u;
        }
    }
    return h;
}

void HostScreenBuffer::fill(std::uint32_t value) noexcept { fill_rect(0, 0, width_, height_, value); }

void HostScreenBuffer::fill_rect(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::uint32_t value) noexcept
{
    const Span s = clip(x, y, w, h, width_, height_);
    if (s.empty())
        return;
    for (std::int32_t py = s.y0; py < s.y1; ++py)
        for (std::int32_t px = s.x0; px < s.x1; ++px)
            put(px, py, value);
}

void HostScreenBuffer::gradient(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::uint32_t a,
                                std::uint32_t b) noexcept
{
    const Span s = clip(x, y, w, h, width_, height_);
    if (s.empty())
        return;
    for (std::int32_t py = s.y0; py < s.y1; ++py) {
        // Steps count from the unclipped y, so cutting the area does not shift the colours: with y
        // = -2 and h = 5, screen row 0 has i = 2 of n = 4, halfway between a and b.
        const std::int64_t i = py - y, n = h - 1;
        std::uint32_t v = 0;
        // Here the index numbers themselves are mixed, not the colours they show.
        if (depth_ == 1) {
            v = mix(a, b, i, n);
        } else {
            // Each channel is mixed alone so that none carries into the next: halfway from
            // 0x0000FF to 0x00FF00 is 0x008080.
            for (int shift = 0; shift <= 16; shift += 8)
                v |= mix(channel(a, shift), channel(b, shift), i, n) << shift;
        }
        for (std::int32_t px = s.x0; px < s.x1; ++px)
            put(px, py, v);
    }
}

void HostScreenBuffer::ellipse(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::uint32_t value) noexcept
{
    const Span s = clip(x, y, w, h, width_, height_);
    if (s.empty())
        return;
    // Pixel centres inside the ellipse: ((2dx + 1 - w) / w)^2 + ((2dy + 1 - h) / h)^2 <= 1,
    // scaled by w^2 h^2 so that everything stays integer. Sides are at most 2^15 + the
    // script's limits, so every term fits in 64 bits.
    const std::int64_t ww = w * w, hh = h * h;
    for (std::int32_t py = s.y0; py < s.y1; ++py) {
        // Doubled distances keep the centre of an even side on a whole number. In a 4 x 4 box a
        // corner has dx = dy = -3, and 144 + 144 exceeds 256, so it stays out; its neighbour with
        // dx = -1 gives 16 + 144 and is drawn.
        const std::int64_t dy = 2 * (py - y) + 1 - h;
        for (std::int32_t px = s.x0; px < s.x1; ++px) {
            const std::int64_t dx = 2 * (px - x) + 1 - w;
            if (dx * dx * hh + dy * dy * ww <= ww * hh)
                put(px, py, value);
        }
    }
}

void HostScreenBuffer::fill_pattern() noexcept
{
    for (std::int32_t y = 0; y < height_; ++y) {
        std::uint8_t* r = const_cast<std::uint8_t*>(row(y));
        // On a 24-bit screen pixel (2, 1) gets 13, 113 and 213. The cast wraps larger sums: pixel
        // (9, 25) starts with 260 - 256 = 4.
        for (std::int32_t x = 0; x < width_; ++x)
            for (int c = 0; c < depth_; ++c)
                r[static_cast<std::size_t>(x) * static_cast<std::size_t>(depth_) + static_cast<std::size_t>(c)] =
                    static_cast<std::uint8_t>(10 * y + x + 1 + 100 * c);
    }
}

void HostScreenBuffer::fill_random(std::uint32_t seed) noexcept
{
    // A xorshift state of 0 would stay 0 for good; adding 1 lets seed 0 start from 1. The state
    // runs on from row to row, so the same seed and screen size repeat the same bytes.
    std::uint32_t s = seed * 2654435761u + 1u;
    for (std::int32_t y = 0; y < height_; ++y) {
        std::uint8_t* r = const_cast<std::uint8_t*>(row(y));
        for (std::size_t i = 0; i < row_bytes(); ++i) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            r[i] = static_cast<std::uint8_t>(s >> 24);
        }
    }
}

void HostScreenBuffer::draw_image(const Image& image, std::int64_t x, std::int64_t y)
{
    const Span s = clip(x, y, image.width, image.height, width_, height_);
    if (s.empty())
        return;
    // Remembers the palette index found for each colour, since a search compares all 256 entries.
    // It lasts for one call only, because the palette may change before the next.
    std::unordered_map<std::uint32_t, std::uint8_t> nearest;
    const auto index_of = [&](Rgb c) {
        const std::uint32_t key = (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
        const auto it = nearest.find(key);
        if (it != nearest.end())
            return it->second;
        int best = 0;
        std::int64_t best_d = -1;
        for (int i = 0; i < 256; ++i) {
            const Rgb p = palette[static_cast<std::size_t>(i)];
            const std::int64_t dr = p.r - c.r, dg = p.g - c.g, db = p.b - c.b;
            const std::int64_t d = dr * dr + dg * dg + db * db;
            // The strict comparison keeps the lowest index when two entries are equally near; -1
            // means that none has been compared yet.
            if (best_d < 0 || d < best_d) {
                best_d = d;
                best = i;
            }
        }
        nearest.emplace(key, static_cast<std::uint8_t>(best));
        return static_cast<std::uint8_t>(best);
    };
    for (std::int32_t py = s.y0; py < s.y1; ++py)
        for (std::int32_t px = s.x0; px < s.x1; ++px) {
            // Subtracting the unclipped corner finds the source pixel: with x = -3, screen column
            // 0 reads image column 3.
            const std::size_t i = static_cast<std::size_t>(py - y) * static_cast<std::size_t>(image.width) +
                                  static_cast<std::size_t>(px - x);
            Rgb c{};
            if (image.indexed) {
                const std::uint8_t index = image.pixels[i];
                if (depth_ == 1) {
                    // The index is copied as it is, so it shows the screen's colour for that
                    // number and not the image's.
                    put(px, py, index);
                    continue;
                }
                // An index past the end of the image's palette leaves c at its initial value.
                if (index < image.palette.size())
                    c = image.palette[index];
            } else {
                c = {image.pixels[3 * i], image.pixels[3 * i + 1], image.pixels[3 * i + 2]};
            }
            if (depth_ == 1)
                put(px, py, index_of(c));
            else
                put(px, py, (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b);
        }
}

Image HostScreenBuffer::to_image() const
{
    Image img;
    img.width = width_;
    img.height = height_;
    img.indexed = depth_ == 1;
    if (img.indexed)
        img.palette.assign(palette.begin(), palette.end());
    // Rows are appended top first and without padding, so the Image is packed even where the
    // screen's stride is wider than its pixels.
    img.pixels.reserve(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * static_cast<std::size_t>(depth_));
    for (std::int32_t y = 0; y < height_; ++y)
        for (std::int32_t x = 0; x < width_; ++x) {
            if (img.indexed) {
                img.pixels.push_back(static_cast<std::uint8_t>(get(x, y)));
            } else {
                const Rgb c = shown(x, y);
                img.pixels.insert(img.pixels.end(), {c.r, c.g, c.b});
            }
        }
    return img;
}

}  // namespace quorvel::qvhost
