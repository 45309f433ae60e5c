// codec_test.cpp -- PCP streams: exact bytes of the encoder, the decoder's checks and
// clipping, and both directions against plain per-pixel models of the format
// (codec_models.h); the column bands and counted lengths are in codec_bands_test.cpp.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codec_models.h"
#include "pcp/codec.h"
#include "pcp/files.h"
#include "pcp/filter.h"
#include "screen/plane.h"
#include "support/guarded_screen.h"
#include "support/native_ops.h"
#include "support/qvx_writer.h"

namespace quorvel::test {
namespace {

using namespace codec_models;

// ---- exact bytes ------------------------------------------------------------------------

struct EncodeCase {
    // Becomes the suffix of the generated test's name, so it has to be unique in the table and
    // made of letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // Mode 0 is fill by rows, 1 fill by columns, 2 skip by rows and 3 skip by columns. The tag's
    // last two characters spell the same choice, skip or not and then columns or not, so mode 2
    // gives 51 56 31 30.
    std::int32_t w, h, mode;
    const char* area;       // rows of the area, top first
    const char* reference;  // rows of the reference area (skip layouts); nullptr: the area itself
    // Numbers are little-endian. The header is 19 bytes: tag, total length, width, height (four
    // bytes each), then a three-byte offset of the first record, 0 for none. A fill record is
    // value, three-byte count, three-byte offset of the next record (7 bytes); a skip record has
    // no value (6 bytes). Bytes between records are literal pixels.
    const char* want;       // the stream in hex
};

// In the worked fill example eight 1s become 01 08 00 00 00 00 00 at offset 19 (13 hex), and the
// literals 02 03 follow, so the length is 19 + 7 + 2 = 28, or 1C. The cases sit on both sides of
// each threshold: a fill run needs 8 pixels and a skip run 7, the shortest runs whose record is a
// byte smaller than the literals it replaces.
const EncodeCase kEncodeCases[] = {
    {"worked_example_fill", 10, 1, 0, "1 1 1 1 1 1 1 1 2 3", nullptr,
     "51 56 30 30 1C 00 00 00 0A 00 00 00 01 00 00 00 13 00 00 01 08 00 00 00 00 00 02 03"},
    {"worked_example_skip", 10, 1, 2, "1 1 1 1 1 1 1 1 2 3", nullptr,
     "51 56 31 30 19 00 00 00 0A 00 00 00 01 00 00 00 13 00 00 0A 00 00 00 00 00"},
    {"seven_equal_stay_literals", 7, 1, 0, "5 5 5 5 5 5 5", nullptr,
     "51 56 30 30 1A 00 00 00 07 00 00 00 01 00 00 00 00 00 00 05 05 05 05 05 05 05"},
    {"eight_equal_become_a_record", 8, 1, 0, "5 5 5 5 5 5 5 5", nullptr,
     "51 56 30 30 1A 00 00 00 08 00 00 00 01 00 00 00 13 00 00 05 08 00 00 00 00 00"},
    {"six_unchanged_stay_literals_of_their_values", 6, 1, 2, "1 2 3 4 5 6", nullptr,
     "51 56 31 30 19 00 00 00 06 00 00 00 01 00 00 00 00 00 00 01 02 03 04 05 06"},
    {"seven_unchanged_become_a_record", 7, 1, 2, "1 2 3 4 5 6 7", nullptr,
     "51 56 31 30 19 00 00 00 07 00 00 00 01 00 00 00 13 00 00 07 00 00 00 00 00"},
    {"fill_run_crosses_the_row_end", 5, 2, 0, "1 2 3 3 3 / 3 3 3 3 3", nullptr,
     "51 56 30 30 1C 00 00 00 05 00 00 00 02 00 00 00 15 00 00 01 02 03 08 00 00 00 00 00"},
    {"fill_run_crosses_the_column_end", 2, 5, 1, "1 3 / 2 3 / 3 3 / 3 3 / 3 3", nullptr,
     "51 56 30 31 1C 00 00 00 02 00 00 00 05 00 00 00 15 00 00 01 02 03 08 00 00 00 00 00"},
    {"skip_run_crosses_the_row_end", 4, 2, 2, "9 1 1 1 / 1 1 1 1", "0 1 1 1 / 1 1 1 1",
     "51 56 31 30 1A 00 00 00 04 00 00 00 02 00 00 00 14 00 00 09 07 00 00 00 00 00"},
    {"skip_run_crosses_the_column_end", 2, 4, 3, "9 1 / 1 1 / 1 1 / 1 1", "0 1 / 1 1 / 1 1 / 1 1",
     "51 56 31 31 1A 00 00 00 02 00 00 00 04 00 00 00 14 00 00 09 07 00 00 00 00 00"},
    {"no_runs_is_19_plus_w_h", 3, 2, 0, "1 2 3 / 4 5 6", nullptr,
     "51 56 30 30 19 00 00 00 03 00 00 00 02 00 00 00 00 00 00 01 02 03 04 05 06"},
    {"one_pixel_is_20_bytes", 1, 1, 1, "7", nullptr,
     "51 56 30 31 14 00 00 00 01 00 00 00 01 00 00 00 00 00 00 07"},
    {"changed_pixels_after_a_skip_run", 10, 1, 2, "1 2 3 4 5 6 7 8 9 10", "1 2 3 4 5 6 7 0 0 0",
     "51 56 31 30 1C 00 00 00 0A 00 00 00 01 00 00 00 13 00 00 07 00 00 00 00 00 08 09 0A"},
    {"short_final_skip_run_is_literals", 6, 1, 2, "9 2 3 4 5 6", "0 2 3 4 5 6",
     "51 56 31 30 19 00 00 00 06 00 00 00 01 00 00 00 00 00 00 09 02 03 04 05 06"},
    {"records_are_chained", 16, 1, 2, "1 1 1 1 1 1 1 9 1 1 1 1 1 1 1 1", "1 1 1 1 1 1 1 0 1 1 1 1 1 1 1 1",
     "51 56 31 30 20 00 00 00 10 00 00 00 01 00 00 00 13 00 00 07 00 00 1A 00 00 09 08 00 00 00 00 00"},
    {"fill_records_are_chained", 17, 1, 0, "4 4 4 4 4 4 4 4 6 5 5 5 5 5 5 5 5", nullptr,
     "51 56 30 30 22 00 00 00 11 00 00 00 01 00 00 00 13 00 00 04 08 00 00 1B 00 00 06 05 08 00 00 00 00 00"},
    {"other_modes_are_the_column_skip_layout", 1, 1, 7, "7", nullptr,
     "51 56 31 31 14 00 00 00 01 00 00 00 01 00 00 00 00 00 00 07"},
};

class EncodeBytes : public testing::TestWithParam<EncodeCase> {};

// The wanted hex is checked against the encoder, the model against the encoder, and the stream is
// then decoded, so a wrong table entry can be told from a wrong encoder.
TEST_P(EncodeBytes, WritesExactlyTheStream)
{
    const EncodeCase& c = GetParam();
    // The area at (1, 0), its reference below it at (1, h), on a screen with a padded stride.
    GuardedScreen s(c.w + 3, 2 * c.h, 1, 0xEE);
    paint(s, 1, 0, c.area);
    // Without a reference of its own the area is painted twice, so a skip layout finds every pixel
    // unchanged.
    paint(s, 1, c.h, c.reference != nullptr ? c.reference : c.area);
    const Bytes fast = encode(s, {1, 0}, {1, c.h}, c.w, c.h, c.mode);
    // Passing the wanted text through from_hex and to_hex makes only its bytes count, not its
    // spelling, and a failure prints both streams as hex.
    EXPECT_EQ(to_hex(fast), to_hex(from_hex(c.want)));
    EXPECT_EQ(to_hex(model_encode(s, {1, 0}, {1, c.h}, c.w, c.h, c.mode)), to_hex(fast));

    // No case uses the value EE, so a pixel that a fill layout failed to write would stand out in
    // the final comparison.
    GuardedScreen out(c.w, c.h, 1, 0xEE);
    if (c.mode >= 2)  // a difference image is drawn onto its reference
        paint(out, 0, 0, c.reference != nullptr ? c.reference : c.area);
    ASSERT_EQ(pcp::pcp_decode(plane_of(out), {0, 0}, fast), Status::ok);
    GuardedScreen want(c.w, c.h);
    paint(want, 0, 0, c.area);
    EXPECT_EQ(out.picture(), want.picture());
}

INSTANTIATE_TEST_SUITE_P(Pcp, EncodeBytes, testing::ValuesIn(kEncodeCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The size alone cannot tell the two forms apart at 3 × 2: six literals take 19 + 6 = 25 bytes,
// just as one skip record does. That is why the first-record offset is looked at as well.
TEST(PcpEncode, AnAreaEqualToItsReferenceIsOneSkipRecord)
{
    // W × H of at least 7: one record, 25 bytes; 6 or fewer: literals.
    for (const auto& [w, h, size] : {std::tuple{7, 1, 25u}, {3, 3, 25u}, {64, 48, 25u}, {6, 1, 25u}, {3, 2, 25u},
                                     {2, 2, 23u}, {1, 1, 20u}}) {
        GuardedScreen s(w, h);
        s.fill_random(static_cast<std::uint32_t>(w * h));
        for (const int mode : {2, 3}) {
            // The area serves as its own reference, so whatever the random pixels are, all of them
            // count as unchanged.
            const Bytes b = encode(s, {0, 0}, {0, 0}, w, h, mode);
            EXPECT_EQ(b.size(), size) << w << "x" << h << " mode " << mode;
            // Byte 16 is the low byte of the first record's offset. With no literals in front, a
            // record starts at 19, so the byte is 13 hex; a stream of literals alone keeps 0
            // there.
            EXPECT_EQ(b[16] != 0, w * h >= 7) << w << "x" << h;
        }
    }
}

TEST(PcpEncode, RefusesAreasItCannotReadWhole)
{
    GuardedScreen s(6, 4);
    s.fill_random(3);
    // Makes one encode call with exactly `room` bytes on offer and returns the length written,
    // where 0 means refused.
    const auto length = [&s](screen::Point at, screen::Point ref, std::int32_t w, std::int32_t h, int mode,
                             std::size_t room) {
        // The buffer is one byte longer than the encoder is told, so out[0] exists even for a room
        // of 0; the CC filling shows whether a refused call touched the first byte.
        Bytes out(room + 1, 0xCC);
        const std::size_t n = pcp::pcp_encode({plane_of(s), at}, {plane_of(s), ref}, w, h, mode, {out.data(), room});
        if (n == 0) {
            EXPECT_EQ(out[0], 0xCC) << "a refused call writes nothing";
        }
        return n;
    };
    // The bound is w × h + 19, here 43: a record is used only where it is shorter than its
    // literals, so a picture with no runs is the longest case.
    const std::size_t room = pcp::max_stream_bytes(6, 4);
    EXPECT_EQ(length({0, 0}, {0, 0}, 6, 4, 0, room - 1), 0u) << "buffer one byte short";
    EXPECT_EQ(length({1, 0}, {0, 0}, 6, 4, 0, room), 0u) << "reaches off the right edge";
    EXPECT_EQ(length({0, -1}, {0, 0}, 2, 2, 1, room), 0u) << "reaches off the top";
    EXPECT_EQ(length({0, 0}, {0, 0}, 0, 4, 0, room), 0u);
    EXPECT_EQ(length({0, 0}, {0, 0}, 6, -1, 0, room), 0u);
    // Columns 5 and 6 would be needed, but the screen's last column is 5. The area itself fits, so
    // the refusal comes from the reference alone.
    EXPECT_EQ(length({0, 0}, {5, 0}, 2, 2, 2, room), 0u) << "reference off the screen";
    EXPECT_EQ(length({0, 0}, {0, 3}, 2, 2, 3, room), 0u) << "reference off the bottom";
    // The same reference that was refused in mode 2 must be accepted in mode 0.
    EXPECT_GT(length({0, 0}, {5, 0}, 2, 2, 0, room), 0u) << "fill layouts do not read the reference";
    // 4096 × 4096 is 16,777,216 pixels, 20 more than the limit.
    EXPECT_EQ(pcp::max_stream_bytes(4096, 4096), 0u) << "beyond 16,777,196 pixels";
    // 16,777,196 + 19 is 16,777,215, the largest number three bytes can hold, so every offset in
    // the longest stream still fits its field.
    EXPECT_EQ(pcp::max_stream_bytes(16777196, 1), 16777215u);
    EXPECT_TRUE(s.guards_intact());
}

// ---- decoding ---------------------------------------------------------------------------

TEST(PcpDecode, SkipRunsLeaveTheDestinationsOwnPixels)
{
    GuardedScreen s(10, 1);
    paint(s, 0, 0, "1 1 1 1 1 1 1 1 2 3");
    // Compared with itself the row is a single skip run of 10, so the stream holds none of the
    // values 1, 2 and 3.
    const Bytes stream = encode(s, {0, 0}, {0, 0}, 10, 1, 2);
    GuardedScreen other(12, 1, 1, 7);
    other.set_cursor(1, 0);
    ASSERT_EQ(pcp::pcp_decode(plane_of(other), {1, 0}, stream), Status::ok);
    // The 7s were on the destination before the call. A decoder that wrote anything for a skipped
    // pixel would change them.
    EXPECT_EQ(other.picture(), "7 7 7 7 7 7 7 7 7 7 7 7");
}

TEST(PcpDecode, TheLengthFieldIsNotConsulted)
{
    // One fill record of eight 1s and two literals; with the 19 header bytes the true length is
    // 28, so the other four lengths tried are wrong and must make no difference.
    const Bytes body = from_hex("01 08 00 00 00 00 00 02 03");
    for (const std::int32_t length : {0, 1, 28, 1000, -1}) {
        GuardedScreen s(10, 1);
        EXPECT_EQ(pcp::pcp_decode(plane_of(s), {0, 0}, pcp_stream("QV00", 10, 1, 19, body, length)), Status::ok);
        EXPECT_EQ(s.picture(), "1 1 1 1 1 1 1 1 2 3") << length;
    }
}

TEST(PcpDecode, ARunOfTheLargestSizeIsOneRecord)
{
    // 16,777,196 × 1 in one fill record: the 24-bit fields hold it; the screen clips it.
    GuardedScreen s(5, 2, 1, 9);
    // EC FF FF is 16,777,196 in little-endian order, the whole picture in one run.
    const Bytes stream = pcp_stream("QV00", 16777196, 1, 19, from_hex("04 EC FF FF 00 00 00"));
    EXPECT_EQ(pcp::pcp_decode(plane_of(s), {2, 1}, stream), Status::ok);
    // Drawn at (2, 1), the single row meets the 5-wide screen in columns 2 to 4 of the lower row,
    // so three pixels change out of nearly 17 million.
    EXPECT_EQ(s.picture(), "9 9 9 9 9 / 9 9 4 4 4");
    // One pixel more, ED FF FF, still fits the 24-bit count; it is the picture's size that gets it
    // refused.
    EXPECT_EQ(pcp::pcp_decode(plane_of(s), {0, 0}, pcp_stream("QV01", 1, 16777197, 19, from_hex("04 ED FF FF 00 00 00"))),
              Status::too_large);
    EXPECT_TRUE(s.guards_intact());
}

struct MalformedCase {
    const char* name;
    Bytes stream;
    Status want;
    std::size_t at;  // what check_stream's facts name as the place at fault
};

// Offsets count from the stream's start and the body begins at 19. A bad chain is reported at the
// three-byte field that holds it, not at its target: in a fill record at 19 that field is at 19 +
// 1 + 3 = 23, in a skip record at 19 + 3 = 22. An overrun or a cut is reported at the start of the
// item concerned.
std::vector<MalformedCase> malformed_cases()
{
    // Exactly the literals of a 2 × 2 picture, so in the tag and size cases the body gives no
    // second reason for refusal.
    const Bytes lit4 = from_hex("01 02 03 04");
    // A 1 × 1 stream with no body is the bare 19-byte header; dropping its last byte leaves one
    // byte too few.
    Bytes eighteen = pcp_stream("QV00", 1, 1, 0, {});
    eighteen.pop_back();
    // In chain_into_its_own_record the record covers 19 to 25 and points to 22, inside itself. In
    // chain_to_an_earlier_record the record at 28 points back to the one at 20, which a decoder
    // without the check would follow round. In too_many_pixels, 65536 × 65536 is 2^32, which a
    // 32-bit product would turn into 0.
    return {
        {"empty", {}, Status::short_header, 0},
        {"eighteen_bytes", eighteen, Status::short_header, 18},
        {"tag_QV02", pcp_stream("QV02", 2, 2, 0, lit4), Status::unknown_tag, 0},
        {"tag_lower_case", pcp_stream("qv00", 2, 2, 0, lit4), Status::unknown_tag, 0},
        {"width_0", pcp_stream("QV00", 0, 2, 0, lit4), Status::bad_size, 8},
        {"height_negative", pcp_stream("QV01", 2, -1, 0, lit4), Status::bad_size, 12},
        {"too_many_pixels", pcp_stream("QV10", 65536, 65536, 0, lit4), Status::too_large, 8},
        {"first_record_inside_the_header", pcp_stream("QV00", 2, 2, 5, lit4), Status::chain_inside_item, 16},
        {"chain_into_its_own_record", pcp_stream("QV00", 4, 2, 19, from_hex("05 02 00 00 16 00 00 01 02 03 04 05 06")),
         Status::chain_inside_item, 23},
        {"chain_to_its_own_record", pcp_stream("QV10", 4, 2, 19, from_hex("02 00 00 13 00 00 01 02 03 04 05 06")),
         Status::chain_backwards, 22},
        {"chain_to_an_earlier_record",
         pcp_stream("QV00", 9, 1, 20, from_hex("AA 05 02 00 00 1C 00 00 BB 06 01 00 00 14 00 00 CC DD EE")),
         Status::chain_backwards, 32},
        {"chain_into_an_earlier_literal", pcp_stream("QV10", 4, 1, 20, from_hex("AA 01 00 00 13 00 00 BB CC DD")),
         Status::chain_backwards, 23},
        {"fill_run_beyond_the_picture", pcp_stream("QV00", 4, 1, 19, from_hex("05 05 00 00 00 00 00")),
         Status::run_overrun, 19},
        {"skip_run_beyond_the_picture", pcp_stream("QV11", 2, 2, 20, from_hex("09 04 00 00 00 00 00")),
         Status::run_overrun, 20},
        {"literals_missing", pcp_stream("QV00", 2, 2, 0, from_hex("01 02 03")), Status::truncated, 19},
        {"record_cut_short", pcp_stream("QV00", 8, 1, 19, from_hex("05 08 00 00 00 00")), Status::truncated, 19},
        {"chain_beyond_the_end", pcp_stream("QV01", 4, 2, 40, lit4), Status::truncated, 19},
        {"record_after_literals_cut_short", pcp_stream("QV00", 4, 4, 25, from_hex("01 02 03 04 05 06 07 08 00")),
         Status::truncated, 25},
        {"literals_after_the_last_record_missing", pcp_stream("QV10", 4, 2, 19, from_hex("02 00 00 00 00 00 01 02")),
         Status::truncated, 25},
    };
}

class MalformedStream : public testing::TestWithParam<MalformedCase> {};

// The decoder, the checker and the model have to give the same reason, and the checker also the
// place.
TEST_P(MalformedStream, IsRefusedWithItsReasonAndDrawsNothing)
{
    const MalformedCase& c = GetParam();
    GuardedScreen s(6, 4);
    s.fill_pattern();
    // Several of these streams begin with good items, such as the literal AA and two 5s before a
    // backward chain, so an unchanged picture shows that nothing is drawn before the whole stream
    // has been checked.
    const std::string before = s.picture();
    // An exact-size copy, so that a read past the end is a read past the allocation.
    const std::vector<std::uint8_t> exact(c.stream.begin(), c.stream.end());
    // Comparing names instead of enum values makes a failure print the reasons in words.
    EXPECT_STREQ(pcp::status_name(pcp::pcp_decode(plane_of(s), {0, 0}, exact)), pcp::status_name(c.want));
    pcp::StreamFacts facts;
    EXPECT_STREQ(pcp::status_name(pcp::check_stream(exact, facts)), pcp::status_name(c.want));
    EXPECT_EQ(facts.at, c.at) << "the place at fault";
    EXPECT_EQ(s.picture(), before);
    EXPECT_TRUE(s.guards_intact());
    // The model gets a screen of its own with the same pattern, so its drawing cannot hide a
    // change made by the decoder.
    GuardedScreen m(6, 4);
    m.fill_pattern();
    EXPECT_STREQ(pcp::status_name(model_decode(m, {0, 0}, c.stream)), pcp::status_name(c.want)) << "the model agrees";
}

INSTANTIATE_TEST_SUITE_P(Pcp, MalformedStream, testing::ValuesIn(malformed_cases()),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(PcpCheck, CountsTheItemsThePictureUsesAndWhereTheyEnd)
{
    struct Want {
        Bytes stream;
        // For a sound stream `at` is the offset just behind the last item used, not a place at
        // fault.
        std::size_t records, run_pixels, literals, at;
    };
    // The end follows from the items: 19 + 6 = 25 for one skip record, 19 + 7 = 26 for one fill
    // record. In the last case the chain value 5 would point into the header, but the run of 4 has
    // already filled the picture, so it is never followed.
    const Want cases[] = {
        // The worked example: a record of eight 1s, then 2 and 3.
        {from_hex("51 56 30 30 1C 00 00 00 0A 00 00 00 01 00 00 00 13 00 00 01 08 00 00 00 00 00 02 03"), 1, 8, 2, 28},
        // Bytes behind the last item count for nothing.
        {pcp_stream("QV00", 4, 1, 0, from_hex("01 02 03 04 FF FF")), 0, 0, 4, 23},
        {pcp_stream("QV10", 10, 1, 19, from_hex("0A 00 00 00 00 00")), 1, 10, 0, 25},
        // A record the picture does not reach is not counted.
        {pcp_stream("QV00", 4, 1, 19, from_hex("05 04 00 00 05 00 00")), 1, 4, 0, 26},
    };
    for (const Want& w : cases) {
        pcp::StreamFacts facts;
        ASSERT_EQ(pcp::check_stream(w.stream, facts), Status::ok) << to_hex(w.stream);
        EXPECT_EQ(facts.records, w.records) << to_hex(w.stream);
        EXPECT_EQ(facts.run_pixels, w.run_pixels) << to_hex(w.stream);
        EXPECT_EQ(facts.literals, w.literals) << to_hex(w.stream);
        EXPECT_EQ(facts.at, w.at) << to_hex(w.stream);
    }
}

struct SoundCase {
    const char* name;
    Bytes stream;
    // Includes the rows or columns the image does not cover, which must stay 9.
    const char* want;  // on a 4 × 2 screen of 9s, image at (0, 0)
};

std::vector<SoundCase> sound_cases()
{
    // A chain matters only while pixels are still missing: four literals complete a 4 × 1 picture
    // before offset 200 comes into play. In zero_length_records the record at 19 leads to the one
    // at 26 (1A) and neither yields a pixel, so both pixels come from the literals 03 04. In the
    // last case 1 literal + a run of 7 is exactly 4 × 2.
    return {
        {"anything_behind_the_last_item_is_ignored", pcp_stream("QV00", 4, 1, 0, from_hex("01 02 03 04 FF FF")),
         "1 2 3 4 / 9 9 9 9"},
        {"chain_beyond_the_needed_items", pcp_stream("QV00", 4, 1, 200, from_hex("01 02 03 04")), "1 2 3 4 / 9 9 9 9"},
        {"chain_to_just_behind_the_needed_literals", pcp_stream("QV00", 4, 1, 23, from_hex("01 02 03 04")),
         "1 2 3 4 / 9 9 9 9"},
        {"bad_chain_behind_the_last_needed_record",
         pcp_stream("QV00", 4, 1, 19, from_hex("05 04 00 00 05 00 00")), "5 5 5 5 / 9 9 9 9"},
        {"zero_length_records", pcp_stream("QV00", 2, 1, 19, from_hex("07 00 00 00 1A 00 00 08 00 00 00 00 00 00 03 04")),
         "3 4 9 9 / 9 9 9 9"},
        {"run_ends_exactly_at_the_last_pixel", pcp_stream("QV01", 4, 2, 20, from_hex("01 06 07 00 00 00 00 00")),
         "1 6 6 6 / 6 6 6 6"},
    };
}

class SoundStream : public testing::TestWithParam<SoundCase> {};

TEST_P(SoundStream, Draws)
{
    const SoundCase& c = GetParam();
    GuardedScreen s(4, 2, 1, 9);
    const std::vector<std::uint8_t> exact(c.stream.begin(), c.stream.end());
    EXPECT_STREQ(pcp::status_name(pcp::pcp_decode(plane_of(s), {0, 0}, exact)), "ok");
    EXPECT_EQ(s.picture(), c.want);
    EXPECT_TRUE(s.guards_intact());
}

INSTANTIATE_TEST_SUITE_P(Pcp, SoundStream, testing::ValuesIn(sound_cases()),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(PcpDecode, ANullOrEmptyDestinationDrawsNothingButStillChecks)
{
    // Sound, so the only reason for it to draw nothing is the missing destination.
    const Bytes good = pcp_stream("QV00", 2, 1, 0, from_hex("01 02"));
    EXPECT_EQ(pcp::pcp_decode(screen::Plane{}, {0, 0}, good), Status::ok);
    // One literal is missing, and the reason must be reported although there is nowhere to draw.
    EXPECT_EQ(pcp::pcp_decode(screen::Plane{}, {0, 0}, pcp_stream("QV00", 2, 1, 0, from_hex("01"))), Status::truncated);
    EXPECT_EQ(pcp::pcp_decode(screen::host_plane(nullptr, 1), {0, 0}, {}), Status::short_header);
}

// ---- both directions against the models -------------------------------------------------

TEST(PcpRoundTrip, EveryModeOverVariedImagesMatchesTheModelAndDecodesBack)
{
    // The fixed seed gives the same pictures on every run, so a failure can be repeated.
    std::mt19937 rng(2024);
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1},  {1, 9},  {9, 1},   {3, 5},  {5, 3}, {13, 7},
                                                           {17, 9}, {64, 48}, {101, 3}, {2, 300}, {37, 41}};
    for (const auto& [w, h] : sizes)
        for (const Image kind : {Image::flat, Image::gradient, Image::noise, Image::sprites})
            for (int mode = 0; mode < 4; ++mode) {
                SCOPED_TRACE(testing::Message() << w << "x" << h << " image " << static_cast<int>(kind) << " mode " << mode);
                // The area at (2, 1); the reference area beside it at (w + 5, 3), mostly equal.
                GuardedScreen s(2 * w + 7, h + 4);
                // The random surroundings let a read outside the area or its reference show up as
                // a difference from the model.
                s.fill_random(static_cast<std::uint32_t>(rng()));
                GuardedScreen area(w, h);
                fill_image(area, kind, rng);
                for (std::int32_t y = 0; y < h; ++y)
                    for (std::int32_t x = 0; x < w; ++x) {
                        s.set(2 + x, 1 + y, area.get(x, y));
                        const bool changed = rng() % 11 == 0;
                        // XOR with 1 always gives a different value, so about one pixel in 11
                        // breaks a skip run and the rest stay equal.
                        s.set(w + 5 + x, 3 + y, changed ? static_cast<std::uint8_t>(area.get(x, y) ^ 1) : area.get(x, y));
                    }
                const screen::Point at{2, 1}, ref{w + 5, 3};
                const Bytes fast = encode(s, at, ref, w, h, mode);
                ASSERT_EQ(to_hex(fast), to_hex(model_encode(s, at, ref, w, h, mode)));
                ASSERT_LE(fast.size(), static_cast<std::size_t>(w * h) + 19);

                // Decoded onto a padded screen at an offset: skip layouts onto the reference.
                GuardedScreen out(w + 3, h + 2);
                // For fill layouts the random pixels stay in place, so each pixel of the picture
                // has to come from the stream.
                out.fill_random(static_cast<std::uint32_t>(rng()));
                if (mode >= 2)
                    for (std::int32_t y = 0; y < h; ++y)
                        for (std::int32_t x = 0; x < w; ++x)
                            out.set(1 + x, 2 + y, s.get(ref.x + x, ref.y + y));
                const std::vector<std::uint8_t> exact(fast.begin(), fast.end());
                ASSERT_EQ(pcp::pcp_decode(plane_of(out), {1, 2}, exact), Status::ok);
                ASSERT_EQ(out.picture(1, 2, w, h), area.picture());
                ASSERT_TRUE(out.guards_intact());
            }
}

TEST(PcpRoundTrip, TallAndWideAreasCrossTheChunksAndBands)
{
    // Columns taller than the encoder's gather buffer and the decoder's band, many short
    // columns per chunk, and images of several bands with a narrower last one. The
    // reference area stands beside the area and differs from it here and there.
    for (const auto& [w, h] : {std::pair{3, 20000}, {2, 8193}, {9000, 2}, {700, 13}, {200, 100}, {641, 29}}) {
        GuardedScreen s(2 * w, h);
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) {
                // Neighbours in a row always differ, as x * 7 / 5 moves on by 1 or 2 each step,
                // while down a column a value can hold for 15 rows, since y / 3 must grow by 5.
                // Row fills thus meet literals and column fills meet runs.
                const auto v = static_cast<std::uint8_t>(((x * 7 + y / 3) / 5) % 7);
                s.set(x, y, v);
                // Every 13th pixel along a row or column differs, which leaves stretches of up to
                // 12 unchanged ones, long enough for skip records. The +1 gives at most 7, so it
                // cannot wrap back to the same value.
                s.set(w + x, y, (x + y) % 13 == 0 ? static_cast<std::uint8_t>(v + 1) : v);
            }
        for (int mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " mode " << mode);
            const Bytes fast = encode(s, {0, 0}, {w, 0}, w, h, mode);
            ASSERT_EQ(to_hex(fast), to_hex(model_encode(s, {0, 0}, {w, 0}, w, h, mode)));
            // Decoded onto the right half, which holds the reference.
            GuardedScreen out(2 * w, h);
            // The reference is copied afresh for each mode, since the decode below overwrites it.
            for (std::int32_t y = 0; y < h; ++y)
                for (std::int32_t x = 0; x < w; ++x)
                    out.set(w + x, y, s.get(w + x, y));
            ASSERT_EQ(pcp::pcp_decode(plane_of(out), {w, 0}, fast), Status::ok);
            ASSERT_EQ(out.picture(w, 0, w, h), s.picture(0, 0, w, h));
            ASSERT_TRUE(out.guards_intact());
        }
    }
}

TEST(PcpDecode, ClipsLikeThePerPixelModelAndAgreesOnDamagedStreams)
{
    std::mt19937 rng(77);
    // Both ends are included. The distribution's algorithm is left to the standard library, so the
    // rounds can differ between platforms though the seed is fixed.
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 3000; ++round) {
        const std::int32_t w = pick(1, 20), h = pick(1, 12);
        GuardedScreen src(w, h);
        fill_image(src, static_cast<Image>(round % 4), rng);
        // The remainder by 4 picks picture and mode, the remainder by 3 the damage; as 3 and 4
        // share no factor, each picture and mode meets all three states within 12 rounds.
        Bytes stream = encode(src, {0, 0}, {0, 0}, w, h, round % 4);
        // Every third round damages the stream: flipped bytes, or cut short.
        if (round % 3 == 1) {
            // The flips may cancel out or land in the unused length field, so a damaged stream can
            // still be good. The test therefore asks for the model's answer, not for a refusal.
            for (int k = pick(1, 3); k > 0; --k)
                stream[static_cast<std::size_t>(pick(0, static_cast<int>(stream.size()) - 1))] ^=
                    static_cast<std::uint8_t>(1 << pick(0, 7));
        } else if (round % 3 == 2) {
            // Both extremes can occur: nothing left at all, or the stream uncut.
            stream.resize(static_cast<std::size_t>(pick(0, static_cast<int>(stream.size()))));
        }
        const std::int32_t sw = pick(1, 24), sh = pick(1, 14);
        // The ranges let the image miss the screen entirely on any side: 20 wide at -25 ends left
        // of column 0, and 25 lies beyond the widest screen of 24. Braces evaluate the two picks
        // left to right, which keeps the sequence fixed.
        const screen::Point at{pick(-25, 25), pick(-15, 15)};
        GuardedScreen fast(sw, sh), model(sw, sh);
        // Both screens get the same seed and so start equal; any later difference comes from the
        // drawing.
        fast.fill_random(static_cast<std::uint32_t>(round));
        model.fill_random(static_cast<std::uint32_t>(round));
        SCOPED_TRACE(testing::Message() << "round " << round << " stream " << to_hex(stream));
        const std::vector<std::uint8_t> exact(stream.begin(), stream.end());
        const Status got = pcp::pcp_decode(plane_of(fast), at, exact);
        ASSERT_STREQ(pcp::status_name(got), pcp::status_name(model_decode(model, at, stream)));
        // Compared for refused streams too, where neither side may have drawn.
        ASSERT_EQ(fast.packed(), model.packed());
        ASSERT_TRUE(fast.guards_intact());
    }
}

TEST(PcpDecode, DrawsIntoAPackedSlotBuffer)
{
    GuardedScreen s(5, 3);
    s.fill_pattern();
    const Bytes stream = encode(s, {0, 0}, {0, 0}, 5, 3, 1);
    // Exactly 5 × 3 bytes, with no padding to round the rows up to a multiple of four.
    std::vector<std::uint8_t> slot(15, 0);
    ASSERT_EQ(pcp::pcp_decode(screen::packed_plane(slot.data(), 5, 3, 1), {0, 0}, stream), Status::ok);
    // Packed rows, bottom row first, as slot buffers keep them.
    EXPECT_EQ(to_hex(slot), "15 16 17 18 19 0B 0C 0D 0E 0F 01 02 03 04 05");
}

TEST(PcpFilter, MatchesTheRowModelAndUndoesItself)
{
    // Widths around the filter's 64-byte blocks, one-row areas (their own partner) and
    // areas away from the screen's corner, with the pixels around them left alone.
    std::mt19937 rng(4242);
    // The widths fall just below, on and just above one and two blocks, so the bytes left over
    // after the last full block range from none to 63.
    for (const std::int32_t w : {1, 15, 63, 64, 65, 127, 128, 129, 200, 640})
        for (const std::int32_t h : {1, 2, 3, 8}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h);
            GuardedScreen s(w + 5, h + 3);
            s.fill_random(static_cast<std::uint32_t>(rng()));
            if (w > 40)  // a row that repeats the one below it becomes zeros
                for (std::int32_t x = 0; x < w; ++x)
                    s.set(2 + x, 1, s.get(2 + x, 2));
            const std::string before = s.picture();
            // The model: top to bottom, each row XOR its partner's current bytes.
            std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(h));
            for (std::int32_t y = 0; y < h; ++y)
                for (std::int32_t x = 0; x < w; ++x)
                    rows[static_cast<std::size_t>(y)].push_back(s.get(2 + x, 1 + y));
            for (std::size_t i = 0; i < rows.size(); ++i) {
                // The last row's partner is row 0, which has already been changed by then. Rows 1,
                // 2, 3 become 1^2 = 3, 2^3 = 1 and 3^3 = 0. Undoing runs the other way: 0^3 = 3,
                // 1^3 = 2, 3^2 = 1. Starting at the top instead would use partners that are still
                // filtered.
                const std::size_t partner = i + 1 < rows.size() ? i + 1 : 0;
                for (std::size_t x = 0; x < rows[i].size(); ++x)
                    rows[i][x] = static_cast<std::uint8_t>(rows[i][x] ^ rows[partner][x]);
            }
            ASSERT_TRUE(pcp::filter_rows(plane_of(s), {2, 1}, w, h));
            for (std::int32_t y = 0; y < h; ++y)
                for (std::int32_t x = 0; x < w; ++x)
                    ASSERT_EQ(s.get(2 + x, 1 + y), rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])
                        << "pixel " << x << "," << y;
            ASSERT_TRUE(pcp::unfilter_rows(plane_of(s), {2, 1}, w, h));
            // A single row is XORed with itself and becomes all zeros, which cannot be undone, so
            // only taller areas are expected to come back.
            if (h > 1) {
                // The whole screen is compared, so the pixels around the area are covered as well.
                ASSERT_EQ(s.picture(), before);
            }
            ASSERT_TRUE(s.guards_intact());
        }
}

}  // namespace
}  // namespace quorvel::test
