// fuzz_pictures.h -- what every picture reader's result must hold.
#pragma once

#include <string>
#include <vector>

#include "image.h"

namespace quorvel::fuzz {

// Traps, so that the fuzzer sees a crash, when a failed read gives no reason or a successful one
// breaks the size or palette rules; after a failure the images are not looked at.
inline void check_pictures(bool ok, const std::vector<qvhost::Image>& images, const std::string& error)
{
    if (!ok) {
        if (error.empty())
            __builtin_trap();
        return;
    }
    for (const qvhost::Image& image : images) {
        // Each factor is widened before multiplying, so the product is not formed in 32 bits.
        const std::size_t want = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
                                 static_cast<std::size_t>(image.bytes_per_pixel());
        if (image.width < 1 || image.height < 1 || image.pixels.size() != want)
            __builtin_trap();
        // With 16 palette entries, 15 passes and 16 traps.
        if (image.indexed)
            for (const std::uint8_t v : image.pixels)
                if (v >= image.palette.size())
                    __builtin_trap();
    }
}

}  // namespace quorvel::fuzz
