// pack_format.cpp -- reading the headers, entries and strings of DPMX and DPM2 packs.
#include "pack/pack_format.h"

#include <cstring>

#include "common/byte_cursor.h"

namespace quorvel::pack {
namespace {

std::uint64_t u64le(ByteCursor& in) noexcept
{
    // Both reads advance the cursor, and the operands of | have no fixed order, so the low half
    // gets its own statement. Bytes 01 00 00 00 02 00 00 00 give 0x200000001.
    const std::uint64_t low = in.u32le();
    return low | (std::uint64_t{in.u32le()} << 32);
}


}  // namespace

// The fields are filled even when the magic is absent: pack_open() stores them before it tests the
// result.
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
    // The name is a view into `bytes`, so it must be used before the caller's buffer is refilled.
    const auto field = std::span<const std::uint8_t>(bytes).first(kEntryNameBytes);
    const void* nul = std::memchr(field.data(), 0, field.size());
    e.name_ends = nul != nullptr;
    e.name = e.name_ends ? field.first(static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - field.data()))
                         : field;
    // The numbers start at byte 24, wherever the NUL of the name stands.
    ByteCursor in(std::span<const std::uint8_t>(bytes).subspan(kEntryNameBytes));
    e.offset = in.i32le();
    e.length = in.i32le();
    return e;
}

bool read_dpm2_header(std::span<const std::uint8_t, kDpm2HeaderBytes> bytes, Dpm2Header& out) noexcept
{
    ByteCursor in(bytes);
    const std::uint32_t magic = in.u32le();
    out.entry_count = in.i32le();
    out.string_table = in.i32le();
    out.data_area = in.i32le();
    out.own_name = in.i32le();
    out.checksum = in.i32le();
    out.seed = in.i32le();
    out.salt = in.i32le();
    return magic == kDpm2Magic;
}

Dpm2HeaderCheck check_dpm2_header(const Dpm2Header& h, std::int64_t bytes) noexcept
{
    // A negative count has to go first, since it would pull entries_end down and let the next test
    // pass.
    if (h.entry_count < 0)
        return Dpm2HeaderCheck::negative_count;
    // In 64 bits none of these sums can overflow.
    const std::int64_t entries_end =
        static_cast<std::int64_t>(kDpm2HeaderBytes) + static_cast<std::int64_t>(kDpm2EntryBytes) * h.entry_count;
    // Two entries end at 32 + 2 * 32 = 96, so a table at 96 passes and one at 95 fails. With the
    // next test this keeps data_area - string_table, the table size find_dpm2() computes, from
    // going negative.
    if (h.string_table < entries_end)
        return Dpm2HeaderCheck::entries_outside;
    if (h.data_area < h.string_table)
        return Dpm2HeaderCheck::strings_outside;
    if (h.data_area > bytes)
        return Dpm2HeaderCheck::beyond_file;
    return Dpm2HeaderCheck::ok;
}

Dpm2Entry read_dpm2_entry(std::span<const std::uint8_t, kDpm2EntryBytes> bytes) noexcept
{
    ByteCursor in(bytes);
    Dpm2Entry e;
    e.flags = in.u16le();
    in.skip(2);
    e.name = in.i32le();
    e.size = u64le(in);
    e.offset = u64le(in);
    e.folder = in.i32le();
    e.key = in.i32le();
    return e;
}

bool dpm2_string(std::span<const std::uint8_t> table, std::int32_t id, std::string_view& out) noexcept
{
    // The sign is tested before the cast, which would turn a negative id into a huge index.
    if (id < 0 || static_cast<std::size_t>(id) >= table.size())
        return false;
    const auto rest = table.subspan(static_cast<std::size_t>(id));
    const void* nul = std::memchr(rest.data(), 0, rest.size());
    if (nul == nullptr)
        return false;
    out = std::string_view(reinterpret_cast<const char*>(rest.data()),
                           static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - rest.data()));
    return true;
}

Dpm2Member check_dpm2_member(const Dpm2Entry& e, std::int64_t data_bytes, bool plain_bytes) noexcept
{
    if ((e.flags & kDpm2Present) == 0)
        return Dpm2Member::absent;
    // A key alone marks the entry as encrypted, even with the flag clear. `plain_bytes` lifts only
    // this test; the later ones still apply.
    if (((e.flags & kDpm2Encrypted) != 0 || e.key != 0) && !plain_bytes)
        return Dpm2Member::encrypted;
    if ((e.flags & kDpm2Compressed) != 0)
        return Dpm2Member::compressed;
    if (e.size > static_cast<std::uint64_t>(INT32_MAX))
        return Dpm2Member::too_large;
    // The offset must also fit the int32 found_offset; the size is below 2^31, so the sum
    // cannot wrap.
    if (data_bytes < 0 || e.offset > static_cast<std::uint64_t>(INT32_MAX) ||
        e.offset + e.size > static_cast<std::uint64_t>(data_bytes))
        return Dpm2Member::beyond_file;
    // A member may end exactly at the end of the file: offset 100 and size 50 pass with 150 data
    // bytes.
    return Dpm2Member::ok;
}

bool split_dpm2_request(std::string_view utf8, Dpm2Request& out) noexcept
{
    // A text of exactly the buffer's size is refused too, as the NUL needs the last byte.
    if (utf8.size() >= sizeof out.text)
        return false;
    out.folder_length = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        char c = utf8[i] == '\\' ? '/' : ascii_lower(utf8[i]);
        // Each slash moves the split, so the last one decides: "Data\Img/A.png" becomes folder
        // "data/img/" (length 9) and name "a.png".
        if (c == '/')
            out.folder_length = i + 1;
        out.text[i] = c;
    }
    out.length = utf8.size();
    out.text[out.length] = '\0';
    return true;
}

}  // namespace quorvel::pack
