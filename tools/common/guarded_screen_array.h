// guarded_screen_array.h -- a HostScreen record over a pixel array laid out as the host lays
// it out (device-independent bitmap rows, bottom-up, each padded to a multiple of 4 bytes),
// with guard bytes before and after the array and in every row's padding, so that a write
// outside the pixels shows.
//
// Header-only and free of the plug-in's code: the host and the tests' host-side helpers
// both build their screens on it.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "quorvel.h"

namespace quorvel::host {

class GuardedScreenArray {
public:
    static constexpr std::uint8_t kGuard = 0xA5;
    static constexpr std::size_t kGuardBytes = 64;

    struct Options {
        void* window = nullptr;     // the record's window handle (+52)
        bool check_record = false;  // keep a copy of the record: damage() reports any change to it
        std::uint8_t fill = 0;      // every byte of every pixel to begin with
    };

    // bytes_per_pixel: 1 (8-bit) or 3 (24-bit). The record is filled as the host fills it:
    // in use, its mode (1 for a palette screen, 0 for full colour) and the size of the
    // pixel array.
    GuardedScreenArray(std::int32_t width, std::int32_t height, int bytes_per_pixel, Options options)
        : record_{}, record_copy_{}, width_(width), height_(height), bpp_(bytes_per_pixel), check_record_(options.check_record)
    {
        if (width < 1 || height < 1)
            throw std::invalid_argument("a guarded screen needs a size of at least 1 x 1");
        stride_ = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bpp_) + 3u) & ~std::size_t{3};
        storage_.assign(2 * kGuardBytes + stride_ * static_cast<std::size_t>(height), kGuard);
        for (std::int32_t y = 0; y < height_; ++y)
            std::memset(pixels() + static_cast<std::size_t>(y) * stride_, options.fill, row_bytes());
        std::memset(&record_, 0, sizeof record_);
        record_.in_use = 1;
        record_.width = width;
        record_.height = height;
        record_.palette_mode = bpp_ == 1 ? 1 : 0;
        record_.pixels = pixels();
        record_.window = options.window;
        record_.pixel_bytes = static_cast<std::int32_t>(pixel_bytes());
        std::memcpy(&record_copy_, &record_, sizeof record_);
    }

    GuardedScreenArray(const GuardedScreenArray&) = delete;
    GuardedScreenArray& operator=(const GuardedScreenArray&) = delete;
    GuardedScreenArray& operator=(GuardedScreenArray&&) = delete;
    GuardedScreenArray(GuardedScreenArray&& other) noexcept
        : record_{}, record_copy_{}, width_(other.width_), height_(other.height_), bpp_(other.bpp_),
          check_record_(other.check_record_), stride_(other.stride_), storage_(std::move(other.storage_))
    {
        // The vector's buffer moved with it, so the pixel address in the record stays valid.
        std::memcpy(&record_, &other.record_, sizeof record_);
        std::memcpy(&record_copy_, &other.record_copy_, sizeof record_copy_);
        other.record_.pixels = nullptr;
    }

    HostScreen* record() noexcept { return &record_; }
    const HostScreen* record() const noexcept { return &record_; }

    std::int32_t width() const noexcept { return width_; }
    std::int32_t height() const noexcept { return height_; }
    int bytes_per_pixel() const noexcept { return bpp_; }
    std::size_t stride() const noexcept { return stride_; }
    void* window() const noexcept { return record_copy_.window; }

    // The pixel array: stride x height bytes, bottom row first, pads included.
    std::uint8_t* pixels() noexcept { return storage_.data() + kGuardBytes; }
    const std::uint8_t* pixels() const noexcept { return storage_.data() + kGuardBytes; }
    std::size_t pixel_bytes() const noexcept { return stride_ * static_cast<std::size_t>(height_); }
    std::size_t row_bytes() const noexcept { return static_cast<std::size_t>(width_) * static_cast<std::size_t>(bpp_); }
    // Row y, counted from the top.
    std::uint8_t* row(std::int32_t y) noexcept { return pixels() + static_cast<std::size_t>(height_ - 1 - y) * stride_; }
    const std::uint8_t* row(std::int32_t y) const noexcept
    {
        return pixels() + static_cast<std::size_t>(height_ - 1 - y) * stride_;
    }

    // The current position, in the record and in its copy.
    void set_cursor(std::int32_t x, std::int32_t y) noexcept
    {
        record_.cursor_x = record_copy_.cursor_x = x;
        record_.cursor_y = record_copy_.cursor_y = y;
    }

    // What was written outside the pixels ("" when nothing was): the record (when it is
    // checked), the guards before and after the array, or a row's padding.
    std::string damage() const
    {
        if (check_record_ && std::memcmp(&record_, &record_copy_, sizeof record_) != 0)
            return "the screen record was changed";
        return guard_damage();
    }
    // True while the guards before and after the array and every row's pad bytes are intact.
    bool guards_intact() const { return guard_damage().empty(); }

private:
    std::string guard_damage() const
    {
        for (std::size_t i = 0; i < kGuardBytes; ++i) {
            if (storage_[i] != kGuard)
                return "bytes before the pixel array were written";
            if (storage_[storage_.size() - 1 - i] != kGuard)
                return "bytes after the pixel array were written";
        }
        for (std::int32_t r = 0; r < height_; ++r)
            for (std::size_t i = row_bytes(); i < stride_; ++i)
                if (pixels()[static_cast<std::size_t>(r) * stride_ + i] != kGuard)
                    return "the padding of row " + std::to_string(height_ - 1 - r) + " was written";
        return "";
    }

    // The record comes first, so that the array's address (and that of an object that
    // holds the array first) is the record's address.
    HostScreen record_;
    HostScreen record_copy_;
    std::int32_t width_, height_;
    int bpp_;
    bool check_record_;
    std::size_t stride_ = 0;
    std::vector<std::uint8_t> storage_;
};

}  // namespace quorvel::host
