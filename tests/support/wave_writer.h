// wave_writer.h -- WAVE files built in memory: tones, plain PCM files, files of any chunks
// (damaged ones included), and the scrambled form the sound loader reads.
//
// It uses none of the plug-in's core but the writers (quorvel::writers), so that Windows
// test programs can build their files with it and reach the plug-in only through its
// exports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::test {

using WaveBytes = std::vector<std::uint8_t>;

struct PcmShape {
    std::uint16_t channels = 1;
    std::uint32_t rate = 22050;
    std::uint16_t bits = 16;  // 8 (unsigned samples) or 16 (signed)

    std::uint16_t block_align() const { return static_cast<std::uint16_t>(channels * (bits / 8)); }
};

// One chunk: its identifier, its data and the size written into its header (the data's
// own size unless given). A pad byte follows odd-sized data unless `pad` is false.
struct WaveChunk {
    std::string id;
    WaveBytes data;
    std::optional<std::uint32_t> declared_size = {};
    bool pad = true;
};

// The data of a PCM "fmt " chunk: the 16 bytes of the format, then cbSize 0 when
// `bytes` is 18 or more, then zeros up to `bytes` (which may also be below 16).
WaveBytes pcm_format(const PcmShape& shape, std::size_t bytes = 16);

// "RIFF", the RIFF size (the bytes after the field unless given), "WAVE", the chunks.
WaveBytes riff_wave(const std::vector<WaveChunk>& chunks, std::optional<std::uint32_t> riff_size = {});

// A plain file: a 16-byte "fmt " chunk, then "data" with the samples.
WaveBytes pcm_wave(const PcmShape& shape, const WaveBytes& samples);

// The scrambled form (sound/wave_scramble.h): "ZUVO", then the stream with its bytes
// 0..63 combined by exclusive or with its bytes 64..127 (a byte without a partner stays
// as it is).
WaveBytes scramble(const WaveBytes& stream);

// A sine tone of `hz` at `amplitude` (0..1 of full scale), the same on every channel.
WaveBytes tone_samples(const PcmShape& shape, double hz, double seconds, double amplitude);

// Samples 0, 1, 2, ... (mod 256): data whose every byte tells where it came from.
WaveBytes counting_bytes(std::size_t n, std::uint8_t first = 0);

}  // namespace quorvel::test
