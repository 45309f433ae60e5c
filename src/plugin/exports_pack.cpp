// exports_pack.cpp -- opening the pack file that later loads read from.
#include "pack/pack.h"
#include "plugin/boundary.h"

using namespace quorvel::plugin;

// The outcome of opening is not passed on: the operation always succeeds.
int32_t QV_CALL zuvo_dpminit(QvSlot, QvSlot, QvSlot, QvSlot spec)
{
    quorvel::pack::pack_open(as_text(spec));
    return 0;
}
