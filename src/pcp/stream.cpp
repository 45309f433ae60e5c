// stream.cpp -- PCP image streams: the format, its header and the codec's state.
//
// Stream layout (integers little-endian):
//   +0   4  tag: "QV00" rows/fill, "QV01" columns/fill, "QV10" rows/skip, "QV11" columns/skip
//   +4   4  int32 length of the whole stream, header included (decoding does not consult it)
//   +8   4  int32 W, the image width          +12  4  int32 H, the image height
//   +16  3  u24 offset of the first run record from byte 0 of the stream; 0 when there is none
//   +19     body: items one after another, each a literal byte or a run record
// Fill record, 7 bytes: pixel value, u24 run length, u24 offset of the next record (0: none).
// Skip record, 6 bytes: u24 run length, u24 offset of the next record (0: none).
// The chain of offsets says which body bytes begin records; every other byte is a literal,
// the value of the next pixel. A fill run repeats its value; a skip run leaves the
// destination's pixels as they are (difference images, stored against a reference area).
//
// Pixels are numbered n = 0 .. W*H - 1 in scan order: row by row (x = n mod W, y = n div W)
// or column by column (x = n div H, y = n mod H). A run goes straight on across the end of
// a row or column.
//
// The encoder stores every maximal run of at least 8 equal pixels (fill) or of at least 7
// pixels equal to the reference (skip) as one record, and every other pixel as a literal,
// items back to back. A record is shorter than the pixels it stands for, so a stream never
// exceeds W*H + 19 bytes, and W*H <= 16,777,196 keeps every length and offset within 24 bits.
//
// The decoder walks the stream twice: once to check it, once to draw. Between the two
// walks nothing needs checking any more, and a damaged stream draws nothing at all rather
// than half a picture. The check follows the items the picture needs and no further:
// literals run up to the next record of the chain (or to the end of the picture when the
// chain has ended), a chain offset must lie at or beyond the end of the item that holds it,
// a run must end within the picture, and every item must lie within the delivered bytes.
// Column layouts are drawn through bands of whole columns that a transpose moves onto the
// plane (ColumnBands, decode.cpp), so that the items are copied and filled as for rows.
//
// The savers' lengths of all four layouts are counted without encoding (stream_lengths,
// lengths.cpp):
// a length follows from how many scan positions end seven equal bits in a row.
#include "pcp/codec.h"

#include <algorithm>

#include "common/byte_cursor.h"
#include "pcp/codec_detail.h"
#include "pcp/files.h"

namespace quorvel::pcp {
namespace {

PcpState g_state;

}  // namespace

using detail::is_fill;
using detail::kFillRecordBytes;
using detail::kSkipRecordBytes;

const char* status_name(Status s) noexcept
{
    switch (s) {
    case Status::ok: return "ok";
    case Status::short_header: return "short_header";
    case Status::unknown_tag: return "unknown_tag";
    case Status::bad_size: return "bad_size";
    case Status::too_large: return "too_large";
    case Status::chain_inside_item: return "chain_inside_item";
    case Status::chain_backwards: return "chain_backwards";
    case Status::run_overrun: return "run_overrun";
    case Status::truncated: return "truncated";
    }
    return "?";
}

bool layout_of_tag(std::uint32_t tag, Layout& out) noexcept
{
    switch (tag) {
    case kTagRowsFill: out = Layout::rows_fill; return true;
    case kTagColumnsFill: out = Layout::columns_fill; return true;
    case kTagRowsSkip: out = Layout::rows_skip; return true;
    case kTagColumnsSkip: out = Layout::columns_skip; return true;
    default: return false;
    }
}

Status read_header(std::span<const std::uint8_t> stream, StreamHeader& out, std::size_t* at) noexcept
{
    const auto refuse = [at](Status s, std::size_t field) {
        if (at != nullptr)
            *at = field;
        return s;
    };
    ByteCursor in(stream);
    if (!in.need(kHeaderBytes))
        return refuse(Status::short_header, stream.size());
    StreamHeader hd;
    const std::uint32_t tag = in.u32le();
    hd.length = in.i32le();
    hd.width = in.i32le();
    hd.height = in.i32le();
    hd.first_record = in.u24le();
    if (!layout_of_tag(tag, hd.layout))
        return refuse(Status::unknown_tag, 0);
    if (hd.width < 1)
        return refuse(Status::bad_size, 8);
    if (hd.height < 1)
        return refuse(Status::bad_size, 12);
    if (std::int64_t{hd.width} * hd.height > kMaxPixels)
        return refuse(Status::too_large, 8);
    out = hd;
    return Status::ok;
}

Status header_size(std::span<const std::uint8_t> stream, std::int32_t& width, std::int32_t& height,
                   std::size_t* at) noexcept
{
    ByteCursor in(stream);
    if (!in.need(kHeaderBytes)) {
        if (at != nullptr)
            *at = stream.size();
        return Status::short_header;
    }
    in.skip(8);
    const std::int32_t w = in.i32le();
    const std::int32_t h = in.i32le();
    if (at != nullptr)
        *at = w < 1 ? 8 : 12;
    if (w < 1 || h < 1)
        return Status::bad_size;
    if (std::int64_t{w} * h > kMaxPixels)
        return Status::too_large;
    width = w;
    height = h;
    return Status::ok;
}

DecodeBound decode_bound(std::span<const std::uint8_t> head) noexcept
{
    StreamHeader hd;
    if (read_header(head, hd) != Status::ok)
        return {};
    // W × H is at most kMaxPixels, so every figure fits easily in 64 bits.
    const std::uint64_t pixels = std::uint64_t(hd.width) * std::uint64_t(hd.height);
    const std::uint64_t record = is_fill(hd.layout) ? kFillRecordBytes : kSkipRecordBytes;
    constexpr std::uint64_t kLastRecordStart = 0xFFFFFFu;  // the largest 24-bit offset
    const std::uint64_t most = pixels + kLastRecordStart + record;
    const std::uint64_t usual = std::min(kHeaderBytes + pixels * record, most);
    return {static_cast<std::size_t>(usual), static_cast<std::size_t>(most)};
}

bool area_on_plane(const AreaView& v, std::int32_t w, std::int32_t h) noexcept
{
    const screen::Plane& p = v.plane;
    return !p.empty() && p.bytes_per_pixel == 1 && w >= 1 && h >= 1 && v.at.x >= 0 && v.at.y >= 0 &&
           std::int64_t{v.at.x} + w <= p.width && std::int64_t{v.at.y} + h <= p.height;
}

Layout layout_of_mode(std::int32_t mode) noexcept
{
    switch (mode) {
    case 0: return Layout::rows_fill;
    case 1: return Layout::columns_fill;
    case 2: return Layout::rows_skip;
    default: return Layout::columns_skip;
    }
}

std::size_t max_stream_bytes(std::int32_t w, std::int32_t h) noexcept
{
    if (w < 1 || h < 1 || std::int64_t{w} * h > kMaxPixels)
        return 0;
    return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) + kHeaderBytes;
}

PcpState& state() noexcept { return g_state; }

void reset_state() noexcept
{
    g_state = PcpState{};
    release_kept_stream();
}

}  // namespace quorvel::pcp
