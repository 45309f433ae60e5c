// reasons.cpp -- the sound operations' refusals in plain words, for the trace.
#include "sound/reasons.h"

#include "common/trace.h"
#include "sound/device.h"

namespace quorvel::sound {

const char* load_reason(LoadResult r) noexcept
{
    // Each text is a clause without a final stop, because note_load() puts it in the middle of a
    // longer sentence. Keep new ones in that form.
    switch (r) {
    case LoadResult::loaded: return "loaded";
    case LoadResult::no_device: return "no sound device is open";
    case LoadResult::outside_table: return "the slot number lies outside 0..255";
    case LoadResult::negative_size: return "the size is below 0";
    case LoadResult::no_memory: return "no memory for a load block of that size";
    case LoadResult::cannot_open: return "the file cannot be opened";
    case LoadResult::not_riff: return "the data does not begin with a RIFF header";
    case LoadResult::not_wave: return "the RIFF data is not of kind WAVE";
    case LoadResult::short_format: return "the fmt chunk holds fewer than 14 bytes";
    case LoadResult::header_cut: return "a chunk header is cut off by the end of the data";
    case LoadResult::data_at_end: return "the chunk that completes the pair starts at the end of the data";
    case LoadResult::no_format: return "there is no fmt chunk";
    case LoadResult::no_data: return "there is no data chunk with samples";
    case LoadResult::format_unusable: return "the format's extra bytes are not all in its chunk";
    case LoadResult::buffer_refused: return "the device refused a buffer of that format";
    case LoadResult::lock_failed: return "the new buffer could not be locked for filling";
    }
    // Reached only by a value that is no enumerator, so the caller gets a printable text in any
    // case and never null.
    return "refused";
}

namespace {

// The name of a registered WAVE format tag, or null.
const char* format_name(std::uint16_t tag) noexcept
{
    switch (tag) {
    case 0x0001: return "PCM";
    case 0x0002: return "MS-ADPCM";
    case 0x0003: return "IEEE float";
    case 0x0006: return "A-law";
    case 0x0007: return "mu-law";
    case 0x0011: return "IMA ADPCM";
    case 0x0055: return "MPEG layer 3";
    case 0xFFFE: return "extensible";
    // Null tells note_load() to leave out the brackets after the number, so an unlisted tag is
    // still reported by its value.
    default: return nullptr;
    }
}

}  // namespace

void note_load(const char* name, const LoadOutcome& o) noexcept
{
    // Leaving here keeps a successful load, or any load with the trace off, from preparing the
    // name at all.
    if (o.result == LoadResult::loaded || !trace::on())
        return;
    // The name is cut as the call's texts are, so that the reason after it survives.
    const trace::ShownText shown(name != nullptr ? name : "(no name)");
    // shown is a named local that lives until the function returns, so the text behind subject can
    // be used in every note below.
    const char* subject = shown.c_str();
    switch (o.result) {
    case LoadResult::loaded: return;
    // These four concern the device, the slot number, the size or memory rather than the file's
    // contents, so their line leaves the name out.
    case LoadResult::no_device:
    case LoadResult::outside_table:
    case LoadResult::negative_size:
    case LoadResult::no_memory:
        trace::note("%s, nothing loaded", load_reason(o.result));
        return;
    case LoadResult::buffer_refused: {
        // The tag decides the wording. Tag 0x0011 gives "format 17 (IMA ADPCM) is not PCM", while
        // an unlisted 0x1234 gives "format 4660 is not PCM". For PCM the tag explains nothing, so
        // the line shows channels, rate and bits instead.
        const char* known = format_name(o.format_tag);
        if (o.format_tag != kFormatPcm)
            trace::note("%s: format %u%s%s%s is not PCM, %s, nothing loaded", subject, unsigned{o.format_tag},
                        known != nullptr ? " (" : "", known != nullptr ? known : "", known != nullptr ? ")" : "",
                        load_reason(o.result));
        else
            trace::note("%s: %s (PCM, %u channel%s, %lu Hz, %u bits), nothing loaded", subject, load_reason(o.result),
                        unsigned{o.channels}, o.channels == 1 ? "" : "s", static_cast<unsigned long>(o.rate),
                        unsigned{o.bits});
        return;
    }
    // For these three the number of bytes read would not help explain the refusal, so they leave
    // the switch for the plain sentence at the end.
    case LoadResult::cannot_open:
    case LoadResult::format_unusable:
    case LoadResult::lock_failed:
        break;
    // A result added to LoadResult without a case of its own also lands here and is reported with
    // the byte count; give it a case above if that count says nothing about it.
    default:
        // The walk's findings: how much the file gave matters (a size too small cuts the data).
        trace::note("%s: %s (in the %ld bytes read), nothing loaded", subject, load_reason(o.result),
                    static_cast<long>(o.delivered));
        return;
    }
    trace::note("%s: %s, nothing loaded", subject, load_reason(o.result));
}


void note_open(OpenStatus s, bool has_window) noexcept
{
    if (s == OpenStatus::opened || !trace::on())
        return;
    // This text stands for a status without a case below, so reason is never null when it is
    // printed.
    const char* reason = "the device was not opened";
    switch (s) {
    case OpenStatus::opened: return;
    case OpenStatus::no_device: reason = "the sound device could not be created"; break;
    // One status covers two situations, and only has_window tells them apart: without a window the
    // line names the missing window rather than the device's refusal.
    case OpenStatus::level_refused:
        reason = has_window ? "the device refused the cooperative level" : "the screen has no window";
        break;
    case OpenStatus::no_primary: reason = "the primary buffer could not be created"; break;
    case OpenStatus::primary_not_delivered: reason = "the device gave no primary buffer"; break;
    case OpenStatus::format_refused: reason = "the primary format was refused"; break;
    case OpenStatus::format_bad: reason = "the primary format was refused as a bad format"; break;
    case OpenStatus::format_invalid_call: reason = "the primary format was refused as an invalid call"; break;
    case OpenStatus::format_invalid_param: reason = "the primary format was refused as an invalid parameter"; break;
    case OpenStatus::format_no_memory: reason = "the primary format was refused for lack of memory"; break;
    case OpenStatus::format_priority_needed:
        reason = "the primary format was refused: the priority level is needed";
        break;
    case OpenStatus::format_unsupported: reason = "the primary format was refused as unsupported"; break;
    }
    // The reason goes in as an argument and not as the format, so a percent sign in a later text
    // would be printed as it is.
    trace::note("%s", reason);
}

void note_duplicate(DuplicateResult r, std::int32_t source) noexcept
{
    if (r == DuplicateResult::made || !trace::on())
        return;
    // Only the last two results name the source slot. The out-of-range one is about the
    // destination, whose number this function is not given.
    const int from = static_cast<int>(source);
    switch (r) {
    case DuplicateResult::made: break;
    case DuplicateResult::no_device: trace::note("no sound device is open, nothing done"); break;
    case DuplicateResult::outside_table: trace::note("the destination lies outside 0..255, nothing done"); break;
    case DuplicateResult::empty_source:
        trace::note("slot %d holds no sound, the destination is left empty", from);
        break;
    case DuplicateResult::refused:
        trace::note("the device made no duplicate of slot %d, the destination is left empty", from);
        break;
    }
}

void note_control(ControlStatus s) noexcept
{
    // Every other status is silent here. note_slot() also comes through this function, so both
    // report a missing device in the same words.
    if (s == ControlStatus::no_device && trace::on())
        trace::note("no sound device is open, nothing done");
}

void note_slot(const SlotOutcome& o, SlotCall call, std::int32_t slot, std::int32_t value) noexcept
{
    // Silence needs both parts to be done: the status says whether the call got as far as a
    // device, the finding what became of the slot. A status of done with another finding still
    // goes on to the second switch.
    if ((o.status == ControlStatus::done && o.finding == SlotFinding::done) || !trace::on())
        return;
    // Without a device the finding is not looked at, so this test must stay ahead of the switch on
    // it.
    if (o.status == ControlStatus::no_device) {
        note_control(o.status);
        return;
    }
    const int n = static_cast<int>(slot);
    const char* outcome = call == SlotCall::play ? "nothing played" : "nothing done";
    // Null marks the calls that set no value (free, play, stop); the refused case below picks its
    // sentence by this pointer. A new call that sets a value needs its name in the switch, or its
    // refusal would be worded as a stop.
    const char* setting = nullptr;  // what the call sets, for the ones that set a value
    switch (call) {
    case SlotCall::volume: setting = "volume"; break;
    case SlotCall::pan: setting = "pan"; break;
    case SlotCall::frequency: setting = "frequency"; break;
    case SlotCall::free:
    case SlotCall::play:
    case SlotCall::stop: break;
    }
    // Codes of failure are negative as signed numbers. Going through 32 unsigned bits first keeps
    // the sign from spreading where long has 64 bits, so 0x88780078 prints as 88780078 and not
    // with eight F's before it.
    const auto code = static_cast<unsigned long>(static_cast<std::uint32_t>(o.code));
    switch (o.finding) {
    case SlotFinding::done: break;
    case SlotFinding::outside_table: trace::note("slot %d is outside 0..%d, %s", n, kSlotCount - 1, outcome); break;
    // Playing an empty slot 7 gives "slot 7 holds no sound, nothing played"; stopping or freeing
    // it writes no line.
    case SlotFinding::empty:
        // Stopping or freeing silence leaves what was asked for.
        if (call != SlotCall::stop && call != SlotCall::free)
            trace::note("slot %d holds no sound, %s", n, outcome);
        break;
    case SlotFinding::refused:
        // With a setting the line shows the value asked for, as in "the device refused the volume
        // 50 (code 80070057)". Without one, value is left out and the slot number is shown
        // instead.
        if (setting != nullptr)
            trace::note("the device refused the %s %d (code %08lX), the sound is as it was", setting,
                        static_cast<int>(value), code);
        else
            trace::note("the device did not %s slot %d (code %08lX)%s", call == SlotCall::play ? "play" : "stop", n,
                        code, call == SlotCall::play ? ", nothing played" : "");
        break;
    // Here value is a play position. The sound did start, so this line must not end with the
    // "nothing played" held in outcome.
    case SlotFinding::position_refused:
        trace::note("the device refused the play position %d (code %08lX), played from where the sound stood",
                    static_cast<int>(value), code);
        break;
    }
}

}  // namespace quorvel::sound
