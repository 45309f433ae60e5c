// exports_blit.cpp -- the screen transfer operations as the host calls them.
#include "blit/copy.h"
#include "plugin/boundary.h"
#include "plugin/transfer_trace.h"

using namespace quorvel::plugin;
namespace blit = quorvel::blit;

// Selects the source, target and rectangle through calls that answer 0 untraced, and runs the
// copies through traced_transfer(). The copies receive no screen of their own, so the screens have
// to be selected by earlier calls.
int32_t QV_CALL zuvo_fset(QvSlot screen, QvSlot, QvSlot, QvSlot)
{
    blit::select_source(as_screen(screen));
    return 0;
}

int32_t QV_CALL zuvo_tset(QvSlot screen, QvSlot, QvSlot, QvSlot)
{
    blit::select_target(as_screen(screen));
    return 0;
}

int32_t QV_CALL zuvo_copyset(QvSlot x, QvSlot y, QvSlot w, QvSlot h)
{
    blit::set_copy_rect(as_int(x), as_int(y), as_int(w), as_int(h));
    return 0;
}

int32_t QV_CALL zuvo_gcopy(QvSlot x, QvSlot y, QvSlot w, QvSlot h)
{
    return traced_transfer(blit::gcopy(as_int(x), as_int(y), as_int(w), as_int(h)), __func__, x, y, w, h);
}

int32_t QV_CALL zuvo_gcopy2(QvSlot key, QvSlot b, QvSlot c, QvSlot d)
{
    // Only the key reaches the copy; b, c and d are handed on as call arguments for the trace.
    return traced_transfer(blit::gcopy2(as_int(key)), __func__, key, b, c, d);
}

int32_t QV_CALL zuvo_gcopy2e(QvSlot key, QvSlot b, QvSlot c, QvSlot d)
{
    return traced_transfer(blit::gcopy2e(as_int(key)), __func__, key, b, c, d);
}
