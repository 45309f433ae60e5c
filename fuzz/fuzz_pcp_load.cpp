// fuzz_pcp_load.cpp -- the three loaders over arbitrary files in a scratch folder.
//
// Input: the file's bytes, then two option bytes: where the bytes go (0: the disk, as
// the PCP file and as the container; 1: members of a DPMX pack; 2: the pack file itself)
// and the container member index (signed). Each run starts with every subsystem as it
// is at load.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "quorvel.h"
#include "support/guarded_screen.h"
#include "support/native_ops.h"
#include "support/pack_writer.h"
#include "support/temp_dir.h"

using namespace quorvel;

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

QvSlot text(const char* s) { return reinterpret_cast<QvSlot>(s); }

const test::TempDir& scratch()
{
    static const test::TempDir dir;
    static const bool entered = [] {
        std::filesystem::current_path(dir.path());
        return true;
    }();
    (void)entered;
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const test::TempDir& dir = scratch();
    const std::vector<std::uint8_t> bytes(data, data + size - 2);
    const int where = data[size - 2] % 3;
    const std::int32_t index = static_cast<std::int8_t>(data[size - 1]);

    std::error_code ignored;
    for (const char* f : {"f.pcp", "c.qvx", "p.dpm"})
        std::filesystem::remove(dir.path() / f, ignored);
    const char* spec = "";
    if (where == 0) {
        dir.write("f.pcp", bytes);
        dir.write("c.qvx", bytes);
    } else if (where == 1) {
        dir.write("p.dpm", test::build_pack({{"f.pcp", bytes}, {"c.qvx", bytes}}));
        spec = "p.dpm,0";
    } else {
        dir.write("p.dpm", bytes);
        spec = "p.dpm";
    }

    test::reset_all_state();
    test::GuardedScreen screen(37, 23);
    screen.fill_pattern();
    screen.set_cursor(index % 7 - 3, index % 5 - 2);
    const std::int32_t a = zuvo_PCP2Load(screen.slot(), text("f.pcp"), 0, text(spec));
    const std::int32_t b = zuvo_PCP2BLoad(screen.slot(), text("c.qvx"), index, text(spec));
    const std::int32_t c = zuvo_GetQVXFormat(0, text("c.qvx"), index, text(spec));
    require(screen.guards_intact());
    require(a == 0 || a == -100);
    require(b == 0 || b == -1 || b == -100);
    require(c <= 0 && c >= -255);
    return 0;
}
