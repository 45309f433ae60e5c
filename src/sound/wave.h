// wave.h -- WAVE files as the sound loader reads them: the scramble, the chunk walk and
// the format handed to a buffer description.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "sound/device.h"

namespace quorvel::sound {

// What the chunk walk finds, as views into the RIFF stream it was given.
struct WaveChunks {
    std::span<const std::uint8_t> format;   // the first "fmt " chunk's data, 14 bytes or more
    std::span<const std::uint8_t> samples;  // the sample data: the "data" chunk's data
};

// A file that starts with "ZUVO" holds a scrambled RIFF stream from its byte 4 on: stream
// bytes 0..63 are stored combined by exclusive or with the stream's bytes 64..127, which
// follow in the clear. Undoes that in place and returns the RIFF stream; any other file
// is returned as it is. A partner byte that the file does not hold counts as 0.
std::span<std::uint8_t> unscramble(std::span<std::uint8_t> file) noexcept;

// Walks the chunks of a RIFF WAVE stream. Returns true when it found a format and sample
// data of non-zero declared size whose data starts before the RIFF end; `out` then views
// both. Every view lies within `stream`: chunks that reach past it are cut to it.
bool dsfindchunks(std::span<const std::uint8_t> stream, WaveChunks& out) noexcept;

// The bytes a buffer description may hand over as its WAVEFORMATEX: the format chunk in
// place when it holds the 18 bytes and every byte its cbSize counts; otherwise an 18-byte
// copy in `scratch` (zero where the chunk is short, cbSize 0), which a PCM format or one
// shorter than 18 bytes gets. Empty when the format cannot be handed over safely (a
// non-PCM format whose cbSize counts bytes the chunk does not hold).
std::span<const std::uint8_t> buffer_format(std::span<const std::uint8_t> chunk,
                                            std::array<std::uint8_t, kWaveFormatBytes>& scratch) noexcept;

}  // namespace quorvel::sound
