// exports_pack.cpp -- opening the pack file that later loads read from, and reading
// through the runtime.
#include "pack/host_reader.h"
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

// Status 0: the runtime's reader serves later loads; 1: the record is not one the plug-in
// knows, and its own reader stays in charge.
int32_t QV_CALL zuvo_dpmhost(QvSlot info, QvSlot b, QvSlot c, QvSlot d)
{
    namespace pack = quorvel::pack;
    const auto* record = reinterpret_cast<const pack::HostInfo*>(info);
    const pack::HostInstall got = pack::install_host_reader(record);
    pack::note_host_install(got, record);
    return traced(got == pack::HostInstall::installed ? 0 : status(1), __func__, info, b, c, d);
}
