// exports_pack.cpp -- opening the pack file that later loads read from.
#include "pack/pack.h"
#include "plugin/boundary.h"
#include "plugin/trace_call.h"

using namespace quorvel::plugin;

// The outcome of opening is not passed on: the operation always succeeds.
int32_t QV_CALL zuvo_dpminit(QvSlot a, QvSlot b, QvSlot c, QvSlot spec)
{
    if (quorvel::pack::pack_open(as_text(spec)) != 0 && quorvel::trace::on())
        quorvel::trace::note("no pack could be opened from it, files are read from the disk");
    return traced(0, __func__, a, b, c, spec);
}
