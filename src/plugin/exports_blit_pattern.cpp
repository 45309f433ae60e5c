// exports_blit_pattern.cpp -- the checkerboard, mosaic and wrap-around operations as the host calls them.
#include "blit/copy.h"
#include "blit/pattern.h"
#include "plugin/boundary.h"
#include "plugin/transfer_trace.h"

using namespace quorvel::plugin;
namespace blit = quorvel::blit;

// Passes integer slots to the pattern routines and returns their results through
// traced_transfer(), which also receives the operation's name and four raw slots. Apart from the
// one operation that is given a screen, the calls carry only sizes, positions, colours or keys.
int32_t QV_CALL zuvo_meshcpy(QvSlot x, QvSlot y, QvSlot w, QvSlot h)
{
    return traced_transfer(blit::meshcpy(as_int(x), as_int(y), as_int(w), as_int(h)), __func__, x, y, w, h);
}

int32_t QV_CALL zuvo_meshboxs(QvSlot w, QvSlot h, QvSlot colour, QvSlot d)
{
    return traced_transfer(blit::meshboxs(as_int(w), as_int(h), as_int(colour)), __func__, w, h, colour, d);
}

int32_t QV_CALL zuvo_MeshBOX(QvSlot screen, QvSlot w, QvSlot h, QvSlot colour)
{
    // The screen takes the first slot, so size and colour sit one slot further right than in
    // zuvo_meshboxs.
    return traced_transfer(blit::mesh_box(as_screen(screen), as_int(w), as_int(h), as_int(colour)), __func__, screen,
                           w, h, colour);
}

int32_t QV_CALL zuvo_mozcopy(QvSlot w, QvSlot h, QvSlot block, QvSlot key)
{
    return traced_transfer(blit::mozcopy(as_int(w), as_int(h), as_int(block), as_int(key)), __func__, w, h, block, key);
}

int32_t QV_CALL zuvo_fillcopy(QvSlot lx, QvSlot ly, QvSlot sx, QvSlot sy)
{
    return traced_transfer(blit::fillcopy(as_int(lx), as_int(ly), as_int(sx), as_int(sy)), __func__, lx, ly, sx, sy);
}
