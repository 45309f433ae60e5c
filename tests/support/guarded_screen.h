// guarded_screen.h -- a host screen for tests: a HostScreen record over a pixel array laid
// out as the host lays it out (bottom-up rows padded to 4 bytes), with guard bytes before
// and after the array and in every row's padding, so that a stray write shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quorvel.h"

namespace quorvel::test {

// The record is filled as the host fills it (in use, mode, pixel-array size); tests that
// need a damaged or mismatched record change its fields through record().
class GuardedScreen {
public:
    static constexpr std::uint8_t kGuard = 0xA5;
    static constexpr std::size_t kGuardBytes = 64;

    GuardedScreen(std::int32_t width, std::int32_t height, int bytes_per_pixel = 1, std::uint8_t fill = 0);

    // Pixel (x, y) holds 10y + x + 1 (mod 256): the pattern the worked examples use.
    static GuardedScreen pattern(std::int32_t width, std::int32_t height);

    GuardedScreen(const GuardedScreen&) = delete;
    GuardedScreen& operator=(const GuardedScreen&) = delete;
    GuardedScreen(GuardedScreen&& other) noexcept;
    GuardedScreen& operator=(GuardedScreen&&) = delete;

    HostScreen* record() noexcept { return &record_; }
    QvSlot slot() noexcept { return reinterpret_cast<QvSlot>(&record_); }

    std::int32_t width() const noexcept { return record_.width; }
    std::int32_t height() const noexcept { return record_.height; }
    std::size_t stride() const noexcept { return stride_; }
    int bytes_per_pixel() const noexcept { return bpp_; }

    void set_cursor(std::int32_t x, std::int32_t y) noexcept;

    // Byte `channel` of pixel (x, y), y counted from the top.
    std::uint8_t get(std::int32_t x, std::int32_t y, int channel = 0) const;
    void set(std::int32_t x, std::int32_t y, std::uint8_t value, int channel = 0);
    void fill(std::uint8_t value);
    void fill_pattern();                   // 10y + x + 1
    void fill_random(std::uint32_t seed);  // every byte of every pixel

    // The pixel array as the host holds it (stride × height bytes, pads included).
    std::uint8_t* pixels() noexcept { return record_.pixels; }
    std::size_t pixel_bytes() const noexcept { return stride_ * static_cast<std::size_t>(record_.height); }

    // Rows as text, top row first: "1 2 3 / 11 12 13" (8-bit screens; byte 0 of each pixel).
    std::string picture() const;
    std::string picture(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) const;

    // True while the guards before and after the array and every row's pad bytes are intact.
    bool guards_intact() const;

    // The bytes of all pixels, top row first, without padding (for comparisons).
    std::vector<std::uint8_t> packed() const;

private:
    std::size_t offset_of(std::int32_t x, std::int32_t y) const;

    HostScreen record_{};
    std::vector<std::uint8_t> storage_;
    std::size_t stride_ = 0;
    int bpp_ = 1;
};

}  // namespace quorvel::test
