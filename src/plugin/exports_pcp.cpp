// exports_pcp.cpp -- PCP images, QVX containers and the row XOR filter as the host calls them.
#include "pcp/codec.h"
#include "pcp/files.h"
#include "pcp/filter.h"
#include "plugin/boundary.h"
#include "plugin/trace_call.h"
#include "screen/plane.h"

using namespace quorvel::plugin;
namespace pcp = quorvel::pcp;
namespace screen = quorvel::screen;

namespace {

// The savers' failure statuses in words; a mode (0 to 3) is a save.
std::int32_t saved(std::int32_t v) noexcept
{
    // The note has to exist before traced() builds the call line, because write_call_line writes
    // nothing while no reason is pending. Both savers ensure this by calling saved() as an
    // argument of traced().
    if (quorvel::trace::on()) {
        switch (v) {
        case pcp::kStatusNoMemory: quorvel::trace::note("no memory for the stream, nothing written"); break;
        case pcp::kStatusWriteFailed:
            quorvel::trace::note("the file could not be written, any old file of that name stays");
            break;
        case pcp::kStatusAreaRefused:
            quorvel::trace::note("the area is below 1 pixel, too large or not wholly on the screen, nothing written");
            break;
        default: break;
        }
    }
    return status(v);
}

}  // namespace

// The third slot goes only to traced(), which takes all four; the operation list marks it UNUSED,
// so the line leaves it out.
int32_t QV_CALL zuvo_PCP2Load(QvSlot dst, QvSlot name, QvSlot unused, QvSlot pack_spec)
{
    return traced(status(pcp::load_pcp(as_screen(dst), as_text(name), as_text(pack_spec))), __func__, dst, name,
                  unused, pack_spec);
}

int32_t QV_CALL zuvo_PCP2BLoad(QvSlot dst, QvSlot name, QvSlot index, QvSlot pack_spec)
{
    return traced(status(pcp::load_container_member(as_screen(dst), as_text(name), as_int(index), as_text(pack_spec))),
                  __func__, dst, name, index, pack_spec);
}

int32_t QV_CALL zuvo_GetQVXFormat(QvSlot unused, QvSlot name, QvSlot index, QvSlot pack_spec)
{
    return traced(status(pcp::container_member_format(as_text(name), as_int(index), as_text(pack_spec))), __func__,
                  unused, name, index, pack_spec);
}

int32_t QV_CALL zuvo_PCPSaveA(QvSlot src, QvSlot name, QvSlot w, QvSlot h)
{
    const std::int32_t v = pcp::save_pcp(as_screen(src), as_text(name), as_int(w), as_int(h), pcp::Candidates::fill_layouts);
    return traced(saved(v), __func__, src, name, w, h);
}

// Differs from zuvo_PCPSaveA only in the set of candidate layouts handed to save_pcp.
int32_t QV_CALL zuvo_PCPSaveD(QvSlot src, QvSlot name, QvSlot w, QvSlot h)
{
    const std::int32_t v = pcp::save_pcp(as_screen(src), as_text(name), as_int(w), as_int(h), pcp::Candidates::all_layouts);
    return traced(saved(v), __func__, src, name, w, h);
}

int32_t QV_CALL zuvo_PCPDiffPos(QvSlot x, QvSlot y, QvSlot, QvSlot)
{
    // The pair is stored as given in the state shared by the pcp routines, so it outlasts this
    // call.
    pcp::state().reference = {as_int(x), as_int(y)};
    return 0;
}

// The filter reports nothing; an area off the screen is left as it was.
int32_t QV_CALL zuvo_PCPEncode(QvSlot target, QvSlot w, QvSlot h, QvSlot)
{
    // Asks for 1 byte per pixel, so a null record, a full-colour screen or too small an array
    // gives an empty plane. The call has no slots for a position; the screen's cursor supplies it.
    const screen::Screen s = screen::host_screen(as_screen(target), 1);
    pcp::filter_rows(s.plane, s.cursor, as_int(w), as_int(h));
    return 0;
}

int32_t QV_CALL zuvo_PCPDecode(QvSlot target, QvSlot w, QvSlot h, QvSlot)
{
    // The cursor is read anew, so to address the area of an earlier zuvo_PCPEncode the script must
    // have it at the same place and give the same w and h.
    const screen::Screen s = screen::host_screen(as_screen(target), 1);
    pcp::unfilter_rows(s.plane, s.cursor, as_int(w), as_int(h));
    return 0;
}
