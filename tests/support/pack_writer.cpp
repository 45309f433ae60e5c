// pack_writer.cpp -- DPMX and DPM2 packs for tests: the pack writers' packs, with damage
// added on request.
#include "support/pack_writer.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>

#include "common/byte_cursor.h"
#include "pack/pack_writer.h"

namespace quorvel::test {

void append_u32le(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

namespace {

std::vector<std::uint8_t> build_dpm2(const std::vector<PackMember>& members, const PackLayout& layout)
{
    std::vector<pack::PackInput> inputs;
    for (const PackMember& m : members)
        inputs.push_back({m.name, m.data});
    pack::Dpm2Options options;
    options.own_name = "data.dpm";
    options.in_executable = layout.prefix_bytes > 0;
    std::vector<std::uint8_t> out(layout.prefix_bytes, layout.prefix_fill);
    const std::size_t size = pack::dpm2_pack_bytes(inputs, options);
    // Growing the vector keeps the prefix already in it, and the writer gets only the part behind
    // it. Both writer calls need the same inputs and options for the size to fit.
    out.resize(layout.prefix_bytes + size);
    if (size == 0 || pack::write_dpm2_pack(inputs, options, std::span(out).subspan(layout.prefix_bytes)) !=
                         pack::WriteStatus::ok)
        throw std::invalid_argument("a DPM2 pack the writer refuses");
    if (layout.entry_count >= 0)
        store_u32le(&out[layout.prefix_bytes + 4], static_cast<std::uint32_t>(layout.entry_count));
    // With a 16-byte prefix, entry 2 has its flags at 16 + 32 + 64 = 112. The bit is OR-ed in so
    // that other flags survive, and an index past the last member changes nothing.
    if (layout.encrypted_entry >= 0 && static_cast<std::size_t>(layout.encrypted_entry) < members.size())
        out[layout.prefix_bytes + 32 + 32 * static_cast<std::size_t>(layout.encrypted_entry)] |= 2;  // flag: encrypted
    return out;
}

}  // namespace

std::vector<std::uint8_t> build_pack(const std::vector<PackMember>& members, const PackLayout& layout)
{
    if (layout.dpm2)
        return build_dpm2(members, layout);
    // The pack writer lays the pack out under stand-in names; each name is then stored
    // as given, so that tests can store names the lookup never finds (or finds twice).
    std::vector<std::string> stand_ins;
    // Index numbers are unique, so duplicate names among the members never reach the writer.
    for (std::size_t i = 0; i < members.size(); ++i)
        stand_ins.push_back(std::to_string(i));
    std::vector<pack::PackInput> inputs;
    for (std::size_t i = 0; i < members.size(); ++i)
        inputs.push_back({stand_ins[i], members[i].data});
    std::vector<std::uint8_t> packed(pack::pack_bytes(inputs));
    if (packed.empty() || pack::write_pack(inputs, packed) != pack::WriteStatus::ok)
        throw std::length_error("a pack too large to write");

    for (std::size_t i = 0; i < members.size(); ++i) {
        std::uint8_t* field = &packed[pack::kHeaderBytes + pack::kEntryBytes * i];
        std::fill_n(field, pack::kEntryNameBytes, 0);
        std::copy_n(members[i].name.begin(), std::min(members[i].name.size(), pack::kEntryNameBytes), field);
    }
    std::copy_n(layout.magic, 4, packed.begin());
    if (layout.entry_count >= 0)
        store_u32le(&packed[8], static_cast<std::uint32_t>(layout.entry_count));
    if (layout.data_gap > 0) {
        // The directory's end follows from the real member count, not from an entry count patched
        // in above. Only the data area's position in the header has to grow by the gap; member
        // offsets count from that area and stay valid.
        const std::size_t directory_end = pack::kHeaderBytes + pack::kEntryBytes * members.size();
        packed.insert(packed.begin() + static_cast<std::ptrdiff_t>(directory_end), layout.data_gap, 0);
        store_u32le(&packed[4], load_u32le(&packed[4]) + layout.data_gap);
    }
    // The prefix comes last so that the patches above can count from the pack's first byte. The
    // stored positions do not include it.
    std::vector<std::uint8_t> out(layout.prefix_bytes, layout.prefix_fill);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

}  // namespace quorvel::test
