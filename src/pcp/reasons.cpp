// reasons.cpp -- the PCP loaders' refusals in plain words, for the trace.
#include "pcp/reasons.h"

#include <cinttypes>
#include <cstdio>

#include "common/trace.h"
#include "screen/plane.h"

namespace quorvel::pcp {
namespace {

// "<name>" or "<name> member <n>", as the start of a note.
struct SubjectText {
    // The text is built once, in the constructor. The note functions use it as an unnamed
    // temporary inside the trace::note() argument list, and it lives until that whole call has
    // returned, so `.text` stays valid there. Keeping the pointer beyond that statement would
    // leave it dangling.
    explicit SubjectText(Subject what) noexcept
    {
        // The name is cut as the call's texts are, so that the reason after it survives.
        const trace::ShownText name(what.name != nullptr ? what.name : "(no name)");
        // A Subject made from a name alone has is_member false, so its member number is ignored;
        // member_of() sets both.
        if (!what.is_member)
            std::snprintf(text, sizeof text, "%s", name.c_str());
        else
            std::snprintf(text, sizeof text, "%s member %d", name.c_str(), static_cast<int>(what.member));
    }
    // The longest suffix, " member -2147483648", takes 19 characters and the terminator one more,
    // so the 32 spare bytes hold it after a name of kMaxTextShown characters.
    char text[trace::kMaxTextShown + 32];
};

}  // namespace

const char* read_reason(ReadStatus s) noexcept
{
    // There is no default label: a value outside the enumerators falls through to "refused", so
    // the result is never null and can go straight to a %s.
    switch (s) {
    case ReadStatus::ok: return "read";
    case ReadStatus::cannot_open: return "the file cannot be opened";
    case ReadStatus::short_field: return "the file ends inside the tag or the length field";
    case ReadStatus::tag_refused: return "the tag lies outside QV00 to QV99";
    case ReadStatus::no_memory: return "no memory for the length the stream gives";
    case ReadStatus::no_length: return "the stream's length field is 0 or less";
    case ReadStatus::beyond_file: return "the file holds fewer bytes than the stream's length field claims";
    case ReadStatus::out_of_reach: return "the stream reaches beyond what a 32-bit file offset names";
    }
    return "refused";
}

const char* container_reason(ContainerStatus s) noexcept
{
    switch (s) {
    case ContainerStatus::ok: return "found";
    case ContainerStatus::cannot_open: return "the file cannot be opened";
    case ContainerStatus::short_header: return "the file is shorter than a container's 8-byte header";
    case ContainerStatus::wrong_magic: return "the file is no QVX container (it does not start with ZUvo)";
    case ContainerStatus::bad_index: return "the index lies outside the container's table";
    case ContainerStatus::short_table: return "the member's table entry lies beyond the end of the file";
    case ContainerStatus::bad_offset: return "the member's offset is negative";
    }
    return "refused";
}

void note_read(Subject what, ReadStatus s, const char* outcome) noexcept
{
    // Testing the trace first spares the formatting of the subject when nothing would be written.
    // ReadStatus::ok is not filtered out: it gives a note with the reason "read".
    if (trace::on())
        trace::note("%s: %s, %s", SubjectText(what).text, read_reason(s), outcome);
}

void note_container(Subject what, ContainerStatus s, const char* outcome) noexcept
{
    if (trace::on())
        trace::note("%s: %s, %s", SubjectText(what).text, container_reason(s), outcome);
}

void note_stream(Subject what, Status s, const StreamFacts& facts, std::size_t size, const char* outcome) noexcept
{
    if (!trace::on())
        return;
    // The longest sentence is the one for chain_inside_item: 67 characters of fixed text and up to
    // 20 digits, 88 bytes with the terminator. A longer one would be cut by snprintf.
    char reason[128];
    const auto at = static_cast<unsigned long long>(facts.at);
    // The buffer starts uninitialised, so each case must either fill it or return; a new Status
    // needs its own case here.
    switch (s) {
    case Status::ok:
        return;
    // This sentence uses the delivered size alone, so it does not depend on `facts`.
    case Status::short_header:
        std::snprintf(reason, sizeof reason, "the stream holds %llu bytes, fewer than its 19-byte header",
                      static_cast<unsigned long long>(size));
        break;
    case Status::unknown_tag:
        std::snprintf(reason, sizeof reason, "the tag names none of the four layouts");
        break;
    // The offset tells which dimension failed, as the header holds W at byte 8 and H at byte 12: W
    // = 0 is reported at 8, W = 320 with H = 0 at 12.
    case Status::bad_size:
        std::snprintf(reason, sizeof reason, "the picture's size at byte %llu is below 1", at);
        break;
    case Status::too_large:
        std::snprintf(reason, sizeof reason, "the picture holds more than %d pixels", static_cast<int>(kMaxPixels));
        break;
    // A fill record at byte 19 is 7 bytes long and ends at 26, so 26 is the lowest nonzero offset
    // it may name; 22 would land within the record itself.
    case Status::chain_inside_item:
        std::snprintf(reason, sizeof reason, "the chain offset at byte %llu lands inside the header or its own record",
                      at);
        break;
    case Status::chain_backwards:
        std::snprintf(reason, sizeof reason, "the chain offset at byte %llu points back", at);
        break;
    // In a 10x10 picture the last pixel is 99, so a run of 8 that begins at pixel 95 would need
    // pixel 102.
    case Status::run_overrun:
        std::snprintf(reason, sizeof reason, "the run at byte %llu reaches past the picture's last pixel", at);
        break;
    // The first number is where the unfinished item begins, the second the count of bytes
    // delivered, not the length field in the header.
    case Status::truncated:
        std::snprintf(reason, sizeof reason, "the stream ends inside the item at byte %llu of %llu", at,
                      static_cast<unsigned long long>(size));
        break;
    }
    trace::note("%s: %s, %s", SubjectText(what).text, reason, outcome);
}

void note_no_plane(Subject what, const HostScreen* screen) noexcept
{
    // The fault is worked out here from the screen itself, and only when the trace is on.
    if (trace::on())
        trace::note("%s: %s, nothing drawn", SubjectText(what).text,
                    screen::screen_fault_reason(screen::host_screen_fault(screen, 1), 1));
}

void note_save(const SaveOutcome& o) noexcept
{
    // Success leaves no note, so the `saved` case below is there only to keep the switch complete.
    if (o.result == SaveResult::saved || !trace::on())
        return;
    switch (o.result) {
    case SaveResult::saved: break;
    case SaveResult::no_screen: trace::note("%s, nothing written", screen::screen_fault_reason(o.fault, 1)); break;
    case SaveResult::area_refused:
        trace::note("the area is below 1 pixel, too large or not wholly on the screen, nothing written");
        break;
    case SaveResult::no_memory: trace::note("no memory for the stream, nothing written"); break;
    case SaveResult::write_failed:
        trace::note("the file could not be written, any old file of that name stays");
        break;
    }
}

void note_filter(const FilterOutcome& o, std::int32_t w, std::int32_t h) noexcept
{
    if (o.result == FilterResult::filtered || !trace::on())
        return;
    // `o.fault` is read for no_screen alone, `w` and `h` only for the two refusals that concern
    // the area.
    switch (o.result) {
    case FilterResult::filtered: break;
    case FilterResult::no_screen:
        trace::note("%s, the screen is left as it was", screen::screen_fault_reason(o.fault, 1));
        break;
    case FilterResult::bad_size:
        trace::note("the size %dx%d is below 1 pixel, the screen is left as it was", static_cast<int>(w),
                    static_cast<int>(h));
        break;
    case FilterResult::off_screen:
        trace::note("the %dx%d area does not lie wholly on the screen, the screen is left as it was",
                    static_cast<int>(w), static_cast<int>(h));
        break;
    }
}

}  // namespace quorvel::pcp
