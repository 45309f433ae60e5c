// state.h -- the screen transfer subsystem's process-wide state.
#pragma once

#include <cstdint>

#include "quorvel.h"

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

// Whether the selected screens can take part in a transfer, one value per reason
// (the trace tells it; the operations themselves draw nothing when not ready).
enum class Selection : std::int32_t {
    ready = 0,
    no_source,              // zuvo_fset has selected no screen
    no_target,              // zuvo_tset has selected no screen
    source_without_pixels,  // the selected source has no pixels to read
    target_without_pixels,  // the selected target has no pixels to write
};

// `uses_source`: the operation reads the source screen (every transfer but the fills).
Selection check_selection(bool uses_source) noexcept;
const char* selection_reason(Selection s) noexcept;

}  // namespace quorvel::blit
