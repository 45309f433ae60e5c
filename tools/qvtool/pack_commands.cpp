// pack_commands.cpp -- qvtool pack build, list, extract and find, for DPMX and DPM2 packs.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "commands.h"
#include "file_names.h"
#include "member_names.h"
#include "pack_reading.h"
#include "shift_jis.h"
#include "pack/pack_format.h"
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

// How member names are written: --names utf-8 or shift-jis; without it, build stores the
// names as given and list and extract read each name as UTF-8 where it is, else as
// Shift-JIS where it is (the interpreter's own packer stores a Japanese Windows's names so).
enum class Names { as_found, utf8, shift_jis };

Names names_of(const Args& a)
{
    const auto n = a.value("names");
    if (!n)
        return Names::as_found;
    if (*n == "utf-8")
        return Names::utf8;
    if (*n == "shift-jis")
        return Names::shift_jis;
    usage_error("--names is utf-8 or shift-jis, not '" + *n + "'");
}

// A stored name as text (UTF-8), or false when it is no text of the encoding.
bool member_text(const std::string& stored, Names names, std::string& text)
{
    if (names != Names::shift_jis && not_utf8_at(stored).empty()) {
        text = stored;
        return true;
    }
    return names != Names::utf8 && shift_jis_to_utf8(stored, text);
}

// A name as list and messages show it: its text, or its bytes escaped where it is none.
std::string shown_name(const std::string& stored, Names names)
{
    std::string text;
    return name_text(name_bytes(member_text(stored, names, text) ? text : stored));
}

// ---- build -----------------------------------------------------------------------------

// The writer's refusals that the checks before it leave possible, in words.
const char* write_refusal(pack::WriteStatus w)
{
    switch (w) {
    case pack::WriteStatus::ok: return "";
    case pack::WriteStatus::bad_name: return "a name the plug-in could never find";
    case pack::WriteStatus::duplicate_name: return "a name stored twice, of which the plug-in finds only the first";
    case pack::WriteStatus::too_large: return "the pack would reach beyond the 2 GiB the plug-in's reader reaches";
    case pack::WriteStatus::short_buffer: return "too little room for the pack";
    case pack::WriteStatus::name_past_16: return "a name of 16 bytes or more, which the older runtime never finds";
    }
    return "the pack cannot be written";
}

constexpr Option kBuildOptions[] = {{"output", 'o', "FILE"},     {"behind", 'b', "FILE"}, {"format", 0, "FORMAT"},
                                    {"lower-case", 0, nullptr}, {"names", 0, "ENCODING"},  {"force", 'f', nullptr},
                                    {"quiet", 'q', nullptr},
                                    QVTOOL_PROGRESS_OPTIONS};

pack::PackFormat build_format(const Args& a)
{
    const std::string f = a.value("format").value_or("dpm2");
    if (f == "dpm2")
        return pack::PackFormat::dpm2;
    if (f == "dpmx")
        return pack::PackFormat::dpmx;
    usage_error("--format is dpm2 or dpmx, not '" + f + "'");
}

// Why a DPM2 pack cannot hold a member stored under `path`, or "" when it can.
std::string dpm2_refusal(const std::string& path)
{
    switch (pack::check_dpm2_path(path)) {
    case pack::StoredName::findable: return "";
    case pack::StoredName::empty: return "has no name after its last folder";
    case pack::StoredName::too_long:
        return "is longer than the " + std::to_string(pack::kMaxDpm2NameLength) + " bytes a request may have";
    case pack::StoredName::holds_nul: return "holds a NUL byte";
    case pack::StoredName::capital_letter: break;
    }
    return "?";
}

int run_build(const Args& a)
{
    const std::string output = required_output(a, "the pack");
    const pack::PackFormat format = build_format(a);
    const Names names = names_of(a);
    const bool dpm2 = format == pack::PackFormat::dpm2;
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
        if (names == Names::shift_jis) {
            std::string stored;
            if (!utf8_to_shift_jis(m.name, stored))
                fail(m.file + ": the member name '" + name_text(name_bytes(m.name)) +
                     "' holds a character Shift-JIS lacks, so a script written in it could never ask for it");
            m.name = stored;
        } else if (std::any_of(m.name.begin(), m.name.end(), [](char c) { return (c & 0x80) != 0; }) &&
                   names == Names::as_found) {
            warn(m.file + ": the member name '" + name_text(name_bytes(m.name)) +
                 "' is stored as UTF-8, which a script finds when its own text is UTF-8; a script in Shift-JIS (the "
                 "editor's own encoding) asks for other bytes: give --names shift-jis to store it so");
        }
        if (dpm2) {
            // Stored as the runtime looks it up: lower-cased, '/' between folders.
            const std::string why = dpm2_refusal(m.name);
            if (!why.empty())
                fail(m.file + ": the member name '" + shown_name(m.name, names) + "' " + why);
            m.name = pack::dpm2_stored_path(m.name);
        } else {
            if (a.has("lower-case"))
                for (char& c : m.name)
                    c = pack::ascii_lower(c);
            const pack::StoredName rule = pack::check_stored_name(m.name);
            if (rule != pack::StoredName::findable)
                fail(m.file + ": the member name '" + shown_name(m.name, names) + "' " + refusal(rule));
            if (m.name.size() >= 16)
                fail(m.file + ": the member name '" + shown_name(m.name, names) +
                     "' has 16 bytes or more: the older runtime's writer keeps only 15, so it could never find "
                     "this member (a DPM2 pack, the default, holds longer names)");
        }
        for (const Member& other : members)
            if (other.name == m.name)
                fail(m.file + ": the member name '" + shown_name(m.name, names) + "' is given twice (" + other.file +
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
    std::string own_name = files::name_of(files::path_of(output).filename());
    for (char& c : own_name)
        c = pack::ascii_lower(c);
    pack::Dpm2Options options;
    options.own_name = own_name;
    options.in_executable = base > 0;
    const std::size_t size = dpm2 ? pack::dpm2_pack_bytes(inputs, options, static_cast<std::int64_t>(base))
                                  : pack::pack_bytes(inputs, static_cast<std::int64_t>(base));
    if (size == 0)
        fail(output + ": the pack would reach beyond the 2 GiB that the plug-in's reader reaches");
    out.resize(base + size);
    std::size_t at_fault = 0;
    const auto into = std::span(out).subspan(base);
    const pack::WriteStatus w = dpm2 ? pack::write_dpm2_pack(inputs, options, into, &at_fault)
                                     : pack::write_pack(inputs, into, &at_fault, true);
    if (w != pack::WriteStatus::ok)
        fail(output + ": the pack writer refused " +
             (at_fault < members.size() ? members[at_fault].file : std::string("the pack")) + ": " +
             write_refusal(w));
    write_output(output, out);
    progress.done();
    report(a, output + "," + std::to_string(base));
    return 0;
}

constexpr const char* kBuildHelp = R"(usage: qvtool pack build -o OUT [-b FILE] [--format dpm2|dpmx] [--lower-case] [--names ENCODING] [NAME=]FILE...

Builds a pack of the files, each stored under NAME, or else under FILE as written (a
leading ./ left out): the name a script passes to a loader. A script's names are bytes
of its own text: --names shift-jis stores each name in Shift-JIS, as a script written
in the editor's own encoding asks for it (and as the interpreter's packer on a Japanese
Windows stores it); without it names are stored as given, in UTF-8, which is what a
script in UTF-8 asks for, with a warning for each name beyond ASCII.

DPM2 (the default) is what the interpreter's current runtime and its pack-switching
command read. Each name is stored lower-cased with '\' turned into '/', split into its
folder (up to the last '/') and the name behind it, as the runtime looks members up;
names equal once stored so are refused as given twice. Seed and salt are 0 and no member
is encrypted. A name is at most 259 bytes and has a name part after its last folder.

DPMX (--format dpmx) is the older runtime's format. The plug-in finds a member when the
name a script asks for, lower-cased, equals the stored name, so a stored name has no
capital letters A to Z (--lower-case stores names lower-cased), and it has at most 15
bytes: the older writer marks bytes 16 to 19 of each entry with FF FF FF FF over the
name, as this one does too, so the older runtime never finds a longer name. The header
holds "DPMX", the data area's offset and the number of entries; each entry the name, its
data offset and length; everything else is zero.

With --behind, OUT holds FILE's bytes first and the pack behind them, as a pack stands
behind a program; the pack then begins at base offset = FILE's size. The members' data
follows the pack's index, in the order given.

Prints the text a script passes to zuvo_dpminit or a loader to open the pack:
  game.exe,1048576

Options:
  -o, --output FILE     the file to write
  -b, --behind FILE     write FILE's bytes first, then the pack
      --format FORMAT   dpm2 (the default) or dpmx
      --lower-case      DPMX: store every name lower-cased (DPM2 always does)
      --names ENCODING  shift-jis: store the names in Shift-JIS; utf-8: as given,
                        without a warning
  -f, --force           replace an existing file
  -q, --quiet           print nothing when done
      --progress        a progress line on stderr also when it is not a terminal
      --no-progress     no progress line, also on a terminal
)";

// ---- list ------------------------------------------------------------------------------

constexpr Option kListOptions[] = {{"offset", 0, "N"}, {"names", 0, "ENCODING"}};

int run_list(const Args& a)
{
    if (a.files().size() != 1)
        usage_error("give one pack to list");
    const std::string file = a.files()[0];
    const std::int64_t base = base_offset(a);
    const Names names = names_of(a);
    PackFile pack(file, base);
    const bool dpm2 = pack.dpm2();
    const auto entries = pack.entries();
    int status = 0;
    std::printf("%s: %s pack at base offset %lld, %d entries, data area at offset %lld (a script opens it as %s,%lld)\n",
                file.c_str(), dpm2 ? "DPM2" : "DPMX", static_cast<long long>(base), pack.entry_count(),
                static_cast<long long>(pack.data_start()), file.c_str(), static_cast<long long>(base));
    if (!entries.empty()) {
        if (dpm2)
            std::printf("  %5s %10s %10s %6s  %s\n", "entry", "offset", "length", "flags", "name");
        else
            std::printf("  %5s %10s %10s  %s\n", "entry", "offset", "length", "name");
    }
    std::vector<Listed> seen;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Listed& e = entries[i];
        std::string note = unreachable(e, seen, dpm2);
        const bool damaged = dpm2 ? e.state == pack::Dpm2Member::too_large || e.state == pack::Dpm2Member::beyond_file
                                  : !e.in_file;
        if (damaged || (dpm2 && !e.strings_ok)) {
            if (damaged)
                note += std::string(note.empty() ? "" : "; ") + "damaged: its bytes are not all in the file";
            status = 1;
        }
        const std::string name = shown_name(e.path, names);
        if (dpm2)
            std::printf("  %5zu %10lld %10lld   %04x  %s%s%s\n", i, static_cast<long long>(e.offset),
                        static_cast<long long>(e.length), e.flags, name.c_str(), note.empty() ? "" : "  ", note.c_str());
        else
            std::printf("  %5zu %10lld %10lld  %s%s%s\n", i, static_cast<long long>(e.offset),
                        static_cast<long long>(e.length), name.c_str(), note.empty() ? "" : "  ", note.c_str());
        seen.push_back(e);
    }
    if (static_cast<std::int64_t>(entries.size()) < pack.entry_count()) {
        std::printf("  damaged: offset %lld: the directory ends with the file after %zu of %d entries\n",
                    static_cast<long long>(pack.entry_at(static_cast<std::int32_t>(entries.size()))), entries.size(),
                    pack.entry_count());
        status = 1;
    }
    if (pack.entry_count() < 0) {
        std::printf("  damaged: offset %lld: the entry count %d is below 0\n", static_cast<long long>(base + 8),
                    pack.entry_count());
        status = 1;
    }
    return status;
}

constexpr const char* kListHelp = R"(usage: qvtool pack list [--offset N] [--names ENCODING] FILE

Lists the index of a DPMX or DPM2 pack: its format, the entry count and data area, and
each entry's data offset, length and name (DPM2: its flags, and the name with its
folder), with a note on every entry a script could never read (DPMX: capital letters in
its stored name, a name that fills its field; DPM2: an encrypted or compressed member,
which the plug-in leaves to the disk; both: a name an earlier entry has) and on every
entry whose bytes are not all in the file. The exit status is 1 when the index or some
entry is damaged. A name shows as its text, read as UTF-8 where it is that and else as
Shift-JIS where it is that; other bytes show as \xNN.

Options:
      --offset N          the base offset: where the pack begins in the file (the
                          number behind the comma of the text a script opens it with;
                          default 0)
      --names ENCODING    read every name as utf-8, or as shift-jis
)";

// ---- extract ---------------------------------------------------------------------------

constexpr Option kExtractOptions[] = {{"offset", 0, "N"},      {"directory", 'C', "DIR"}, {"names", 0, "ENCODING"},
                                      {"force", 'f', nullptr},
                                      {"quiet", 'q', nullptr}, QVTOOL_PROGRESS_OPTIONS};

int run_extract(const Args& a)
{
    if (a.files().empty())
        usage_error("give the pack to extract from");
    const std::string file = a.files()[0];
    const std::vector<std::string> requested(a.files().begin() + 1, a.files().end());
    const std::int64_t base = base_offset(a);
    const std::string dir = a.value("directory").value_or(".");
    const Names names = names_of(a);
    PackFile pack(file, base);
    const bool dpm2 = pack.dpm2();
    const auto entries = pack.entries();

    // Each requested name is looked up as the plug-in looks it up; without names, every
    // entry a script can read is taken.
    std::vector<std::size_t> chosen;
    if (requested.empty()) {
        std::vector<Listed> before;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::string note = unreachable(entries[i], before, dpm2);
            before.push_back(entries[i]);
            if (note.find("same name") != std::string::npos || (dpm2 && !note.empty())) {
                warn(file + ": entry " + std::to_string(i) + " is left out: " + note);
                continue;
            }
            chosen.push_back(i);
        }
    } else {
        for (const std::string& want : requested) {
            // A name from the command line is UTF-8 text: in Shift-JIS it is other bytes.
            std::string in_shift_jis;
            std::size_t found = names == Names::shift_jis ? entries.size() : lookup(entries, want, dpm2);
            if (found == entries.size() && names != Names::utf8 && utf8_to_shift_jis(want, in_shift_jis))
                found = lookup(entries, in_shift_jis, dpm2);
            if (found == entries.size())
                fail(file + ": the pack holds no member the plug-in would find as '" + want + "'");
            if (dpm2 && entries[found].state != pack::Dpm2Member::ok &&
                entries[found].state != pack::Dpm2Member::too_large &&
                entries[found].state != pack::Dpm2Member::beyond_file)
                fail(file + ": entry " + std::to_string(found) + " '" + shown_name(entries[found].path, names) +
                     "': " + unreachable(entries[found], {}, dpm2));
            chosen.push_back(found);
        }
    }

    // Every member is checked before the first is written, so a refusal leaves nothing.
    std::vector<std::string> texts(entries.size());
    for (const std::size_t i : chosen) {
        const Listed& e = entries[i];
        const std::string what = file + ": entry " + std::to_string(i) + " '" + shown_name(e.path, names) + "'";
        if (!member_text(e.path, names, texts[i]))
            fail(what + ": the name is no " +
                 (names == Names::utf8 ? "UTF-8" : names == Names::shift_jis ? "Shift-JIS" : "UTF-8 or Shift-JIS") +
                 " text" + (not_utf8_at(e.path).empty() ? std::string() : " (" + not_utf8_at(e.path) + ")") +
                 "; nothing is written (name the members to extract the others)");
        if (const std::string why = unwritable_member_name(texts[i]); !why.empty())
            fail(what + ": " + why + "; nothing is written (name the members to extract the others)");
        const std::string link = link_on_the_way(dir, texts[i]);
        if (!link.empty())
            fail(what + ": " + link + " is a symbolic link, which could lead outside the output folder");
        if (!e.in_file)
            fail(what + ": offset " + std::to_string(pack.entry_at(static_cast<std::int32_t>(i)) + (dpm2 ? 8 : 24)) +
                 ": " + (e.length < 0 ? std::string("a length beyond 2 GiB") : bytes_text(static_cast<std::uint64_t>(e.length))) +
                 " at data offset " + std::to_string(e.offset) + " are not all in the file");
    }

    // Existing files are replaced only with --force; the pack itself never.
    for (const std::size_t i : chosen)
        check_output(a, files::joined(dir, texts[i]), {file}, "", {});

    Progress progress("pack extract", chosen.size(), progress_mode(a));
    std::size_t done = 0;
    for (const std::size_t i : chosen) {
        const Listed& e = entries[i];
        Bytes data(static_cast<std::size_t>(e.length));
        if (pack.read_at(e.start, data) != data.size())
            fail(file + ": entry " + std::to_string(i) + ": cannot read its bytes");
        const std::string target = files::joined(dir, texts[i]);
        std::error_code ec;
        std::filesystem::create_directories(files::path_of(target).parent_path(), ec);
        write_output(target, data);
        progress.step(++done, texts[i]);
    }
    progress.done();
    report(a, std::to_string(done) + (done == 1 ? " member" : " members") + " written into " + dir);
    return 0;
}

constexpr const char* kExtractHelp = R"(usage: qvtool pack extract [--offset N] [-C DIR] [--names ENCODING] FILE [NAME...]

Writes the members of a DPMX or DPM2 pack to files under their stored names (DPM2: with
their folders), in DIR (default: the current folder), making folders as the names need;
each member's length is taken from the index. With NAMEs, only the members the plug-in
would read for those names (DPMX: lower-cased, the first entry of the name; DPM2: split
into folder and name, lower-cased, '\' as '/'); without, every member a script can read,
leaving out entries an earlier one of the same name hides and (DPM2) encrypted and
compressed ones, whose bytes are not the file's. Every member is checked before
anything is written, and the whole extraction is refused for a name that is no path
inside DIR (absolute, or with empty, . or .. parts), that leads through a symbolic link
inside DIR, or that is no safe file name on Windows and Linux alike: control characters
(a line break among them), bytes that are no text, \ : * ? " < > |, a part that ends
in a dot or a space, a Windows device name (con, nul, com1...). Name the members to
extract the others. A stored name is read as UTF-8 where it is that, else as Shift-JIS
(the names of a pack made on a Japanese Windows), and written as that text; a NAME
given finds its member under either.

Options:
      --offset N        the base offset: where the pack begins in the file (default 0)
  -C, --directory DIR   the folder to write into
      --names ENCODING  read every stored name as utf-8, or as shift-jis
  -f, --force           replace existing files
  -q, --quiet           print nothing when done
      --progress        a progress line on stderr also when it is not a terminal
      --no-progress     no progress line, also on a terminal
)";

// ---- find ------------------------------------------------------------------------------

// Whether a header whose magic stands at `at` of `file` checks out as a pack's.
bool pack_header_at(std::span<const std::uint8_t> file, std::size_t at)
{
    const auto rest = file.subspan(at);
    const auto left = static_cast<std::int64_t>(rest.size());
    pack::Dpm2Header h2;
    if (rest.size() >= pack::kDpm2HeaderBytes &&
        pack::read_dpm2_header(std::span<const std::uint8_t, pack::kDpm2HeaderBytes>(rest.data(), pack::kDpm2HeaderBytes), h2))
        return pack::check_dpm2_header(h2, left) == pack::Dpm2HeaderCheck::ok;
    pack::PackHeader hx;
    if (rest.size() < pack::kHeaderBytes ||
        !pack::read_pack_header(std::span<const std::uint8_t, pack::kHeaderBytes>(rest.data(), pack::kHeaderBytes), hx))
        return false;
    // The directory between header and data area, the data area inside the file.
    const std::int64_t directory_end =
        static_cast<std::int64_t>(pack::kHeaderBytes) + static_cast<std::int64_t>(pack::kEntryBytes) * hx.entry_count;
    return hx.entry_count >= 0 && hx.data_offset >= directory_end && hx.data_offset <= left;
}

int run_find(const Args& a)
{
    if (a.files().size() != 1)
        usage_error("give one file to search");
    const std::string file = a.files()[0];
    require_input(file);
    const Bytes bytes = read_input(file);
    int found = 0;
    for (std::size_t at = 0; at + 4 <= bytes.size(); ++at) {
        const void* hit = std::memchr(bytes.data() + at, 'D', bytes.size() - at);
        if (hit == nullptr)
            break;
        at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - bytes.data());
        if (at + 4 > bytes.size() || std::memcmp(bytes.data() + at, "DPM", 3) != 0 ||
            (bytes[at + 3] != 'X' && bytes[at + 3] != '2') || !pack_header_at(bytes, at))
            continue;
        std::printf("%s,%zu\n", file.c_str(), at);
        ++found;
    }
    if (found == 0)
        fail(file + ": no DPMX or DPM2 pack whose header checks out");
    return 0;
}

constexpr const char* kFindHelp = R"(usage: qvtool pack find FILE

Searches FILE for packs, also behind other data (a pack behind a program), and prints
for each the text a script passes to zuvo_dpminit or a loader to open it:
  game.exe,1048576
A place counts when it begins with "DPMX" or "DPM2" and the header behind the magic
checks out (entries before the data area, the data area inside the file). The exit
status is 1 when none is found.
)";

constexpr Command kCommands[] = {
    {"pack", "build", "a DPM2 or DPMX pack from files, optionally behind other data", kBuildHelp, kBuildOptions,
     run_build},
    {"pack", "list", "the index of a DPMX or DPM2 pack", kListHelp, kListOptions, run_list},
    {"pack", "extract", "members of a DPMX or DPM2 pack as files", kExtractHelp, kExtractOptions, run_extract},
    {"pack", "find", "where packs stand in a file, as the text a script opens them with", kFindHelp, {}, run_find},
};

}  // namespace

std::span<const Command> pack_commands() { return kCommands; }

}  // namespace quorvel::qvtool
