// load_test.cpp -- image bank slots loaded from PCP files and QVX containers: the shared
// cases, difference images over every kind of base, images of any width, what each
// allocation failure leaves, and buffers that never hold unset pixels.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "cases/bank_load_cases.h"
#include "common/memory.h"
#include "pcp/codec.h"
#include "support/guarded_screen.h"
#include "support/native_ops.h"
#include "support/pcp_case_check.h"
#include "support/pcp_case_runner.h"
#include "support/qvx_writer.h"
#include "support/temp_dir.h"

namespace quorvel::test {
namespace {

class BankLoadCases : public testing::TestWithParam<PcpFileCase> {
protected:
    void SetUp() override { reset_all_state(); }
    void TearDown() override { reset_all_state(); }
};

TEST_P(BankLoadCases, GiveTheStatusesAndPicturesOfTheCase)
{
    TempDir dir;
    expect_pcp_outcome(GetParam(), run_pcp_file_case(GetParam(), native_op, dir.path()));
}

INSTANTIATE_TEST_SUITE_P(Bank, BankLoadCases, testing::ValuesIn(kBankLoadCases),
                         [](const auto& i) { return std::string(i.param.name); });

QvSlot text(const char* s) { return reinterpret_cast<QvSlot>(s); }

// Runs in a scratch folder of its own, with an empty bank, and leaves neither slots nor
// a pending allocation failure behind.
class BankLoad : public testing::Test {
protected:
    void SetUp() override { reset_all_state(); }
    void TearDown() override
    {
        mem::fail_allocation_after(0);
        reset_all_state();
    }

    TempDir dir_;
    CurrentFolder in_dir_{dir_.path()};
};

// The bytes of a slot's buffer (plain slots).
Bytes slot_bytes(std::int32_t n)
{
    const bank::ChibiSlot* s = bank::slot_at(n);
    return s->pixels == nullptr ? Bytes{} : Bytes(s->pixels, s->pixels + bank::plain_bytes(*s));
}

// Slot n as a plain 8-bit slot holding `image` (buffer order, bottom row first).
void make_plain(std::int32_t n, std::int32_t w, std::int32_t h, const Bytes& image)
{
    std::uint8_t* buffer = bank::make_slot(n, w, h, false);
    ASSERT_NE(buffer, nullptr);
    std::memcpy(buffer, image.data(), image.size());
}

// An image with runs of equal pixels and single changes, so that every kind of item and
// word (runs and literals, in both layouts and in compressed bases) occurs.
Bytes scene(std::mt19937& rng, std::size_t bytes)
{
    Bytes out(bytes);
    for (std::size_t k = 0; k < bytes; ++k)
        out[k] = rng() % 5 == 0 || k == 0 ? static_cast<std::uint8_t>(rng() % 3) : out[k - 1];
    return out;
}

// A load into a slot that holds an image of the same size (whose buffer it keeps) leaves
// what a load into an empty slot leaves: difference images show zeros, not the old
// image, where they skip and no base fills in; with the slot itself named as the base too.
TEST_F(BankLoad, ALoadOverAnImageOfItsSizeGivesWhatAFreshLoadGives)
{
    // A run of twelve pixels equal to the reference, which the skip layout skips.
    Bytes reference(16), image(16);
    for (std::uint8_t k = 0; k < 16; ++k)
        reference[k] = image[k] = static_cast<std::uint8_t>(k + 1);
    image[12] = 99;
    Bytes stream;
    const pcp::AreaView area{screen::packed_plane(image.data(), 8, 2, 1), {0, 0}};
    const pcp::AreaView ref{screen::packed_plane(reference.data(), 8, 2, 1), {0, 0}};
    for (const std::int32_t mode : {0, 2}) {
        stream.resize(pcp::max_stream_bytes(8, 2));
        stream.resize(pcp::pcp_encode(area, ref, 8, 2, mode, stream));
        dir_.write("d.pcp", stream);
        for (const std::int32_t base : {-1, 5, 6}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " base " << base);
            reset_all_state();
            make_plain(5, 16, 1, Bytes(16, 0xEE));  // the same bytes in another shape
            make_plain(6, 2, 2, {1, 2, 3, 4});
            ASSERT_EQ(chibi_LoadQV(5, text("d.pcp"), base, text("")), 0);
            const Bytes again = slot_bytes(5);
            const bank::ChibiSlot kept = *bank::slot_at(5);
            bank::release_slot(5);
            ASSERT_EQ(chibi_LoadQV(5, text("d.pcp"), base == 5 ? -1 : base, text("")), 0);
            EXPECT_EQ(again, slot_bytes(5));
            EXPECT_EQ(std::count(again.begin(), again.end(), 0xEE), 0) << "the old image shows through";
            EXPECT_EQ(kept.width, 8);
            EXPECT_EQ(kept.height, 2);
            EXPECT_EQ(kept.is_compressed, 0);
        }
    }
}

// --- Difference images and widths of every kind ------------------------------------------

// A random image encoded in every layout against a random reference is loaded over a
// base slot that holds the reference, plain or compressed, from a file and from a
// container member: the slot then holds the image itself, and draws it, also once
// compressed.
TEST_F(BankLoad, EveryLayoutOverItsReferenceGivesTheCompletePicture)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 400; ++round) {
        const std::int32_t w = 1 + static_cast<std::int32_t>(rng() % 23), h = 1 + static_cast<std::int32_t>(rng() % 9);
        const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        Bytes reference = scene(rng, bytes);
        Bytes image = reference;
        for (std::size_t k = 0; k < bytes; ++k)
            if (rng() % 4 == 0)
                image[k] = static_cast<std::uint8_t>(rng() % 7);
        const std::int32_t mode = round % 4;
        Bytes stream(pcp::max_stream_bytes(w, h));
        const pcp::AreaView area{screen::packed_plane(image.data(), w, h, 1), {0, 0}};
        const pcp::AreaView ref{screen::packed_plane(reference.data(), w, h, 1), {0, 0}};
        stream.resize(pcp::pcp_encode(area, ref, w, h, mode, stream));
        ASSERT_FALSE(stream.empty());
        dir_.write("d.pcp", stream);
        dir_.write("box.qvx", build_qvx({pcp_stream("QV00", 1, 1, 0, {7}), stream}));

        const bool compressed_base = round % 3 != 0;
        make_plain(1, w, h, reference);
        if (compressed_base) {
            ASSERT_LT(chibi_Compress(1, 0, 0, 0), 0);
        }
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << w << "x" << h << " mode " << mode
                                        << (compressed_base ? " over a compressed base" : " over a plain base"));
        ASSERT_EQ(chibi_LoadQV(2, text("d.pcp"), 1, text("")), 0);
        ASSERT_EQ(chibi_LoadQVX(3, text("box.qvx"), 1, 1), 0);
        for (const std::int32_t n : {2, 3}) {
            ASSERT_EQ(chibi_GetInfo(n, 1, 0, 0), -w);
            ASSERT_EQ(chibi_GetInfo(n, 2, 0, 0), -h);
            ASSERT_EQ(slot_bytes(n), image);
        }

        // Drawn at a random place, plain and compressed, the image lands pixel for pixel.
        GuardedScreen s(w + 3, h + 2, 1, 0xEE);
        const std::int32_t x = static_cast<std::int32_t>(rng() % 4), y = static_cast<std::int32_t>(rng() % 3);
        for (const bool compress : {false, true}) {
            if (compress) {
                ASSERT_LT(chibi_Compress(2, 0, 0, 0), 0);
            }
            s.set_cursor(x, y);
            chibi_Put(s.slot(), 2, 0, 0);
            for (std::int32_t v = 0; v < h; ++v)
                for (std::int32_t u = 0; u < w; ++u)
                    ASSERT_EQ(s.get(x + u, y + v), image[static_cast<std::size_t>((h - 1 - v) * w + u)])
                        << "pixel " << u << "," << v << (compress ? " compressed" : " plain");
            ASSERT_TRUE(s.guards_intact());
        }
        bank::free_all_slots();
    }
}

// Where neither the base nor the stream sets a pixel it is 0, also in memory that held
// other pixels just before (a freed slot of the same size is the likeliest block).
TEST_F(BankLoad, PixelsNeitherStreamNorBaseSetsAreZero)
{
    dir_.write("skip.pcp", pcp_stream("QV11", 8, 8, 19, from_hex("40 00 00 00 00 00")));
    dir_.write("none.pcp", pcp_stream("QV05", 8, 8, 0, {}));
    for (const char* name : {"skip.pcp", "none.pcp"}) {
        make_plain(1, 8, 8, Bytes(64, 0xEE));
        bank::release_slot(1);
        ASSERT_EQ(chibi_LoadQV(2, text(name), -1, text("")), 0);
        EXPECT_EQ(slot_bytes(2), Bytes(64, 0)) << name;
        // A base that covers part of the image leaves zeros around it.
        make_plain(3, 4, 2, Bytes(8, 5));
        ASSERT_EQ(chibi_LoadQV(2, text(name), 3, text("")), 0);
        Bytes want(64, 0);
        std::fill_n(want.begin(), 8, 5);
        EXPECT_EQ(slot_bytes(2), want) << name;
    }
}

// --- Memory --------------------------------------------------------------------------

enum class After { empty, unchanged, loaded };

struct MemoryCase {
    const char* name;
    Bytes stream;
    bool container;    // the stream as member 0 of a container, else a PCP file
    int failing;       // which allocation of the call fails
    std::int32_t want;
    After slot;        // slot 4 held a 4 x 1 image before the call
    bool made_fewer;   // the call made fewer allocations than `failing`
};

// A load makes two allocations: the stream, then the slot's pixels.
const MemoryCase kMemory[] = {
    {"stream_memory", pcp_stream("QV00", 2, 1, 0, {10, 11}), false, 1, -100, After::empty, false},
    {"pixel_memory", pcp_stream("QV00", 2, 1, 0, {10, 11}), false, 2, -100, After::empty, false},
    {"no_third_allocation", pcp_stream("QV00", 2, 1, 0, {10, 11}), false, 3, 0, After::loaded, true},
    {"container_stream_memory", pcp_stream("QV10", 2, 1, 0, {10, 11}), true, 1, -100, After::empty, false},
    {"container_pixel_memory", pcp_stream("QV10", 2, 1, 0, {10, 11}), true, 2, -100, After::empty, false},
    {"container_no_third_allocation", pcp_stream("QV10", 2, 1, 0, {10, 11}), true, 3, 0, After::loaded, true},
    {"undrawn_layout_pixel_memory", pcp_stream("QV07", 2, 1, 0, {}), false, 2, -100, After::empty, false},
    // Refused before any memory is asked for.
    {"refused_tag", pcp_stream("QV0:", 2, 1, 0, {10, 11}), false, 1, 0, After::unchanged, true},
    {"length_beyond_the_file", pcp_stream("QV00", 2, 1, 0, {10, 11}, 100000), false, 1, 0, After::unchanged, true},
    {"container_length_beyond_the_file", pcp_stream("QV00", 2, 1, 0, {10, 11}, 100000), true, 1, 0, After::empty,
     true},
    // Refused after the stream was read, before the slot is made.
    {"damaged_stream", pcp_stream("QV00", 2, 1, 0, {10}), false, 2, 0, After::unchanged, true},
    {"container_damaged_stream", pcp_stream("QV00", 2, 1, 0, {10}), true, 2, 0, After::empty, true},
    {"size_beyond_24_bits", pcp_stream("QV00", 4097, 4096, 19, from_hex("01 FF FF FF 00 00 00")), false, 2, 0,
     After::unchanged, true},
};

class LoadMemory : public BankLoad, public testing::WithParamInterface<MemoryCase> {};

TEST_P(LoadMemory, LeavesTheSlotAsListed)
{
    const MemoryCase& c = GetParam();
    const char* name = c.container ? "m.qvx" : "m.pcp";
    dir_.write(name, c.container ? build_qvx({c.stream}) : c.stream);
    make_plain(4, 4, 1, {1, 2, 3, 4});

    mem::fail_allocation_after(c.failing);
    const std::int32_t r = c.container ? chibi_LoadQVX(4, text(name), 0, -1) : chibi_LoadQV(4, text(name), -1, text(""));
    // The failure is still to come when the call made fewer allocations.
    void* probe = mem::allocate(1);
    const bool pending = probe == nullptr;
    mem::release(probe);
    mem::fail_allocation_after(0);

    EXPECT_EQ(r, c.want);
    EXPECT_EQ(pending, c.made_fewer);
    switch (c.slot) {
    case After::empty:
        EXPECT_EQ(bank::slot_at(4)->pixels, nullptr);
        EXPECT_EQ(chibi_GetInfo(4, 1, 0, 0), 0);
        break;
    case After::unchanged:
        EXPECT_EQ(slot_bytes(4), (Bytes{1, 2, 3, 4}));
        break;
    case After::loaded:
        EXPECT_EQ(chibi_GetInfo(4, 1, 0, 0), -2);
        EXPECT_EQ(slot_bytes(4), (Bytes{10, 11}));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Bank, LoadMemory, testing::ValuesIn(kMemory),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace quorvel::test
