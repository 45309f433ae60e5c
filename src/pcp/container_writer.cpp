// container_writer.cpp -- writing QVX containers.
#include "pcp/container_writer.h"

#include <cstring>

#include "common/byte_cursor.h"
#include "pcp/container.h"

namespace quorvel::pcp {
namespace {

constexpr std::uint64_t kReach = INT32_MAX;  // the largest offset the table holds
constexpr std::size_t kFixedBytes = 8;       // magic and count

}  // namespace

std::size_t container_bytes(std::span<const MemberBytes> members) noexcept
{
    if (members.size() > (kReach - kFixedBytes) / 4)
        return 0;
    std::uint64_t total = kFixedBytes + 4 * std::uint64_t{members.size()};
    // Loaders read a member only when its last byte lies at an int32 position.
    for (const MemberBytes& m : members) {
        if (m.size() > kReach - total)
            return 0;
        total += m.size();
    }
    return static_cast<std::size_t>(total);
}

std::size_t write_container(std::span<const MemberBytes> members, std::span<std::uint8_t> out) noexcept
{
    const std::size_t size = container_bytes(members);
    if (size == 0 || out.size() < size)
        return 0;
    std::uint8_t* o = out.data();
    store_u32le(o, kContainerMagic);
    store_u32le(o + 4, static_cast<std::uint32_t>(members.size()));
    std::size_t at = kFixedBytes + 4 * members.size();
    for (std::size_t i = 0; i < members.size(); ++i) {
        store_u32le(o + kFixedBytes + 4 * i, static_cast<std::uint32_t>(at));
        if (!members[i].empty())
            std::memcpy(o + at, members[i].data(), members[i].size());
        at += members[i].size();
    }
    return size;
}

}  // namespace quorvel::pcp
