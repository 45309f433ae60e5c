// exports_blit_shape.cpp -- the scaled, trapezoid and rotated copies as the host calls them.
#include "blit/rotate.h"
#include "blit/zoom.h"
#include "plugin/boundary.h"
#include "plugin/transfer_trace.h"

using namespace quorvel::plugin;
namespace blit = quorvel::blit;

// Runs the scaled, trapezoid and rotated copies and returns their results through
// traced_transfer(). A rotation is spread over several calls: centre, angle, position and clip are
// handed over first by setters that answer 0, and the copy itself then brings only its size, fill
// and key.
int32_t QV_CALL zuvo_zoomcopy(QvSlot dw, QvSlot dh, QvSlot fill, QvSlot key)
{
    return traced_transfer(blit::zoomcopy(as_int(dw), as_int(dh), as_int(fill), as_int(key)), __func__, dw, dh, fill,
                           key);
}

int32_t QV_CALL zuvo_polycopy(QvSlot row_width, QvSlot rows, QvSlot top, QvSlot fill)
{
    return traced_transfer(blit::polycopy(as_int(row_width), as_int(rows), as_int(top), as_int(fill)), __func__,
                           row_width, rows, top, fill);
}

int32_t QV_CALL zuvo_rotset(QvSlot centre_x, QvSlot centre_y, QvSlot angle, QvSlot)
{
    // The fourth slot is ignored, as its UNUSED kind in the operation list says.
    blit::rotset(as_int(centre_x), as_int(centre_y), as_int(angle));
    return 0;
}

int32_t QV_CALL zuvo_rotpos(QvSlot x, QvSlot y, QvSlot w, QvSlot h)
{
    blit::rotpos(as_int(x), as_int(y), as_int(w), as_int(h));
    return 0;
}

int32_t QV_CALL zuvo_rotclip(QvSlot x, QvSlot y, QvSlot w, QvSlot h)
{
    blit::rotclip(as_int(x), as_int(y), as_int(w), as_int(h));
    return 0;
}

int32_t QV_CALL zuvo_rotcopy(QvSlot dw, QvSlot dh, QvSlot fill, QvSlot key)
{
    // None of the rotation's geometry is passed here, so the setters have to run before this call.
    return traced_transfer(blit::rotcopy(as_int(dw), as_int(dh), as_int(fill), as_int(key)), __func__, dw, dh, fill,
                           key);
}
