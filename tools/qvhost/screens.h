// screens.h -- the host's side of a screen: a HostScreen record over a pixel array laid out
// as the interpreter lays it out (a GuardedScreenArray), with its palette, and the drawing
// the scripts do on it.
//
// Guard bytes before and after the pixel array and in every row's padding, and a copy of
// the record, show any write of the plug-in outside the pixels it was given.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "guarded_screen_array.h"
#include "image.h"
#include "quorvel.h"

namespace quorvel::qvhost {

// Limits of the screens a script may make: each side 1..32768, at most 256 MiB of pixels.
inline constexpr std::int32_t kMaxScreenSide = 32768;
inline constexpr std::uint64_t kMaxScreenBytes = 256u << 20;

class HostScreenBuffer {
public:
    static constexpr std::uint8_t kGuard = host::GuardedScreenArray::kGuard;
    static constexpr std::size_t kGuardBytes = host::GuardedScreenArray::kGuardBytes;

    // depth: 1 (8-bit) or 3 (24-bit). `window` goes into the record at +52.
    HostScreenBuffer(std::int32_t width, std::int32_t height, int depth, void* window);

    HostScreenBuffer(const HostScreenBuffer&) = delete;
    HostScreenBuffer& operator=(const HostScreenBuffer&) = delete;

    HostScreen* record() noexcept { return screen_.record(); }
    std::int32_t width() const noexcept { return width_; }
    std::int32_t height() const noexcept { return height_; }
    int depth() const noexcept { return depth_; }
    std::size_t stride() const noexcept { return screen_.stride(); }
    void* window() const noexcept { return screen_.window(); }

    void set_position(std::int32_t x, std::int32_t y) noexcept;

    bool contains(std::int64_t x, std::int64_t y) const noexcept
    {
        return x >= 0 && y >= 0 && x < width_ && y < height_;
    }
    // Pixel (x, y), y from the top: a palette index, or 0xRRGGBB on 24-bit screens (whose
    // bytes are stored blue, green, red, as bitmaps store them).
    std::uint32_t get(std::int32_t x, std::int32_t y) const noexcept;
    void put(std::int32_t x, std::int32_t y, std::uint32_t value) noexcept;
    // The colour a pixel shows: through the palette on 8-bit screens.
    Rgb shown(std::int32_t x, std::int32_t y) const noexcept;

    // The whole pixel array as the host holds it: stride x height bytes, bottom row first.
    const std::uint8_t* array() const noexcept { return screen_.pixels(); }
    std::size_t array_bytes() const noexcept { return screen_.pixel_bytes(); }
    // The bytes of row y (top = 0) without its padding.
    const std::uint8_t* row(std::int32_t y) const noexcept { return screen_.row(y); }
    std::size_t row_bytes() const noexcept { return static_cast<std::size_t>(width_) * static_cast<std::size_t>(depth_); }

    // 64-bit FNV-1a over every row's bytes, top row first, padding left out.
    std::uint64_t digest() const noexcept;

    // What, if anything, was written outside the pixels: "" when nothing was.
    std::string damage() const { return screen_.damage(); }

    Palette palette;

    // Drawing. Areas are clipped to the screen; values are indices or 0xRRGGBB.
    void fill(std::uint32_t value) noexcept;
    void fill_rect(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::uint32_t value) noexcept;
    // Rows from the top from colour a to colour b, in even steps (per channel on 24-bit).
    void gradient(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::uint32_t a, std::uint32_t b) noexcept;
    // The ellipse that fills the w x h box at (x, y).
    void ellipse(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::uint32_t value) noexcept;
    // Pixel (x, y) holds 10y + x + 1 + 100c (mod 256) in byte c.
    void fill_pattern() noexcept;
    // Every byte of every pixel from a xorshift generator started from seed.
    void fill_random(std::uint32_t seed) noexcept;
    // The image with its top-left corner at (x, y). On 8-bit screens an indexed image gives
    // its indices, any other image the nearest colour of the screen's palette.
    void draw_image(const Image& image, std::int64_t x, std::int64_t y);

    // The screen as an image file holds it: indexed with the palette, or RGB.
    Image to_image() const;

private:
    std::int32_t width_, height_;
    int depth_;
    host::GuardedScreenArray screen_;
};

}  // namespace quorvel::qvhost
