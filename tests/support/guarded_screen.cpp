// guarded_screen.cpp -- host screens with guard bytes for tests.
#include "support/guarded_screen.h"

#include <stdexcept>

namespace quorvel::test {

GuardedScreen::GuardedScreen(std::int32_t width, std::int32_t height, int bytes_per_pixel, std::uint8_t fill_value)
    : bpp_(bytes_per_pixel)
{
    if (width < 1 || height < 1)
        throw std::invalid_argument("GuardedScreen needs a size of at least 1 x 1");
    stride_ = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bpp_) + 3u) & ~std::size_t{3};
    storage_.assign(kGuardBytes * 2 + stride_ * static_cast<std::size_t>(height), kGuard);
    // The fields the host fills in every record: in use, its mode (1 for a palette
    // screen, 0 for full colour) and the size of the pixel array.
    record_.in_use = 1;
    record_.width = width;
    record_.height = height;
    record_.palette_mode = bpp_ == 1 ? 1 : 0;
    record_.pixels = storage_.data() + kGuardBytes;
    record_.pixel_bytes = static_cast<std::int32_t>(stride_ * static_cast<std::size_t>(height));
    fill(fill_value);
}

GuardedScreen::GuardedScreen(GuardedScreen&& other) noexcept
    : record_(other.record_), storage_(std::move(other.storage_)), stride_(other.stride_), bpp_(other.bpp_)
{
    // The vector's buffer moved with it, so the pixel address stays valid.
    other.record_.pixels = nullptr;
}

GuardedScreen GuardedScreen::pattern(std::int32_t width, std::int32_t height)
{
    GuardedScreen s(width, height);
    s.fill_pattern();
    return s;
}

void GuardedScreen::set_cursor(std::int32_t x, std::int32_t y) noexcept
{
    record_.cursor_x = x;
    record_.cursor_y = y;
}

std::size_t GuardedScreen::offset_of(std::int32_t x, std::int32_t y) const
{
    if (x < 0 || y < 0 || x >= record_.width || y >= record_.height)
        throw std::out_of_range("pixel off the test screen");
    return static_cast<std::size_t>(record_.height - 1 - y) * stride_ + static_cast<std::size_t>(x) * static_cast<std::size_t>(bpp_);
}

std::uint8_t GuardedScreen::get(std::int32_t x, std::int32_t y, int channel) const
{
    return record_.pixels[offset_of(x, y) + static_cast<std::size_t>(channel)];
}

void GuardedScreen::set(std::int32_t x, std::int32_t y, std::uint8_t value, int channel)
{
    record_.pixels[offset_of(x, y) + static_cast<std::size_t>(channel)] = value;
}

void GuardedScreen::fill(std::uint8_t value)
{
    for (std::int32_t y = 0; y < record_.height; ++y)
        for (std::int32_t x = 0; x < record_.width; ++x)
            for (int c = 0; c < bpp_; ++c)
                set(x, y, value, c);
}

void GuardedScreen::fill_pattern()
{
    for (std::int32_t y = 0; y < record_.height; ++y)
        for (std::int32_t x = 0; x < record_.width; ++x)
            for (int c = 0; c < bpp_; ++c)
                set(x, y, static_cast<std::uint8_t>(10 * y + x + 1 + 100 * c), c);
}

void GuardedScreen::fill_random(std::uint32_t seed)
{
    std::uint32_t s = seed * 2654435761u + 1u;
    for (std::int32_t y = 0; y < record_.height; ++y)
        for (std::int32_t x = 0; x < record_.width; ++x)
            for (int c = 0; c < bpp_; ++c) {
                s ^= s << 13;
                s ^= s >> 17;
                s ^= s << 5;
                set(x, y, static_cast<std::uint8_t>(s >> 24), c);
            }
}

std::string GuardedScreen::picture() const { return picture(0, 0, record_.width, record_.height); }

std::string GuardedScreen::picture(std::int32_t x0, std::int32_t y0, std::int32_t w, std::int32_t h) const
{
    std::string out;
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

bool GuardedScreen::guards_intact() const
{
    const std::size_t row_bytes = static_cast<std::size_t>(record_.width) * static_cast<std::size_t>(bpp_);
    for (std::size_t i = 0; i < kGuardBytes; ++i)
        if (storage_[i] != kGuard || storage_[storage_.size() - 1 - i] != kGuard)
            return false;
    for (std::int32_t r = 0; r < record_.height; ++r)
        for (std::size_t i = row_bytes; i < stride_; ++i)
            if (record_.pixels[static_cast<std::size_t>(r) * stride_ + i] != kGuard)
                return false;
    return true;
}

std::vector<std::uint8_t> GuardedScreen::packed() const
{
    std::vector<std::uint8_t> out;
    for (std::int32_t y = 0; y < record_.height; ++y)
        for (std::int32_t x = 0; x < record_.width; ++x)
            for (int c = 0; c < bpp_; ++c)
                out.push_back(get(x, y, c));
    return out;
}

}  // namespace quorvel::test
