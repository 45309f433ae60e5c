// pack_reading.h -- a DPMX or DPM2 pack as qvtool's pack commands read it: its header, its
// entries and their names, and the lookups the plug-in makes.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "file_names.h"
#include "pack/pack_format.h"
#include "tool.h"

namespace quorvel::qvtool {

// One entry as list and extract show it, in either format.
struct Listed {
    std::string path;             // DPMX: the stored name; DPM2: folder + name
    std::string folder;           // DPM2 only
    std::string name;             // DPM2: the name after the folder; DPMX: as path
    bool name_ends = true;        // DPMX: the name ends within its field
    bool strings_ok = true;       // DPM2: name and folder ids name strings of the table
    std::uint16_t flags = 0;      // DPM2
    std::int64_t offset = 0;      // from the data area, as stored
    std::int64_t length = 0;
    std::int64_t start = 0;       // file position of its first byte
    bool in_file = false;         // every byte lies in the file
    pack::Dpm2Member state = pack::Dpm2Member::ok;  // DPM2: why its bytes cannot serve
};

class PackFile {
public:
    PackFile(const std::string& path, std::int64_t base) : path_(path), base_(base)
    {
        require_input(path);
        f_ = std::fopen(path.c_str(), "rb");
        if (f_ == nullptr)
            fail(path + ": cannot read it");
        std::error_code ec;
        const std::uintmax_t file_bytes = std::filesystem::file_size(files::path_of(path), ec);
        size_ = ec ? 0 : static_cast<std::int64_t>(file_bytes);
        const std::string where = path + ": offset " + std::to_string(base) + ": ";
        std::uint8_t bytes[pack::kDpm2HeaderBytes] = {};
        const std::size_t got = read_at(base, bytes);
        if (got < pack::kHeaderBytes)
            fail(where + "the file ends inside the 16-byte pack header");
        if (pack::read_dpm2_header(bytes, dpm2_)) {
            format_ = pack::PackFormat::dpm2;
            if (got < pack::kDpm2HeaderBytes)
                fail(where + "the file ends inside the 32-byte DPM2 header");
            check_dpm2(where);
            read_strings();
        } else if (pack::read_pack_header(std::span<const std::uint8_t, pack::kHeaderBytes>(bytes, pack::kHeaderBytes),
                                          header_)) {
            format_ = pack::PackFormat::dpmx;
        } else {
            fail(where + "no \"DPMX\" or \"DPM2\" magic: no pack begins here" +
                 (base == 0 ? " (--offset gives where a pack behind other data begins; 'pack find' finds it)" : ""));
        }
    }
    ~PackFile() { std::fclose(f_); }
    PackFile(const PackFile&) = delete;
    PackFile& operator=(const PackFile&) = delete;

    bool dpm2() const noexcept { return format_ == pack::PackFormat::dpm2; }
    std::int32_t entry_count() const noexcept { return dpm2() ? dpm2_.entry_count : header_.entry_count; }
    std::int64_t data_start() const noexcept { return base_ + (dpm2() ? dpm2_.data_area : header_.data_offset); }
    std::int64_t entry_at(std::int32_t i) const noexcept
    {
        const std::size_t header = dpm2() ? pack::kDpm2HeaderBytes : pack::kHeaderBytes;
        return base_ + static_cast<std::int64_t>(header + pack::kEntryBytes * static_cast<std::size_t>(i));
    }
    const pack::Dpm2Header& dpm2_header() const noexcept { return dpm2_; }

    // The entries up to the first the file does not hold whole.
    std::vector<Listed> entries()
    {
        std::vector<Listed> out;
        for (std::int32_t i = 0; i < entry_count(); ++i) {
            std::array<std::uint8_t, pack::kEntryBytes> e{};
            if (read_at(entry_at(i), e) != e.size())
                break;
            out.push_back(dpm2() ? listed_dpm2(e) : listed_dpmx(e));
        }
        return out;
    }

    std::size_t read_at(std::int64_t pos, std::span<std::uint8_t> into)
    {
#if defined(_WIN32)
        if (pos < 0 || _fseeki64(f_, pos, SEEK_SET) != 0)
#else
        if (pos < 0 || fseeko(f_, static_cast<off_t>(pos), SEEK_SET) != 0)
#endif
            return 0;
        return std::fread(into.data(), 1, into.size(), f_);
    }

private:
    void check_dpm2(const std::string& where)
    {
        const pack::Dpm2Header& h = dpm2_;
        switch (pack::check_dpm2_header(h, size_ - base_)) {
        case pack::Dpm2HeaderCheck::ok: return;
        case pack::Dpm2HeaderCheck::negative_count: fail(where + "+4: the entry count " + std::to_string(h.entry_count) + " is below 0");
        case pack::Dpm2HeaderCheck::entries_outside:
            fail(where + "+8: the string table at " + std::to_string(h.string_table) + " does not follow the " +
                 std::to_string(h.entry_count) + " entries (the file cannot hold them)");
        case pack::Dpm2HeaderCheck::strings_outside:
            fail(where + "+12: the data area at " + std::to_string(h.data_area) + " begins before the string table at " +
                 std::to_string(h.string_table));
        case pack::Dpm2HeaderCheck::beyond_file:
            fail(where + "+12: the data area at " + std::to_string(h.data_area) + " lies beyond the end of the file");
        }
    }

    void read_strings()
    {
        // The header check has put the table inside the file.
        strings_.resize(static_cast<std::size_t>(dpm2_.data_area - dpm2_.string_table));
        if (read_at(base_ + dpm2_.string_table, strings_) != strings_.size())
            fail(path_ + ": cannot read the string table");
    }

    void place(Listed& l) const
    {
        l.start = data_start() + l.offset;
        l.in_file = l.offset >= 0 && l.length >= 0 && l.start >= 0 && l.start + l.length <= size_;
    }

    Listed listed_dpmx(std::span<const std::uint8_t, pack::kEntryBytes> bytes) const
    {
        const pack::DirectoryEntry e = pack::read_directory_entry(bytes);
        Listed l;
        l.path = l.name = std::string(e.name.begin(), e.name.end());
        l.name_ends = e.name_ends;
        l.offset = e.offset;
        l.length = e.length;
        place(l);
        return l;
    }

    Listed listed_dpm2(std::span<const std::uint8_t, pack::kEntryBytes> bytes) const
    {
        const pack::Dpm2Entry e = pack::read_dpm2_entry(bytes);
        Listed l;
        std::string_view name, folder;
        l.strings_ok = pack::dpm2_string(strings_, e.name, name) && pack::dpm2_string(strings_, e.folder, folder);
        l.name = name;
        l.folder = folder;
        l.path = l.folder + l.name;
        l.flags = e.flags;
        l.state = pack::check_dpm2_member(e, size_ - data_start());
        // Beyond int64 the entry is damaged all the same; the listing shows no such value.
        l.offset = e.offset > static_cast<std::uint64_t>(INT32_MAX) ? -1 : static_cast<std::int64_t>(e.offset);
        l.length = e.size > static_cast<std::uint64_t>(INT32_MAX) ? -1 : static_cast<std::int64_t>(e.size);
        place(l);
        return l;
    }

    std::string path_;
    std::int64_t base_;
    std::FILE* f_ = nullptr;
    std::int64_t size_ = 0;
    pack::PackFormat format_ = pack::PackFormat::none;
    pack::PackHeader header_;
    pack::Dpm2Header dpm2_;
    Bytes strings_;
};

// The base offset --offset gives (default 0).
std::int64_t base_offset(const Args& a);

// Why a script could never read this entry, or "" when it can.
std::string unreachable(const Listed& e, const std::vector<Listed>& before, bool dpm2);

// The entry the plug-in reads for `request`, or entries.size().
std::size_t lookup(const std::vector<Listed>& entries, const std::string& request, bool dpm2);

}  // namespace quorvel::qvtool
