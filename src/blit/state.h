// state.h -- the screen transfer subsystem's process-wide state.
#pragma once

#include <cstdint>

#include "quorvel.h"
#include "screen/plane.h"

namespace quorvel::blit {

struct CopyRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct RotationState {
    std::int32_t centre_x = 0, centre_y = 0;
    std::int32_t angle = 0;  // 0..255
    std::int32_t rect_x = 0, rect_y = 0, rect_width = 0, rect_height = 0;
    std::int32_t clip_x = 0, clip_y = 0, clip_width = 0, clip_height = 0;
};

struct BlitState {
    const HostScreen* source = nullptr;  // selected by zuvo_fset
    const HostScreen* target = nullptr;  // selected by zuvo_tset
    CopyRect copy_rect;
    RotationState rotation;
};

BlitState& state() noexcept;

// Back to the state at load: nothing selected, everything 0.
void reset_state() noexcept;

// What a transfer came to, one value per reason: the operations return it, and the trace
// words it (note_transfer). Only `ready` draws.
enum class Selection : std::int32_t {
    ready = 0,
    no_source,              // zuvo_fset has selected no screen
    no_target,              // zuvo_tset has selected no screen
    source_without_pixels,  // the selected source has no pixels to read
    target_without_pixels,  // the selected target has no pixels to write
    given_without_pixels,   // the screen the operation was given has no pixels to write
};

struct TransferOutcome {
    Selection selection = Selection::ready;
    screen::ScreenFault fault = screen::ScreenFault::none;  // of the screen without pixels

    bool ready() const noexcept { return selection == Selection::ready; }
};

// The selected screens as one transfer addresses them (8-bit planes with their current
// positions), both empty unless the outcome is ready. `uses_source`: the operation reads
// the source screen (every transfer but the fills). The one test of the selection: what
// an operation draws with and what it returns come from here.
struct Selected {
    TransferOutcome outcome;
    screen::Screen source;
    screen::Screen target;
};

Selected selected_planes(bool uses_source) noexcept;

// The outcome of an operation on a screen it is given rather than the selection.
TransferOutcome given_screen(const HostScreen* screen) noexcept;

// Notes why a transfer drew nothing ("..., nothing drawn") when the trace is on.
void note_transfer(TransferOutcome o) noexcept;

}  // namespace quorvel::blit
