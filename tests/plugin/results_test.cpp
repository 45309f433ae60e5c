// results_test.cpp -- no operation returns a positive value, whatever its arguments: the
// interpreter reads a positive return as a wait request or an error, never as a status.
//
// Every operation of the list is called with every combination of awkward values in its
// slots, from states in which its reported values are largest (slots filled, a sound
// loaded, ticks far from the reference).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/memory.h"
#include "input/ticks.h"
#include "plugin/op_table.h"
#include "support/guarded_screen.h"
#include "support/native_ops.h"
#include "support/temp_dir.h"
#include "support/wave_writer.h"

namespace quorvel::test {
namespace {

std::uint32_t g_ticks = 0;
std::uint32_t fake_ticks() noexcept { return g_ticks; }

class Results : public testing::Test {
protected:
    // Requests beyond 64 MiB fail here, so that huge sizes take the out-of-memory paths
    // (whose results count as much) instead of filling gigabytes.
    void SetUp() override
    {
        reset_all_state();
        mem::limit_allocations(64u << 20);
    }
    void TearDown() override
    {
        mem::limit_allocations(0);
        reset_all_state();
    }

    // Values for each kind of slot. A palette screen and a full-colour one, so that the
    // operations of either depth meet a screen they work on (and one they refuse).
    std::vector<QvSlot> values_for(plugin::SlotKind kind)
    {
        switch (kind) {
        case plugin::SlotKind::Int:
            return {0, 1, -1, 2047, 4096, INT32_MIN, INT32_MAX};
        case plugin::SlotKind::Screen:
            return {0, screen_.slot(), full_colour_.slot()};
        case plugin::SlotKind::Text:
            return {reinterpret_cast<QvSlot>(""), reinterpret_cast<QvSlot>(wave_.c_str()),
                    reinterpret_cast<QvSlot>(missing_.c_str())};
        case plugin::SlotKind::Var:
            return {0, reinterpret_cast<QvSlot>(var_.data())};
        case plugin::SlotKind::HostInfo:
            // No record, and the record of a runtime the plug-in does not know.
            return {0, reinterpret_cast<QvSlot>(unknown_host_.data())};
        case plugin::SlotKind::Unused:
            return {0, INT32_MIN};
        }
        return {0};
    }

    // Fills the states the reporting operations read: bank slots of every kind, a loaded
    // and playing sound, a reference tick far behind the clock.
    void fill_states()
    {
        screen_.fill_random(7);
        screen_.set_cursor(0, 0);
        full_colour_.fill_random(8);
        full_colour_.set_cursor(0, 0);
        const auto s = screen_.slot();
        zuvo_dsinit(s, -1, 0, 0);
        zuvo_dsload(reinterpret_cast<QvSlot>(wave_.c_str()), 1 << 20, 1, 0);
        zuvo_dsplay(1, 0, 1, 0);
        chibi_Init(0, 0, 0, 0);
        chibi_Get(s, 1, 16, 16);
        chibi_GetF(full_colour_.slot(), 2, 16, 16);
        chibi_Get(s, 3, 16, 16);
        chibi_Compress(3, 0, 0, 0);
        input::input_state().ticks_override = fake_ticks;
        input::input_state().reference_tick = 0;
        g_ticks = 0xFFFFFFF0u;
    }

    std::vector<std::uint8_t> unknown_host_ = std::vector<std::uint8_t>(256, 0xFF);
    GuardedScreen screen_{16, 16};
    GuardedScreen full_colour_{16, 16, 3};
    TempDir dir_;
    std::string wave_ = dir_.write("tone.wav", pcm_wave({2, 22050, 16}, tone_samples({2, 22050, 16}, 440, 0.5, 0.5)));
    std::string missing_ = dir_.file("missing/none.pcp");
    std::vector<std::uint8_t> var_ = std::vector<std::uint8_t>(64, 0);
};

TEST_F(Results, NoOperationReturnsAPositiveValue)
{
    for (const auto& op : plugin::operations()) {
        fill_states();
        const auto a = values_for(op.slots[0]), b = values_for(op.slots[1]);
        const auto c = values_for(op.slots[2]), d = values_for(op.slots[3]);
        int calls = 0;
        for (const QvSlot va : a)
            for (const QvSlot vb : b)
                for (const QvSlot vc : c)
                    for (const QvSlot vd : d) {
                        const std::int32_t r = op.entry(va, vb, vc, vd);
                        ASSERT_LE(r, 0) << op.name << "(" << va << ", " << vb << ", " << vc << ", " << vd << ")";
                        ++calls;
                    }
        EXPECT_GT(calls, 0) << op.name;
        EXPECT_TRUE(screen_.guards_intact()) << op.name;
        EXPECT_TRUE(full_colour_.guards_intact()) << op.name;
    }
}

}  // namespace
}  // namespace quorvel::test
