// wave_scramble.h -- the scrambled form of a WAVE file, and writing it.
//
// "ZUVO", then the RIFF stream with its bytes 0..63 each combined by exclusive or with
// the stream's byte 64 positions further on (which itself stands in the clear); there is
// no key. A byte whose partner lies beyond the stream stays as it is, so every stream has
// a scrambled form and unscramble() (wave.h) turns it back. Nothing in the plug-in writes
// the form; tools and tests do.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quorvel::sound {

constexpr std::uint8_t kScrambleMagic[4] = {'Z', 'U', 'V', 'O'};
constexpr std::size_t kScrambledBytes = 64;  // stream bytes stored combined with a partner

// Combines stream bytes 0..63 with their partners 64 further on, in place. The same
// step scrambles a stream and undoes the scramble.
inline void combine_pairs(std::span<std::uint8_t> stream) noexcept
{
    const std::size_t pairs =
        stream.size() > kScrambledBytes ? std::min(kScrambledBytes, stream.size() - kScrambledBytes) : 0;
    for (std::size_t k = 0; k < pairs; ++k)
        stream[k] = static_cast<std::uint8_t>(stream[k] ^ stream[k + kScrambledBytes]);
}

// Writes the scrambled form of `stream` into the first stream.size() + 4 bytes of `out`
// and returns that size; 0, writing nothing, when `out` is too small.
std::size_t scramble(std::span<const std::uint8_t> stream, std::span<std::uint8_t> out) noexcept;

}  // namespace quorvel::sound
