// wave_writer.cpp -- WAVE files built in memory.
#include "support/wave_writer.h"

#include <algorithm>
#include <cmath>

#include "sound/wave_scramble.h"
#include "support/le_bytes.h"

namespace quorvel::test {

// Builds WAVE data from the inside out: a format block and samples become chunks, riff_wave joins
// these behind a RIFF header, and scramble wraps a finished stream. Sizes come from the data
// unless a caller overrides them, which is how damaged files are made.
WaveBytes pcm_format(const PcmShape& shape, std::size_t bytes)
{
    WaveBytes f;
    put16(f, 1);
    put16(f, shape.channels);
    put32(f, shape.rate);
    put32(f, shape.rate * shape.block_align());
    put16(f, shape.block_align());
    put16(f, shape.bits);
    f.resize(bytes, 0);
    return f;
}

WaveBytes riff_wave(const std::vector<WaveChunk>& chunks, std::optional<std::uint32_t> riff_size)
{
    WaveBytes body;
    for (const WaveChunk& c : chunks) {
        // Identifiers take exactly four bytes: "fmt" is filled up with a blank, and a longer one
        // is cut.
        for (std::size_t i = 0; i < 4; ++i)
            body.push_back(i < c.id.size() ? static_cast<std::uint8_t>(c.id[i]) : ' ');
        put32(body, c.declared_size.value_or(static_cast<std::uint32_t>(c.data.size())));
        body.insert(body.end(), c.data.begin(), c.data.end());
        // The pad byte is not in the chunk's own size but does count in the RIFF size.
        if (c.pad && c.data.size() % 2 != 0)
            body.push_back(0);
    }
    WaveBytes out = {'R', 'I', 'F', 'F'};
    // The 4 stands for "WAVE". A 16-byte format and 44 sample bytes give a body of 76, so the
    // field holds 80.
    put32(out, riff_size.value_or(static_cast<std::uint32_t>(4 + body.size())));
    out.insert(out.end(), {'W', 'A', 'V', 'E'});
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

WaveBytes pcm_wave(const PcmShape& shape, const WaveBytes& samples)
{
    return riff_wave({{"fmt ", pcm_format(shape)}, {"data", samples}});
}

WaveBytes scramble(const WaveBytes& stream)
{
    WaveBytes out(4 + stream.size());
    sound::scramble(stream, out);
    return out;
}

WaveBytes tone_samples(const PcmShape& shape, double hz, double seconds, double amplitude)
{
    const auto frames = static_cast<std::size_t>(std::lround(seconds * shape.rate));
    const double pi = std::acos(-1.0);
    WaveBytes out;
    out.reserve(frames * shape.block_align());
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2 * pi * hz * static_cast<double>(i) / shape.rate);
        for (std::uint16_t c = 0; c < shape.channels; ++c) {
            if (shape.bits == 8) {
                // Silence is 128, and full scale runs from 1 to 255.
                out.push_back(static_cast<std::uint8_t>(std::lround(128 + 127 * v)));
            } else {
                const auto s = static_cast<std::int16_t>(std::lround(32767 * v));
                put16(out, static_cast<std::uint16_t>(s));
            }
        }
    }
    return out;
}

WaveBytes counting_bytes(std::size_t n, std::uint8_t first)
{
    WaveBytes out(n);
    // The cast wraps after 255: starting at 250, the seventh byte is 0.
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(first + i);
    return out;
}

}  // namespace quorvel::test
