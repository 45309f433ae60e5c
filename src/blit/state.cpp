// state.cpp -- the screen transfer subsystem's process-wide state.
#include "blit/state.h"

#include "common/trace.h"
#include "screen/plane.h"

namespace quorvel::blit {
namespace {
// Holds the selected screens as bare pointers, and selected_planes() derives the planes from them
// afresh for each transfer, so a selected HostScreen must stay alive until it is deselected or
// replaced.
BlitState g_state;
}

BlitState& state() noexcept { return g_state; }

// Assigns in place, so a reference obtained earlier from state() stays valid and sees the cleared
// values.
void reset_state() noexcept { g_state = BlitState{}; }

// Tests run from selection to pixels and, within each, source before target, and the first failure
// decides the outcome: with neither screen selected, a copy reports no_source but a fill
// no_target.
Selected selected_planes(bool uses_source) noexcept
{
    Selected s;
    TransferOutcome& o = s.outcome;
    if (uses_source && g_state.source == nullptr) {
        o.selection = Selection::no_source;
        return s;
    }
    if (g_state.target == nullptr) {
        o.selection = Selection::no_target;
        return s;
    }
    if (uses_source) {
        o.fault = screen::host_screen_fault(g_state.source, 1);
        if (o.fault != screen::ScreenFault::none) {
            o.selection = Selection::source_without_pixels;
            return s;
        }
    }
    o.fault = screen::host_screen_fault(g_state.target, 1);
    if (o.fault != screen::ScreenFault::none) {
        o.selection = Selection::target_without_pixels;
        return s;
    }
    // Planes are filled in only once every test has passed, so an early return leaves both empty.
    // A fill leaves the source empty even when ready.
    if (uses_source)
        s.source = screen::host_screen(g_state.source, 1);
    s.target = screen::host_screen(g_state.target, 1);
    return s;
}

TransferOutcome given_screen(const HostScreen* screen) noexcept
{
    const screen::ScreenFault fault = screen::host_screen_fault(screen, 1);
    if (fault == screen::ScreenFault::none)
        return {};
    return {Selection::given_without_pixels, fault};
}

void note_transfer(TransferOutcome o) noexcept
{
    // Successful transfers and a disabled trace leave here, before any reason text is looked up.
    if (o.ready() || !trace::on())
        return;
    switch (o.selection) {
    case Selection::ready: break;
    case Selection::no_source: trace::note("no source screen is selected (zuvo_fset), nothing drawn"); break;
    case Selection::no_target: trace::note("no target screen is selected (zuvo_tset), nothing drawn"); break;
    case Selection::source_without_pixels:
    case Selection::target_without_pixels:
        trace::note("the %s screen: %s, nothing drawn",
                    o.selection == Selection::source_without_pixels ? "source" : "target",
                    screen::screen_fault_reason(o.fault, 1));
        break;
    case Selection::given_without_pixels:
        trace::note("%s, nothing drawn", screen::screen_fault_reason(o.fault, 1));
        break;
    }
}

}  // namespace quorvel::blit
