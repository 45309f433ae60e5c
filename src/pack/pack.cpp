// pack.cpp -- the pack readers (DPMX and DPM2) and the one file reader of the plug-in
// (pack_format.h lays out both formats).
//
// No file stays open between calls: each step opens its file, reads and closes it. A
// reader that needs several pieces of one file opens it once (NamedFile).
#include "pack/pack.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/byte_cursor.h"
#include "common/trace.h"
#include "common/wrap.h"
#include "pack/built_game.h"
#include "pack/host_reader.h"

namespace quorvel::pack {
namespace {

PackState g_state;
std::uint64_t g_files_opened = 0;

std::FILE* open_for_reading(const char* path) noexcept
{
    std::FILE* f = std::fopen(path, "rb");
    if (f != nullptr)
        ++g_files_opened;
    return f;
}

// Positions beyond what a 64-bit offset can name, and negative ones, fail.
bool seek_to(std::FILE* f, std::int64_t pos) noexcept
{
    if (pos < 0)
        return false;
#if defined(_WIN32)
    return _fseeki64(f, pos, SEEK_SET) == 0;
#else
    return fseeko(f, static_cast<off_t>(pos), SEEK_SET) == 0;
#endif
}

class File {
public:
    explicit File(const char* path) noexcept : f_(open_for_reading(path)) {}
    ~File()
    {
        if (f_ != nullptr)
            std::fclose(f_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool is_open() const noexcept { return f_ != nullptr; }
    bool seek(std::int64_t pos) noexcept { return seek_to(f_, pos); }
    std::size_t read(void* into, std::size_t bytes) noexcept { return std::fread(into, 1, bytes, f_); }

    // The file's size in bytes, or -1 when it cannot be told.
    std::int64_t size() noexcept
    {
#if defined(_WIN32)
        if (_fseeki64(f_, 0, SEEK_END) != 0)
            return -1;
        return _ftelli64(f_);
#else
        if (fseeko(f_, 0, SEEK_END) != 0)
            return -1;
        return static_cast<std::int64_t>(ftello(f_));
#endif
    }

    // Hands the open file over to the caller, who closes it.
    std::FILE* release() noexcept { return std::exchange(f_, nullptr); }

private:
    std::FILE* f_;
};

// An open file as the built-game search reads it.
class FileSource final : public ByteSource {
public:
    explicit FileSource(File& f) noexcept : f_(f) {}
    std::int64_t size() noexcept override { return f_.size(); }
    std::size_t read_at(std::int64_t pos, std::span<std::uint8_t> into) noexcept override
    {
        return f_.seek(pos) ? f_.read(into.data(), into.size()) : 0;
    }

private:
    File& f_;
};

// Base offset as the text behind the comma gives it: blanks, an optional sign, then
// digits up to the first non-digit; no digits give 0. Values beyond the int32 range
// saturate (a negative one is refused by the caller all the same).
std::int64_t parse_offset(const char* text) noexcept
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    std::int64_t v = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        if (v <= INT32_MAX)
            v = v * 10 + (*text - '0');
    if (v > INT32_MAX)
        v = negative ? std::int64_t{INT32_MAX} + 1 : INT32_MAX;
    return negative ? -v : v;
}

Lookup find_dpmx(File& f, const char* name) noexcept
{
    PackState& s = g_state;
    // A name longer than the lookup's copy holds is not in the pack (the disk serves it).
    const std::size_t length = std::strlen(name);
    if (length > static_cast<std::size_t>(kMaxNameLength))
        return Lookup::name_too_long;
    char wanted[kMaxNameLength + 1];
    for (std::size_t i = 0; i <= length; ++i)
        wanted[i] = ascii_lower(name[i]);

    if (!f.is_open() || !f.seek(std::int64_t{s.base_offset} + static_cast<std::int64_t>(kHeaderBytes)))
        return Lookup::pack_unreadable;
    for (std::int32_t i = 0; i < s.entry_count; ++i) {
        std::uint8_t bytes[kEntryBytes];
        if (f.read(bytes, sizeof bytes) != sizeof bytes)
            return Lookup::not_in_pack;  // the directory ends with the file
        // A stored name must end within its field; one that fills the field never matches.
        const DirectoryEntry entry = read_directory_entry(bytes);
        if (entry.name_ends && entry.name.size() == length && std::memcmp(entry.name.data(), wanted, length) == 0) {
            s.found_offset = entry.offset;
            s.found_size = -1;
            return Lookup::found;
        }
    }
    return Lookup::not_in_pack;
}

// Reads and checks the DPM2 header at the base offset of an open file of `file_size`
// bytes.
bool load_dpm2_header(File& f, std::int64_t base, std::int64_t file_size, Dpm2Header& h) noexcept
{
    std::uint8_t bytes[kDpm2HeaderBytes];
    if (file_size < 0 || !f.seek(base) || f.read(bytes, sizeof bytes) != sizeof bytes)
        return false;
    return read_dpm2_header(bytes, h) && check_dpm2_header(h, file_size - base) == Dpm2HeaderCheck::ok;
}

// The string table of a DPM2 pack, read only where a lookup compares a name: a header
// may claim a table of gigabytes, of which the entries use a few bytes each. A window of
// the table is kept, so entries whose strings lie close together (as writers lay them
// out) cost one read for many.
class Dpm2Names {
public:
    Dpm2Names(File& f, std::int64_t start, std::size_t size) noexcept : f_(f), start_(start), size_(size) {}

    // Whether string `id` of the table is `want` (which holds no NUL), as dpm2_string()
    // would find it: the id inside the table, `want`'s bytes, then a NUL inside it.
    bool holds(std::int32_t id, std::string_view want) noexcept
    {
        if (id < 0 || static_cast<std::size_t>(id) >= size_)
            return false;
        const auto from = static_cast<std::size_t>(id);
        const std::size_t needed = want.size() + 1;
        if (needed > size_ - from)
            return false;  // the table ends before the NUL would stand
        if (from < at_ || from + needed > at_ + length_) {
            // Needs at most the longest request and its NUL: well within the window.
            at_ = from;
            length_ = std::min(sizeof window_, size_ - from);
            if (!f_.seek(start_ + static_cast<std::int64_t>(from)) || f_.read(window_, length_) != length_) {
                failed_ = true;
                length_ = 0;
                return false;
            }
        }
        const std::uint8_t* p = window_ + (from - at_);
        return std::memcmp(p, want.data(), want.size()) == 0 && p[want.size()] == 0;
    }

    // True once the file gave fewer bytes than its header promised.
    bool failed() const noexcept { return failed_; }

private:
    File& f_;
    std::int64_t start_;
    std::size_t size_;
    std::uint8_t window_[4096];
    std::size_t at_ = 0;
    std::size_t length_ = 0;
    bool failed_ = false;
};

static_assert(sizeof(Dpm2Request::text) < 4096, "a request and its NUL fit in a window of names");

Lookup find_dpm2(File& f, const char* name) noexcept
{
    PackState& s = g_state;
    if (std::strlen(name) > static_cast<std::size_t>(kMaxDpm2NameLength))
        return Lookup::name_too_long;
    Dpm2Request request;
    const std::int32_t converted = request_to_utf8(name, request.text);
    if (converted < 0 || !split_dpm2_request(std::string_view(request.text, static_cast<std::size_t>(converted)), request))
        return Lookup::name_too_long;
    if (request.name().empty())
        return Lookup::not_in_pack;  // "" or a folder alone names no member

    // The index is read anew, and checked against the file as it is now, for every lookup.
    if (!f.is_open())
        return Lookup::pack_unreadable;
    const std::int64_t file_size = f.size();
    Dpm2Header h;
    if (!load_dpm2_header(f, s.base_offset, file_size, h) || h.entry_count != s.entry_count ||
        std::int64_t{s.base_offset} + h.data_area != s.data_start || h.string_table != s.string_table)
        return Lookup::pack_unreadable;

    Dpm2Names names(f, std::int64_t{s.base_offset} + h.string_table,
                    static_cast<std::size_t>(h.data_area - h.string_table));
    constexpr std::int32_t kBatch = 64;
    std::uint8_t batch[kBatch * kDpm2EntryBytes];
    for (std::int32_t first = 0; first < h.entry_count; first += kBatch) {
        const std::int32_t n = std::min(kBatch, h.entry_count - first);
        const std::size_t want = static_cast<std::size_t>(n) * kDpm2EntryBytes;
        // Reading names moves the file position: each batch seeks to its entries.
        const std::int64_t at = std::int64_t{s.base_offset} + static_cast<std::int64_t>(kDpm2HeaderBytes) +
                                std::int64_t{first} * static_cast<std::int64_t>(kDpm2EntryBytes);
        if (!f.seek(at) || f.read(batch, want) != want)
            return Lookup::pack_unreadable;
        for (std::int32_t i = 0; i < n; ++i) {
            const Dpm2Entry e =
                read_dpm2_entry(std::span<const std::uint8_t, kDpm2EntryBytes>(batch + i * kDpm2EntryBytes, kDpm2EntryBytes));
            if ((e.flags & kDpm2Present) == 0)
                continue;
            // Strings that leave the table or lack their NUL name nothing a request matches.
            if (!names.holds(e.name, request.name()) || !names.holds(e.folder, request.folder())) {
                if (names.failed())
                    return Lookup::pack_unreadable;
                continue;
            }
            // The entry's strings equal the request's here, so the request names its path.
            const bool plain = stand_in_member(h, s.reader_key, request.folder(), request.name(), e);
            switch (check_dpm2_member(e, file_size - s.data_start, plain)) {
            case Dpm2Member::ok: break;
            case Dpm2Member::absent: continue;
            case Dpm2Member::encrypted: return Lookup::encrypted;
            case Dpm2Member::compressed: return Lookup::compressed;
            case Dpm2Member::too_large:
            case Dpm2Member::beyond_file: return Lookup::damaged;
            }
            s.found_offset = static_cast<std::int32_t>(e.offset);
            s.found_size = static_cast<std::int64_t>(e.size);
            return Lookup::found;
        }
    }
    return Lookup::not_in_pack;
}

// Whether the first bytes read at a base offset carry a pack's magic.
bool starts_pack(const std::uint8_t* header, std::size_t got) noexcept
{
    if (got < 4)
        return false;
    ByteCursor in(std::span<const std::uint8_t>(header, 4));
    const std::uint32_t magic = in.u32le();
    return magic == kDpm2Magic || magic == kPackMagic;
}

// Looks `name` up in the open pack, whose file `f` has open.
Lookup find_member(File& f, const char* name) noexcept
{
    return g_state.format == PackFormat::dpm2 ? find_dpm2(f, name) : find_dpmx(f, name);
}

}  // namespace

const char* lookup_name(Lookup l) noexcept
{
    switch (l) {
    case Lookup::found: return "found";
    case Lookup::no_pack: return "no pack is open";
    case Lookup::name_too_long: return "name too long";
    case Lookup::pack_unreadable: return "pack unreadable";
    case Lookup::not_in_pack: return "not in the pack";
    case Lookup::encrypted: return "encrypted member";
    case Lookup::compressed: return "compressed member";
    case Lookup::damaged: return "damaged member";
    }
    return "?";
}

PackState& state() noexcept { return g_state; }

void reset_state() noexcept
{
    g_state = PackState{};
    remove_host_reader();
}

std::int32_t pack_open(const char* spec) noexcept
{
    PackState& s = g_state;
    if (s.is_open != 0 && s.entry_count != 0)
        return 0;
    s.data_start = 0;
    s.is_open = 0;
    s.format = PackFormat::none;
    s.string_table = 0;
    s.reader_key = 0;
    s.from_game = false;
    if (spec == nullptr)
        return -1;

    // The path is everything before the first comma; the split works on a private copy,
    // so the script's own text stays as it was.
    const char* comma = std::strchr(spec, ',');
    const std::size_t path_length = comma != nullptr ? static_cast<std::size_t>(comma - spec) : std::strlen(spec);
    const std::int64_t base = comma != nullptr ? parse_offset(comma + 1) : 0;
    if (base < 0) {
        s.base_offset = 0;
        return -1;
    }
    s.base_offset = static_cast<std::int32_t>(base);
    if (path_length > static_cast<std::size_t>(kMaxPathLength))
        return -1;
    std::memcpy(s.path, spec, path_length);
    s.path[path_length] = '\0';

    File f(s.path);
    if (!f.is_open())
        return -1;
    std::uint8_t header[kDpm2HeaderBytes] = {};
    std::size_t got = 0;
    if (s.base_offset <= 0 || f.seek(s.base_offset))
        got = f.read(header, sizeof header);
    if (!starts_pack(header, got)) {
        // No pack where the specification points: a built game says where its own starts.
        FileSource source(f);
        GameMarker marker;
        const GameSearch search = find_game_pack(source, marker);
        if (search != GameSearch::found || marker.pack_offset > INT32_MAX) {
            if (trace::on() && search != GameSearch::not_executable)
                trace::note("%s: %s", trace::ShownText(s.path).c_str(), game_search_name(search));
            return -1;
        }
        s.base_offset = static_cast<std::int32_t>(marker.pack_offset);
        s.reader_key = marker.key;
        s.from_game = true;
        std::memset(header, 0, sizeof header);
        got = f.seek(s.base_offset) ? f.read(header, sizeof header) : 0;
    }

    Dpm2Header dpm2;
    if (read_dpm2_header(header, dpm2)) {
        // Unlike DPMX, every header field must fit the file before the pack counts as open.
        if (got < kDpm2HeaderBytes || check_dpm2_header(dpm2, f.size() - s.base_offset) != Dpm2HeaderCheck::ok ||
            std::int64_t{s.base_offset} + dpm2.data_area > INT32_MAX)
            return -1;
        s.data_start = s.base_offset + dpm2.data_area;
        s.entry_count = dpm2.entry_count;
        s.string_table = dpm2.string_table;
        s.format = PackFormat::dpm2;
        s.is_open = 1;
        return 0;
    }

    PackHeader fields;
    const bool magic = read_pack_header(std::span<const std::uint8_t, kHeaderBytes>(header, kHeaderBytes), fields);
    s.data_start = wrap_add(s.base_offset, fields.data_offset);
    s.entry_count = fields.entry_count;
    if (got < kHeaderBytes || !magic)
        return -1;
    s.format = PackFormat::dpmx;
    s.is_open = 1;
    return 0;
}

namespace {

// Says in the trace why a name the open pack was asked for comes from elsewhere: the
// disk, or the runtime's reader (`instead`).
void note_fallback(const char* full_name, Lookup why, const char* instead) noexcept
{
    // Names are cut as the call's texts are, so that the reason after them survives.
    const trace::ShownText shown_name(full_name), shown_path(g_state.path);
    const char* name = shown_name.c_str();
    const char* path = shown_path.c_str();
    const std::int32_t count = g_state.entry_count;
    switch (why) {
    case Lookup::not_in_pack:
        trace::note("%s: not in the pack %s (it holds %d member%s), read %s instead", name, path,
                    static_cast<int>(count), count == 1 ? "" : "s", instead);
        return;
    case Lookup::encrypted:
        trace::note("%s: encrypted in the pack %s, read %s instead", name, path, instead);
        return;
    case Lookup::compressed:
        trace::note("%s: compressed in the pack %s, read %s instead", name, path, instead);
        return;
    case Lookup::damaged:
        trace::note("%s: its entry in the pack %s is damaged, read %s instead", name, path, instead);
        return;
    case Lookup::name_too_long:
        trace::note("%s: longer than a name in the pack %s can be, read %s instead", name, path, instead);
        return;
    case Lookup::pack_unreadable:
        trace::note("%s: the pack %s could not be read again, read %s instead", name, path, instead);
        return;
    case Lookup::found:
    case Lookup::no_pack:
        return;
    }
}

}  // namespace

Lookup pack_lookup(const char* name) noexcept
{
    if (g_state.is_open != 1 || name == nullptr)
        return Lookup::no_pack;
    File f(g_state.path);
    return find_member(f, name);
}

NamedFile::NamedFile(const char* name) noexcept
{
    if (name == nullptr)
        return;
    const PackState& s = g_state;
    const bool host = host_reader_installed();
    if (s.is_open == 1) {
        // The index is read through the handle that then reads the member.
        File pack(s.path);
        const Lookup found = find_member(pack, name);
        if (found == Lookup::found) {
            f_ = pack.release();
            from_pack_ = true;
            member_start_ = std::int64_t{s.data_start} + s.found_offset;
            member_size_ = s.found_size;
            // With two readers in play, the trace tells which one served.
            if (host && trace::on())
                trace::note("%s: read from the pack %s", trace::ShownText(name).c_str(),
                            trace::ShownText(s.path).c_str());
            return;
        }
        if (trace::on())
            note_fallback(name, found, host ? "through the runtime" : "from the disk");
    }
    if (host) {
        host_size_ = host_size(name);
        if (host_size_ >= 0)
            host_name_ = name;
        if (trace::on()) {
            if (host_size_ >= 0)
                trace::note("%s: read through the runtime (%lld bytes)", trace::ShownText(name).c_str(),
                            static_cast<long long>(host_size_));
            else
                trace::note("%s: the runtime has no file of that name (in its packs or on the disk)",
                            trace::ShownText(name).c_str());
        }
        return;
    }
    f_ = open_for_reading(name);
}

NamedFile::~NamedFile()
{
    if (f_ != nullptr)
        std::fclose(f_);
}

std::int32_t NamedFile::read_at(void* buffer, std::int32_t count, std::int32_t offset) noexcept
{
    if (host_name_ != nullptr)
        return host_read(host_name_, host_size_, buffer, count, offset);
    if (f_ == nullptr)
        return -1;
    if (count <= 0 || buffer == nullptr)
        return 0;
    if (from_pack_ && member_size_ >= 0) {
        // A DPM2 member reads as a file of its own size.
        const std::int64_t at = offset > 0 ? offset : 0;
        if (at >= member_size_ || !seek_to(f_, member_start_ + at))
            return 0;
        const std::int64_t left = member_size_ - at;
        const std::size_t wanted = left < count ? static_cast<std::size_t>(left) : static_cast<std::size_t>(count);
        return static_cast<std::int32_t>(std::fread(buffer, 1, wanted, f_));
    }
    if (from_pack_) {
        // Seek always, also for offsets of 0 or less; a position before the start of the
        // file delivers nothing.
        if (!seek_to(f_, member_start_ + offset))
            return 0;
    } else if (!seek_to(f_, offset > 0 ? offset : 0)) {
        return 0;
    }
    return static_cast<std::int32_t>(std::fread(buffer, 1, static_cast<std::size_t>(count), f_));
}

std::int32_t pack_find(const char* name) noexcept { return pack_lookup(name) == Lookup::found ? 0 : -1; }

std::int32_t read_file_at(const char* name, void* buffer, std::int32_t count, std::int32_t offset) noexcept
{
    NamedFile f(name);
    return f.read_at(buffer, count, offset);
}

std::uint64_t files_opened() noexcept { return g_files_opened; }

}  // namespace quorvel::pack
