// codec_test.cpp -- PCP streams: exact bytes of the encoder, the decoder's checks and
// clipping, and both directions against plain per-pixel models of the format.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pcp/codec.h"
#include "pcp/files.h"
#include "pcp/filter.h"
#include "screen/plane.h"
#include "support/guarded_screen.h"
#include "support/native_ops.h"
#include "support/qvx_writer.h"

namespace quorvel::test {
namespace {

using pcp::Status;

screen::Plane plane_of(GuardedScreen& s) { return screen::host_plane(s.record(), 1); }

// Sets the area's pixels from text, rows top first: "1 2 3 / 4 5 6".
void paint(GuardedScreen& s, std::int32_t x0, std::int32_t y0, const std::string& rows)
{
    std::int32_t x = x0, y = y0;
    std::size_t i = 0;
    while (i < rows.size()) {
        if (rows[i] == ' ') {
            ++i;
        } else if (rows[i] == '/') {
            ++y;
            x = x0;
            ++i;
        } else {
            std::size_t end = i;
            while (end < rows.size() && rows[end] != ' ' && rows[end] != '/')
                ++end;
            s.set(x++, y, static_cast<std::uint8_t>(std::stoi(rows.substr(i, end - i))));
            i = end;
        }
    }
}

Bytes encode(GuardedScreen& s, screen::Point at, screen::Point ref, std::int32_t w, std::int32_t h, std::int32_t mode)
{
    Bytes out(pcp::max_stream_bytes(w, h) + 1, 0xCC);
    const std::size_t n = pcp::pcp_encode({plane_of(s), at}, {plane_of(s), ref}, w, h, mode, out);
    EXPECT_EQ(out.back(), 0xCC) << "wrote past the largest stream";
    out.resize(n);
    return out;
}

// ---- plain models of the format ---------------------------------------------------------

// The encoder exactly as the format is defined: pixel by pixel, flushing on each change.
Bytes model_encode(const GuardedScreen& s, screen::Point at, screen::Point ref, std::int32_t w, std::int32_t h,
                   std::int32_t mode)
{
    static const char* const kTags[] = {"QV00", "QV01", "QV10", "QV11"};
    const int m = mode >= 0 && mode <= 2 ? mode : 3;
    const bool columns = m == 1 || m == 3, skip = m >= 2;
    Bytes out = pcp_stream(kTags[m], w, h, 0, {});
    std::size_t link = 16;
    const auto put24 = [&out](std::size_t at_, std::size_t v) {
        for (int i = 0; i < 3; ++i)
            out[at_ + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const auto push24 = [&out](std::size_t v) {
        for (int i = 0; i < 3; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const std::int64_t total = std::int64_t{w} * h;
    const auto pixel = [&](screen::Point o, std::int64_t n) {
        const auto x = static_cast<std::int32_t>(columns ? n / h : n % w);
        const auto y = static_cast<std::int32_t>(columns ? n % h : n / w);
        return s.get(o.x + x, o.y + y);
    };
    if (!skip) {
        std::uint8_t cur = pixel(at, 0);
        std::size_t count = 1;
        const auto flush = [&] {
            if (count > 7) {
                put24(link, out.size());
                out.push_back(cur);
                push24(count);
                link = out.size();
                push24(0);
            } else {
                out.insert(out.end(), count, cur);
            }
        };
        for (std::int64_t n = 1; n < total; ++n) {
            if (pixel(at, n) == cur) {
                ++count;
            } else {
                flush();
                cur = pixel(at, n);
                count = 1;
            }
        }
        flush();
    } else {
        std::size_t count = 0;
        const auto flush = [&](std::int64_t n) {
            if (count > 6) {
                put24(link, out.size());
                push24(count);
                link = out.size();
                push24(0);
            } else {
                for (std::int64_t k = n - static_cast<std::int64_t>(count); k < n; ++k)
                    out.push_back(pixel(at, k));
            }
        };
        for (std::int64_t n = 0; n < total; ++n) {
            if (pixel(at, n) == pixel(ref, n)) {
                ++count;
            } else {
                flush(n);
                out.push_back(pixel(at, n));
                count = 0;
            }
        }
        flush(total);
    }
    put24(link, 0);
    const auto size = static_cast<std::uint32_t>(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
    return out;
}

// The decoder as the format is defined, byte by byte, with the checks spelled out, onto
// a copy of the screen; the copy is kept only when the stream is sound.
Status model_decode(GuardedScreen& s, screen::Point at, const Bytes& b)
{
    if (b.size() < 19)
        return Status::short_header;
    const auto u32 = [&b](std::size_t i) {
        return static_cast<std::uint32_t>(b[i]) | (static_cast<std::uint32_t>(b[i + 1]) << 8) |
               (static_cast<std::uint32_t>(b[i + 2]) << 16) | (static_cast<std::uint32_t>(b[i + 3]) << 24);
    };
    const auto u24 = [&b](std::size_t i) {
        return static_cast<std::size_t>(b[i]) | (static_cast<std::size_t>(b[i + 1]) << 8) |
               (static_cast<std::size_t>(b[i + 2]) << 16);
    };
    const std::string tag(b.begin(), b.begin() + 4);
    if (tag != "QV00" && tag != "QV01" && tag != "QV10" && tag != "QV11")
        return Status::unknown_tag;
    const auto w = static_cast<std::int32_t>(u32(8)), h = static_cast<std::int32_t>(u32(12));
    if (w < 1 || h < 1)
        return Status::bad_size;
    if (std::int64_t{w} * h > pcp::kMaxPixels)
        return Status::too_large;
    const bool fill = tag[2] == '0', columns = tag[3] == '1';
    std::vector<std::pair<std::int64_t, std::int64_t>> writes;  // (pixel, value)
    const std::size_t total = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::size_t n = 0, pos = 19, holder = 0, next = u24(16);
    while (n < total) {
        if (next != 0 && next < pos)
            return next > holder ? Status::chain_inside_item : Status::chain_backwards;
        if (pos == next) {
            const std::size_t bytes = fill ? 7 : 6;
            if (pos + bytes > b.size())
                return Status::truncated;
            const std::size_t len = fill ? u24(pos + 1) : u24(pos);
            if (len > total - n)
                return Status::run_overrun;
            for (std::size_t k = 0; k < len && fill; ++k)
                writes.emplace_back(n + k, b[pos]);
            n += len;
            holder = pos;
            next = fill ? u24(pos + 4) : u24(pos + 3);
            pos += bytes;
        } else {
            if (pos >= b.size())
                return Status::truncated;
            writes.emplace_back(n++, b[pos++]);
        }
    }
    for (const auto& [p, v] : writes) {
        const std::int64_t x = at.x + (columns ? p / h : p % w);
        const std::int64_t y = at.y + (columns ? p % h : p / w);
        if (x >= 0 && y >= 0 && x < s.width() && y < s.height())
            s.set(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::uint8_t>(v));
    }
    return Status::ok;
}

// ---- exact bytes ------------------------------------------------------------------------

struct EncodeCase {
    const char* name;
    std::int32_t w, h, mode;
    const char* area;       // rows of the area, top first
    const char* reference;  // rows of the reference area (skip layouts); nullptr: the area itself
    const char* want;       // the stream in hex
};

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

TEST_P(EncodeBytes, WritesExactlyTheStream)
{
    const EncodeCase& c = GetParam();
    // The area at (1, 0), its reference below it at (1, h), on a screen with a padded stride.
    GuardedScreen s(c.w + 3, 2 * c.h, 1, 0xEE);
    paint(s, 1, 0, c.area);
    paint(s, 1, c.h, c.reference != nullptr ? c.reference : c.area);
    const Bytes fast = encode(s, {1, 0}, {1, c.h}, c.w, c.h, c.mode);
    EXPECT_EQ(to_hex(fast), to_hex(from_hex(c.want)));
    EXPECT_EQ(to_hex(model_encode(s, {1, 0}, {1, c.h}, c.w, c.h, c.mode)), to_hex(fast));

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

TEST(PcpEncode, AnAreaEqualToItsReferenceIsOneSkipRecord)
{
    // W × H of at least 7: one record, 25 bytes; 6 or fewer: literals.
    for (const auto& [w, h, size] : {std::tuple{7, 1, 25u}, {3, 3, 25u}, {64, 48, 25u}, {6, 1, 25u}, {3, 2, 25u},
                                     {2, 2, 23u}, {1, 1, 20u}}) {
        GuardedScreen s(w, h);
        s.fill_random(static_cast<std::uint32_t>(w * h));
        for (const int mode : {2, 3}) {
            const Bytes b = encode(s, {0, 0}, {0, 0}, w, h, mode);
            EXPECT_EQ(b.size(), size) << w << "x" << h << " mode " << mode;
            EXPECT_EQ(b[16] != 0, w * h >= 7) << w << "x" << h;
        }
    }
}

TEST(PcpEncode, RefusesAreasItCannotReadWhole)
{
    GuardedScreen s(6, 4);
    s.fill_random(3);
    const auto length = [&s](screen::Point at, screen::Point ref, std::int32_t w, std::int32_t h, int mode,
                             std::size_t room) {
        Bytes out(room + 1, 0xCC);
        const std::size_t n = pcp::pcp_encode({plane_of(s), at}, {plane_of(s), ref}, w, h, mode, {out.data(), room});
        if (n == 0) {
            EXPECT_EQ(out[0], 0xCC) << "a refused call writes nothing";
        }
        return n;
    };
    const std::size_t room = pcp::max_stream_bytes(6, 4);
    EXPECT_EQ(length({0, 0}, {0, 0}, 6, 4, 0, room - 1), 0u) << "buffer one byte short";
    EXPECT_EQ(length({1, 0}, {0, 0}, 6, 4, 0, room), 0u) << "reaches off the right edge";
    EXPECT_EQ(length({0, -1}, {0, 0}, 2, 2, 1, room), 0u) << "reaches off the top";
    EXPECT_EQ(length({0, 0}, {0, 0}, 0, 4, 0, room), 0u);
    EXPECT_EQ(length({0, 0}, {0, 0}, 6, -1, 0, room), 0u);
    EXPECT_EQ(length({0, 0}, {5, 0}, 2, 2, 2, room), 0u) << "reference off the screen";
    EXPECT_EQ(length({0, 0}, {0, 3}, 2, 2, 3, room), 0u) << "reference off the bottom";
    EXPECT_GT(length({0, 0}, {5, 0}, 2, 2, 0, room), 0u) << "fill layouts do not read the reference";
    EXPECT_EQ(pcp::max_stream_bytes(4096, 4096), 0u) << "beyond 16,777,196 pixels";
    EXPECT_EQ(pcp::max_stream_bytes(16777196, 1), 16777215u);
    EXPECT_TRUE(s.guards_intact());
}

// ---- decoding ---------------------------------------------------------------------------

TEST(PcpDecode, SkipRunsLeaveTheDestinationsOwnPixels)
{
    GuardedScreen s(10, 1);
    paint(s, 0, 0, "1 1 1 1 1 1 1 1 2 3");
    const Bytes stream = encode(s, {0, 0}, {0, 0}, 10, 1, 2);
    GuardedScreen other(12, 1, 1, 7);
    other.set_cursor(1, 0);
    ASSERT_EQ(pcp::pcp_decode(plane_of(other), {1, 0}, stream), Status::ok);
    EXPECT_EQ(other.picture(), "7 7 7 7 7 7 7 7 7 7 7 7");
}

TEST(PcpDecode, TheLengthFieldIsNotConsulted)
{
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
    const Bytes stream = pcp_stream("QV00", 16777196, 1, 19, from_hex("04 EC FF FF 00 00 00"));
    EXPECT_EQ(pcp::pcp_decode(plane_of(s), {2, 1}, stream), Status::ok);
    EXPECT_EQ(s.picture(), "9 9 9 9 9 / 9 9 4 4 4");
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

std::vector<MalformedCase> malformed_cases()
{
    const Bytes lit4 = from_hex("01 02 03 04");
    Bytes eighteen = pcp_stream("QV00", 1, 1, 0, {});
    eighteen.pop_back();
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

TEST_P(MalformedStream, IsRefusedWithItsReasonAndDrawsNothing)
{
    const MalformedCase& c = GetParam();
    GuardedScreen s(6, 4);
    s.fill_pattern();
    const std::string before = s.picture();
    // An exact-size copy, so that a read past the end is a read past the allocation.
    const std::vector<std::uint8_t> exact(c.stream.begin(), c.stream.end());
    EXPECT_STREQ(pcp::status_name(pcp::pcp_decode(plane_of(s), {0, 0}, exact)), pcp::status_name(c.want));
    pcp::StreamFacts facts;
    EXPECT_STREQ(pcp::status_name(pcp::check_stream(exact, facts)), pcp::status_name(c.want));
    EXPECT_EQ(facts.at, c.at) << "the place at fault";
    EXPECT_EQ(s.picture(), before);
    EXPECT_TRUE(s.guards_intact());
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
        std::size_t records, run_pixels, literals, at;
    };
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
    const char* want;  // on a 4 × 2 screen of 9s, image at (0, 0)
};

std::vector<SoundCase> sound_cases()
{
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
    const Bytes good = pcp_stream("QV00", 2, 1, 0, from_hex("01 02"));
    EXPECT_EQ(pcp::pcp_decode(screen::Plane{}, {0, 0}, good), Status::ok);
    EXPECT_EQ(pcp::pcp_decode(screen::Plane{}, {0, 0}, pcp_stream("QV00", 2, 1, 0, from_hex("01"))), Status::truncated);
    EXPECT_EQ(pcp::pcp_decode(screen::host_plane(nullptr, 1), {0, 0}, {}), Status::short_header);
}

// ---- both directions against the models -------------------------------------------------

enum class Image { flat, gradient, noise, sprites };

void fill_image(GuardedScreen& s, Image kind, std::mt19937& rng)
{
    const std::int32_t w = s.width(), h = s.height();
    std::uniform_int_distribution<int> byte(0, 255);
    switch (kind) {
    case Image::flat:
        s.fill(static_cast<std::uint8_t>(byte(rng)));
        break;
    case Image::gradient:
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x)
                s.set(x, y, static_cast<std::uint8_t>((x / 9 + y / 5) & 0xFF));
        break;
    case Image::noise:
        s.fill_random(static_cast<std::uint32_t>(rng()));
        break;
    case Image::sprites:
        s.fill(0);
        for (int k = 0; k < 12; ++k) {
            const int cx = byte(rng) % w, cy = byte(rng) % h, r = 1 + byte(rng) % 9;
            const auto v = static_cast<std::uint8_t>(byte(rng));
            for (std::int32_t y = std::max(0, cy - r); y < std::min(h, cy + r); ++y)
                for (std::int32_t x = std::max(0, cx - r); x < std::min(w, cx + r); ++x)
                    s.set(x, y, (x + y) % 5 == 0 ? static_cast<std::uint8_t>(v + 1) : v);
        }
        break;
    }
}

TEST(PcpRoundTrip, EveryModeOverVariedImagesMatchesTheModelAndDecodesBack)
{
    std::mt19937 rng(2024);
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1},  {1, 9},  {9, 1},   {3, 5},  {5, 3}, {13, 7},
                                                           {17, 9}, {64, 48}, {101, 3}, {2, 300}, {37, 41}};
    for (const auto& [w, h] : sizes)
        for (const Image kind : {Image::flat, Image::gradient, Image::noise, Image::sprites})
            for (int mode = 0; mode < 4; ++mode) {
                SCOPED_TRACE(testing::Message() << w << "x" << h << " image " << static_cast<int>(kind) << " mode " << mode);
                // The area at (2, 1); the reference area beside it at (w + 5, 3), mostly equal.
                GuardedScreen s(2 * w + 7, h + 4);
                s.fill_random(static_cast<std::uint32_t>(rng()));
                GuardedScreen area(w, h);
                fill_image(area, kind, rng);
                for (std::int32_t y = 0; y < h; ++y)
                    for (std::int32_t x = 0; x < w; ++x) {
                        s.set(2 + x, 1 + y, area.get(x, y));
                        const bool changed = rng() % 11 == 0;
                        s.set(w + 5 + x, 3 + y, changed ? static_cast<std::uint8_t>(area.get(x, y) ^ 1) : area.get(x, y));
                    }
                const screen::Point at{2, 1}, ref{w + 5, 3};
                const Bytes fast = encode(s, at, ref, w, h, mode);
                ASSERT_EQ(to_hex(fast), to_hex(model_encode(s, at, ref, w, h, mode)));
                ASSERT_LE(fast.size(), static_cast<std::size_t>(w * h) + 19);

                // Decoded onto a padded screen at an offset: skip layouts onto the reference.
                GuardedScreen out(w + 3, h + 2);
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
                const auto v = static_cast<std::uint8_t>(((x * 7 + y / 3) / 5) % 7);
                s.set(x, y, v);
                s.set(w + x, y, (x + y) % 13 == 0 ? static_cast<std::uint8_t>(v + 1) : v);
            }
        for (int mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " mode " << mode);
            const Bytes fast = encode(s, {0, 0}, {w, 0}, w, h, mode);
            ASSERT_EQ(to_hex(fast), to_hex(model_encode(s, {0, 0}, {w, 0}, w, h, mode)));
            // Decoded onto the right half, which holds the reference.
            GuardedScreen out(2 * w, h);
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
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 3000; ++round) {
        const std::int32_t w = pick(1, 20), h = pick(1, 12);
        GuardedScreen src(w, h);
        fill_image(src, static_cast<Image>(round % 4), rng);
        Bytes stream = encode(src, {0, 0}, {0, 0}, w, h, round % 4);
        // Every third round damages the stream: flipped bytes, or cut short.
        if (round % 3 == 1) {
            for (int k = pick(1, 3); k > 0; --k)
                stream[static_cast<std::size_t>(pick(0, static_cast<int>(stream.size()) - 1))] ^=
                    static_cast<std::uint8_t>(1 << pick(0, 7));
        } else if (round % 3 == 2) {
            stream.resize(static_cast<std::size_t>(pick(0, static_cast<int>(stream.size()))));
        }
        const std::int32_t sw = pick(1, 24), sh = pick(1, 14);
        const screen::Point at{pick(-25, 25), pick(-15, 15)};
        GuardedScreen fast(sw, sh), model(sw, sh);
        fast.fill_random(static_cast<std::uint32_t>(round));
        model.fill_random(static_cast<std::uint32_t>(round));
        SCOPED_TRACE(testing::Message() << "round " << round << " stream " << to_hex(stream));
        const std::vector<std::uint8_t> exact(stream.begin(), stream.end());
        const Status got = pcp::pcp_decode(plane_of(fast), at, exact);
        ASSERT_STREQ(pcp::status_name(got), pcp::status_name(model_decode(model, at, stream)));
        ASSERT_EQ(fast.packed(), model.packed());
        ASSERT_TRUE(fast.guards_intact());
    }
}

TEST(PcpDecode, DrawsIntoAPackedSlotBuffer)
{
    GuardedScreen s(5, 3);
    s.fill_pattern();
    const Bytes stream = encode(s, {0, 0}, {0, 0}, 5, 3, 1);
    std::vector<std::uint8_t> slot(15, 0);
    ASSERT_EQ(pcp::pcp_decode(screen::packed_plane(slot.data(), 5, 3, 1), {0, 0}, stream), Status::ok);
    // Packed rows, bottom row first, as slot buffers keep them.
    EXPECT_EQ(to_hex(slot), "15 16 17 18 19 0B 0C 0D 0E 0F 01 02 03 04 05");
}

// ---- column bands, counted lengths and the savers' choice ------------------------------

// A stream of random items, sound but unlike the encoder's: runs of any length from 0 up,
// crossing column ends and band ends, literal stretches of any length (one item in
// `literal_odds` is a record), and sometimes bytes behind the last item.
Bytes random_stream(std::mt19937& rng, const char* tag, std::int32_t w, std::int32_t h, std::size_t literal_odds = 3)
{
    const bool fill = tag[2] == '0';
    auto pick = [&rng](std::size_t lo, std::size_t hi) { return std::uniform_int_distribution<std::size_t>(lo, hi)(rng); };
    const std::size_t total = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // Item lengths around a column, a tile and a few pixels.
    const std::size_t scale[] = {3, 16, static_cast<std::size_t>(h), static_cast<std::size_t>(3 * h), 40};
    Bytes body;
    std::size_t link = 16, n = 0;  // the pending link: an offset into the whole stream
    std::vector<std::pair<std::size_t, std::size_t>> links;  // (field offset, value)
    while (n < total) {
        const std::size_t len = std::min(total - n, pick(0, scale[pick(0, 4)]));
        if (pick(1, literal_odds) != 1) {
            for (std::size_t k = 0; k < len; ++k)
                body.push_back(static_cast<std::uint8_t>(pick(0, 3) == 0 ? pick(0, 255) : 7));
            n += len;
            continue;
        }
        const std::size_t at = 19 + body.size();
        links.emplace_back(link, at);
        if (fill)
            body.push_back(static_cast<std::uint8_t>(pick(0, 255)));
        for (int i = 0; i < 3; ++i)
            body.push_back(static_cast<std::uint8_t>(len >> (8 * i)));
        link = 19 + body.size();
        for (int i = 0; i < 3; ++i)
            body.push_back(0);
        n += len;
    }
    for (std::size_t k = pick(0, 1) * pick(0, 40); k > 0; --k)
        body.push_back(0xEE);
    Bytes s = pcp_stream(tag, w, h, 0, body);
    for (const auto& [field, value] : links)
        for (int i = 0; i < 3; ++i)
            s[field + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    return s;
}

TEST(PcpDecode, ColumnBandsDrawLikeThePerPixelModel)
{
    // Sizes up to 70 with odd ones, and sizes of several bands (16384 / H columns, in
    // tiles of 16, or narrower bands when H is above 1024); images placed inside the
    // screen, partly off each edge, or off it; screens with padded rows.
    std::mt19937 rng(4101);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const std::pair<std::int32_t, std::int32_t> large[] = {{300, 53}, {40, 700}, {3, 3000}, {37, 1100}, {250, 66}};
    for (int round = 0; round < 500; ++round) {
        const bool big = round % 10 == 9;
        const auto [w, h] = big ? large[(round / 10) % 5] : std::pair{pick(1, 70), pick(1, 70)};
        const char* tag = round % 2 == 0 ? "QV01" : "QV11";
        // Every fourth stream mostly literals, so that whole tiles of a difference image are written.
        const Bytes stream = random_stream(rng, tag, w, h, round % 4 == 3 ? 40 : 2);
        const std::int32_t sw = big ? w + 9 : pick(1, 80), sh = big ? h + 5 : pick(1, 80);
        screen::Point at{pick(-5, 5), pick(-5, 5)};
        switch (round % 5) {
        case 0: at = {pick(0, std::max(0, sw - w)), pick(0, std::max(0, sh - h))}; break;  // inside when it fits
        case 1: at.x = pick(-w, 0); break;                                                // off the left edge
        case 2: at.y = sh - pick(0, h); break;                                             // off the bottom
        case 3: at = {sw - pick(0, w), pick(-h, 0)}; break;                                // off the right and top
        default: break;
        }
        SCOPED_TRACE(testing::Message() << "round " << round << " " << tag << " " << w << "x" << h << " on " << sw << "x"
                                        << sh << " at " << at.x << "," << at.y);
        GuardedScreen fast(sw, sh), model(sw, sh);
        fast.fill_random(static_cast<std::uint32_t>(round));
        model.fill_random(static_cast<std::uint32_t>(round));
        const std::vector<std::uint8_t> exact(stream.begin(), stream.end());
        ASSERT_EQ(pcp::pcp_decode(plane_of(fast), at, exact), Status::ok);
        ASSERT_EQ(model_decode(model, at, stream), Status::ok);
        ASSERT_EQ(fast.packed(), model.packed());
        ASSERT_TRUE(fast.guards_intact());
    }
}

TEST(PcpDecode, ColumnBandsIntoAPackedSlotBuffer)
{
    // Packed rows: stride equal to the width, with tiles and without.
    std::mt19937 rng(88);
    for (const auto& [w, h] : {std::pair{16, 16}, {33, 47}, {64, 5}, {7, 70}}) {
        for (const char* tag : {"QV01", "QV11"}) {
            const Bytes stream = random_stream(rng, tag, w, h);
            std::vector<std::uint8_t> slot(static_cast<std::size_t>(w * h));
            for (auto& b : slot)
                b = static_cast<std::uint8_t>(rng());
            // The model draws on a host screen; its rows hold the slot's rows bottom-up.
            GuardedScreen model(w, h);
            for (std::int32_t y = 0; y < h; ++y)
                for (std::int32_t x = 0; x < w; ++x)
                    model.set(x, y, slot[static_cast<std::size_t>((h - 1 - y) * w + x)]);
            ASSERT_EQ(pcp::pcp_decode(screen::packed_plane(slot.data(), w, h, 1), {0, 0}, stream), Status::ok);
            ASSERT_EQ(model_decode(model, {0, 0}, stream), Status::ok);
            for (std::int32_t y = 0; y < h; ++y)
                for (std::int32_t x = 0; x < w; ++x)
                    ASSERT_EQ(slot[static_cast<std::size_t>((h - 1 - y) * w + x)], model.get(x, y)) << tag << " " << x << "," << y;
        }
    }
}

TEST(PcpDecode, ADamagedColumnStreamDrawsNothingOnTheBandPath)
{
    // A run that overruns in the last column is found before the first band is drawn.
    GuardedScreen s(40, 40);
    s.fill_pattern();
    const std::string before = s.picture();
    Bytes body(32 * 32 - 3, 5);
    for (const std::uint8_t b : from_hex("09 05 00 00 00 00 00"))
        body.push_back(b);
    const Bytes stream = pcp_stream("QV01", 32, 32, static_cast<std::uint32_t>(19 + 32 * 32 - 3), body);
    EXPECT_EQ(pcp::pcp_decode(plane_of(s), {2, 3}, stream), Status::run_overrun);
    EXPECT_EQ(s.picture(), before);
}

// The area at (ax, ay) of a screen, its reference anywhere on the same screen (overlapping
// it, partly off it, or the same area).
struct LengthCase {
    std::int32_t w, h;
    screen::Point at, ref;
};

TEST(PcpLengths, CountedLengthsAreTheEncodedLengths)
{
    std::mt19937 rng(31337);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<LengthCase> cases;
    for (int round = 0; round < 400; ++round) {
        const std::int32_t w = pick(1, 70), h = pick(1, 70);
        LengthCase c{w, h, {pick(0, 4), pick(0, 4)}, {pick(0, 4), pick(0, 4)}};
        if (round % 7 == 0)
            c.ref = c.at;  // the area itself
        if (round % 11 == 0)
            c.ref = {pick(4, w + 4), pick(0, h + 4)};  // partly off the screen
        cases.push_back(c);
    }
    // Columns taller than the hit counters hold (255), and wide areas of several blocks.
    cases.push_back({20, 300, {1, 2}, {2, 1}});
    cases.push_back({130, 600, {0, 0}, {3, 0}});
    cases.push_back({200, 9, {2, 0}, {0, 3}});
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const LengthCase& c = cases[i];
        GuardedScreen s(c.w + 8, c.h + 8);
        fill_image(s, static_cast<Image>(i % 4), rng);
        // Mostly equal to the reference: the area's pixels copied there, some changed.
        if (i % 3 != 0)
            for (std::int32_t y = 0; y < c.h && c.ref.y + y < s.height(); ++y)
                for (std::int32_t x = 0; x < c.w && c.ref.x + x < s.width(); ++x)
                    if (rng() % 9 != 0)
                        s.set(c.ref.x + x, c.ref.y + y, s.get(c.at.x + x, c.at.y + y));
        const pcp::AreaView area{plane_of(s), c.at}, ref{plane_of(s), c.ref};
        const bool ref_on = pcp::area_on_plane(ref, c.w, c.h);
        for (const bool with_skip : {true, false}) {
            const pcp::StreamLengths n = pcp::stream_lengths(area, ref, c.w, c.h, with_skip);
            for (int mode = 0; mode < 4; ++mode) {
                SCOPED_TRACE(testing::Message() << "case " << i << " " << c.w << "x" << c.h << " mode " << mode);
                const std::size_t want = mode < 2 || (with_skip && ref_on) ? encode(s, c.at, c.ref, c.w, c.h, mode).size() : 0;
                ASSERT_EQ(n.of_mode[mode], want);
            }
        }
    }
}

TEST(PcpLengths, NothingIsCountedForAnAreaTheEncoderRefuses)
{
    GuardedScreen s(8, 8);
    const pcp::AreaView inside{plane_of(s), {0, 0}};
    for (const auto& [area, w, h] : {std::tuple{inside, 9, 1}, {inside, 0, 3}, {pcp::AreaView{plane_of(s), {5, 5}}, 4, 2}})
        for (const std::size_t n : pcp::stream_lengths(area, inside, w, h, true).of_mode)
            EXPECT_EQ(n, 0u);
}

TEST(PcpSavers, ChooseWhatEncodingEveryCandidateWouldChoose)
{
    // The rule applied to the lengths of real encodes: the fill pair takes the column
    // layout on a tie, the four keep the lower mode; difference layouts only against a
    // reference wholly on the screen. Flat areas and areas equal to their reference tie.
    std::mt19937 rng(606);
    for (int round = 0; round < 200; ++round) {
        const std::int32_t w = 1 + static_cast<std::int32_t>(rng() % 40), h = 1 + static_cast<std::int32_t>(rng() % 40);
        GuardedScreen s(w + 6, h + 6);
        fill_image(s, static_cast<Image>(round % 4), rng);
        const screen::Point at{static_cast<std::int32_t>(rng() % 7), static_cast<std::int32_t>(rng() % 7)};
        screen::Point ref{static_cast<std::int32_t>(rng() % 7), static_cast<std::int32_t>(rng() % 7)};
        if (round % 5 == 0)
            ref = at;
        if (round % 13 == 0)
            ref.x = w + 1;  // off the screen
        const pcp::AreaView area{plane_of(s), at}, reference{plane_of(s), ref};
        std::size_t by_mode[4] = {};
        for (int mode = 0; mode < 4; ++mode)
            by_mode[mode] = encode(s, at, ref, w, h, mode).size();
        for (const auto candidates : {pcp::Candidates::fill_layouts, pcp::Candidates::all_layouts}) {
            std::int32_t want = by_mode[0] < by_mode[1] ? 0 : 1;
            if (candidates == pcp::Candidates::all_layouts) {
                want = 0;
                for (std::int32_t mode = 1; mode <= 3; ++mode)
                    if (by_mode[mode] != 0 && by_mode[mode] < by_mode[want])
                        want = mode;
            }
            SCOPED_TRACE(testing::Message() << "round " << round << " " << w << "x" << h << " want mode " << want);
            Bytes buffer(pcp::max_stream_bytes(w, h));
            std::size_t length = 0;
            ASSERT_EQ(pcp::encode_shortest(area, reference, w, h, candidates, buffer, length), want);
            buffer.resize(length);
            ASSERT_EQ(to_hex(buffer), to_hex(encode(s, at, ref, w, h, want)));
        }
    }
}

TEST(PcpFilter, MatchesTheRowModelAndUndoesItself)
{
    // Widths around the filter's 64-byte blocks, one-row areas (their own partner) and
    // areas away from the screen's corner, with the pixels around them left alone.
    std::mt19937 rng(4242);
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
            if (h > 1) {
                ASSERT_EQ(s.picture(), before);
            }
            ASSERT_TRUE(s.guards_intact());
        }
}

}  // namespace
}  // namespace quorvel::test
