// guarded_screen.cpp -- host screens with guard bytes for tests.
#include "support/guarded_screen.h"

#include <stdexcept>

namespace quorvel::test {

// Lets tests address pixels from the top left although the rows are stored bottom-up. The pixel
// reads and writes here go through offset_of, which checks x and y against the record's current
// width and height, so a test that changes those fields also changes what the loops cover. Fills
// and dumps share one order: rows from the top, then pixels, then channels.
GuardedScreen::GuardedScreen(std::int32_t width, std::int32_t height, int bytes_per_pixel, std::uint8_t fill_value)
    : screen_(width, height, bytes_per_pixel, {.fill = fill_value})
{
}

GuardedScreen GuardedScreen::pattern(std::int32_t width, std::int32_t height)
{
    GuardedScreen s(width, height);
    s.fill_pattern();
    return s;
}

void GuardedScreen::set_cursor(std::int32_t x, std::int32_t y) noexcept
{
    screen_.set_cursor(x, y);
}

std::size_t GuardedScreen::offset_of(std::int32_t x, std::int32_t y) const
{
    if (x < 0 || y < 0 || x >= rec().width || y >= rec().height)
        throw std::out_of_range("pixel off the test screen");
    // With 3 by 2 one-byte pixels and a stride of 4, pixel (1, 0) lies at (2 - 1 - 0) * 4 + 1 = 5
    // and pixel (1, 1) at 1. The check above keeps the row difference from going negative before
    // the cast.
    return static_cast<std::size_t>(rec().height - 1 - y) * screen_.stride() +
           static_cast<std::size_t>(x) * static_cast<std::size_t>(screen_.bytes_per_pixel());
}

std::uint8_t GuardedScreen::get(std::int32_t x, std::int32_t y, int channel) const
{
    return rec().pixels[offset_of(x, y) + static_cast<std::size_t>(channel)];
}

void GuardedScreen::set(std::int32_t x, std::int32_t y, std::uint8_t value, int channel)
{
    rec().pixels[offset_of(x, y) + static_cast<std::size_t>(channel)] = value;
}

void GuardedScreen::fill(std::uint8_t value)
{
    // Setting pixels one at a time leaves the row padding alone; filling the whole array at once
    // would overwrite its guard bytes.
    for (std::int32_t y = 0; y < rec().height; ++y)
        for (std::int32_t x = 0; x < rec().width; ++x)
            for (int c = 0; c < screen_.bytes_per_pixel(); ++c)
                set(x, y, value, c);
}

void GuardedScreen::fill_pattern()
{
    // Pixel (2, 1) gets 13 in channel 0, 113 in channel 1 and 213 in channel 2. The cast wraps
    // larger sums, so pixel (0, 26) gets 261 - 256 = 5.
    for (std::int32_t y = 0; y < rec().height; ++y)
        for (std::int32_t x = 0; x < rec().width; ++x)
            for (int c = 0; c < screen_.bytes_per_pixel(); ++c)
                set(x, y, static_cast<std::uint8_t>(10 * y + x + 1 + 100 * c), c);
}

void GuardedScreen::fill_random(std::uint32_t seed)
{
    // Seed 0 starts at 1, because a zero state would stay zero through all the shifts below.
    std::uint32_t s = seed * 2654435761u + 1u;
    for (std::int32_t y = 0; y < rec().height; ++y)
        for (std::int32_t x = 0; x < rec().width; ++x)
            for (int c = 0; c < screen_.bytes_per_pixel(); ++c) {
                // The state runs on from byte to byte, so the contents depend on the loop order as
                // well as the seed; the same seed and screen shape repeat them exactly.
                s ^= s << 13;
                s ^= s >> 17;
                s ^= s << 5;
                set(x, y, static_cast<std::uint8_t>(s >> 24), c);
            }
}

std::string GuardedScreen::picture() const { return picture(0, 0, rec().width, rec().height); }

std::string GuardedScreen::picture(std::int32_t x0, std::int32_t y0, std::int32_t w, std::int32_t h) const
{
    std::string out;
    // On the pattern screen, a 2 by 2 window at (1, 0) reads "2 3 / 12 13". A window with no rows
    // gives an empty string, and one reaching off the screen throws from offset_of.
    for (std::int32_t y = y0; y < y0 + h; ++y) {
        if (y > y0)
            out += " / ";
        for (std::int32_t x = x0; x < x0 + w; ++x) {
            if (x > x0)
                out += ' ';
            out += std::to_string(get(x, y));
        }
    }
    return out;
}

std::vector<std::uint8_t> GuardedScreen::packed() const
{
    std::vector<std::uint8_t> out;
    for (std::int32_t y = 0; y < rec().height; ++y)
        for (std::int32_t x = 0; x < rec().width; ++x)
            for (int c = 0; c < screen_.bytes_per_pixel(); ++c)
                out.push_back(get(x, y, c));
    return out;
}

}  // namespace quorvel::test
