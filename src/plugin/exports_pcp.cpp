// exports_pcp.cpp -- PCP images, QVX containers and the row XOR filter as the host calls them.
#include "pcp/codec.h"
#include "pcp/files.h"
#include "pcp/filter.h"
#include "pcp/reasons.h"
#include "plugin/boundary.h"
#include "plugin/trace_call.h"

using namespace quorvel::plugin;
namespace pcp = quorvel::pcp;

// Loads, saves and filters PCP images on behalf of the script, and negates the status of loads,
// saves and format queries on the way back. Saves and filters note their outcome before traced()
// runs, since the trace line can show only reasons that already exist.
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
    // No screen is involved; the first slot is passed on for the trace only, where its UNUSED kind
    // leaves it out.
    return traced(status(pcp::container_member_format(as_text(name), as_int(index), as_text(pack_spec))), __func__,
                  unused, name, index, pack_spec);
}

int32_t QV_CALL zuvo_PCPSaveA(QvSlot src, QvSlot name, QvSlot w, QvSlot h)
{
    // This differs from zuvo_PCPSaveD only in the set of candidate layouts handed to the encoder.
    const pcp::SaveOutcome o =
        pcp::save_pcp(as_screen(src), as_text(name), as_int(w), as_int(h), pcp::Candidates::fill_layouts);
    pcp::note_save(o);
    return traced(status(o.status), __func__, src, name, w, h);
}

int32_t QV_CALL zuvo_PCPSaveD(QvSlot src, QvSlot name, QvSlot w, QvSlot h)
{
    const pcp::SaveOutcome o =
        pcp::save_pcp(as_screen(src), as_text(name), as_int(w), as_int(h), pcp::Candidates::all_layouts);
    pcp::note_save(o);
    return traced(status(o.status), __func__, src, name, w, h);
}

int32_t QV_CALL zuvo_PCPDiffPos(QvSlot x, QvSlot y, QvSlot, QvSlot)
{
    // Replaces both coordinates of the shared PCP state at once; nothing is drawn or saved by this
    // call.
    pcp::state().reference = {as_int(x), as_int(y)};
    return 0;
}

// The filter reports nothing; an area off the screen is left as it was.
int32_t QV_CALL zuvo_PCPEncode(QvSlot target, QvSlot w, QvSlot h, QvSlot d)
{
    // The final false selects encoding; zuvo_PCPDecode calls the same routine with true.
    pcp::note_filter(pcp::filter_screen(as_screen(target), as_int(w), as_int(h), false), as_int(w), as_int(h));
    return traced(0, __func__, target, w, h, d);
}

int32_t QV_CALL zuvo_PCPDecode(QvSlot target, QvSlot w, QvSlot h, QvSlot d)
{
    // The inner call finishes before the note is made, so the note describes the real outcome.
    pcp::note_filter(pcp::filter_screen(as_screen(target), as_int(w), as_int(h), true), as_int(w), as_int(h));
    return traced(0, __func__, target, w, h, d);
}
