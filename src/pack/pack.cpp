// pack.cpp -- the pack reader and the one file reader of the plug-in (pack.h lays out
// the pack).
//
// No file stays open between calls: each step opens its file, reads and closes it.
#include "pack/pack.h"

#include <cstdio>
#include <cstring>

#include "common/byte_cursor.h"
#include "common/trace.h"
#include "common/wrap.h"

namespace quorvel::pack {
namespace {

PackState g_state;

class File {
public:
    explicit File(const char* path) noexcept : f_(std::fopen(path, "rb")) {}
    ~File()
    {
        if (f_ != nullptr)
            std::fclose(f_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool is_open() const noexcept { return f_ != nullptr; }

    // Positions beyond what a 64-bit offset can name, and negative ones, fail.
    bool seek(std::int64_t pos) noexcept
    {
        if (pos < 0)
            return false;
#if defined(_WIN32)
        return _fseeki64(f_, pos, SEEK_SET) == 0;
#else
        return fseeko(f_, static_cast<off_t>(pos), SEEK_SET) == 0;
#endif
    }

    std::size_t read(void* into, std::size_t bytes) noexcept { return std::fread(into, 1, bytes, f_); }

private:
    std::FILE* f_;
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
    PackState& s = g_state;
    if (name == nullptr)
        return -1;
    // A name longer than the lookup's copy holds is not in the pack (the disk serves it).
    const std::size_t length = std::strlen(name);
    if (length > static_cast<std::size_t>(kMaxNameLength))
        return -1;
    char wanted[kMaxNameLength + 1];
    for (std::size_t i = 0; i <= length; ++i)
        wanted[i] = ascii_lower(name[i]);

    File f(s.path);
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

std::int32_t read_file_at(const char* name, void* buffer, std::int32_t count, std::int32_t offset) noexcept
{
    if (name == nullptr)
        return -1;
    const PackState& s = g_state;
    const bool from_pack = s.is_open == 1 && pack_find(name) == 0;
    if (s.is_open == 1 && !from_pack && trace::on())
        trace::note("%s: not in the pack %s (it holds %d member%s), read from the disk instead", name, s.path,
                    static_cast<int>(s.entry_count), s.entry_count == 1 ? "" : "s");
    File f(from_pack ? s.path : name);
    if (!f.is_open())
        return -1;
    if (count <= 0 || buffer == nullptr)
        return 0;
    if (from_pack) {
        // Seek always, also for offsets of 0 or less; a position before the start of the
        // file delivers nothing.
        if (!f.seek(std::int64_t{s.data_start} + s.found_offset + offset))
            return 0;
    } else if (offset > 0 && !f.seek(offset)) {
        return 0;
    }
    return static_cast<std::int32_t>(f.read(buffer, static_cast<std::size_t>(count)));
}

}  // namespace quorvel::pack
