// files.cpp -- PCP images in files: the loaders (plain files and container members) and the savers.
//
// Every file is read through the pack reader, so images come from the open pack or the
// disk alike, and each load opens its file once. A stream is trusted with nothing: its
// length field must be backed by the file before memory is allocated for it, no more of it
// is read than decoding can need (decode_bound), and pcp_decode checks the stream before
// it draws.
// Savers write through replace_file(), so a failed save never costs the file it would replace.
#include "pcp/files.h"

#include <algorithm>
#include <utility>

#include "common/byte_cursor.h"
#include "common/memory.h"
#include "common/replace_file.h"
#include "pack/pack.h"
#include "pcp/container.h"
#include "pcp/reasons.h"
#include "screen/plane.h"

namespace quorvel::pcp {
namespace {

constexpr std::int32_t kLowestTag = 0x30305651;   // "QV00"
constexpr std::int32_t kHighestTag = 0x39395651;  // "QV99"

// Reads one little-endian int32 field at `offset`; false unless all four bytes arrive.
ReadStatus read_field(pack::NamedFile& file, std::int32_t offset, std::uint32_t& out) noexcept
{
    std::uint8_t field[4];
    const std::int32_t got = file.read_at(field, sizeof field, offset);
    if (got < 0)
        return ReadStatus::cannot_open;
    if (got != static_cast<std::int32_t>(sizeof field))
        return ReadStatus::short_field;
    out = load_u32le(field);
    return ReadStatus::ok;
}

std::int32_t draw_stream(const HostScreen* screen, pack::NamedFile& file, Subject what, std::int32_t offset) noexcept
{
    StreamBuffer stream;
    const ReadStatus r = read_stream(file, offset, stream);
    if (r != ReadStatus::ok)
        note_read(what, r, "nothing drawn");
    if (is_memory_failure(r))
        return kStatusNoMemory;
    if (r != ReadStatus::ok)
        return 0;
    const screen::Screen s = screen::host_screen(screen, 1);
    // A refused stream draws nothing; the script is not told (the status stays 0). The
    // check is the one pcp_decode makes, kept apart to tell the trace where it failed.
    StreamFacts facts;
    std::optional<CheckedStream> checked;
    const Status status = check_stream(stream.bytes(), facts, checked);
    if (status != Status::ok) {
        note_stream(what, status, facts, stream.bytes().size(), "nothing drawn");
        return 0;
    }
    if (s.plane.empty())
        note_no_plane(what, screen);
    pcp_decode_checked(s.plane, s.cursor, *checked);
    return 0;
}

// Finds the member of the container open in `file`: -1 with its offset in `member`, or else the
// status to answer (1 for an index outside the table, 0 for everything else).
std::int32_t open_member(pack::NamedFile& file, Subject what, std::int32_t index, std::int32_t& member,
                         const char* outcome) noexcept
{
    const ContainerStatus c = find_member(file, index, member);
    if (c == ContainerStatus::ok)
        return -1;
    note_container(what, c, outcome);
    return c == ContainerStatus::bad_index ? kStatusBadIndex : 0;
}

// Reads `bytes` bytes (at least 1) from `offset` of the open file into memory held by `out`.
ReadStatus read_bytes(pack::NamedFile& file, std::int32_t offset, std::size_t bytes, StreamBuffer& out) noexcept
{
    if (!out.allocate(bytes))
        return ReadStatus::no_memory;
    const auto n = static_cast<std::int32_t>(bytes);
    if (file.read_at(out.data(), n, offset) != n) {
        out.clear();
        return ReadStatus::beyond_file;
    }
    return ReadStatus::ok;
}

}  // namespace

bool tag_accepted(std::uint32_t tag) noexcept
{
    const auto v = static_cast<std::int32_t>(tag);
    return v >= kLowestTag && v <= kHighestTag;
}

namespace {

// Freed when the library is unloaded, too: a host that loads and unloads the plug-in
// gets its memory back.
struct KeptBlock {
    std::uint8_t* data = nullptr;
    std::size_t capacity = 0;

    ~KeptBlock() { mem::release(data); }
};

KeptBlock g_kept;

}  // namespace

StreamBuffer::~StreamBuffer() { clear(); }

bool StreamBuffer::allocate(std::size_t size) noexcept
{
    clear();
    if (size == 0)
        return false;
    if (g_kept.data != nullptr && g_kept.capacity >= size) {
        data_ = std::exchange(g_kept.data, nullptr);
        capacity_ = std::exchange(g_kept.capacity, 0);
    } else {
        data_ = static_cast<std::uint8_t*>(mem::allocate(size));
        if (data_ == nullptr)
            return false;
        capacity_ = size;
    }
    size_ = size;
    return true;
}

void StreamBuffer::clear() noexcept
{
    if (data_ == nullptr)
        return;
    // The larger of the two blocks is kept, within the limit.
    if (capacity_ <= kKeptStreamBytes && capacity_ > g_kept.capacity) {
        mem::release(g_kept.data);
        g_kept.data = data_;
        g_kept.capacity = capacity_;
    } else {
        mem::release(data_);
    }
    data_ = nullptr;
    size_ = capacity_ = 0;
}

void release_kept_stream() noexcept
{
    mem::release(g_kept.data);
    g_kept.data = nullptr;
    g_kept.capacity = 0;
}

const char* read_status_name(ReadStatus s) noexcept
{
    switch (s) {
    case ReadStatus::ok: return "ok";
    case ReadStatus::cannot_open: return "cannot_open";
    case ReadStatus::short_field: return "short_field";
    case ReadStatus::tag_refused: return "tag_refused";
    case ReadStatus::no_memory: return "no_memory";
    case ReadStatus::no_length: return "no_length";
    case ReadStatus::beyond_file: return "beyond_file";
    case ReadStatus::out_of_reach: return "out_of_reach";
    }
    return "?";
}

ReadStatus read_stream(pack::NamedFile& file, std::int32_t offset, StreamBuffer& out) noexcept
{
    if (offset < 0 || offset > INT32_MAX - 4)
        return ReadStatus::out_of_reach;
    std::uint32_t tag = 0, field = 0;
    ReadStatus r = read_field(file, offset, tag);
    if (r != ReadStatus::ok)
        return r;
    if (!tag_accepted(tag))
        return ReadStatus::tag_refused;
    r = read_field(file, offset + 4, field);
    if (r != ReadStatus::ok)
        return r;
    const auto length = static_cast<std::int32_t>(field);
    // Memory for 0 bytes or fewer is never handed out.
    if (length <= 0)
        return ReadStatus::no_length;
    const std::int64_t last = std::int64_t{offset} + length - 1;
    if (last > INT32_MAX)
        return ReadStatus::out_of_reach;

    // The last byte first: it arrives only when the file holds the whole length, so no
    // allocation is ever sized by a length that the file cannot back.
    std::uint8_t probe = 0;
    if (file.read_at(&probe, 1, static_cast<std::int32_t>(last)) != 1)
        return ReadStatus::beyond_file;
    // Bytes behind the last item a picture needs are ignored, so a length field may claim
    // more than decoding can use: only what it can need is read, as its header tells.
    std::uint8_t head[kHeaderBytes];
    const auto head_bytes = static_cast<std::int32_t>(std::min<std::size_t>(sizeof head, static_cast<std::size_t>(length)));
    if (file.read_at(head, head_bytes, offset) != head_bytes)
        return ReadStatus::beyond_file;
    const DecodeBound bound = decode_bound({head, static_cast<std::size_t>(head_bytes)});
    const auto claimed = static_cast<std::size_t>(length);
    r = read_bytes(file, offset, std::min(claimed, bound.usual), out);
    // Only a stream with records of length 0 can need more than the usual bound; read
    // again, up to the most any stream can need, when the first read falls short.
    if (r == ReadStatus::ok && out.bytes().size() < std::min(claimed, bound.most) &&
        check_stream(out.bytes()) == Status::truncated)
        r = read_bytes(file, offset, std::min(claimed, bound.most), out);
    return r;
}

ReadStatus read_stream(const char* name, std::int32_t offset, StreamBuffer& out) noexcept
{
    pack::NamedFile file(name);
    return read_stream(file, offset, out);
}

std::int32_t load_pcp(const HostScreen* screen, const char* name, const char* pack_spec) noexcept
{
    pack::pack_open(pack_spec);
    pack::NamedFile file(name);
    return draw_stream(screen, file, {name}, 0);
}

std::int32_t load_container_member(const HostScreen* screen, const char* name, std::int32_t index,
                                   const char* pack_spec) noexcept
{
    pack::pack_open(pack_spec);
    pack::NamedFile file(name);
    std::int32_t member = 0;
    const std::int32_t refused = open_member(file, member_of(name, index), index, member, "nothing drawn");
    return refused >= 0 ? refused : draw_stream(screen, file, member_of(name, index), member);
}

std::int32_t container_member_format(const char* name, std::int32_t index, const char* pack_spec) noexcept
{
    pack::pack_open(pack_spec);
    pack::NamedFile file(name);
    std::int32_t member = 0;
    const std::int32_t refused = open_member(file, member_of(name, index), index, member, "no format");
    if (refused >= 0)
        return refused;
    // No range test on the tag: the answer is its third byte, '0' (48) for a complete
    // image and '1' (49) for a difference image.
    std::uint32_t tag = 0;
    const ReadStatus r = read_field(file, member, tag);
    if (r != ReadStatus::ok) {
        note_read(member_of(name, index), r, "no format");
        return 0;
    }
    return static_cast<std::int32_t>((tag >> 16) & 0xFFu);
}

std::int32_t encode_shortest(const AreaView& area, const AreaView& reference, std::int32_t w, std::int32_t h,
                             Candidates candidates, std::span<std::uint8_t> buffer, std::size_t& length) noexcept
{
    // The lengths are counted first; only the chosen layout is encoded.
    const std::size_t most = max_stream_bytes(w, h);
    if (most == 0 || buffer.size() < most || !area_on_plane(area, w, h))
        return -1;
    const bool all = candidates == Candidates::all_layouts;
    // A difference image is meaningful only against a reference area that is all there;
    // otherwise its lengths are 0 and it is no candidate.
    const StreamLengths n = stream_lengths(area, reference, w, h, all);
    std::int32_t best = 0;
    if (!all) {
        best = n.of_mode[0] < n.of_mode[1] ? 0 : 1;  // equal lengths choose the column layout
    } else {
        for (std::int32_t mode = 1; mode <= 3; ++mode)  // equal lengths keep the lower mode
            if (n.of_mode[mode] != 0 && n.of_mode[mode] < n.of_mode[best])
                best = mode;
    }
    length = pcp_encode(area, reference, w, h, best, buffer);
    return best;
}

SaveOutcome save_pcp(const HostScreen* screen, const char* name, std::int32_t w, std::int32_t h,
                     Candidates candidates) noexcept
{
    const screen::ScreenFault fault = screen::host_screen_fault(screen, 1);
    if (fault != screen::ScreenFault::none)
        return {kStatusAreaRefused, SaveResult::no_screen, fault};
    const screen::Screen s = screen::host_screen(screen, 1);
    const AreaView area{s.plane, s.cursor};
    const AreaView reference{s.plane, state().reference};
    const std::size_t most = max_stream_bytes(w, h);
    // An area that is not wholly on the screen is refused: a saved image holds every pixel.
    if (most == 0 || !area_on_plane(area, w, h))
        return {kStatusAreaRefused, SaveResult::area_refused};
    // The kept stream block serves saves too: a save a frame would otherwise pay for a
    // screen's worth of fresh pages every time.
    StreamBuffer buffer;
    if (!buffer.allocate(most))
        return {kStatusNoMemory, SaveResult::no_memory};
    std::size_t length = 0;
    const std::int32_t mode = encode_shortest(area, reference, w, h, candidates, {buffer.data(), most}, length);
    const bool saved = mode >= 0 && replace_file(name, {buffer.data(), length});
    if (!saved)
        return {kStatusWriteFailed, SaveResult::write_failed};
    return {mode, SaveResult::saved};
}

}  // namespace quorvel::pcp
