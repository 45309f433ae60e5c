// exports_bank.cpp -- the image bank operations as the host calls them.
#include "bank/bank.h"
#include "bank/compress.h"
#include "bank/load.h"
#include "plugin/boundary.h"
#include "plugin/trace_call.h"
#include "screen/plane.h"

using namespace quorvel::plugin;
namespace bank = quorvel::bank;

// Entry points through which scripts reach the image bank. Each takes four untyped slots, converts
// those it uses with the helpers of boundary.h, calls one main bank operation and returns a 32-bit
// result. Drawing, capturing and freeing answer 0 whatever happened, while queries, compression
// and loads return their value negated through status(). Drawing, compression and loads also pass
// their result and raw arguments through traced(), and the first two add a note on refusal when
// the trace is on.
int32_t QV_CALL chibi_Init(QvSlot, QvSlot, QvSlot, QvSlot)
{
    bank::init_bank();
    return 0;
}

// A capture that fails for lack of memory or an unusable size leaves the slot empty and
// still answers 0; scripts see it through chibi_GetInfo.
int32_t QV_CALL chibi_Get(QvSlot screen, QvSlot slot, QvSlot width, QvSlot height)
{
    bank::capture(as_screen(screen), as_int(slot), as_int(width), as_int(height));
    return 0;
}

// Like chibi_Get, answers 0 without regard to how the capture went.
int32_t QV_CALL chibi_GetF(QvSlot screen, QvSlot slot, QvSlot width, QvSlot height)
{
    bank::capture_full_colour(as_screen(screen), as_int(slot), as_int(width), as_int(height));
    return 0;
}

// A slot that cannot be drawn draws nothing and still answers 0.
int32_t QV_CALL chibi_Put(QvSlot screen, QvSlot slot, QvSlot c, QvSlot d)
{
    const bank::PutResult r = bank::put(as_screen(screen), as_int(slot));
    // The reason is worked out only for the trace; neither the drawing nor the answer depends on
    // this block.
    if (r != bank::PutResult::drawn && quorvel::trace::on()) {
        const int n = as_int(slot);
        switch (r) {
        // Already excluded by the condition above, and listed so that the switch names this
        // enumerator too.
        case bank::PutResult::drawn: break;
        case bank::PutResult::outside_table:
            quorvel::trace::note("slot %d is outside 0..%d, nothing drawn", n, bank::kSlotCount - 1);
            break;
        case bank::PutResult::empty_slot: quorvel::trace::note("slot %d is empty, nothing drawn", n); break;
        case bank::PutResult::no_pixels: {
            // The slot's own depth decides which screen depth is asked for: 3 bytes per pixel when
            // code 4 answers 1, otherwise 1. The fault is then judged against what this slot
            // needs.
            const bool full_colour = bank::slot_info(n, 4) == 1;
            const int bpp = full_colour ? 3 : 1;
            const auto fault = quorvel::screen::host_screen_fault(as_screen(screen), bpp);
            // A depth mismatch is worded here because the sentence has to name both the slot's
            // depth and the screen's; the other faults concern the screen alone.
            if (fault == quorvel::screen::ScreenFault::other_depth)
                quorvel::trace::note("slot %d: %s cannot be drawn on %s, nothing drawn", n,
                                     full_colour ? "a 24-bit slot" : "an 8-bit slot",
                                     full_colour ? "an 8-bit screen" : "a full-colour screen");
            else
                quorvel::trace::note("%s, nothing drawn", quorvel::screen::screen_fault_reason(fault, bpp));
            break;
        }
        }
    }
    // c and d play no part in drawing and are passed on only for the trace. __func__ supplies the
    // exported name.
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
    // The value leaves negated, so a slot_info() result of 640 is returned as -640.
    return status(bank::slot_info(as_int(slot), as_int(code)));
}

namespace {

const char* compress_reason(bank::CompressRefusal r) noexcept
{
    switch (r) {
    // Null means there is nothing to explain, and chibi_Compress then writes no note.
    case bank::CompressRefusal::none: return nullptr;
    // The range is spelled out here, while chibi_Put derives its upper bound from
    // bank::kSlotCount. A change to the count has to be carried into this text as well.
    case bank::CompressRefusal::outside_table: return "the slot number lies outside 0..2047";
    case bank::CompressRefusal::empty_slot: return "the slot is empty";
    case bank::CompressRefusal::full_colour: return "the slot holds a 24-bit image";
    case bank::CompressRefusal::already_compressed: return "the slot is compressed already";
    case bank::CompressRefusal::no_memory:
        return "no memory to round the image up to whole words, the slot is as it was";
    case bank::CompressRefusal::no_memory_released:
        return "no memory to resize the compressed form, the slot is released";
    }
    return nullptr;
}

}  // namespace

int32_t QV_CALL chibi_Compress(QvSlot slot, QvSlot b, QvSlot c, QvSlot d)
{
    bank::CompressRefusal why = bank::CompressRefusal::none;
    const std::uint32_t size = bank::compress_slot(as_int(slot), &why);
    // A size of 0 is what prompts the look at the reason; any other size skips the note.
    if (size == 0 && quorvel::trace::on()) {
        if (const char* reason = compress_reason(why))
            quorvel::trace::note("%s, not compressed", reason);
    }
    // The size is unsigned and takes the unsigned overload of status(): 100 becomes 0u - 100 and
    // returns as -100, with no signed overflow for large values.
    return traced(status(size), __func__, slot, b, c, d);
}

int32_t QV_CALL chibi_LoadQV(QvSlot slot, QvSlot name, QvSlot base, QvSlot pack_spec)
{
    return traced(status(bank::load_pcp_slot(as_int(slot), as_text(name), as_int(base), as_text(pack_spec))),
                  __func__, slot, name, base, pack_spec);
}

// The third slot is the member and the fourth the base, whereas chibi_LoadQV takes the base third.
int32_t QV_CALL chibi_LoadQVX(QvSlot slot, QvSlot name, QvSlot member, QvSlot base)
{
    return traced(status(bank::load_container_slot(as_int(slot), as_text(name), as_int(member), as_int(base))),
                  __func__, slot, name, member, base);
}
