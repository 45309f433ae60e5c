// reasons.cpp -- the bank's refusals and fallbacks in plain words, for the trace.
#include "bank/reasons.h"

#include "common/trace.h"
#include "screen/plane.h"

namespace quorvel::bank {

// Turns the outcome of a bank capture, draw or compression into one trace sentence, and changes
// nothing in the bank. Each function switches on the outcome's result and hands a format to
// trace::note; success prints nothing. The capture and compression notes test trace::on()
// themselves, while the draw note relies on the inline note_put to have done so. Screen faults are
// worded by screen::screen_fault_reason, so the capture and draw notes share its text.
void note_capture(const CaptureOutcome& o, std::int32_t n, std::int32_t h, bool full_colour) noexcept
{
    if (o.result == CaptureResult::captured || !trace::on())
        return;
    const int slot = static_cast<int>(n);
    switch (o.result) {
    case CaptureResult::captured: break;
    case CaptureResult::outside_table:
        trace::note("slot %d is outside 0..%d, nothing captured", slot, static_cast<int>(kSlotCount - 1));
        break;
    case CaptureResult::bad_size:
        // The width comes from the outcome but the height from the caller, so `h` must belong to
        // the same capture.
        trace::note("the size comes to %dx%d, below 1 pixel or more than a slot holds, the slot is left empty",
                    static_cast<int>(o.width), static_cast<int>(h));
        break;
    case CaptureResult::no_memory:
        trace::note("no memory for the %dx%d slot, the slot is left empty", static_cast<int>(o.width),
                    static_cast<int>(h));
        break;
    case CaptureResult::no_screen:
        trace::note("%s, slot %d holds zeros", screen::screen_fault_reason(o.fault, full_colour ? 3 : 1), slot);
        break;
    }
}

// Call it through note_put: there is no trace::on() test here, and a drawn outcome falls through
// silently.
void note_put_refusal(const PutOutcome& o, std::int32_t n) noexcept
{
    const int slot = static_cast<int>(n);
    switch (o.result) {
    case PutResult::drawn: break;
    case PutResult::outside_table:
        trace::note("slot %d is outside 0..%d, nothing drawn", slot, static_cast<int>(kSlotCount - 1));
        break;
    case PutResult::empty_slot: trace::note("slot %d is empty, nothing drawn", slot); break;
    case PutResult::no_pixels:
        // A depth mismatch has to name both sides: with full_colour set, it reads "a 24-bit slot
        // cannot be drawn on an 8-bit screen".
        if (o.fault == screen::ScreenFault::other_depth)
            trace::note("slot %d: %s cannot be drawn on %s, nothing drawn", slot,
                        o.full_colour ? "a 24-bit slot" : "an 8-bit slot",
                        o.full_colour ? "an 8-bit screen" : "a full-colour screen");
        else
            trace::note("%s, nothing drawn", screen::screen_fault_reason(o.fault, o.full_colour ? 3 : 1));
        break;
    }
}

void note_compress(const CompressOutcome& o) noexcept
{
    if (o.result == CompressResult::compressed || !trace::on())
        return;
    // Stands for a result that matches no case below, so %s always gets a valid string.
    const char* reason = "the slot cannot be compressed";
    switch (o.result) {
    case CompressResult::compressed: return;
    case CompressResult::outside_table: reason = "the slot number lies outside 0..2047"; break;
    case CompressResult::empty_slot: reason = "the slot is empty"; break;
    case CompressResult::full_colour: reason = "the slot holds a 24-bit image"; break;
    case CompressResult::already_compressed: reason = "the slot is compressed already"; break;
    case CompressResult::no_memory:
        reason = "no memory to round the image up to whole words, the slot is as it was";
        break;
    case CompressResult::no_memory_released:
        reason = "no memory to resize the compressed form, the slot is released";
        break;
    }
    trace::note("%s, not compressed", reason);
}

}  // namespace quorvel::bank
