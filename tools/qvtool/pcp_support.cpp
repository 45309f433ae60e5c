// pcp_support.cpp -- reading, checking and describing PCP streams for qvtool.
#include "pcp_support.h"

#include <algorithm>

#include "common/byte_cursor.h"
#include "pack/pack.h"

namespace quorvel::qvtool {
namespace {

// Turns the status codes of the PCP reader and checker into sentences with a file offset, and
// loads and draws streams for the commands. load_checked_stream reads a stream, checks it, then
// fills the caller's header. When the read fails, read_fault goes back to the file for the bytes
// it quotes; when the check fails, stream_fault takes them from the stream in memory. draw_stream
// expects a stream that has already passed these checks.
std::uint32_t u24_at(std::span<const std::uint8_t> s, std::size_t at)
{
    ByteCursor in(s);
    in.seek(at);
    return in.u24le();
}

// Signed, so that a field with its top bit set shows as the negative number the loaders see: four
// bytes of 0xFF give -1.
std::int32_t i32_at(std::span<const std::uint8_t> s, std::size_t at)
{
    ByteCursor in(s);
    in.seek(at);
    return in.i32le();
}

std::string offset_text(std::size_t at) { return "offset " + std::to_string(at); }

// The bytes the file holds at `offset`, up to `count` (none when it cannot be read).
Bytes bytes_at(const std::string& file, std::int32_t offset, std::int32_t count)
{
    // `count` must not be negative, since the cast would turn it into a huge size.
    Bytes b(static_cast<std::size_t>(count));
    const std::int32_t got = pack::read_file_at(file.c_str(), b.data(), count, offset);
    // A short read shrinks the buffer to what came, so read_fault can tell from the size whether
    // the tag is whole.
    b.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return b;
}

}  // namespace

std::string tag_text(std::span<const std::uint8_t> bytes)
{
    // span::first needs a count within the span, hence the minimum: a 2-byte stream gives a
    // 2-character tag.
    return printable(bytes.first(std::min<std::size_t>(bytes.size(), 4)));
}

const char* layout_words(pcp::Layout layout)
{
    switch (layout) {
    case pcp::Layout::rows_fill: return "row by row, fill runs (a complete image)";
    case pcp::Layout::columns_fill: return "column by column, fill runs (a complete image)";
    case pcp::Layout::rows_skip: return "row by row, skip runs (a difference image)";
    case pcp::Layout::columns_skip: return "column by column, skip runs (a difference image)";
    }
    return "?";
}

// The first digit tells skip runs (1) from fill runs (0), the second columns (1) from rows (0).
const char* layout_tag(pcp::Layout layout)
{
    switch (layout) {
    case pcp::Layout::rows_fill: return "QV00";
    case pcp::Layout::columns_fill: return "QV01";
    case pcp::Layout::rows_skip: return "QV10";
    case pcp::Layout::columns_skip: return "QV11";
    }
    return "?";
}

// `at` counts from the start of the stream and is used unshifted to look into `s`; `base` is added
// only in the final text. With base 100 and at 8 the message says offset 108.
std::string stream_fault(std::span<const std::uint8_t> s, pcp::Status status, std::size_t at, std::size_t base)
{
    std::string what;
    switch (status) {
    case pcp::Status::ok: what = "sound"; break;
    case pcp::Status::short_header:
        what = "the stream ends after " + bytes_text(s.size()) + ", inside its 19-byte header";
        break;
    case pcp::Status::unknown_tag:
        what = "the tag '" + tag_text(s) + "' is none of the layouts QV00, QV01, QV10, QV11";
        break;
    case pcp::Status::bad_size:
        // The width lies at 8 and the height at 12, so `at` both names the field and finds its
        // value.
        what = std::string(at == 8 ? "the width " : "the height ") + std::to_string(i32_at(s, at)) + " is below 1";
        break;
    case pcp::Status::too_large:
        what = "the image is " + std::to_string(i32_at(s, 8)) + " x " + std::to_string(i32_at(s, 12)) +
               ", more than " + std::to_string(pcp::kMaxPixels) + " pixels";
        break;
    case pcp::Status::chain_inside_item:
        what = "the chain offset " + std::to_string(u24_at(s, at)) +
               " lands inside the header or the record that holds it";
        break;
    case pcp::Status::chain_backwards:
        what = "the chain offset " + std::to_string(u24_at(s, at)) + " lands on or before the record that holds it";
        break;
    case pcp::Status::run_overrun: {
        pcp::StreamHeader hd;
        pcp::read_header(s, hd);
        const bool fill = hd.layout == pcp::Layout::rows_fill || hd.layout == pcp::Layout::columns_fill;
        // A fill record has one byte ahead of its 3-byte run length, a skip record starts with the
        // length. For a record at 19 the length is bytes 20 to 22 in a fill layout and 19 to 21 in
        // a skip layout.
        what = std::string("the ") + (fill ? "fill" : "skip") + " run of " + std::to_string(u24_at(s, fill ? at + 1 : at)) +
               " pixels in the record here reaches beyond the last pixel";
        break;
    }
    case pcp::Status::truncated:
        what = "the stream ends after " + bytes_text(s.size()) + ", before the items from here cover the picture";
        break;
    }
    return offset_text(base + at) + ": " + what;
}

// The status carries no position, so the first 8 bytes are read again: the tag, then the length
// field. `at` starts out on the length field, and the tag faults move it back to the tag.
std::string read_fault(const std::string& file, std::int32_t offset, pcp::ReadStatus status)
{
    const Bytes head = bytes_at(file, offset, 8);
    const std::size_t o = static_cast<std::size_t>(offset);
    std::string what;
    std::size_t at = o + 4;
    switch (status) {
    case pcp::ReadStatus::ok: return "read";
    case pcp::ReadStatus::cannot_open: return "cannot open it";
    case pcp::ReadStatus::short_field:
        // At offset 100, 3 bytes left in the file are reported at 100 (tag cut), 6 bytes left at
        // 104 (length field cut).
        at = head.size() < 4 ? o : o + 4;
        what = head.size() < 4 ? "the file ends inside the tag" : "the file ends inside the length field";
        break;
    case pcp::ReadStatus::tag_refused:
        at = o;
        what = "the tag '" + tag_text(head) + "' lies outside QV00 to QV99, which the loaders take";
        break;
    case pcp::ReadStatus::no_memory:
    case pcp::ReadStatus::no_length: {
        const std::int32_t length = i32_at(head, 4);
        // Both statuses share this text, and the field itself picks the wording: 0 or less names
        // no stream, 1 or more is a size that could not be allocated.
        what = length <= 0 ? "the length field holds " + std::to_string(length) + ", which names no stream"
                           : "cannot allocate " + bytes_text(static_cast<std::uint64_t>(length)) + " for the stream";
        break;
    }
    case pcp::ReadStatus::beyond_file:
        what = "the length field claims " + bytes_text(static_cast<std::uint32_t>(i32_at(head, 4))) +
               ", more than the file holds from offset " + std::to_string(o);
        break;
    case pcp::ReadStatus::out_of_reach:
        what = "the stream would reach beyond the file positions the loaders' 32-bit offsets reach";
        break;
    }
    return offset_text(at) + ": " + what;
}

// `header` is filled only after both the read and the check have passed, which relies on fail not
// returning.
Bytes load_checked_stream(const std::string& file, std::int32_t offset, const std::string& what,
                          pcp::StreamHeader& header)
{
    pcp::StreamBuffer buffer;
    const pcp::ReadStatus r = pcp::read_stream(file.c_str(), offset, buffer);
    if (r != pcp::ReadStatus::ok)
        fail(what + ": " + read_fault(file, offset, r));
    const auto stream = buffer.bytes();
    pcp::StreamFacts facts;
    const pcp::Status s = pcp::check_stream(stream, facts);
    if (s != pcp::Status::ok)
        fail(what + ": " + stream_fault(stream, s, facts.at, static_cast<std::size_t>(offset)));
    pcp::read_header(stream, header);
    // A copy, because `buffer` ends with this function and `stream` only looks into it.
    return Bytes(stream.begin(), stream.end());
}

void draw_stream(Picture& picture, std::span<const std::uint8_t> stream)
{
    // The stream is drawn over what the picture already holds, so a difference image needs the
    // picture it was stored against to be there first.
    const pcp::Status s = pcp::pcp_decode(picture.plane(), {0, 0}, stream);
    if (s != pcp::Status::ok)
        fail("the stream passed the loaders' checks and still could not be drawn");
}

}  // namespace quorvel::qvtool
