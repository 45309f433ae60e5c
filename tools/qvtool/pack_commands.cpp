// pack_commands.cpp -- qvtool pack build, list and extract.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "commands.h"
#include "pack/pack.h"
#include "pack/pack_writer.h"

namespace quorvel::qvtool {
namespace {

std::string name_text(std::span<const std::uint8_t> name) { return printable(name); }

std::span<const std::uint8_t> name_bytes(const std::string& s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

const char* refusal(pack::StoredName rule)
{
    switch (rule) {
    case pack::StoredName::findable: return "";
    case pack::StoredName::empty: return "is empty";
    case pack::StoredName::too_long: return "is longer than the 23 bytes a stored name holds";
    case pack::StoredName::capital_letter:
        return "holds capital letters: the plug-in lower-cases the name a script asks for, so it would never "
               "find this member (--lower-case stores names lower-cased)";
    case pack::StoredName::holds_nul: return "holds a NUL byte";
    }
    return "?";
}

// ---- build -----------------------------------------------------------------------------

constexpr Option kBuildOptions[] = {{"output", 'o', "FILE"},       {"behind", 'b', "FILE"},
                                        {"lower-case", 0, nullptr},    {"quiet", 'q', nullptr},
                                        {"force", 'f', nullptr},       QVTOOL_PROGRESS_OPTIONS};

int run_build(const Args& a)
{
    const std::string output = required_output(a, "the pack");
    if (a.files().empty())
        usage_error("give the files to put into the pack");

    struct Member {
        std::string name;
        std::string file;
        Bytes data;
    };
    std::vector<Member> members;
    for (const std::string& arg : a.files()) {
        const std::size_t eq = arg.find('=');
        Member m;
        if (eq != std::string::npos && eq > 0) {
            m.name = arg.substr(0, eq);
            m.file = arg.substr(eq + 1);
        } else {
            m.file = arg;
            m.name = arg.rfind("./", 0) == 0 ? arg.substr(2) : arg;
        }
        if (a.has("lower-case"))
            for (char& c : m.name)
                c = pack::ascii_lower(c);
        const pack::StoredName rule = pack::check_stored_name(m.name);
        if (rule != pack::StoredName::findable)
            fail(m.file + ": the member name '" + name_text(name_bytes(m.name)) + "' " + refusal(rule));
        for (const Member& other : members)
            if (other.name == m.name)
                fail(m.file + ": the member name '" + m.name + "' is given twice (" + other.file +
                     "); the plug-in would only ever find the first");
        members.push_back(std::move(m));
    }

    std::vector<std::string> read_files;
    for (const Member& m : members)
        read_files.push_back(m.file);
    if (const auto behind = a.value("behind"))
        read_files.push_back(*behind);
    check_output(a, output, read_files, "", {});
    Bytes out;
    if (const auto behind = a.value("behind")) {
        require_input(*behind);
        out = read_input(*behind);
    }
    const std::size_t base = out.size();
    Progress progress("pack build", members.size(), progress_mode(a));
    std::vector<pack::PackInput> inputs;
    for (std::size_t i = 0; i < members.size(); ++i) {
        require_input(members[i].file);
        members[i].data = read_input(members[i].file);
        inputs.push_back({members[i].name, members[i].data});
        progress.step(i + 1, members[i].file);
    }
    const std::size_t size = pack::pack_bytes(inputs, static_cast<std::int64_t>(base));
    if (size == 0)
        fail(output + ": the pack would reach beyond the 2 GiB that the plug-in's reader reaches");
    out.resize(base + size);
    std::size_t at_fault = 0;
    const pack::WriteStatus w = pack::write_pack(inputs, std::span(out).subspan(base), &at_fault);
    if (w != pack::WriteStatus::ok)
        fail(output + ": the pack writer refused " +
             (at_fault < members.size() ? members[at_fault].file : std::string("the pack")) + " (" +
             pack::write_status_name(w) + ")");
    write_output(output, out);
    progress.done();
    report(a, output + "," + std::to_string(base));
    return 0;
}

constexpr const char* kBuildHelp = R"(usage: qvtool pack build -o OUT [-b FILE] [--lower-case] [NAME=]FILE...

Builds a DPMX pack of the files, each stored under NAME, or else under FILE as written
(a leading ./ left out): the name a script passes to a loader. The plug-in finds a
member when the name a script asks for, lower-cased, equals the stored name, so a
stored name is 1 to 23 bytes without the capital letters A to Z, and each is stored
once; other names are refused.

With --behind, OUT holds FILE's bytes first and the pack behind them, as a pack stands
behind a program; the pack then begins at base offset = FILE's size.

The pack holds the header and directory fields the plug-in's reader knows: "DPMX", the
data area's offset and the number of entries; each member's name, data offset and
length (the plug-in reads no length, 'pack list' and 'pack extract' do). Everything
else is zero: header bytes 12 to 15 and each name field behind the name's NUL. The
members' data follows the directory, in the order given.

Prints the text a script passes to zuvo_dpminit or a loader to open the pack:
  game.exe,1048576

Options:
  -o, --output FILE   the file to write
  -b, --behind FILE   write FILE's bytes first, then the pack
      --lower-case    store every name lower-cased
  -f, --force         replace an existing file
  -q, --quiet         print nothing when done
      --progress      a progress line on stderr also when it is not a terminal
      --no-progress   no progress line, also on a terminal
)";

// ---- reading packs -----------------------------------------------------------------

class PackFile {
public:
    PackFile(const std::string& path, std::int64_t base) : path_(path), base_(base)
    {
        require_input(path);
        f_ = std::fopen(path.c_str(), "rb");
        if (f_ == nullptr)
            fail(path + ": cannot read it");
        std::error_code ec;
        const std::uintmax_t file_bytes = std::filesystem::file_size(path, ec);
        size_ = ec ? 0 : static_cast<std::int64_t>(file_bytes);
        std::uint8_t bytes[pack::kHeaderBytes] = {};
        if (read_at(base, bytes) != sizeof bytes)
            fail(path + ": offset " + std::to_string(base) + ": the file ends inside the 16-byte pack header");
        if (!pack::read_pack_header(bytes, header_))
            fail(path + ": offset " + std::to_string(base) + ": no \"DPMX\" magic: no pack begins here" +
                 (base == 0 ? " (--offset gives where a pack behind other data begins)" : ""));
    }
    ~PackFile() { std::fclose(f_); }
    PackFile(const PackFile&) = delete;
    PackFile& operator=(const PackFile&) = delete;

    const pack::PackHeader& header() const noexcept { return header_; }
    std::int64_t size() const noexcept { return size_; }
    std::int64_t data_start() const noexcept { return base_ + header_.data_offset; }
    std::int64_t entry_at(std::int32_t i) const noexcept
    {
        return base_ + static_cast<std::int64_t>(pack::kHeaderBytes + pack::kEntryBytes * static_cast<std::size_t>(i));
    }

    // The entries up to the first the file does not hold whole.
    std::vector<std::array<std::uint8_t, pack::kEntryBytes>> entries()
    {
        std::vector<std::array<std::uint8_t, pack::kEntryBytes>> out;
        for (std::int32_t i = 0; i < header_.entry_count; ++i) {
            std::array<std::uint8_t, pack::kEntryBytes> e{};
            if (read_at(entry_at(i), e) != e.size())
                break;
            out.push_back(e);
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
    std::string path_;
    std::int64_t base_;
    std::FILE* f_ = nullptr;
    std::int64_t size_ = 0;
    pack::PackHeader header_;
};

std::int64_t base_offset(const Args& a)
{
    const auto o = a.value("offset");
    return o ? parse_number("--offset", *o, 0, INT32_MAX) : 0;
}

// Why a script could never read this entry, or "" when it can.
std::string unreachable(const pack::DirectoryEntry& e, const std::vector<pack::DirectoryEntry>& before)
{
    if (!e.name_ends)
        return "never found: the name fills its field, with no NUL";
    const std::string name(e.name.begin(), e.name.end());
    const pack::StoredName rule = pack::check_stored_name(name);
    if (rule == pack::StoredName::capital_letter)
        return "never found: capital letters in the stored name";
    if (rule == pack::StoredName::empty)
        return "never found: an empty name";
    for (std::size_t j = 0; j < before.size(); ++j)
        if (before[j].name_ends && std::equal(before[j].name.begin(), before[j].name.end(), e.name.begin(), e.name.end()))
            return "never found: entry " + std::to_string(j) + " has the same name";
    return "";
}

// ---- list ------------------------------------------------------------------------------

constexpr Option kListOptions[] = {{"offset", 0, "N"}};

int run_list(const Args& a)
{
    if (a.files().size() != 1)
        usage_error("give one pack to list");
    const std::string file = a.files()[0];
    const std::int64_t base = base_offset(a);
    PackFile pack(file, base);
    const auto raw = pack.entries();
    int status = 0;
    std::printf("%s: DPMX pack at base offset %lld, %d entries, data area at offset %lld (a script opens it as %s,%lld)\n",
                file.c_str(), static_cast<long long>(base), pack.header().entry_count,
                static_cast<long long>(pack.data_start()), file.c_str(), static_cast<long long>(base));
    if (!raw.empty())
        std::printf("  %5s %10s %10s  %s\n", "entry", "offset", "length", "name");
    std::vector<pack::DirectoryEntry> seen;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const pack::DirectoryEntry e = pack::read_directory_entry(raw[i]);
        std::string note = unreachable(e, seen);
        const std::int64_t start = pack.data_start() + e.offset;
        if (e.offset < 0 || e.length < 0 || start < 0 || start + e.length > pack.size()) {
            note += std::string(note.empty() ? "" : "; ") + "damaged: its bytes are not all in the file";
            status = 1;
        }
        std::printf("  %5zu %10d %10d  %s%s%s\n", i, e.offset, e.length, name_text(e.name).c_str(),
                    note.empty() ? "" : "  ", note.c_str());
        seen.push_back(e);
    }
    if (static_cast<std::int64_t>(raw.size()) < pack.header().entry_count) {
        std::printf("  damaged: offset %lld: the directory ends with the file after %zu of %d entries\n",
                    static_cast<long long>(pack.entry_at(static_cast<std::int32_t>(raw.size()))), raw.size(),
                    pack.header().entry_count);
        status = 1;
    }
    if (pack.header().entry_count < 0) {
        std::printf("  damaged: offset %lld: the entry count %d is below 0\n", static_cast<long long>(base + 8),
                    pack.header().entry_count);
        status = 1;
    }
    return status;
}

constexpr const char* kListHelp = R"(usage: qvtool pack list [--offset N] FILE

Lists the directory of a DPMX pack: the header's entry count and data area, and each
entry's data offset, length and name, with a note on every entry a script could never
read (capital letters in its stored name, a name that fills its field, a name an
earlier entry has) and on every entry whose bytes are not all in the file. The exit
status is 1 when the directory or some entry is damaged.

Options:
      --offset N   the base offset: where the pack begins in the file (the number
                   behind the comma of the text a script opens it with; default 0)
)";

// ---- extract ---------------------------------------------------------------------------

// True when `name` is a relative path that stays inside the folder it is written to.
bool safe_path(const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = name.find('/', start);
        const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

constexpr Option kExtractOptions[] = {{"offset", 0, "N"},       {"directory", 'C', "DIR"}, {"force", 'f', nullptr},
                                      {"quiet", 'q', nullptr},  QVTOOL_PROGRESS_OPTIONS};

int run_extract(const Args& a)
{
    if (a.files().empty())
        usage_error("give the pack to extract from");
    const std::string file = a.files()[0];
    const std::vector<std::string> requested(a.files().begin() + 1, a.files().end());
    const std::int64_t base = base_offset(a);
    const std::filesystem::path dir = a.value("directory").value_or(".");
    PackFile pack(file, base);
    const auto raw = pack.entries();
    std::vector<pack::DirectoryEntry> entries;
    for (const auto& r : raw)
        entries.push_back(pack::read_directory_entry(r));

    // Each requested name is looked up as the plug-in looks it up: lower-cased, the first
    // entry of that name.
    std::vector<std::size_t> chosen;
    if (requested.empty()) {
        std::vector<pack::DirectoryEntry> before;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::string note = unreachable(entries[i], before);
            before.push_back(entries[i]);
            if (note.find("same name") != std::string::npos) {
                warn(file + ": entry " + std::to_string(i) + " is left out: " + note);
                continue;
            }
            chosen.push_back(i);
        }
    } else {
        for (const std::string& want : requested) {
            std::string lower = want;
            for (char& c : lower)
                c = pack::ascii_lower(c);
            std::size_t found = entries.size();
            for (std::size_t i = 0; i < entries.size() && found == entries.size(); ++i)
                if (entries[i].name_ends && std::equal(entries[i].name.begin(), entries[i].name.end(), lower.begin(),
                                                       lower.end()))
                    found = i;
            if (found == entries.size())
                fail(file + ": the pack holds no member the plug-in would find as '" + want + "'");
            chosen.push_back(found);
        }
    }

    // Existing files are replaced only with --force; the pack itself never.
    for (const std::size_t i : chosen)
        if (safe_path(std::string(entries[i].name.begin(), entries[i].name.end())))
            check_output(a, (dir / std::string(entries[i].name.begin(), entries[i].name.end())).string(), {file}, "", {});
    Progress progress("pack extract", chosen.size(), progress_mode(a));
    std::size_t done = 0;
    for (const std::size_t i : chosen) {
        const pack::DirectoryEntry& e = entries[i];
        const std::string name(e.name.begin(), e.name.end());
        const std::string what = file + ": entry " + std::to_string(i) + " '" + name_text(e.name) + "'";
        if (!safe_path(name))
            fail(what + ": the name is no path inside the output folder (absolute, or with empty, . or .. parts)");
        const std::int64_t start = pack.data_start() + e.offset;
        if (e.offset < 0 || e.length < 0 || start < 0 || start + e.length > pack.size())
            fail(what + ": offset " + std::to_string(pack.entry_at(static_cast<std::int32_t>(i)) + 24) + ": " +
                 bytes_text(static_cast<std::uint32_t>(e.length)) + " at data offset " + std::to_string(e.offset) +
                 " are not all in the file");
        Bytes data(static_cast<std::size_t>(e.length));
        if (pack.read_at(start, data) != data.size())
            fail(what + ": cannot read its bytes");
        const std::filesystem::path target = dir / name;
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        write_output(target.string(), data);
        progress.step(++done, name);
    }
    progress.done();
    report(a, std::to_string(done) + (done == 1 ? " member" : " members") + " written into " + dir.string());
    return 0;
}

constexpr const char* kExtractHelp = R"(usage: qvtool pack extract [--offset N] [-C DIR] FILE [NAME...]

Writes the members of a DPMX pack to files under their stored names, in DIR (default:
the current folder), making folders as the names need; each member's length is taken
from the directory. With NAMEs, only the members the plug-in would read for those
names (lower-cased, the first entry of the name); without, every member, except entries
that an earlier one of the same name hides. A name that is no path inside DIR
(absolute, or with empty, . or .. parts) is refused.

Options:
      --offset N        the base offset: where the pack begins in the file (default 0)
  -C, --directory DIR   the folder to write into
  -f, --force           replace existing files
  -q, --quiet           print nothing when done
      --progress        a progress line on stderr also when it is not a terminal
      --no-progress     no progress line, also on a terminal
)";

constexpr Command kCommands[] = {
    {"pack", "build", "a DPMX pack from files, optionally behind other data", kBuildHelp, kBuildOptions, run_build},
    {"pack", "list", "the directory of a DPMX pack", kListHelp, kListOptions, run_list},
    {"pack", "extract", "members of a DPMX pack as files", kExtractHelp, kExtractOptions, run_extract},
};

}  // namespace

std::span<const Command> pack_commands() { return kCommands; }

}  // namespace quorvel::qvtool
