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

}  // namespace quorvel::blit
