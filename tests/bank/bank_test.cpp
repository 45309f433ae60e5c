// bank_test.cpp -- the image bank: the shared cases, randomised round trips against a
// per-pixel model, the compressed form byte for byte, slots of any width (as loaders make
// them), base copies and the out-of-memory paths.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "bank/compress.h"
#include "cases/bank_cases.h"
#include "cases/bank_rounds.h"
#include "common/memory.h"
#include "support/call_script.h"
#include "support/guarded_screen.h"
#include "support/native_cases.h"
#include "support/native_ops.h"

namespace quorvel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every test starts from an empty bank and leaves none of its slots or failing
// allocations behind.
template <typename Base>
class FreshBank : public Base {
protected:
    void SetUp() override { reset_all_state(); }
    void TearDown() override
    {
        mem::fail_allocation_after(0);
        reset_all_state();
    }
};

using BankTest = FreshBank<testing::Test>;
template <typename Case>
using BankTable = FreshBank<testing::TestWithParam<Case>>;

using BankCases = BankTable<CallCase>;

TEST_P(BankCases, GiveTheListedResultsAndPicture)
{
    ASSERT_NE(GetParam().results, nullptr);
    expect_native_case(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Slots, BankCases, testing::ValuesIn(kBankSlotCases),
                         [](const auto& i) { return std::string(i.param.name); });
INSTANTIATE_TEST_SUITE_P(Compress, BankCases, testing::ValuesIn(kBankCompressCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(BankTest, CaptureRoundTripsMatchThePixelModel)
{
    EXPECT_EQ(capture_round_trips(native_op, 1, 11, 400), "");
    EXPECT_EQ(capture_round_trips(native_op, 3, 12, 400), "");
}

TEST_F(BankTest, CompressedDrawingEqualsPlainDrawing)
{
    EXPECT_EQ(compressed_equals_plain(native_op, 21, 500), "");
}

// A capture keeps its area's rows bottom row first, packed: 3 × width bytes a row on
// 24-bit screens, whatever the width, and 0 where the area is off the screen.
TEST_F(BankTest, CapturedBuffersHoldPackedRowsBottomFirst)
{
    GuardedScreen s(7, 3, 3);
    s.fill_pattern();
    s.set_cursor(1, 1);
    chibi_GetF(s.slot(), 2, 7, 3);  // width 6, rows 1 and 2 on the screen, row 3 off
    const bank::ChibiSlot* slot = bank::slot_at(2);
    ASSERT_NE(slot->pixels, nullptr);
    ASSERT_EQ(slot->width, 6);
    Bytes want;
    for (int v = 2; v >= 0; --v)  // buffer row 0 is the area's bottom row
        for (int u = 0; u < 6; ++u)
            for (int c = 0; c < 3; ++c)
                want.push_back(1 + v < 3 ? s.get(1 + u, 1 + v, c) : 0);
    EXPECT_EQ(Bytes(slot->pixels, slot->pixels + bank::plain_bytes(*slot)), want);
}

TEST_F(BankTest, FirstInitReleasesEarlierSlots)
{
    // A buffer that Init dropped without releasing it shows as a leak in the sanitizer build.
    GuardedScreen s(8, 2);
    chibi_Get(s.slot(), 4, 8, 2);
    chibi_GetF(s.slot(), 2047, 4, 1);
    EXPECT_EQ(chibi_Init(0, 0, 0, 0), 0);
    EXPECT_EQ(bank::slot_at(4)->pixels, nullptr);
    EXPECT_EQ(bank::slot_at(2047)->pixels, nullptr);
    EXPECT_EQ(bank::state().bank_initialised, 1);
}

// --- The compressed form ---------------------------------------------------------------

constexpr std::uint32_t A = 0x04030201, B = 0x0000FF00, C = 0x07070707, D = 0xDEADBEEF, E = 0x11111111;
constexpr std::uint32_t W9 = 0x09090909;

Bytes bytes_of_words(std::initializer_list<std::uint32_t> words)
{
    Bytes out;
    for (const std::uint32_t w : words)
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<std::uint8_t>(w >> (8 * k)));
    return out;
}

Bytes repeated(std::uint32_t word, int count)
{
    Bytes out;
    for (int i = 0; i < count; ++i) {
        const Bytes one = bytes_of_words({word});
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

struct FormCase {
    const char* name;
    std::int32_t width, height;
    Bytes image;                      // buffer order
    std::vector<std::uint32_t> form;  // the words the buffer must hold afterwards
};

const FormCase kForms[] = {
    {"eleven_words", 44, 1, bytes_of_words({A, A, A, A, B, E, E, E, E, E, D}), {4, A, 4, 20, B, E, 5, 0, D}},
    {"three_words", 12, 1, bytes_of_words({A, B, E}), {0, A, B, E}},
    {"one_colour_16x16", 16, 16, repeated(C, 64), {4, C, 64, 0}},
    {"exactly_four_make_a_record", 16, 1, bytes_of_words({A, A, A, A}), {4, A, 4, 0}},
    {"three_equal_stay_literal", 16, 1, bytes_of_words({A, A, A, B}), {0, A, A, A, B}},
    {"record_after_a_literal", 24, 1, bytes_of_words({B, A, A, A, A, D}), {8, B, A, 4, 0, D}},
    {"records_chained", 32, 1, bytes_of_words({A, A, A, A, B, B, B, B}), {4, A, 4, 16, B, 4, 0}},
    {"run_across_the_row_end", 8, 3, bytes_of_words({B, A, A, A, A, D}), {8, B, A, 4, 0, D}},
    {"single_word", 4, 1, bytes_of_words({D}), {0, D}},
    // Sizes that are not multiples of 4: the last word is padded with zeros.
    {"five_bytes", 5, 1, {1, 2, 3, 4, 5}, {0, A, 5}},
    {"width6_whole_words", 6, 2, repeated(W9, 3), {0, W9, W9, W9}},
    {"nine_bytes", 3, 3, {9, 9, 9, 9, 9, 9, 9, 9, 9}, {0, W9, W9, 9}},
    {"seventeen_bytes", 17, 1, Bytes(17, 9), {4, W9, 4, 0, 9}},
};

using Forms = BankTable<FormCase>;

// Fills slot n as a loader would: a plain 8-bit slot of any width.
void make_plain(std::int32_t n, std::int32_t width, std::int32_t height, const Bytes& image)
{
    std::uint8_t* buffer = bank::make_slot(n, width, height, false);
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(image.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::memcpy(buffer, image.data(), image.size());
}

TEST_P(Forms, AreWrittenWordForWord)
{
    const FormCase& c = GetParam();
    make_plain(1, c.width, c.height, c.image);
    EXPECT_EQ(chibi_Compress(1, 0, 0, 0), -static_cast<std::int32_t>(4 * c.form.size()));
    const bank::ChibiSlot* slot = bank::slot_at(1);
    ASSERT_NE(slot->pixels, nullptr);
    EXPECT_EQ(slot->is_compressed, 1);
    EXPECT_EQ(slot->is_24bit, 0);
    EXPECT_EQ(slot->width, c.width);
    EXPECT_EQ(slot->height, c.height);
    std::vector<std::uint32_t> got(c.form.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        for (int k = 0; k < 4; ++k)
            got[i] |= static_cast<std::uint32_t>(slot->pixels[4 * i + static_cast<std::size_t>(k)]) << (8 * k);
    EXPECT_EQ(got, c.form);

    // Drawn back onto a screen of the slot's size, the image is what it was.
    GuardedScreen s(c.width, c.height);
    chibi_Put(s.slot(), 1, 0, 0);
    Bytes drawn;
    for (std::int32_t row = c.height - 1; row >= 0; --row)
        for (std::int32_t x = 0; x < c.width; ++x)
            drawn.push_back(s.get(x, row));
    EXPECT_EQ(drawn, c.image);
    EXPECT_TRUE(s.guards_intact());
}

INSTANTIATE_TEST_SUITE_P(Bank, Forms, testing::ValuesIn(kForms), [](const auto& i) { return std::string(i.param.name); });

// --- Slots of any width, as loaders make them --------------------------------------------

struct AnyWidthCase {
    const char* name;
    std::int32_t slot_w, slot_h;   // image byte k is k + 1
    std::int32_t screen_w, screen_h, x, y;
    const char* want;
};

const AnyWidthCase kAnyWidth[] = {
    {"every_pixel_of_every_row", 6, 2, 8, 2, 1, 0, "0 7 8 9 10 11 12 0 / 0 1 2 3 4 5 6 0"},
    {"screen_sized_on_a_padded_screen", 6, 2, 6, 2, 3, 1, "7 8 9 10 11 12 / 1 2 3 4 5 6"},
    {"clipped_on_both_sides", 5, 3, 3, 2, -1, -1, "7 8 9 / 2 3 4"},
    {"single_column", 1, 3, 2, 3, 1, 0, "0 3 / 0 2 / 0 1"},
};

using AnyWidth = BankTable<AnyWidthCase>;

TEST_P(AnyWidth, PlainAndCompressedDrawEveryPixel)
{
    const AnyWidthCase& c = GetParam();
    Bytes image(static_cast<std::size_t>(c.slot_w) * static_cast<std::size_t>(c.slot_h));
    for (std::size_t k = 0; k < image.size(); ++k)
        image[k] = static_cast<std::uint8_t>(k + 1);
    make_plain(1, c.slot_w, c.slot_h, image);
    for (const bool compressed : {false, true}) {
        if (compressed) {
            ASSERT_LT(chibi_Compress(1, 0, 0, 0), 0);
        }
        GuardedScreen s(c.screen_w, c.screen_h);
        s.set_cursor(c.x, c.y);
        chibi_Put(s.slot(), 1, 0, 0);
        EXPECT_EQ(s.picture(), c.want) << (compressed ? "compressed" : "plain");
        EXPECT_TRUE(s.guards_intact());
    }
}

INSTANTIATE_TEST_SUITE_P(Bank, AnyWidth, testing::ValuesIn(kAnyWidth),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(BankTest, CompressedSlotsOfAnyWidthDrawAsTheirPlainImage)
{
    std::mt19937 rng(5);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 600; ++round) {
        const std::int32_t w = pick(1, 41), h = pick(1, 9);
        Bytes image(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (std::size_t k = 0; k < image.size(); ++k)
            image[k] = static_cast<std::uint8_t>(pick(0, 5) == 0 ? pick(0, 2) : (k == 0 ? 0 : image[k - 1]));
        make_plain(1, w, h, image);
        make_plain(2, w, h, image);
        ASSERT_LT(chibi_Compress(2, 0, 0, 0), 0);

        const bool screen_sized = round % 6 == 0;
        GuardedScreen plain(screen_sized ? w : pick(1, 50), screen_sized ? h : pick(1, 12));
        GuardedScreen packed(plain.width(), plain.height());
        plain.fill(0xEE);
        packed.fill(0xEE);
        const std::int32_t x = pick(-w - 1, plain.width() + 1), y = pick(-h - 1, plain.height() + 1);
        plain.set_cursor(x, y);
        packed.set_cursor(x, y);
        chibi_Put(plain.slot(), 1, 0, 0);
        chibi_Put(packed.slot(), 2, 0, 0);
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << w << "x" << h << " at " << x << "," << y
                                        << " on " << plain.width() << "x" << plain.height());
        ASSERT_EQ(packed.packed(), plain.packed());
        ASSERT_TRUE(packed.guards_intact());
        ASSERT_TRUE(plain.guards_intact());
    }
}

// Images of long stretches: runs of one colour and of one four-pixel word, and noise,
// from a few bytes to several rows long, so that items cross row ends at every phase and
// run past the 16-byte blocks into memcpy and memset. Each is drawn as one block (the
// screen's own width and stride, at any height on it), as whole rows on a wider screen,
// and cut at every edge.
TEST_F(BankTest, LongRunsAndStretchesDrawAsTheirPlainImage)
{
    std::mt19937 rng(640);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 400; ++round) {
        const std::int32_t w = round % 3 == 0 ? 4 * pick(1, 170) : pick(1, 700), h = pick(1, 6);
        Bytes image(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (std::size_t k = 0; k < image.size();) {
            const int kind = pick(0, 2);
            const std::size_t end = std::min(image.size(), k + static_cast<std::size_t>(pick(0, 1) == 0 ? pick(1, 40) : pick(1, 900)));
            const std::uint32_t word = static_cast<std::uint32_t>(rng());
            for (; k < end; ++k)
                image[k] = static_cast<std::uint8_t>(kind == 0   ? word
                                                     : kind == 1 ? word >> (8 * (k & 3))  // the word of image word k / 4
                                                                 : rng());
        }
        make_plain(1, w, h, image);
        make_plain(2, w, h, image);
        ASSERT_LT(chibi_Compress(2, 0, 0, 0), 0);

        const int placement = round % 4;
        std::int32_t sw = w, sh = h, x = 0, y = 0;
        if (placement == 1) {  // the screen's own width, taller: one block at any height
            sh = h + pick(1, 4);
            y = pick(0, sh - h);
        } else if (placement == 2) {  // whole rows on a wider screen
            sw = w + pick(1, 9);
            sh = h + pick(0, 3);
            x = pick(0, sw - w);
            y = pick(0, sh - h);
        } else if (placement == 3) {  // cut at some edges
            sw = pick(1, w + 20);
            sh = pick(1, h + 3);
            x = pick(-w, sw);
            y = pick(-h, sh);
        }
        GuardedScreen plain(sw, sh), packed(sw, sh);
        plain.fill(0xEE);
        packed.fill(0xEE);
        plain.set_cursor(x, y);
        packed.set_cursor(x, y);
        chibi_Put(plain.slot(), 1, 0, 0);
        chibi_Put(packed.slot(), 2, 0, 0);
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << w << "x" << h << " at " << x << "," << y
                                        << " on " << sw << "x" << sh);
        ASSERT_EQ(packed.packed(), plain.packed());
        ASSERT_TRUE(packed.guards_intact());
        ASSERT_TRUE(plain.guards_intact());
    }
}

// --- Base copies for the loaders ---------------------------------------------------------

enum class Kind { Empty, Plain, Compressed, FullColour };

struct SlotShape {
    Kind kind;
    std::int32_t w = 0, h = 0;
};

struct CopyCase {
    const char* name;
    SlotShape base;           // buffer byte k is k + 1 (before compression)
    SlotShape target;         // plain, all zeros
    std::int32_t s, t;
    Bytes want;              // the target's buffer afterwards
};

Bytes zeros(std::size_t n) { return Bytes(n, 0); }

const CopyCase kCopies[] = {
    {"plain_same_size", {Kind::Plain, 4, 2}, {Kind::Plain, 4, 2}, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
    {"plain_lower_lands_in_the_bottom_rows", {Kind::Plain, 4, 1}, {Kind::Plain, 4, 2}, 1, 2, {1, 2, 3, 4, 0, 0, 0, 0}},
    {"plain_narrower_copied_flat", {Kind::Plain, 2, 2}, {Kind::Plain, 4, 2}, 1, 2, {1, 2, 3, 4, 0, 0, 0, 0}},
    {"plain_odd_size_every_byte", {Kind::Plain, 5, 1}, {Kind::Plain, 5, 2}, 1, 2, {1, 2, 3, 4, 5, 0, 0, 0, 0, 0}},
    {"full_colour_base_gives_its_first_bytes", {Kind::FullColour, 2, 2}, {Kind::Plain, 2, 2}, 1, 2, {1, 2, 3, 4}},
    {"compressed_same_size", {Kind::Compressed, 4, 2}, {Kind::Plain, 4, 2}, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
    {"compressed_lands_top_left", {Kind::Compressed, 4, 1}, {Kind::Plain, 8, 2}, 1, 2,
     {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0}},
    {"compressed_odd_width_top_left", {Kind::Compressed, 3, 1}, {Kind::Plain, 5, 2}, 1, 2,
     {0, 0, 0, 0, 0, 1, 2, 3, 0, 0}},
    {"base_one_pixel_wider_ignored", {Kind::Plain, 5, 1}, {Kind::Plain, 4, 2}, 1, 2, zeros(8)},
    {"base_one_row_higher_ignored", {Kind::Plain, 4, 3}, {Kind::Plain, 4, 2}, 1, 2, zeros(8)},
    {"compressed_base_wider_ignored", {Kind::Compressed, 8, 1}, {Kind::Plain, 4, 4}, 1, 2, zeros(16)},
    {"empty_base_ignored", {Kind::Empty}, {Kind::Plain, 4, 2}, 1, 2, zeros(8)},
    {"base_number_out_of_range", {Kind::Plain, 4, 2}, {Kind::Plain, 4, 2}, 2048, 2, zeros(8)},
    {"negative_base_number", {Kind::Plain, 4, 2}, {Kind::Plain, 4, 2}, -1, 2, zeros(8)},
    {"base_is_the_target", {Kind::Plain, 4, 2}, {Kind::Plain, 4, 2}, 2, 2, zeros(8)},
};

using Copies = BankTable<CopyCase>;

void make_slot_of(std::int32_t n, const SlotShape& shape, std::uint8_t first)
{
    if (shape.kind == Kind::Empty)
        return;
    std::uint8_t* buffer = bank::make_slot(n, shape.w, shape.h, shape.kind == Kind::FullColour);
    ASSERT_NE(buffer, nullptr);
    const std::size_t bytes = bank::plain_bytes(*bank::slot_at(n));
    for (std::size_t k = 0; k < bytes; ++k)
        buffer[k] = first == 0 ? 0 : static_cast<std::uint8_t>(first + k);
    if (shape.kind == Kind::Compressed) {
        ASSERT_LT(chibi_Compress(n, 0, 0, 0), 0);
    }
}

TEST_P(Copies, FillTheTargetAsListed)
{
    const CopyCase& c = GetParam();
    make_slot_of(1, c.base, 1);
    make_slot_of(2, c.target, 0);
    bank::copy_slot_pixels(c.s, c.t);
    const bank::ChibiSlot* target = bank::slot_at(2);
    EXPECT_EQ(Bytes(target->pixels, target->pixels + bank::plain_bytes(*target)), c.want);
    EXPECT_EQ(target->is_compressed, 0);
    if (c.base.kind == Kind::Compressed) {
        EXPECT_EQ(bank::slot_at(1)->is_compressed, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Bank, Copies, testing::ValuesIn(kCopies), [](const auto& i) { return std::string(i.param.name); });

TEST_F(BankTest, CopyIntoACompressedTargetIsIgnored)
{
    make_slot_of(1, {Kind::Plain, 4, 4}, 1);
    make_slot_of(2, {Kind::Plain, 4, 4}, 0);
    ASSERT_EQ(chibi_Compress(2, 0, 0, 0), -16);  // all zeros: one record
    const Bytes before(bank::slot_at(2)->pixels, bank::slot_at(2)->pixels + 16);
    bank::copy_slot_pixels(1, 2);
    EXPECT_EQ(Bytes(bank::slot_at(2)->pixels, bank::slot_at(2)->pixels + 16), before);
    bank::copy_slot_pixels(1, -1);
    bank::copy_slot_pixels(1, 2048);
}

// --- Out of memory -----------------------------------------------------------------------

TEST_F(BankTest, CaptureWithoutMemoryLeavesTheSlotEmpty)
{
    GuardedScreen s(8, 2);
    s.fill_pattern();
    for (const auto get : {&chibi_Get, &chibi_GetF}) {
        // A slot of another size: an area of the same byte size would keep its buffer.
        get(s.slot(), 3, 4, 1);
        ASSERT_EQ(chibi_GetInfo(3, 1, 0, 0), -4);
        mem::fail_allocation_after(1);
        EXPECT_EQ(get(s.slot(), 3, 8, 2), 0);
        EXPECT_EQ(chibi_GetInfo(3, 1, 0, 0), 0);
        EXPECT_EQ(bank::slot_at(3)->pixels, nullptr);
    }
    // A compressed slot of the same area: its buffer must grow back to the plain size.
    chibi_Get(s.slot(), 3, 8, 2);
    ASSERT_LT(chibi_Compress(3, 0, 0, 0), 0);
    mem::fail_allocation_after(1);
    EXPECT_EQ(chibi_Get(s.slot(), 3, 8, 2), 0);
    EXPECT_EQ(chibi_GetInfo(3, 1, 0, 0), 0);
    EXPECT_EQ(bank::slot_at(3)->pixels, nullptr);
}

// A capture into a slot that already holds an image leaves exactly what a capture into
// an empty slot leaves (pixels, size, depth, compression flag), whether or not the old
// buffer could serve; an area of the old byte size keeps the buffer.
struct RecaptureCase {
    const char* name;
    bool first_24bit;
    std::int32_t first_w, first_h;
    bool first_compressed;
    bool second_24bit;
    std::int32_t second_x, second_y, second_w, second_h;
    bool keeps_buffer;
};

constexpr RecaptureCase kRecaptures[] = {
    {"same_area", false, 12, 5, false, false, 0, 0, 12, 5, true},
    {"moved_area", false, 12, 5, false, false, 3, 2, 12, 5, true},
    {"partly_off_screen", false, 12, 5, false, false, 9, 4, 12, 5, true},
    {"wholly_off_screen", false, 12, 5, false, false, 40, 0, 12, 5, true},
    {"other_shape_same_bytes", false, 12, 5, false, false, 0, 0, 20, 3, true},
    {"plain_then_full_colour_same_bytes", false, 12, 2, false, true, 1, 0, 4, 2, true},
    {"full_colour_then_plain_same_bytes", true, 4, 2, false, false, 0, 1, 12, 2, true},
    {"full_colour_same_area", true, 5, 3, false, true, 2, 1, 5, 3, true},
    {"larger_area", false, 8, 2, false, false, 0, 0, 12, 5, false},
    {"smaller_area", false, 12, 5, false, false, 0, 0, 8, 2, false},
    {"compressed_slot", false, 12, 5, true, false, 0, 0, 12, 5, false},
};

class Recaptures : public BankTable<RecaptureCase> {};

TEST_P(Recaptures, LeaveWhatAFreshCaptureLeaves)
{
    const RecaptureCase& c = GetParam();
    GuardedScreen plain(17, 9, 1), full(17, 9, 3);
    plain.fill_random(11);
    full.fill_random(12);
    const auto capture = [&](bool is_24bit, std::int32_t n, std::int32_t x, std::int32_t y, std::int32_t w,
                             std::int32_t h) {
        GuardedScreen& s = is_24bit ? full : plain;
        s.set_cursor(x, y);
        (is_24bit ? chibi_GetF : chibi_Get)(s.slot(), n, w, h);
    };
    // A flat area, so that compression finds runs and the slot's form really changes.
    if (c.first_compressed)
        plain.fill(7);
    capture(c.first_24bit, 5, 0, 0, c.first_w, c.first_h);
    if (c.first_compressed) {
        chibi_Compress(5, 0, 0, 0);
        ASSERT_EQ(chibi_GetInfo(5, 3, 0, 0), -1);
        plain.fill_random(11);
    }
    const std::uint8_t* before = bank::slot_at(5)->pixels;
    capture(c.second_24bit, 5, c.second_x, c.second_y, c.second_w, c.second_h);
    capture(c.second_24bit, 6, c.second_x, c.second_y, c.second_w, c.second_h);

    const bank::ChibiSlot &again = *bank::slot_at(5), &fresh = *bank::slot_at(6);
    ASSERT_NE(fresh.pixels, nullptr);
    ASSERT_NE(again.pixels, nullptr);
    EXPECT_EQ(again.width, fresh.width);
    EXPECT_EQ(again.height, fresh.height);
    EXPECT_EQ(again.is_24bit, fresh.is_24bit);
    EXPECT_EQ(again.is_compressed, 0);
    EXPECT_EQ(Bytes(again.pixels, again.pixels + bank::plain_bytes(again)),
              Bytes(fresh.pixels, fresh.pixels + bank::plain_bytes(fresh)));
    if (c.keeps_buffer) {
        EXPECT_EQ(again.pixels, before);
    }
    EXPECT_TRUE(plain.guards_intact());
    EXPECT_TRUE(full.guards_intact());
}

INSTANTIATE_TEST_SUITE_P(Bank, Recaptures, testing::ValuesIn(kRecaptures),
                         [](const auto& i) { return std::string(i.param.name); });

struct CompressFailureCase {
    const char* name;
    std::int32_t width, height;
    bool runs;           // one colour (shrinks) or no equal words (grows)
    int failing_resize;  // which resize of the call fails
    bool slot_survives;  // nothing changed before the failing resize
};

const CompressFailureCase kCompressFailures[] = {
    {"shrink_fails", 16, 4, true, 1, false},
    {"growth_by_one_word_fails", 12, 1, false, 1, false},
    {"padding_of_an_odd_size_fails", 7, 3, true, 1, true},
    {"shrink_after_padding_fails", 7, 3, true, 2, false},
};

using CompressFailures = BankTable<CompressFailureCase>;

TEST_P(CompressFailures, ReleaseTheSlotOnlyOnceItWasChanged)
{
    const CompressFailureCase& c = GetParam();
    Bytes image(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height), 6);
    if (!c.runs)
        for (std::size_t k = 0; k < image.size(); ++k)
            image[k] = static_cast<std::uint8_t>(k);
    make_plain(4, c.width, c.height, image);
    mem::fail_allocation_after(c.failing_resize);
    EXPECT_EQ(chibi_Compress(4, 0, 0, 0), 0);
    mem::fail_allocation_after(0);
    const bank::ChibiSlot* slot = bank::slot_at(4);
    if (!c.slot_survives) {
        EXPECT_EQ(slot->pixels, nullptr);
        EXPECT_EQ(chibi_GetInfo(4, 1, 0, 0), 0);
        return;
    }
    ASSERT_NE(slot->pixels, nullptr);
    EXPECT_EQ(slot->is_compressed, 0);
    EXPECT_EQ(Bytes(slot->pixels, slot->pixels + image.size()), image);
    EXPECT_LT(chibi_Compress(4, 0, 0, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Bank, CompressFailures, testing::ValuesIn(kCompressFailures),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace quorvel::test
