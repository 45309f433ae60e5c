// codec.h -- PCP image streams: the encoder, the decoder and the difference reference position.
//
// A stream is a run-length coded picture of W × H one-byte pixels in one of four layouts
// (stream.cpp describes the bytes). Both directions address pixels through a screen::Plane:
// a host screen's plane and its current position, or a packed plane over a slot buffer
// at (0, 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "screen/plane.h"

namespace quorvel::pcp {

enum class Layout : std::int32_t {
    rows_fill = 0,     // "QV00": row by row, fill runs
    columns_fill = 1,  // "QV01": column by column, fill runs
    rows_skip = 2,     // "QV10": row by row, skip runs (difference image)
    columns_skip = 3,  // "QV11": column by column, skip runs (difference image)
};

constexpr std::size_t kHeaderBytes = 19;
// The largest W × H whose streams keep every length and offset within 24 bits.
constexpr std::int32_t kMaxPixels = 16777196;

// Tags as little-endian int32 values.
constexpr std::uint32_t kTagRowsFill = 0x30305651u;     // "QV00"
constexpr std::uint32_t kTagColumnsFill = 0x31305651u;  // "QV01"
constexpr std::uint32_t kTagRowsSkip = 0x30315651u;     // "QV10"
constexpr std::uint32_t kTagColumnsSkip = 0x31315651u;  // "QV11"

// Why a stream was refused; nothing is drawn for any value but ok.
enum class Status : std::int32_t {
    ok = 0,
    short_header,       // fewer than 19 bytes
    unknown_tag,        // not one of the four layout tags
    bad_size,           // W or H below 1
    too_large,          // W × H above kMaxPixels
    chain_inside_item,  // a chain offset lands inside the header or the record holding it
    chain_backwards,    // a chain offset lands on or before the start of the record holding it
    run_overrun,        // a run reaches beyond pixel W × H - 1
    truncated,          // the stream ends before its items cover W × H pixels
};

const char* status_name(Status s) noexcept;

struct StreamHeader {
    Layout layout = Layout::rows_fill;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t length = 0;          // the length field; decoding does not consult it
    std::uint32_t first_record = 0;   // 0 when the stream holds no record
};

// The layout of a tag; false for any other value.
bool layout_of_tag(std::uint32_t tag, Layout& out) noexcept;

// Reads and checks the header (size, tag, W and H). The body is not looked at. For a
// refused header, `at` (when given) receives the offset of the field at fault (the
// stream's size when it is shorter than a header).
Status read_header(std::span<const std::uint8_t> stream, StreamHeader& out, std::size_t* at = nullptr) noexcept;

// Reads W and H from the header whatever its tag, with the size checks read_header makes,
// for a loader that sizes a picture by a header whose layout it does not draw. For a
// refused size, `at` (when given) receives 8 for a width below 1 and 12 otherwise (the
// stream's size when it is shorter than a header).
Status header_size(std::span<const std::uint8_t> stream, std::int32_t& width, std::int32_t& height,
                   std::size_t* at = nullptr) noexcept;

// What the check of a stream found.
struct StreamFacts {
    std::size_t records = 0;     // run records the picture uses
    std::size_t literals = 0;    // literal bytes the picture uses
    std::size_t run_pixels = 0;  // pixels the records stand for
    // A sound stream: the offset just behind the last item the picture needs. A refused
    // one: the offset of what is at fault (the header field; the link field holding a
    // bad chain offset; the record whose run overruns; the item the stream ends inside).
    std::size_t at = 0;
};

// How many bytes pcp_decode can read of a stream, from its header alone (the first
// kHeaderBytes bytes, or all of a shorter stream), so that a loader never reads or
// allocates more than the stream could need, whatever its length field says:
// - `usual`: when every record stands for at least one pixel, each pixel costs at most one
//   record, so W × H pixels need at most 19 + W × H × the record size (7 fill, 6 skip);
// - `most`: records of length 0 are accepted too, so records may follow one another for
//   as long as their offsets fit in 24 bits; the last one begins below 2^24, and at most
//   W × H literals follow it: W × H + 2^24 - 1 + the record size. At least `usual`.
// Both are kHeaderBytes for a header pcp_decode refuses (it reads nothing further).
struct DecodeBound {
    std::size_t usual = kHeaderBytes;
    std::size_t most = kHeaderBytes;
};

DecodeBound decode_bound(std::span<const std::uint8_t> head) noexcept;

// A stream that check_stream() has passed, with its header. Only the check makes one, and
// pcp_decode_checked takes nothing else, so no stream is drawn unchecked. It refers to the
// bytes it was made from, which must stay as they are while it is in use.
class CheckedStream {
public:
    std::span<const std::uint8_t> bytes() const noexcept { return bytes_; }
    const StreamHeader& header() const noexcept { return header_; }

private:
    CheckedStream(std::span<const std::uint8_t> bytes, const StreamHeader& header) noexcept
        : bytes_(bytes), header_(header)
    {
    }
    friend Status check_stream(std::span<const std::uint8_t> stream, StreamFacts& facts,
                               std::optional<CheckedStream>& checked) noexcept;

    std::span<const std::uint8_t> bytes_;
    StreamHeader header_;
};

// Checks the whole stream as pcp_decode would before drawing: header, chain and runs.
// The third form hands a sound stream back as a CheckedStream (and leaves `checked`
// empty for a refused one).
Status check_stream(std::span<const std::uint8_t> stream) noexcept;
Status check_stream(std::span<const std::uint8_t> stream, StreamFacts& facts) noexcept;
Status check_stream(std::span<const std::uint8_t> stream, StreamFacts& facts,
                    std::optional<CheckedStream>& checked) noexcept;

// Draws the stream onto `dst` with the image's top-left pixel at `at`. The stream is
// checked first and nothing is drawn unless it is sound. Pixels that fall off the plane
// are not written; skip runs leave the plane's pixels as they are; bytes behind the last
// item the picture needs are ignored, and so is the length field.
Status pcp_decode(const screen::Plane& dst, screen::Point at, std::span<const std::uint8_t> stream) noexcept;

// As pcp_decode, for a stream that check_stream() has passed: it is drawn without being
// checked again.
void pcp_decode_checked(const screen::Plane& dst, screen::Point at, const CheckedStream& stream) noexcept;

// One area's pixels as the encoder reads them: a plane and the area's top-left pixel.
struct AreaView {
    screen::Plane plane;
    screen::Point at;
};

// True when the w × h area lies wholly on its plane (an 8-bit plane, w and h at least 1).
bool area_on_plane(const AreaView& area, std::int32_t w, std::int32_t h) noexcept;

// The mode's layout: 0, 1 and 2 as numbered, 3 and every other value the column skip layout.
Layout layout_of_mode(std::int32_t mode) noexcept;

// The largest stream of a w × h image: w × h + 19 bytes; 0 when w or h is below 1 or
// w × h is above kMaxPixels.
std::size_t max_stream_bytes(std::int32_t w, std::int32_t h) noexcept;

// Encodes the w × h area in the layout of `mode` into `out` and returns the stream's
// length. The skip layouts compare the area pixel for pixel with the w × h area of
// `reference` (the fill layouts ignore it). Allocates nothing. Returns 0, writing nothing,
// when w or h is below 1, w × h is above kMaxPixels, the area (or for the skip layouts the
// reference area) does not lie wholly on its plane, or `out` holds fewer than
// max_stream_bytes(w, h) bytes.
std::size_t pcp_encode(const AreaView& area, const AreaView& reference, std::int32_t w, std::int32_t h,
                       std::int32_t mode, std::span<std::uint8_t> out) noexcept;

// The lengths pcp_encode gives the w × h area in modes 0 to 3, found by counting, without
// writing a stream. The skip layouts' lengths are 0 unless `with_skip` is set and the
// reference area lies wholly on its plane; all four are 0 when pcp_encode refuses the area.
struct StreamLengths {
    std::size_t of_mode[4] = {};
};

StreamLengths stream_lengths(const AreaView& area, const AreaView& reference, std::int32_t w, std::int32_t h,
                             bool with_skip) noexcept;

// The difference reference position: the top-left pixel of the reference area that the
// savers' skip layouts compare against, on the screen being saved.
struct PcpState {
    screen::Point reference;
};

PcpState& state() noexcept;
void reset_state() noexcept;

}  // namespace quorvel::pcp
