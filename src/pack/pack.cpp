// pack.cpp -- the pack reader and the one file reader of the plug-in (pack.h lays out
// the pack).
//
// No file stays open between calls: each step opens its file, reads and closes it. A
// reader that needs several pieces of one file opens it once (NamedFile).
#include "pack/pack.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "common/byte_cursor.h"
#include "common/wrap.h"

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

    // Hands the open file over to the caller, who closes it.
    std::FILE* release() noexcept { return std::exchange(f_, nullptr); }

private:
    std::FILE* f_;
};

// The lower-cased form of a requested name; false for a name no lookup can find (a name
// longer than the lookup's copy holds is not in the pack, and the disk serves it).
bool lookup_name(const char* name, char (&wanted)[kMaxNameLength + 1], std::size_t& length) noexcept
{
    if (name == nullptr)
        return false;
    length = std::strlen(name);
    if (length > static_cast<std::size_t>(kMaxNameLength))
        return false;
    for (std::size_t i = 0; i <= length; ++i)
        wanted[i] = ascii_lower(name[i]);
    return true;
}

// Looks the lower-cased name up in the directory of the open pack, read through f; sets
// found_offset. Returns 0 when found, -1 otherwise.
std::int32_t scan_directory(File& f, const char* wanted, std::size_t length) noexcept
{
    PackState& s = g_state;
    if (!f.is_open() || !f.seek(std::int64_t{s.base_offset} + static_cast<std::int64_t>(kHeaderBytes)))
        return -1;
    for (std::int32_t i = 0; i < s.entry_count; ++i) {
        std::uint8_t bytes[kEntryBytes];
        if (f.read(bytes, sizeof bytes) != sizeof bytes)
            return -1;  // the directory ends with the file
        // A stored name must end within its field; one that fills the field never matches.
        const DirectoryEntry entry = read_directory_entry(bytes);
        if (entry.name_ends && entry.name.size() == length && std::memcmp(entry.name.data(), wanted, length) == 0) {
            s.found_offset = entry.offset;
            return 0;
        }
    }
    return -1;
}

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

}  // namespace

bool read_pack_header(std::span<const std::uint8_t, kHeaderBytes> bytes, PackHeader& out) noexcept
{
    ByteCursor in(bytes);
    const std::uint32_t magic = in.u32le();
    out.data_offset = in.i32le();
    out.entry_count = in.i32le();
    return magic == kPackMagic;
}

DirectoryEntry read_directory_entry(std::span<const std::uint8_t, kEntryBytes> bytes) noexcept
{
    DirectoryEntry e;
    const auto field = std::span<const std::uint8_t>(bytes).first(kEntryNameBytes);
    const void* nul = std::memchr(field.data(), 0, field.size());
    e.name_ends = nul != nullptr;
    e.name = e.name_ends ? field.first(static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - field.data()))
                         : field;
    ByteCursor in(std::span<const std::uint8_t>(bytes).subspan(kEntryNameBytes));
    e.offset = in.i32le();
    e.length = in.i32le();
    return e;
}

PackState& state() noexcept { return g_state; }

void reset_state() noexcept { g_state = PackState{}; }

std::int32_t pack_open(const char* spec) noexcept
{
    PackState& s = g_state;
    if (s.is_open != 0 && s.entry_count != 0)
        return 0;
    s.data_start = 0;
    s.is_open = 0;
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
    std::uint8_t header[kHeaderBytes] = {};
    std::size_t got = 0;
    if (s.base_offset <= 0 || f.seek(s.base_offset))
        got = f.read(header, sizeof header);

    PackHeader fields;
    const bool magic = read_pack_header(header, fields);
    s.data_start = wrap_add(s.base_offset, fields.data_offset);
    s.entry_count = fields.entry_count;
    if (got < kHeaderBytes || !magic)
        return -1;
    s.is_open = 1;
    return 0;
}

std::int32_t pack_find(const char* name) noexcept
{
    char wanted[kMaxNameLength + 1];
    std::size_t length = 0;
    if (!lookup_name(name, wanted, length))
        return -1;
    File f(g_state.path);
    return scan_directory(f, wanted, length);
}

NamedFile::NamedFile(const char* name) noexcept
{
    if (name == nullptr)
        return;
    const PackState& s = g_state;
    char wanted[kMaxNameLength + 1];
    std::size_t length = 0;
    if (s.is_open == 1 && lookup_name(name, wanted, length)) {
        // The directory is read through the handle that then reads the member.
        File pack(s.path);
        if (scan_directory(pack, wanted, length) == 0) {
            f_ = pack.release();
            from_pack_ = true;
            member_start_ = std::int64_t{s.data_start} + s.found_offset;
            return;
        }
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
    if (f_ == nullptr)
        return -1;
    if (count <= 0 || buffer == nullptr)
        return 0;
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

std::int32_t read_file_at(const char* name, void* buffer, std::int32_t count, std::int32_t offset) noexcept
{
    NamedFile f(name);
    return f.read_at(buffer, count, offset);
}

std::uint64_t files_opened() noexcept { return g_files_opened; }

}  // namespace quorvel::pack
