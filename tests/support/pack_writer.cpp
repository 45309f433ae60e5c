// pack_writer.cpp -- DPMX packs for tests.
#include "support/pack_writer.h"

#include <cstring>

namespace quorvel::test {

void append_u32le(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::vector<std::uint8_t> build_pack(const std::vector<PackMember>& members, const PackLayout& layout)
{
    std::vector<std::uint8_t> out(layout.prefix_bytes, layout.prefix_fill);
    const std::uint32_t directory = 16u + 32u * static_cast<std::uint32_t>(members.size());
    const std::uint32_t data_area = directory + layout.data_gap;
    out.insert(out.end(), layout.magic, layout.magic + 4);
    append_u32le(out, data_area);
    append_u32le(out, static_cast<std::uint32_t>(layout.entry_count >= 0 ? layout.entry_count
                                                                         : static_cast<std::int32_t>(members.size())));
    append_u32le(out, 0);
    std::uint32_t at = 0;
    for (const auto& m : members) {
        std::uint8_t name[24] = {};
        std::memcpy(name, m.name.data(), m.name.size() < 24 ? m.name.size() : 24);
        out.insert(out.end(), name, name + 24);
        append_u32le(out, at);
        append_u32le(out, static_cast<std::uint32_t>(m.data.size()));
        at += static_cast<std::uint32_t>(m.data.size());
    }
    out.insert(out.end(), layout.data_gap, 0);
    for (const auto& m : members)
        out.insert(out.end(), m.data.begin(), m.data.end());
    return out;
}

}  // namespace quorvel::test
