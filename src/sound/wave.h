// wave.h -- WAVE files as the sound loader reads them: the scramble, the chunk walk and
// the format handed to a buffer description.
#pragma once

#include <array>
#include <cstddef>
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

// What the chunk walk came to.
enum class WalkStatus : std::int32_t {
    found = 0,     // a format and sample data of non-zero declared size
    not_riff,      // the stream does not begin with "RIFF" and its size
    not_wave,      // stream bytes 8 to 11 are not "WAVE"
    short_format,  // the first "fmt " chunk holds fewer than 14 bytes (declared or delivered)
    header_cut,    // a chunk header is cut by the RIFF end or the end of the bytes
    data_at_end,   // the chunk that completes the pair has its data at or beyond the RIFF end
    no_format,     // the walk reached the end without a "fmt " chunk
    no_data,       // it reached the end with a format but no "data" chunk of non-zero size
};

const char* walk_status_name(WalkStatus s) noexcept;

// What the walk did with a chunk it read.
enum class ChunkRole : std::int32_t {
    format,   // the first "fmt " chunk: the format
    samples,  // a "data" chunk taken as the sample data (one of size 0 gives way to a later one)
    ignored,  // a later "fmt " chunk, or a "data" chunk behind sample data of non-zero size
    skipped,  // a chunk of any other kind
};

struct ChunkVisit {
    std::size_t at = 0;          // the chunk header's offset in the stream
    std::uint8_t id[4] = {};
    std::uint32_t size = 0;      // as declared
    std::size_t delivered = 0;   // data bytes that lie within the stream
    ChunkRole role = ChunkRole::skipped;
};

using ChunkVisitor = void (*)(void* context, const ChunkVisit& chunk) noexcept;

// Walks the chunks of a RIFF WAVE stream and says what it came to; `out` views the format
// and the sample data when it found them. Every view lies within `stream`: chunks that
// reach past it are cut to it. `visit`, when given, sees every chunk the walk reads, in
// order; the walk stops at the chunk that completes the pair.
WalkStatus walk_chunks(std::span<const std::uint8_t> stream, WaveChunks& out, ChunkVisitor visit = nullptr,
                       void* context = nullptr) noexcept;

// The loader's walk: true when walk_chunks() found a format and sample data of non-zero
// declared size whose data starts before the RIFF end.
bool dsfindchunks(std::span<const std::uint8_t> stream, WaveChunks& out) noexcept;

// The bytes a buffer description may hand over as its WAVEFORMATEX: the format chunk in
// place when it holds the 18 bytes and every byte its cbSize counts; otherwise an 18-byte
// copy in `scratch` (zero where the chunk is short, cbSize 0), which a PCM format or one
// shorter than 18 bytes gets. Empty when the format cannot be handed over safely (a
// non-PCM format whose cbSize counts bytes the chunk does not hold).
std::span<const std::uint8_t> buffer_format(std::span<const std::uint8_t> chunk,
                                            std::array<std::uint8_t, kWaveFormatBytes>& scratch) noexcept;

// Secondary buffers: frequency, pan and volume controls, position notification, global
// focus and the exact play cursor.
constexpr std::uint32_t kSecondaryFlags = kCapsCtrlFrequency | kCapsCtrlPan | kCapsCtrlVolume |
                                          kCapsCtrlPositionNotify | kCapsGlobalFocus | kCapsGetCurrentPosition2;
static_assert(kSecondaryFlags == 0x181E0);

// Frequencies a buffer may play at; 0 asks for the format's own rate.
constexpr std::uint32_t kMinFrequency = 100;
constexpr std::uint32_t kMaxFrequency = 200000;
// Sizes a secondary buffer may have.
constexpr std::uint32_t kMinBufferBytes = 4;
constexpr std::uint32_t kMaxBufferBytes = 0x0FFFFFFF;

// Whether a device makes a secondary buffer of `buffer_bytes` for the format handed over:
// DirectSound's rules for the formats the loader hands it (PCM, IEEE float or extensible;
// channels and block align not 0; a rate it plays at; a size it holds), which the software
// device applies as they are.
enum class BufferCheck : std::int32_t {
    ok = 0,
    unreadable,   // fewer than the 16 bytes of tag to bits per sample
    format_tag,   // a compressed format (ADPCM and the like): no device buffer plays it
    no_channels,
    block_align,  // block align 0
    rate,         // a sample rate outside kMinFrequency..kMaxFrequency
    size,         // a buffer size outside kMinBufferBytes..kMaxBufferBytes
};

const char* buffer_check_name(BufferCheck c) noexcept;
BufferCheck check_buffer(std::span<const std::uint8_t> format, std::uint32_t buffer_bytes) noexcept;

// What zuvo_dsload makes of a file's bytes before it asks the device for a buffer: the
// unscrambled stream, the chunks it found and the buffer description it hands over. The
// description views `scratch` or the file, so a request stays where it was filled.
struct LoadRequest {
    WalkStatus walk = WalkStatus::found;  // what the chunk walk found
    WaveChunks chunks;
    std::array<std::uint8_t, kWaveFormatBytes> scratch{};
    BufferDesc desc;
};

enum class LoadStep : std::int32_t {
    ready = 0,      // `desc` is what the device is asked for
    no_chunks,      // the walk found no format and sample data (`walk` says why)
    unsafe_format,  // a format that cannot be handed over safely (buffer_format)
};

// Unscrambles `file` in place and prepares the request, as zuvo_dsload does.
LoadStep prepare_load(std::span<std::uint8_t> file, LoadRequest& out) noexcept;

}  // namespace quorvel::sound
