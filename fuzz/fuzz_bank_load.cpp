// fuzz_bank_load.cpp -- chibi_LoadQV and chibi_LoadQVX over arbitrary files in a scratch folder.
//
// Input: the file's bytes, then three option bytes: where the bytes go (0: the disk, as
// the PCP file and as the container; 1: members of a DPMX pack; 2: the pack file itself),
// the container member index (signed), and the base slot (low 3 bits: none, plain,
// compressed, 24-bit, the slot being loaded; higher bits: its size). Each run starts with
// every subsystem as it is at load. Besides running cleanly, a load must answer one of
// its statuses and leave the slot as that status says, and without a base a loaded slot
// holds exactly what zuvo_PCP2Load draws onto zeros.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "bank/bank.h"
#include "fuzz_files.h"
#include "quorvel.h"
#include "support/guarded_screen.h"
#include "support/native_ops.h"

using namespace quorvel;
using fuzz::require;
using fuzz::text;

namespace {

// Slots 2 and 3 hold this 4 x 1 image before the loads.
constexpr std::uint8_t kBefore[] = {1, 2, 3, 4};

bool holds_before(std::int32_t n)
{
    const bank::ChibiSlot* s = bank::slot_at(n);
    return s->pixels != nullptr && s->width == 4 && s->height == 1 && s->is_compressed == 0 &&
           std::equal(kBefore, kBefore + 4, s->pixels);
}

bool sound(std::int32_t n)
{
    const bank::ChibiSlot* s = bank::slot_at(n);
    if (s->pixels == nullptr)
        return s->width == 0 && s->height == 0 && s->is_24bit == 0 && s->is_compressed == 0;
    return s->width >= 1 && s->height >= 1 && (s->is_24bit == 0 || s->is_compressed == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::vector<std::uint8_t> bytes(data, data + size - 3);
    const char* spec = fuzz::present_files(bytes, data[size - 3]);
    const std::int32_t index = static_cast<std::int8_t>(data[size - 2]);
    const int base_kind = data[size - 1] & 7;
    const std::int32_t base_w = 4 * (1 + ((data[size - 1] >> 3) & 3)), base_h = 1 + ((data[size - 1] >> 5) & 7);

    test::reset_all_state();
    test::GuardedScreen src(16, 8);
    src.fill_pattern();
    test::GuardedScreen src24(16, 8, 3);
    src24.fill_pattern();
    std::int32_t base = -1;
    if (base_kind == 1 || base_kind == 2) {
        chibi_Get(src.slot(), 1, base_w, base_h);
        if (base_kind == 2)
            require(chibi_Compress(1, 0, 0, 0) < 0);
        base = 1;
    } else if (base_kind == 3) {
        chibi_GetF(src24.slot(), 1, base_w, base_h);
        base = 1;
    }
    chibi_Get(src.slot(), 2, 4, 1);
    chibi_Get(src.slot(), 3, 4, 1);

    const std::int32_t a = chibi_LoadQV(2, text("f.pcp"), base_kind == 4 ? 2 : base, text(spec));
    require(a == 0 || a == -100);
    require(a == 0 ? bank::slot_at(2)->pixels != nullptr : bank::slot_at(2)->pixels == nullptr);
    const std::int32_t b = chibi_LoadQVX(3, text("c.qvx"), index, base_kind == 4 ? 3 : base);
    require(b == 0 || b == -1 || b == -100);
    if (b == -1)
        require(holds_before(3));
    if (b == -100)
        require(bank::slot_at(3)->pixels == nullptr);
    for (const std::int32_t n : {1, 2, 3}) {
        require(sound(n));
        if (n != 1 && bank::slot_at(n)->pixels != nullptr && !holds_before(n))
            require(bank::slot_at(n)->is_24bit == 0 && bank::slot_at(n)->is_compressed == 0);
    }

    // Without a base, what the slot holds is what the screen loader draws onto zeros.
    const bank::ChibiSlot* loaded = bank::slot_at(2);
    if ((base_kind == 0 || base_kind == 4) && a == 0 && !holds_before(2) &&
        std::int64_t{loaded->width} * loaded->height <= 1 << 16) {
        test::GuardedScreen want(loaded->width, loaded->height);
        test::GuardedScreen got(loaded->width, loaded->height);
        require(zuvo_PCP2Load(want.slot(), text("f.pcp"), 0, text(spec)) == 0);
        chibi_Put(got.slot(), 2, 0, 0);
        require(got.packed() == want.packed());
    }

    // Every 8-bit slot draws within the screen, plain and compressed alike.
    test::GuardedScreen screen(37, 23);
    screen.set_cursor(index % 7 - 3, index % 5 - 2);
    for (const std::int32_t n : {1, 2, 3}) {
        if (bank::slot_at(n)->is_24bit != 0)
            continue;
        chibi_Put(screen.slot(), n, 0, 0);
        chibi_Compress(n, 0, 0, 0);
        chibi_Put(screen.slot(), n, 0, 0);
    }
    require(screen.guards_intact());
    require(src.guards_intact() && src24.guards_intact());
    return 0;
}
