// fuzz_pcp_load.cpp -- the three loaders over arbitrary files in a scratch folder.
//
// Input: the file's bytes, then two option bytes: where the bytes go (0: the disk, as
// the PCP file and as the container; 1: members of a DPMX pack; 2: the pack file itself)
// and the container member index (signed). Each run starts with every subsystem as it
// is at load.
#include <cstdint>
#include <vector>

#include "fuzz_files.h"
#include "quorvel.h"
#include "support/guarded_screen.h"
#include "support/native_ops.h"

using namespace quorvel;
using fuzz::require;
using fuzz::text;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::vector<std::uint8_t> bytes(data, data + size - 2);
    const char* spec = fuzz::present_files(bytes, data[size - 2]);
    const std::int32_t index = static_cast<std::int8_t>(data[size - 1]);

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
