// qvx_writer.h -- PCP streams and QVX containers for tests, including damaged ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::test {

using Bytes = std::vector<std::uint8_t>;

// Bytes from hexadecimal text: pairs of digits, blanks anywhere ("51 56 30 30").
// Throws std::invalid_argument on anything else.
Bytes from_hex(std::string_view hex);

// Hexadecimal text of bytes, pairs separated by one blank ("51 56 30 30").
std::string to_hex(const Bytes& bytes);

// A PCP stream: the 19-byte header (tag, length, W, H, first-record offset) and the body.
// Without `length`, the length field holds the stream's real size.
Bytes pcp_stream(std::string_view tag, std::int32_t w, std::int32_t h, std::uint32_t first_record,
                 const Bytes& body, std::optional<std::int32_t> length = std::nullopt);

struct QvxLayout {
    const char* magic = "ZUvo";
    std::optional<std::int32_t> count;   // written in place of the number of members
    std::vector<std::int32_t> offsets;   // when not empty, one a member, written in place of the real table
    std::size_t gap = 0;                 // bytes of 0xEE between the table and the first member
};

// The whole container: magic, count, offset table, then the members one after another.
Bytes build_qvx(const std::vector<Bytes>& members, const QvxLayout& layout = {});

}  // namespace quorvel::test
