// pack_writer.cpp -- writing DPMX and DPM2 packs.
#include "pack/pack_writer.h"

#include <cstring>
#include <vector>

#include "common/byte_cursor.h"

namespace quorvel::pack {
namespace {

// The older runtime's writer keeps only this many bytes of a name; it marks the entry's
// bytes 16 to 19 with FF FF FF FF.
constexpr std::size_t kOlderWriterNameBytes = 16;

// Kept as a 64-bit unsigned value so that the sums compared with it below are formed in 64 bits
// and not in int32.
constexpr std::uint64_t kReach = INT32_MAX;

// The DPM2 string table of `members`: the empty string at id 0, each new folder and each
// name in member order, the pack's own name, zeros up to a multiple of 16 bytes. The ids
// go to `names` and `folders` (0 for no folder); returns the id of the own name.
struct Dpm2Strings {
    std::string table;
    std::vector<std::uint32_t> names;
    std::vector<std::uint32_t> folders;
    std::uint32_t own_name = 0;
};

// An id is the byte offset of a string in the table. With members "Data\A.png" and "data/b.png"
// and the own name "p", the folder "data/" gets id 1, "a.png" 7, "b.png" 13 and "p" 19; the 21
// bytes are then padded to 32.
Dpm2Strings dpm2_strings(std::span<const PackInput> members, std::string_view own_name)
{
    Dpm2Strings out;
    // This byte takes offset 0, so no real string can get id 0. The folder search below relies on
    // that: 0 means both "no folder" and "not seen yet".
    out.table.push_back('\0');
    const auto add = [&out](std::string_view text) {
        const auto id = static_cast<std::uint32_t>(out.table.size());
        out.table.append(text);
        out.table.push_back('\0');
        return id;
    };
    // Folders are shared between members, names are not: the same file name in two folders is
    // stored twice.
    std::vector<std::pair<std::string, std::uint32_t>> seen_folders;
    for (const PackInput& m : members) {
        const std::string path = dpm2_stored_path(m.name);
        const std::size_t slash = path.rfind('/');
        // The folder keeps its trailing '/', so cutting folder.size() bytes off the path leaves
        // just the name; without a folder that cuts nothing.
        const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        std::uint32_t folder_id = 0;
        if (!folder.empty()) {
            for (const auto& [text, id] : seen_folders)
                if (text == folder)
                    folder_id = id;
            if (folder_id == 0) {
                folder_id = add(folder);
                seen_folders.emplace_back(folder, folder_id);
            }
        }
        out.folders.push_back(folder_id);
        out.names.push_back(add(std::string_view(path).substr(folder.size())));
    }
    out.own_name = add(own_name);
    // Rounds up only when needed: 21 bytes become 32, while 32 stay 32.
    out.table.resize((out.table.size() + 15) / 16 * 16, '\0');
    return out;
}

}  // namespace

const char* write_status_name(WriteStatus s) noexcept
{
    switch (s) {
    case WriteStatus::ok: return "ok";
    case WriteStatus::bad_name: return "bad_name";
    case WriteStatus::duplicate_name: return "duplicate_name";
    case WriteStatus::too_large: return "too_large";
    case WriteStatus::short_buffer: return "short_buffer";
    case WriteStatus::name_past_16: return "name_past_16";
    }
    return "?";
}

// A pack without members still counts its header, so 0 is free to mean refusal.
std::size_t pack_bytes(std::span<const PackInput> members, std::int64_t base_offset) noexcept
{    if (base_offset < 0 || static_cast<std::uint64_t>(base_offset) > kReach)
        return 0;
    // Each step stays below 2^32 + 2^31, so nothing below can wrap.
    std::uint64_t total = static_cast<std::uint64_t>(base_offset) + kHeaderBytes;
    if (members.size() > (kReach - total) / kEntryBytes)
        return 0;
    total += kEntryBytes * members.size();
    for (const PackInput& m : members) {
        if (m.data.size() > kReach - total)
            return 0;
        total += m.data.size();
    }
    return static_cast<std::size_t>(total - static_cast<std::uint64_t>(base_offset));
}

// Every test comes before the first store, which is what leaves `out` untouched on failure.
// `member` receives members.size() when the pack as a whole is refused and no single member is at
// fault, and it is not set on success.
WriteStatus write_pack(std::span<const PackInput> members, std::span<std::uint8_t> out, std::size_t* member,
                       bool older_writer_marks) noexcept
{
    const auto refuse = [member](WriteStatus s, std::size_t i) {
        if (member != nullptr)
            *member = i;
        return s;
    };
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (check_stored_name(members[i].name) != StoredName::findable)
            return refuse(WriteStatus::bad_name, i);
        // The longest name accepted with the marks is 15 bytes: its NUL then sits at byte 15, just
        // before the mark at byte 16.
        if (older_writer_marks && members[i].name.size() >= kOlderWriterNameBytes)
            return refuse(WriteStatus::name_past_16, i);
        for (std::size_t j = 0; j < i; ++j)
            if (members[j].name == members[i].name)
                return refuse(WriteStatus::duplicate_name, i);
    }
    // Measured at base offset 0. A pack that passes here may still reach too far at a higher base,
    // so a caller placing it there has to ask pack_bytes() with that base.
    const std::size_t size = pack_bytes(members);
    if (size == 0)
        return refuse(WriteStatus::too_large, members.size());
    if (out.size() < size)
        return refuse(WriteStatus::short_buffer, members.size());

    std::uint8_t* o = out.data();
    const std::size_t data_area = kHeaderBytes + kEntryBytes * members.size();
    // Has to come before the stores: names are copied without a terminator, and these zeros supply
    // their NUL.
    std::memset(o, 0, data_area);
    store_u32le(o, kPackMagic);
    store_u32le(o + 4, static_cast<std::uint32_t>(data_area));
    store_u32le(o + 8, static_cast<std::uint32_t>(members.size()));
    std::size_t at = 0;  // the next member's offset in the data area
    for (std::size_t i = 0; i < members.size(); ++i) {
        const PackInput& m = members[i];
        std::uint8_t* entry = o + kHeaderBytes + kEntryBytes * i;
        // No length test here: the copy relies on the first loop having refused every name that
        // check_stored_name() does not call findable.
        std::memcpy(entry, m.name.data(), m.name.size());
        if (older_writer_marks)
            store_u32le(entry + kOlderWriterNameBytes, 0xFFFFFFFFu);
        // Offsets count from the data area, not from the pack's start. Members of 5, 0 and 7 bytes
        // get offsets 0, 5 and 5, so an empty member shares its offset with the next one.
        store_u32le(entry + kEntryNameBytes, static_cast<std::uint32_t>(at));
        store_u32le(entry + kEntryNameBytes + 4, static_cast<std::uint32_t>(m.data.size()));
        // An empty span may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!m.data.empty())
            std::memcpy(o + data_area + at, m.data.data(), m.data.size());
        at += m.data.size();
    }
    return WriteStatus::ok;
}

// ---- DPM2 ------------------------------------------------------------------------------

StoredName check_dpm2_path(std::string_view path) noexcept
{
    if (path.size() > static_cast<std::size_t>(kMaxDpm2NameLength))
        return StoredName::too_long;
    if (path.find('\0') != std::string_view::npos)
        return StoredName::holds_nul;
    // Both separators are tested because the path is checked before it is normalized; "data/" has
    // a folder but no name part.
    if (path.empty() || path.back() == '/' || path.back() == '\\')
        return StoredName::empty;
    return StoredName::findable;
}

// Replaces byte for byte, so the length never changes and a length checked on the given path also
// holds for the stored one. "Data\Sub\A.PNG" becomes "data/sub/a.png".
std::string dpm2_stored_path(std::string_view path)
{
    std::string out(path);
    for (char& c : out)
        c = c == '\\' ? '/' : ascii_lower(c);
    return out;
}

std::size_t dpm2_pack_bytes(std::span<const PackInput> members, const Dpm2Options& options, std::int64_t base_offset)
{
    if (base_offset < 0 || static_cast<std::uint64_t>(base_offset) > kReach)
        return 0;
    // Builds the whole table only to measure it. write_dpm2_pack() builds it again from the same
    // inputs, and its buffer test holds only while both calls give the same size.
    const std::uint64_t strings = dpm2_strings(members, options.own_name).table.size();
    std::uint64_t total = static_cast<std::uint64_t>(base_offset) + kDpm2HeaderBytes;
    if (members.size() > (kReach - total) / kDpm2EntryBytes)
        return 0;
    total += kDpm2EntryBytes * members.size();
    if (strings > kReach - total)
        return 0;
    total += strings;
    for (const PackInput& m : members) {
        if (m.data.size() > kReach - total)
            return 0;
        total += m.data.size();
    }
    return static_cast<std::size_t>(total - static_cast<std::uint64_t>(base_offset));
}

// Unlike write_pack() this can throw, since it builds strings and vectors. All of that happens
// before the first store into `out`.
WriteStatus write_dpm2_pack(std::span<const PackInput> members, const Dpm2Options& options,
                            std::span<std::uint8_t> out, std::size_t* member)
{
    const auto refuse = [member](WriteStatus s, std::size_t i) {
        if (member != nullptr)
            *member = i;
        return s;
    };
    std::vector<std::string> stored;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (check_dpm2_path(members[i].name) != StoredName::findable)
            return refuse(WriteStatus::bad_name, i);
        // One entry is pushed per member, so stored[j] belongs to members[j] in the comparison
        // below.
        stored.push_back(dpm2_stored_path(members[i].name));
        for (std::size_t j = 0; j < i; ++j)
            if (stored[j] == stored[i])
                return refuse(WriteStatus::duplicate_name, i);
    }
    const std::size_t size = dpm2_pack_bytes(members, options);
    if (size == 0)
        return refuse(WriteStatus::too_large, members.size());
    if (out.size() < size)
        return refuse(WriteStatus::short_buffer, members.size());

    const Dpm2Strings strings = dpm2_strings(members, options.own_name);
    const std::size_t table_at = kDpm2HeaderBytes + kDpm2EntryBytes * members.size();
    const std::size_t data_area = table_at + strings.table.size();
    std::uint8_t* o = out.data();
    // Also clears the entry bytes that get no store below, such as 2 to 3, 12 to 15 and 20 to 23.
    std::memset(o, 0, data_area);
    store_u32le(o, kDpm2Magic);
    store_u32le(o + 4, static_cast<std::uint32_t>(members.size()));
    store_u32le(o + 8, static_cast<std::uint32_t>(table_at));
    store_u32le(o + 12, static_cast<std::uint32_t>(data_area));
    store_u32le(o + 16, strings.own_name);
    // Checksum, seed and salt stay 0: nothing is encrypted.
    std::memcpy(o + table_at, strings.table.data(), strings.table.size());
    std::size_t at = 0;  // the next member's offset in the data area
    for (std::size_t i = 0; i < members.size(); ++i) {
        const PackInput& m = members[i];
        std::uint8_t* entry = o + kDpm2HeaderBytes + kDpm2EntryBytes * i;
        std::uint16_t flags = kDpm2Present;
        // Flat follows from the folder id alone; a path such as "/a" has the folder "/" and is not
        // flat.
        if (strings.folders[i] == 0)
            flags |= kDpm2Flat;
        if (options.in_executable)
            flags |= kDpm2InExecutable;
        // Low byte first whatever the host's byte order: a value of 0x0102 would be stored as 02
        // 01.
        entry[0] = static_cast<std::uint8_t>(flags);
        entry[1] = static_cast<std::uint8_t>(flags >> 8);
        store_u32le(entry + 4, strings.names[i]);
        store_u32le(entry + 8, static_cast<std::uint32_t>(m.data.size()));  // sizes below 2^31: high half 0
        store_u32le(entry + 16, static_cast<std::uint32_t>(at));
        store_u32le(entry + 24, strings.folders[i]);
        if (!m.data.empty())
            std::memcpy(o + data_area + at, m.data.data(), m.data.size());
        at += m.data.size();
    }
    return WriteStatus::ok;
}

}  // namespace quorvel::pack
