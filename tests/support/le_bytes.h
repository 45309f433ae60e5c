// le_bytes.h -- little-endian fields appended to a file the tests build in memory.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvel::test {

inline void put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, v & 0xFFFFu);
    put16(out, v >> 16);
}

}  // namespace quorvel::test
