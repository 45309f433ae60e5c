// pe_exports.cpp -- export names from a PE file: every offset checked against the file.
//
// The file: a DOS header whose +0x3C gives the "PE\0\0" signature, a COFF header (section
// count at +2, optional header size at +16) and the optional header (magic 0x10B for PE32,
// 0x20B for PE32+, the data directories at +96 or +112 of it), then the section table
// (40 bytes a section: virtual size, virtual address, raw size and raw offset at +8..+20).
// The export directory (data directory 0) gives the DLL's name at +12, the count of names
// at +24 and the table of their addresses at +32; all of these are image addresses,
// turned into file offsets through the section that holds them.
#include "win32/pe_exports.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace quorvel::test {
namespace {

class PeFile {
public:
    explicit PeFile(std::vector<std::uint8_t> bytes) : b_(std::move(bytes)) {}

    std::optional<std::uint32_t> u16(std::size_t at) const
    {
        if (at > b_.size() || b_.size() - at < 2)
            return std::nullopt;
        return static_cast<std::uint32_t>(b_[at] | (b_[at + 1] << 8));
    }

    std::optional<std::uint32_t> u32(std::size_t at) const
    {
        const auto lo = u16(at), hi = u16(at + 2);
        if (!lo || !hi)
            return std::nullopt;
        return *lo | (*hi << 16);
    }

    std::optional<std::string> text(std::size_t at) const
    {
        std::string out;
        for (; at < b_.size(); ++at) {
            if (b_[at] == 0)
                return out;
            out += static_cast<char>(b_[at]);
        }
        return std::nullopt;
    }

    std::size_t size() const noexcept { return b_.size(); }

private:
    std::vector<std::uint8_t> b_;
};

struct Section {
    std::uint32_t address, span, raw_size, raw_offset;
};

std::optional<std::size_t> file_offset(const std::vector<Section>& sections, std::uint32_t rva)
{
    for (const Section& s : sections)
        if (rva >= s.address && rva - s.address < s.span) {
            const std::uint32_t into = rva - s.address;
            if (into >= s.raw_size)
                return std::nullopt;
            return static_cast<std::size_t>(s.raw_offset) + into;
        }
    return std::nullopt;
}

PeExports fail(const char* why)
{
    PeExports out;
    out.error = why;
    return out;
}

}  // namespace

PeExports read_pe_exports(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail("cannot open the file");
    const PeFile f{std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};

    const auto pe = f.u32(0x3C);
    if (!pe || f.u32(*pe) != 0x00004550u)
        return fail("no PE signature");
    const std::size_t coff = *pe + 4;
    const auto section_count = f.u16(coff + 2);
    const auto optional_size = f.u16(coff + 16);
    const std::size_t optional = coff + 20;
    const auto magic = f.u16(optional);
    if (!section_count || !optional_size || !magic || (*magic != 0x10B && *magic != 0x20B))
        return fail("no PE32 or PE32+ optional header");

    PeExports out;
    out.wide = *magic == 0x20B;
    const std::size_t directories = optional + (out.wide ? 112 : 96);
    const auto export_rva = f.u32(directories);
    if (!export_rva || *export_rva == 0)
        return fail("no export directory");

    std::vector<Section> sections;
    for (std::uint32_t i = 0; i < *section_count; ++i) {
        const std::size_t at = optional + *optional_size + 40 * static_cast<std::size_t>(i);
        const auto vsize = f.u32(at + 8), address = f.u32(at + 12), raw_size = f.u32(at + 16),
                   raw_offset = f.u32(at + 20);
        if (!vsize || !address || !raw_size || !raw_offset)
            return fail("section table cut short");
        sections.push_back({*address, *vsize > *raw_size ? *vsize : *raw_size, *raw_size, *raw_offset});
    }

    const auto dir = file_offset(sections, *export_rva);
    if (!dir)
        return fail("export directory outside every section");
    const auto name_rva = f.u32(*dir + 12), count = f.u32(*dir + 24), table_rva = f.u32(*dir + 32);
    if (!name_rva || !count || !table_rva || *count > f.size() / 4)
        return fail("export directory cut short");
    const auto name_at = file_offset(sections, *name_rva);
    const auto dll_name = name_at ? f.text(*name_at) : std::nullopt;
    if (!dll_name)
        return fail("the DLL name lies outside the file");
    out.dll_name = *dll_name;

    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto entry = file_offset(sections, *table_rva + 4 * i);
        const auto rva = entry ? f.u32(*entry) : std::nullopt;
        const auto at = rva ? file_offset(sections, *rva) : std::nullopt;
        const auto name = at ? f.text(*at) : std::nullopt;
        if (!name)
            return fail("an export name lies outside the file");
        out.names.insert(*name);
    }
    return out;
}

}  // namespace quorvel::test
