// exports_bank.cpp -- the image bank operations as the host calls them.
#include "bank/bank.h"
#include "bank/compress.h"
#include "bank/load.h"
#include "bank/reasons.h"
#include "plugin/boundary.h"
#include "plugin/trace_call.h"

using namespace quorvel::plugin;
namespace bank = quorvel::bank;

// Converts the raw argument slots to typed values, runs the matching bank routine and turns its
// result into the script's status. Where an outcome is noted, the note comes before traced(),
// because the trace line is built from the reasons gathered so far. Captures and draws answer 0
// whatever happened, while sizes, slot information and load results go back negated through
// status(), so a result of 5 returns as -5.
int32_t QV_CALL chibi_Init(QvSlot, QvSlot, QvSlot, QvSlot)
{
    bank::init_bank();
    return 0;
}

// A capture that fails for lack of memory or an unusable size leaves the slot empty and
// still answers 0; scripts see it through chibi_GetInfo.
int32_t QV_CALL chibi_Get(QvSlot screen, QvSlot slot, QvSlot width, QvSlot height)
{
    const bank::CaptureOutcome o = bank::capture(as_screen(screen), as_int(slot), as_int(width), as_int(height));
    // The outcome goes no further than this note; the last argument tells it that this is not the
    // full-colour capture.
    bank::note_capture(o, as_int(slot), as_int(height), false);
    return traced(0, __func__, screen, slot, width, height);
}

int32_t QV_CALL chibi_GetF(QvSlot screen, QvSlot slot, QvSlot width, QvSlot height)
{
    const bank::CaptureOutcome o =
        bank::capture_full_colour(as_screen(screen), as_int(slot), as_int(width), as_int(height));
    bank::note_capture(o, as_int(slot), as_int(height), true);
    return traced(0, __func__, screen, slot, width, height);
}

// A slot that cannot be drawn draws nothing and still answers 0.
int32_t QV_CALL chibi_Put(QvSlot screen, QvSlot slot, QvSlot c, QvSlot d)
{
    bank::note_put(bank::put(as_screen(screen), as_int(slot)), as_int(slot));
    return traced(0, __func__, screen, slot, c, d);
}

int32_t QV_CALL chibi_Free(QvSlot first, QvSlot last, QvSlot, QvSlot)
{
    bank::free_slots(as_int(first), as_int(last));
    return 0;
}

int32_t QV_CALL chibi_AllFree(QvSlot, QvSlot, QvSlot, QvSlot)
{
    bank::free_all_slots();
    return 0;
}

int32_t QV_CALL chibi_GetInfo(QvSlot slot, QvSlot code, QvSlot, QvSlot)
{
    // The negated value is the only output, and this call writes no trace line.
    return status(bank::slot_info(as_int(slot), as_int(code)));
}

int32_t QV_CALL chibi_Compress(QvSlot slot, QvSlot b, QvSlot c, QvSlot d)
{
    const bank::CompressOutcome o = bank::compress_slot(as_int(slot));
    bank::note_compress(o);
    return traced(status(o.size), __func__, slot, b, c, d);
}

int32_t QV_CALL chibi_LoadQV(QvSlot slot, QvSlot name, QvSlot base, QvSlot pack_spec)
{
    // The load runs as an argument of traced(), so it has finished, with whatever it noted, before
    // the line is written.
    return traced(status(bank::load_pcp_slot(as_int(slot), as_text(name), as_int(base), as_text(pack_spec))),
                  __func__, slot, name, base, pack_spec);
}

int32_t QV_CALL chibi_LoadQVX(QvSlot slot, QvSlot name, QvSlot member, QvSlot base)
{
    // Here the third slot is the member and the base moves to the fourth, which leaves no slot for
    // a pack text.
    return traced(status(bank::load_container_slot(as_int(slot), as_text(name), as_int(member), as_int(base))),
                  __func__, slot, name, member, base);
}
