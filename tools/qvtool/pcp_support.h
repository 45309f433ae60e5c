// pcp_support.h -- PCP streams as qvtool reads and describes them, through the plug-in's
// own loader code.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "pcp/codec.h"
#include "pcp/files.h"
#include "tool.h"

namespace quorvel::qvtool {

// The four characters of a tag, as text ("QV01"); bytes that are not printable as \xNN.
std::string tag_text(std::span<const std::uint8_t> bytes);

// "column by column, fill runs (a complete image)".
const char* layout_words(pcp::Layout layout);
const char* layout_tag(pcp::Layout layout);

// Why a stream was refused, as "offset <n>: <what>", the offset counted from
// byte 0 of the file (`base` is where the stream starts in it).
std::string stream_fault(std::span<const std::uint8_t> stream, pcp::Status status, std::size_t at, std::size_t base);

// Why the loaders would not read the stream at `offset` of the file, in the same form.
std::string read_fault(const std::string& file, std::int32_t offset, pcp::ReadStatus status);

// The stream at `offset` of the file, read as the loaders read it (tag, length field, that
// many bytes) and checked as they check it before drawing; refused streams fail with
// "<file>: offset <n>: ...". `what` names it in messages (the file, or "file member 3").
Bytes load_checked_stream(const std::string& file, std::int32_t offset, const std::string& what,
                          pcp::StreamHeader& header);

// Draws a checked stream onto the picture, which must have its size.
void draw_stream(Picture& picture, std::span<const std::uint8_t> stream);

}  // namespace quorvel::qvtool
