// load.cpp -- image bank slots from PCP files and QVX container members.
//
// Order of a load: read the stream whole (pcp::read_stream checks its tag and that the
// file backs its length before allocating it), check it whole, and only then make the
// slot, clear what the stream leaves, copy the base in and decode. Reading before the
// slot is made means that a stream whose memory cannot be had never leaves a slot with
// pixels that were never set; checking before it is made means that a file that ends
// early or a damaged stream costs the slot nothing where the slot is still intact
// (chibi_LoadQV), and that no allocation is sized by a header field that is unchecked.
#include "bank/load.h"

#include <cstring>
#include <optional>
#include <span>

#include "bank/bank.h"
#include "bank/compress.h"
#include "common/trace.h"
#include "pack/pack.h"
#include "pcp/codec.h"
#include "pcp/container.h"
#include "pcp/files.h"
#include "pcp/reasons.h"

namespace quorvel::bank {
namespace {

// What a checked stream makes of a slot.
struct Image {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool sets_every_pixel = false;  // a fill layout: decoding covers the whole picture
    std::optional<pcp::CheckedStream> stream;  // the items to draw; none for a tag of no layout
};

// Checks a stream read whole and says why it cannot be loaded. A tag in the accepted
// range that names none of the four layouts has no body to check, only a header whose
// size must make a slot.
pcp::Status check_image(std::span<const std::uint8_t> stream, Image& out, pcp::StreamFacts& facts) noexcept
{
    pcp::StreamHeader hd;
    const pcp::Status s = pcp::read_header(stream, hd, &facts.at);
    if (s == pcp::Status::ok) {
        const pcp::Status body = pcp::check_stream(stream, facts, out.stream);
        if (body != pcp::Status::ok)
            return body;
        out.width = hd.width;
        out.height = hd.height;
        out.sets_every_pixel = hd.layout == pcp::Layout::rows_fill || hd.layout == pcp::Layout::columns_fill;
        return pcp::Status::ok;
    }
    if (s != pcp::Status::unknown_tag)
        return s;
    std::int32_t width = 0, height = 0;
    const pcp::Status size = pcp::header_size(stream, width, height, &facts.at);
    if (size != pcp::Status::ok)
        return size;
    out.width = width;
    out.height = height;
    out.sets_every_pixel = false;
    out.stream.reset();
    return pcp::Status::ok;
}

enum class Read { loaded, refused, no_memory };

// Reads the stream at `offset` of the file whole and checks it; a refusal is noted with
// what it leaves of the slot.
Read read_image(pack::NamedFile& file, pcp::Subject what, std::int32_t offset, pcp::StreamBuffer& stream,
                Image& image, const char* outcome) noexcept
{
    const pcp::ReadStatus r = pcp::read_stream(file, offset, stream);
    if (r != pcp::ReadStatus::ok)
        pcp::note_read(what, r, pcp::is_memory_failure(r) ? "the slot is left empty" : outcome);
    // A length of 0 or less counts as an allocation of that size, which fails.
    if (pcp::is_memory_failure(r))
        return Read::no_memory;
    if (r != pcp::ReadStatus::ok)
        return Read::refused;
    pcp::StreamFacts facts;
    const pcp::Status checked = check_image(stream.bytes(), image, facts);
    if (checked != pcp::Status::ok) {
        pcp::note_stream(what, checked, facts, stream.bytes().size(), outcome);
        return Read::refused;
    }
    // A tag of no layout is loaded all the same, as a slot of its size holding the base.
    if (!image.stream)
        pcp::note_stream(what, pcp::Status::unknown_tag, facts, stream.bytes().size(), "the slot holds only its base");
    return Read::loaded;
}

// Notes a slot number outside the table.
void note_bad_slot(std::int32_t n) noexcept
{
    if (trace::on())
        trace::note("slot %d is outside 0..%d, nothing loaded", static_cast<int>(n), static_cast<int>(kSlotCount - 1));
}

// Notes a base slot in the table that the image cannot use (a number outside it, as -1,
// asks for none): where the image sets no pixel, the slot holds 0.
void note_unused_base(std::int32_t base, std::int32_t n, const Image& image) noexcept
{
    const ChibiSlot* b = slot_at(base);
    if (b == nullptr || !trace::on())
        return;
    const char* why = nullptr;
    if (base == n)
        why = "is the slot being loaded, which is released first";
    else if (b->pixels == nullptr)
        why = "is empty";
    else if (b->width > image.width || b->height > image.height)
        why = "is wider or higher than the image";
    if (why != nullptr)
        trace::note("base slot %d %s, not used: the pixels the image skips are 0", static_cast<int>(base), why);
}

// Makes slot n from a checked image over base slot `base` and returns the status.
std::int32_t fill_slot(std::int32_t n, std::int32_t base, const Image& image) noexcept
{
    std::uint8_t* buffer = remake_slot(n, image.width, image.height, false);
    if (buffer == nullptr) {
        if (trace::on())
            trace::note("no memory for the %dx%d slot, the slot is left empty", static_cast<int>(image.width),
                        static_cast<int>(image.height));
        return pcp::kStatusNoMemory;  // make_slot() left the slot empty
    }
    // A fill layout sets every pixel, so neither zeros nor the base would show; a base
    // of the image's own size (a plain one copied whole, or a compressed one drawn whole)
    // leaves no pixel for the zeros.
    if (!image.sets_every_pixel) {
        const ChibiSlot* b = slot_at(base);
        if (b == nullptr || b == slot_at(n) || b->pixels == nullptr || b->width != image.width ||
            b->height != image.height)
            std::memset(buffer, 0, plain_bytes(*slot_at(n)));
        note_unused_base(base, n, image);
        copy_slot_pixels(base, n);
    }
    if (image.stream)
        pcp::pcp_decode_checked(slot_plane(*slot_at(n)), {0, 0}, *image.stream);
    return 0;
}

}  // namespace

std::int32_t load_pcp_slot(std::int32_t n, const char* name, std::int32_t base, const char* pack_spec) noexcept
{
    pack::pack_open(pack_spec);
    if (slot_at(n) == nullptr) {
        note_bad_slot(n);
        return 0;
    }
    pack::NamedFile file(name);
    pcp::StreamBuffer stream;
    Image image;
    switch (read_image(file, {name}, 0, stream, image, "the slot is left as it was")) {
    case Read::refused:
        return 0;
    case Read::no_memory:
        // The stream was accepted, so the slot goes as it would before being filled.
        release_slot(n);
        return pcp::kStatusNoMemory;
    case Read::loaded:
        break;
    }
    return fill_slot(n, base, image);
}

std::int32_t load_container_slot(std::int32_t n, const char* name, std::int32_t member, std::int32_t base) noexcept
{
    if (slot_at(n) == nullptr) {
        note_bad_slot(n);
        return 0;
    }
    // One open of the file serves the table and the member.
    pack::NamedFile file(name);
    std::int32_t offset = 0;
    const pcp::ContainerStatus c = pcp::find_member(file, member, offset);
    if (c != pcp::ContainerStatus::ok) {
        const bool released = c == pcp::ContainerStatus::short_table || c == pcp::ContainerStatus::bad_offset;
        pcp::note_container(pcp::member_of(name, member), c,
                            released ? "the slot is left empty" : "the slot is left as it was");
    }
    switch (c) {
    case pcp::ContainerStatus::cannot_open:
    case pcp::ContainerStatus::short_header:
    case pcp::ContainerStatus::wrong_magic:
        return 0;
    case pcp::ContainerStatus::bad_index:
        return pcp::kStatusBadIndex;
    case pcp::ContainerStatus::ok:
    case pcp::ContainerStatus::short_table:
    case pcp::ContainerStatus::bad_offset:
        break;
    }
    // The index names an entry of the table: the slot goes, whatever the member holds.
    release_slot(n);
    if (c != pcp::ContainerStatus::ok)
        return 0;
    pcp::StreamBuffer stream;
    Image image;
    switch (read_image(file, pcp::member_of(name, member), offset, stream, image, "the slot is left empty")) {
    case Read::refused:
        return 0;
    case Read::no_memory:
        return pcp::kStatusNoMemory;
    case Read::loaded:
        break;
    }
    return fill_slot(n, base, image);
}

}  // namespace quorvel::bank
