// wave.cpp -- the scramble, the chunk walk and the buffer format of WAVE files.
//
// RIFF stream (little-endian, sizes unsigned 32-bit):
//   +0 "RIFF"   +4 RIFF size (the bytes after this field)   +8 "WAVE"
//   +12 chunks up to the RIFF end at 8 + RIFF size: a 4-byte identifier, a 4-byte size,
//       size bytes of data, and a pad byte when size is odd.
// "fmt " holds a WAVEFORMATEX (at least 14 bytes), "data" the sample data; every other
// chunk is skipped.
//
// The walk runs over the bytes the file delivered and nothing else: a RIFF size that
// reaches past them ends the walk where they end, and a chunk that reaches past them is
// cut to them. Positions are 64-bit, so that no chunk size, however large, can move the
// walk backwards.
#include "sound/wave.h"

#include <algorithm>
#include <cstring>

#include "common/byte_cursor.h"
#include "sound/wave_scramble.h"

namespace quorvel::sound {
namespace {

constexpr std::size_t kScrambleStart = sizeof kScrambleMagic;
constexpr std::size_t kMinFormatBytes = 14;

bool is_tag(std::span<const std::uint8_t> bytes, const char (&tag)[5]) noexcept
{
    return bytes.size() == 4 && std::memcmp(bytes.data(), tag, 4) == 0;
}

}  // namespace

std::span<std::uint8_t> unscramble(std::span<std::uint8_t> file) noexcept
{
    if (file.size() < kScrambleStart || std::memcmp(file.data(), kScrambleMagic, kScrambleStart) != 0)
        return file;
    const std::span<std::uint8_t> stream = file.subspan(kScrambleStart);
    combine_pairs(stream);
    return stream;
}

const char* walk_status_name(WalkStatus s) noexcept
{
    switch (s) {
    case WalkStatus::found: return "found";
    case WalkStatus::not_riff: return "not_riff";
    case WalkStatus::not_wave: return "not_wave";
    case WalkStatus::short_format: return "short_format";
    case WalkStatus::header_cut: return "header_cut";
    case WalkStatus::data_at_end: return "data_at_end";
    case WalkStatus::no_format: return "no_format";
    case WalkStatus::no_data: return "no_data";
    }
    return "?";
}

WalkStatus walk_chunks(std::span<const std::uint8_t> stream, WaveChunks& out, ChunkVisitor visit,
                       void* context) noexcept
{
    out = {};
    ByteCursor in(stream);
    const auto riff = in.take(4);
    const std::uint32_t riff_size = in.u32le();
    const auto wave = in.take(4);
    if (!is_tag(riff, "RIFF") || stream.size() < 8)
        return WalkStatus::not_riff;
    if (!is_tag(wave, "WAVE"))
        return WalkStatus::not_wave;

    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{8} + riff_size, stream.size());
    bool have_format = false;
    bool have_data = false;
    std::uint32_t data_size = 0;
    std::uint64_t pos = in.pos();
    while (pos < end) {
        // A header cut by the end can lead nowhere: the data of its chunk would start at
        // or past the end.
        if (end - pos < 8) {
            out = {};
            return WalkStatus::header_cut;
        }
        in.seek(static_cast<std::size_t>(pos));
        ChunkVisit chunk;
        chunk.at = static_cast<std::size_t>(pos);
        std::memcpy(chunk.id, in.take(4).data(), sizeof chunk.id);
        chunk.size = in.u32le();
        const std::uint32_t size = chunk.size;
        const std::size_t data_at = in.pos();
        chunk.delivered = static_cast<std::size_t>(std::min<std::uint64_t>(size, in.left()));

        const std::span<const std::uint8_t> id(chunk.id, sizeof chunk.id);
        if (is_tag(id, "fmt ") && !have_format) {
            chunk.role = ChunkRole::format;
            if (size < kMinFormatBytes || chunk.delivered < kMinFormatBytes) {
                if (visit != nullptr)
                    visit(context, chunk);
                out = {};
                return WalkStatus::short_format;
            }
            out.format = in.take(chunk.delivered);
            have_format = true;
        } else if (is_tag(id, "data") && (!have_data || data_size == 0)) {
            chunk.role = ChunkRole::samples;
            out.samples = in.take(chunk.delivered);
            data_size = size;
            have_data = true;
        } else {
            chunk.role = is_tag(id, "fmt ") || is_tag(id, "data") ? ChunkRole::ignored : ChunkRole::skipped;
        }
        if (visit != nullptr)
            visit(context, chunk);
        if (have_format && have_data && data_size != 0) {
            if (data_at < end)
                return WalkStatus::found;
            out = {};
            return WalkStatus::data_at_end;
        }
        pos = std::uint64_t{data_at} + size + (size & 1u);
    }
    out = {};
    return have_format ? WalkStatus::no_data : WalkStatus::no_format;
}

bool dsfindchunks(std::span<const std::uint8_t> stream, WaveChunks& out) noexcept
{
    return walk_chunks(stream, out) == WalkStatus::found;
}

std::span<const std::uint8_t> buffer_format(std::span<const std::uint8_t> chunk,
                                            std::array<std::uint8_t, kWaveFormatBytes>& scratch) noexcept
{
    scratch.fill(0);
    if (chunk.size() < kMinFormatBytes)
        return {};
    if (chunk.size() < kWaveFormatBytes) {
        // A format of 14 to 17 bytes ends before cbSize, or within it: what the buffer
        // would read there belongs to the next chunk. The copy's cbSize is 0.
        std::copy_n(chunk.begin(), std::min<std::size_t>(chunk.size(), 16), scratch.begin());
        return scratch;
    }
    ByteCursor in(chunk);
    const std::uint16_t tag = in.u16le();
    in.seek(16);
    const std::uint16_t extra = in.u16le();
    if (in.need(extra))
        return chunk.first(kWaveFormatBytes + extra);
    // A PCM format's cbSize means nothing to the buffer; any other format needs its bytes.
    if (tag != kFormatPcm)
        return {};
    std::copy_n(chunk.begin(), 16, scratch.begin());
    return scratch;
}

const char* buffer_check_name(BufferCheck c) noexcept
{
    switch (c) {
    case BufferCheck::ok: return "ok";
    case BufferCheck::unreadable: return "unreadable";
    case BufferCheck::format_tag: return "format_tag";
    case BufferCheck::no_channels: return "no_channels";
    case BufferCheck::block_align: return "block_align";
    case BufferCheck::rate: return "rate";
    case BufferCheck::size: return "size";
    }
    return "?";
}

BufferCheck check_buffer(std::span<const std::uint8_t> format, std::uint32_t buffer_bytes) noexcept
{
    constexpr std::uint16_t kFormatFloat = 3;
    constexpr std::uint16_t kFormatExtensible = 0xFFFE;
    ByteCursor in(format);
    const std::uint16_t tag = in.u16le();
    const std::uint16_t channels = in.u16le();
    const std::uint32_t rate = in.u32le();
    in.u32le();  // bytes a second: a secondary buffer does not check it
    const std::uint16_t block_align = in.u16le();
    in.u16le();  // bits per sample
    if (!in.ok())
        return BufferCheck::unreadable;
    if (tag != kFormatPcm && tag != kFormatFloat && tag != kFormatExtensible)
        return BufferCheck::format_tag;
    if (channels == 0)
        return BufferCheck::no_channels;
    if (block_align == 0)
        return BufferCheck::block_align;
    if (rate < kMinFrequency || rate > kMaxFrequency)
        return BufferCheck::rate;
    if (buffer_bytes < kMinBufferBytes || buffer_bytes > kMaxBufferBytes)
        return BufferCheck::size;
    return BufferCheck::ok;
}

LoadStep prepare_load(std::span<std::uint8_t> file, LoadRequest& out) noexcept
{
    out = LoadRequest{};
    out.walk = walk_chunks(unscramble(file), out.chunks);
    if (out.walk != WalkStatus::found)
        return LoadStep::no_chunks;
    out.desc.flags = kSecondaryFlags;
    out.desc.buffer_bytes = static_cast<std::uint32_t>(out.chunks.samples.size());
    out.desc.format = buffer_format(out.chunks.format, out.scratch);
    return out.desc.format.empty() ? LoadStep::unsafe_format : LoadStep::ready;
}

}  // namespace quorvel::sound
