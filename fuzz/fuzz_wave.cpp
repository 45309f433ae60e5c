// fuzz_wave.cpp -- the WAVE chunk walk, the scramble and the buffer format over any bytes.
//
// The input is a whole file as zuvo_dsload reads it. Every view the walk returns must lie
// within the bytes given, and the format handed to a buffer must hold its 18 bytes and
// every byte its cbSize counts; the sanitizers catch any read outside them.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sound/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An exact-size copy, so that a read past the end is a read past the allocation.
    std::vector<std::uint8_t> file(data, data + size);
    const std::span<std::uint8_t> stream = quorvel::sound::unscramble(file);
    quorvel::sound::WaveChunks found;
    if (!quorvel::sound::dsfindchunks(stream, found))
        return 0;
    if (found.format.size() < 14)
        std::abort();

    std::array<std::uint8_t, quorvel::sound::kWaveFormatBytes> scratch;
    const auto format = quorvel::sound::buffer_format(found.format, scratch);
    if (!format.empty()) {
        if (format.size() < quorvel::sound::kWaveFormatBytes)
            std::abort();
        const std::size_t extra = format[16] | (format[17] << 8);
        if (format.size() < quorvel::sound::kWaveFormatBytes + extra)
            std::abort();
    }
    // What the loader copies into a buffer.
    std::vector<std::uint8_t> copy(found.samples.size());
    if (!copy.empty())
        std::memcpy(copy.data(), found.samples.data(), copy.size());
    return 0;
}
