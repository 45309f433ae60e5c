// guarded_screen.h -- a host screen for tests: a HostScreen record over a pixel array laid
// out as the host lays it out (a GuardedScreenArray: bottom-up rows padded to 4 bytes, with
// guard bytes before and after the array and in every row's padding, so that a stray write
// shows).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "guarded_screen_array.h"
#include "quorvel.h"

namespace quorvel::test {

// The record is filled as the host fills it (in use, mode, pixel-array size); tests that
// need a damaged or mismatched record change its fields through record().
class GuardedScreen {
public:
    static constexpr std::uint8_t kGuard = host::GuardedScreenArray::kGuard;
    static constexpr std::size_t kGuardBytes = host::GuardedScreenArray::kGuardBytes;

    GuardedScreen(std::int32_t width, std::int32_t height, int bytes_per_pixel = 1, std::uint8_t fill = 0);

    // Pixel (x, y) holds 10y + x + 1 (mod 256): the pattern the worked examples use.
    static GuardedScreen pattern(std::int32_t width, std::int32_t height);

    GuardedScreen(const GuardedScreen&) = delete;
    GuardedScreen& operator=(const GuardedScreen&) = delete;
    GuardedScreen(GuardedScreen&& other) noexcept = default;
    GuardedScreen& operator=(GuardedScreen&&) = delete;

    HostScreen* record() noexcept { return screen_.record(); }
    QvSlot slot() noexcept { return reinterpret_cast<QvSlot>(screen_.record()); }

    std::int32_t width() const noexcept { return rec().width; }
    std::int32_t height() const noexcept { return rec().height; }
    std::size_t stride() const noexcept { return screen_.stride(); }
    int bytes_per_pixel() const noexcept { return screen_.bytes_per_pixel(); }

    void set_cursor(std::int32_t x, std::int32_t y) noexcept;

    // Byte `channel` of pixel (x, y), y counted from the top.
    std::uint8_t get(std::int32_t x, std::int32_t y, int channel = 0) const;
    void set(std::int32_t x, std::int32_t y, std::uint8_t value, int channel = 0);
    void fill(std::uint8_t value);
    void fill_pattern();                   // 10y + x + 1
    void fill_random(std::uint32_t seed);  // every byte of every pixel

    // The pixel array as the host holds it (stride × height bytes, pads included).
    std::uint8_t* pixels() noexcept { return screen_.record()->pixels; }
    std::size_t pixel_bytes() const noexcept { return screen_.pixel_bytes(); }

    // Rows as text, top row first: "1 2 3 / 11 12 13" (8-bit screens; byte 0 of each pixel).
    std::string picture() const;
    std::string picture(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) const;

    // True while the guards before and after the array and every row's pad bytes are intact.
    bool guards_intact() const { return screen_.guards_intact(); }

    // The bytes of all pixels, top row first, without padding (for comparisons).
    std::vector<std::uint8_t> packed() const;

private:
    // The record as it stands (tests may have changed its fields).
    const HostScreen& rec() const noexcept { return *screen_.record(); }
    std::size_t offset_of(std::int32_t x, std::int32_t y) const;

    // The only member: the object's address is the record's, as tests that hand the
    // screen itself to the plug-in rely on.
    host::GuardedScreenArray screen_;
};

}  // namespace quorvel::test
