// qvx_writer.cpp -- PCP streams and QVX containers for tests: containers come from the
// container writer, with damage added on request.
#include "support/qvx_writer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "common/byte_cursor.h"
#include "number_words.h"
#include "pcp/container_writer.h"
#include "support/pack_writer.h"

namespace quorvel::test {
// Converts between hex text and bytes, and builds PCP streams and QVX containers in memory. A
// stream is assembled field by field here, while a container comes from the library's writer and
// is then patched: magic, count, gap and offset table, in that order. The table comes last so that
// replacement offsets are stored as given, without the gap added.
Bytes from_hex(std::string_view hex)
{
    Bytes out;
    // -1 means that no first digit is waiting. Blanks do not reset it, so "4 1" still gives the
    // byte 41.
    int high = -1;
    for (const char c : hex) {
        if (c == ' ' || c == '\n' || c == '\t')
            continue;
        const int d = words::hex_digit(c);
        if (d < 0)
            throw std::invalid_argument("not a hex digit: " + std::string(1, c));
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + d));
            high = -1;
        }
    }
    if (high >= 0)
        throw std::invalid_argument("odd number of hex digits");
    return out;
}

std::string to_hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const std::uint8_t b : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

Bytes pcp_stream(std::string_view tag, std::int32_t w, std::int32_t h, std::uint32_t first_record,
                 const Bytes& body, std::optional<std::int32_t> length)
{
    if (tag.size() != 4)
        throw std::invalid_argument("a tag has four characters");
    Bytes out(tag.begin(), tag.end());
    // The fixed part is 19 bytes: four each for tag, length, width and height, and three for the
    // first-record offset. A 5-byte body therefore gives a length of 24.
    const auto size = static_cast<std::uint32_t>(19 + body.size());
    append_u32le(out, length ? static_cast<std::uint32_t>(*length) : size);
    append_u32le(out, static_cast<std::uint32_t>(w));
    append_u32le(out, static_cast<std::uint32_t>(h));
    // Only the low 24 bits are stored, lowest byte first: 0x13 becomes 13 00 00.
    for (int i = 0; i < 3; ++i)
        out.push_back(static_cast<std::uint8_t>(first_record >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes build_qvx(const std::vector<Bytes>& members, const QvxLayout& layout)
{
    const std::vector<pcp::MemberBytes> views(members.begin(), members.end());
    Bytes out(pcp::container_bytes(views));
    // The buffer is sized before writing, and the writer must report filling exactly that many
    // bytes; an empty size counts as a refusal.
    if (out.empty() || pcp::write_container(views, out) != out.size())
        throw std::length_error("a container too large to write");
    // What a well-formed container would not hold: another magic or count, another
    // table, bytes between the table and the members.
    std::copy_n(layout.magic, 4, out.begin());
    // Tests whether a count was given, not its value, so a count of 0 can be written too.
    if (layout.count)
        store_u32le(&out[4], static_cast<std::uint32_t>(*layout.count));
    const std::size_t table = 8;
    // With two members the table fills bytes 8 to 15, so the gap opens at 16. Each offset then
    // grows by the gap to follow its member: with a gap of 4, 16 becomes 20.
    if (layout.gap > 0) {
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(table + 4 * members.size()), layout.gap, 0xEE);
        for (std::size_t i = 0; i < members.size(); ++i)
            store_u32le(&out[table + 4 * i], load_u32le(&out[table + 4 * i]) + static_cast<std::uint32_t>(layout.gap));
    }
    // An empty list keeps the writer's table; otherwise one offset per member is required, because
    // the loop replaces every entry.
    if (!layout.offsets.empty()) {
        if (layout.offsets.size() != members.size())
            throw std::invalid_argument("a replacement table has one offset per member");
        for (std::size_t i = 0; i < members.size(); ++i)
            store_u32le(&out[table + 4 * i], static_cast<std::uint32_t>(layout.offsets[i]));
    }
    return out;
}

}  // namespace quorvel::test
