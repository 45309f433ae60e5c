// reasons.h -- the trace's sentence for each outcome of the sound operations.
#pragma once

#include <cstdint>

#include "sound/sound.h"

namespace quorvel::sound {

// The sentence for a load's result.
const char* load_reason(LoadResult r) noexcept;

// Each notes why the operation did not do its work, when the trace is on and the outcome
// is a refusal. `has_window`: zuvo_dsinit was given a window; `slot`: the slot the
// operation named (the source, for a duplication).
void note_open(OpenStatus s, bool has_window) noexcept;
void note_load(const char* name, const LoadOutcome& o) noexcept;
void note_duplicate(DuplicateResult r, std::int32_t source) noexcept;
void note_control(ControlStatus s) noexcept;

// The operations on one slot; `value` is what the call sets (a volume, a pan, a
// frequency, a play position). Stopping or freeing an empty slot is no refusal.
enum class SlotCall : std::int32_t { free, play, stop, volume, pan, frequency };
void note_slot(const SlotOutcome& o, SlotCall call, std::int32_t slot, std::int32_t value) noexcept;

}  // namespace quorvel::sound
