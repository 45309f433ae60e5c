// fuzz_qvhost_png.cpp -- PNG files through the substitute host's own reader (the one the
// Windows build uses): every input decodes or fails with a reason.
#include <cstdint>
#include <span>
#include <string>

#include "png_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    quorvel::qvhost::Image image;
    std::string error;
    if (quorvel::qvhost::decode_png(std::span(data, size), image, error)) {
        // A decoded image holds exactly its pixels.
        const std::size_t want = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
                                 static_cast<std::size_t>(image.bytes_per_pixel());
        if (image.pixels.size() != want)
            __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }
    return 0;
}
