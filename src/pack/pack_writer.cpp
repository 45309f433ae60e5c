// pack_writer.cpp -- writing DPMX packs.
#include "pack/pack_writer.h"

#include <cstring>

#include "common/byte_cursor.h"

namespace quorvel::pack {

const char* write_status_name(WriteStatus s) noexcept
{
    switch (s) {
    case WriteStatus::ok: return "ok";
    case WriteStatus::bad_name: return "bad_name";
    case WriteStatus::duplicate_name: return "duplicate_name";
    case WriteStatus::too_large: return "too_large";
    case WriteStatus::short_buffer: return "short_buffer";
    }
    return "?";
}

std::size_t pack_bytes(std::span<const PackInput> members, std::int64_t base_offset) noexcept
{
    constexpr std::uint64_t kReach = INT32_MAX;
    if (base_offset < 0 || static_cast<std::uint64_t>(base_offset) > kReach)
        return 0;
    // Each step stays below 2^32 + 2^31, so nothing below can wrap.
    std::uint64_t total = static_cast<std::uint64_t>(base_offset) + kHeaderBytes;
    if (members.size() > (kReach - total) / kEntryBytes)
        return 0;
    total += kEntryBytes * members.size();
    for (const PackInput& m : members) {
        if (m.data.size() > kReach - total)
            return 0;
        total += m.data.size();
    }
    return static_cast<std::size_t>(total - static_cast<std::uint64_t>(base_offset));
}

WriteStatus write_pack(std::span<const PackInput> members, std::span<std::uint8_t> out, std::size_t* member) noexcept
{
    const auto refuse = [member](WriteStatus s, std::size_t i) {
        if (member != nullptr)
            *member = i;
        return s;
    };
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (check_stored_name(members[i].name) != StoredName::findable)
            return refuse(WriteStatus::bad_name, i);
        for (std::size_t j = 0; j < i; ++j)
            if (members[j].name == members[i].name)
                return refuse(WriteStatus::duplicate_name, i);
    }
    const std::size_t size = pack_bytes(members);
    if (size == 0)
        return refuse(WriteStatus::too_large, members.size());
    if (out.size() < size)
        return refuse(WriteStatus::short_buffer, members.size());

    std::uint8_t* o = out.data();
    const std::size_t data_area = kHeaderBytes + kEntryBytes * members.size();
    std::memset(o, 0, data_area);
    store_u32le(o, kPackMagic);
    store_u32le(o + 4, static_cast<std::uint32_t>(data_area));
    store_u32le(o + 8, static_cast<std::uint32_t>(members.size()));
    std::size_t at = 0;  // the next member's offset in the data area
    for (std::size_t i = 0; i < members.size(); ++i) {
        const PackInput& m = members[i];
        std::uint8_t* entry = o + kHeaderBytes + kEntryBytes * i;
        std::memcpy(entry, m.name.data(), m.name.size());
        store_u32le(entry + kEntryNameBytes, static_cast<std::uint32_t>(at));
        store_u32le(entry + kEntryNameBytes + 4, static_cast<std::uint32_t>(m.data.size()));
        if (!m.data.empty())
            std::memcpy(o + data_area + at, m.data.data(), m.data.size());
        at += m.data.size();
    }
    return WriteStatus::ok;
}

}  // namespace quorvel::pack
