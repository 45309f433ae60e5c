// fuzz_pack.cpp -- the pack reader over any bytes, DPMX and DPM2 alike.
//
// The input is written as the pack file "p.dpm"; its last byte gives the base offset
// (0 to 63); where no pack starts there, the file is searched as a built game's
// executable. The pack is opened, every entry's own name is requested with a few names
// of its own, and each read must deliver 0 to the count asked for; a DPM2 read never
// more than the member holds. The index parsers also run over the bytes in memory,
// where the sanitizers catch any read outside them.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pack/pack.h"
#include "support/temp_dir.h"

namespace {

using namespace quorvel;

void require(bool ok)
{
    if (!ok)
        std::abort();
}

void read_name(const std::string& name)
{
    std::uint8_t buffer[64];
    for (const std::int32_t offset : {0, 5, -3, 1 << 30}) {
        const std::int32_t got = pack::read_file_at(name.c_str(), buffer, sizeof buffer, offset);
        require(got >= -1 && got <= static_cast<std::int32_t>(sizeof buffer));
        if (got > 0 && pack::state().format == pack::PackFormat::dpm2 && pack::pack_lookup(name.c_str()) == pack::Lookup::found)
            require(got <= pack::state().found_size);
    }
}

// The folder + name of each DPM2 entry whose strings lie in the table, as requests.
std::vector<std::string> dpm2_names(std::span<const std::uint8_t> pack_bytes)
{
    std::vector<std::string> out;
    if (pack_bytes.size() < pack::kDpm2HeaderBytes)
        return out;
    pack::Dpm2Header h;
    if (!pack::read_dpm2_header(pack_bytes.first<pack::kDpm2HeaderBytes>(), h) ||
        pack::check_dpm2_header(h, static_cast<std::int64_t>(pack_bytes.size())) != pack::Dpm2HeaderCheck::ok)
        return out;
    const auto table = pack_bytes.subspan(static_cast<std::size_t>(h.string_table),
                                          static_cast<std::size_t>(h.data_area - h.string_table));
    for (std::int32_t i = 0; i < h.entry_count && i < 64; ++i) {
        const auto e = pack::read_dpm2_entry(
            pack_bytes.subspan(pack::kDpm2HeaderBytes + pack::kDpm2EntryBytes * static_cast<std::size_t>(i))
                .first<pack::kDpm2EntryBytes>());
        std::string_view name, folder;
        if (pack::dpm2_string(table, e.name, name) && pack::dpm2_string(table, e.folder, folder))
            out.push_back(std::string(folder) + std::string(name));
        pack::check_dpm2_member(e, static_cast<std::int64_t>(pack_bytes.size()) - h.data_area);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const test::TempDir dir;
    static const bool entered = [] {
        std::filesystem::current_path(dir.path());
        return true;
    }();
    (void)entered;
    const std::vector<std::uint8_t> file(data, data + size);
    dir.write("p.dpm", file);
    const std::size_t base = size > 0 ? data[size - 1] & 0x3F : 0;

    pack::reset_state();
    pack::pack_open(("p.dpm," + std::to_string(base)).c_str());
    std::vector<std::string> names = {"a", "title.pcp", "SE\\TONE.WAV", "data/walk.qvx", "x/", ""};
    if (base < file.size())
        for (std::string& n : dpm2_names(std::span(file).subspan(base)))
            names.push_back(std::move(n));
    // DPMX names: the entries' name fields, as far as the file holds them.
    for (std::size_t at = base + pack::kHeaderBytes; at + pack::kEntryBytes <= file.size() && names.size() < 80;
         at += pack::kEntryBytes) {
        const auto e = pack::read_directory_entry(std::span(file).subspan(at).first<pack::kEntryBytes>());
        names.emplace_back(e.name.begin(), e.name.end());
    }
    for (const std::string& n : names)
        read_name(n);
    return 0;
}
