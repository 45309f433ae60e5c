// wave_scramble.cpp -- writing the scrambled form of a WAVE file.
#include "sound/wave_scramble.h"

#include <cstring>

namespace quorvel::sound {

// Writes the four magic bytes, copies the stream behind them and combines that copy in place,
// leaving the input as it was.
std::size_t scramble(std::span<const std::uint8_t> stream, std::span<std::uint8_t> out) noexcept
{
    const std::size_t size = stream.size() + sizeof kScrambleMagic;
    // The first test catches a sum that wrapped round to a small number.
    if (size < stream.size() || out.size() < size)
        return 0;
    std::memcpy(out.data(), kScrambleMagic, sizeof kScrambleMagic);
    const auto body = out.subspan(sizeof kScrambleMagic, stream.size());
    if (!stream.empty())
        std::memcpy(body.data(), stream.data(), stream.size());
    combine_pairs(body);
    return size;
}

}  // namespace quorvel::sound
