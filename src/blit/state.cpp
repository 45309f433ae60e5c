// state.cpp -- the screen transfer subsystem's process-wide state.
#include "blit/state.h"

#include "screen/plane.h"

namespace quorvel::blit {
namespace {
BlitState g_state;
}

BlitState& state() noexcept { return g_state; }

// Assigns over the one object, so references already obtained from state() stay valid and see the
// defaults.
void reset_state() noexcept { g_state = BlitState{}; }

// The first failing check gives the reason. Both null tests come before either pixel test, so
// host_plane gets only selected screens. With nothing selected, a copy yields no_source and a fill
// no_target.
Selection check_selection(bool uses_source) noexcept
{
    if (uses_source && g_state.source == nullptr)
        return Selection::no_source;
    if (g_state.target == nullptr)
        return Selection::no_target;
    // The transfers address both screens as 8-bit planes, as checked here.
    if (uses_source && screen::host_plane(g_state.source, 1).empty())
        return Selection::source_without_pixels;
    if (screen::host_plane(g_state.target, 1).empty())
        return Selection::target_without_pixels;
    return Selection::ready;
}

const char* selection_reason(Selection s) noexcept
{
    switch (s) {
    case Selection::ready: return "ready";
    case Selection::no_source: return "no source screen is selected (zuvo_fset)";
    case Selection::no_target: return "no target screen is selected (zuvo_tset)";
    case Selection::source_without_pixels: return "the source screen has no pixels";
    case Selection::target_without_pixels: return "the target screen has no pixels";
    }
    // Reached only for a value that is none of the enumerators, such as one cast from an integer.
    return "not ready";
}

}  // namespace quorvel::blit
