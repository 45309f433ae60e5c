// screens_test.cpp -- host screens as the interpreter lays them out, and the host's drawing.
#include <gtest/gtest.h>

#include <cstring>

#include "screens.h"

namespace quorvel::test {
namespace {

using qvhost::HostScreenBuffer;

std::size_t offset(const HostScreenBuffer& s, const std::uint8_t* p) { return static_cast<std::size_t>(p - s.array()); }

TEST(HostScreens, RecordPointsAtBottomUpRowsPaddedToFourBytes)
{
    int token = 0;
    HostScreenBuffer s(4, 3, 1, &token);
    HostScreen* r = s.record();
    EXPECT_EQ(r->width, 4);
    EXPECT_EQ(r->height, 3);
    EXPECT_EQ(r->pixels, s.array());
    EXPECT_EQ(r->window, &token);
    EXPECT_EQ(r->cursor_x, 0);
    // On a 4 x 3 8-bit screen pixel (1, 0) is byte 9 of the array and pixel (1, 2) byte 1.
    s.put(1, 0, 7);
    s.put(1, 2, 8);
    EXPECT_EQ(s.array()[9], 7);
    EXPECT_EQ(s.array()[1], 8);

    // On a 4 x 3 24-bit screen pixel (1, 0) takes bytes 27 to 29, blue first.
    HostScreenBuffer d(4, 3, 3, nullptr);
    d.put(1, 0, 0x112233);
    EXPECT_EQ(d.array()[27], 0x33);
    EXPECT_EQ(d.array()[28], 0x22);
    EXPECT_EQ(d.array()[29], 0x11);
    EXPECT_EQ(d.get(1, 0), 0x112233u);

    // Widths that are no multiple of 4 get padded rows: 30 pixels take 32 bytes, 30
    // pixels of 24 bits 92.
    HostScreenBuffer w(30, 2, 1, nullptr);
    EXPECT_EQ(w.stride(), 32u);
    EXPECT_EQ(w.array_bytes(), 64u);
    EXPECT_EQ(offset(w, w.row(0)), 32u);
    EXPECT_EQ(HostScreenBuffer(30, 2, 3, nullptr).stride(), 92u);
    EXPECT_EQ(w.damage(), "");
}

TEST(HostScreens, RecordTellsItsModeAndPixelArraySize)
{
    struct Case {
        std::int32_t width, height;
        int depth;
        std::int32_t mode, bytes;  // what the host writes at +12 and +64
    };
    const Case cases[] = {
        {4, 3, 1, 1, 12}, {5, 3, 1, 1, 24}, {1, 1, 1, 1, 4}, {4, 3, 3, 0, 36}, {5, 3, 3, 0, 48}, {30, 2, 3, 0, 184},
    };
    for (const Case& c : cases) {
        HostScreenBuffer s(c.width, c.height, c.depth, nullptr);
        const HostScreen* r = s.record();
        EXPECT_EQ(r->in_use, 1);
        EXPECT_EQ(r->palette_mode, c.mode) << c.width << "x" << c.height << " depth " << c.depth;
        EXPECT_EQ(r->pixel_bytes, c.bytes) << c.width << "x" << c.height << " depth " << c.depth;
    }
}

TEST(HostScreens, NoticeEveryKindOfStrayWrite)
{
    HostScreenBuffer s(6, 2, 1, nullptr);
    auto* bytes = const_cast<std::uint8_t*>(s.array());
    bytes[6] = 1;  // the pad of the bottom row
    EXPECT_EQ(s.damage(), "the padding of row 1 was written");
    bytes[6] = HostScreenBuffer::kGuard;
    bytes[16] = 1;  // just past the array
    EXPECT_EQ(s.damage(), "bytes after the pixel array were written");
    bytes[16] = HostScreenBuffer::kGuard;
    *(bytes - HostScreenBuffer::kGuardBytes) = 1;
    EXPECT_EQ(s.damage(), "bytes before the pixel array were written");
    *(bytes - HostScreenBuffer::kGuardBytes) = HostScreenBuffer::kGuard;
    s.record()->cursor_y = 3;
    EXPECT_EQ(s.damage(), "the screen record was changed");
    s.set_position(0, 3);
    EXPECT_EQ(s.damage(), "");
}

std::string rows(const HostScreenBuffer& s)
{
    std::string out;
    for (std::int32_t y = 0; y < s.height(); ++y) {
        if (y > 0)
            out += '/';
        for (std::int32_t x = 0; x < s.width(); ++x)
            out += static_cast<char>('0' + s.get(x, y));
    }
    return out;
}

TEST(HostScreens, DrawingIsClippedToTheScreen)
{
    HostScreenBuffer s(5, 4, 1, nullptr);
    s.fill_rect(-2, -1, 4, 3, 1);
    s.fill_rect(4, 3, 100, 100, 2);
    s.fill_rect(-2147483648LL, 0, 4294967295LL, 1, 3);
    s.fill_rect(2, 2, 0, 5, 4);
    s.fill_rect(2, 2, -3, 5, 4);
    EXPECT_EQ(rows(s), "33333/11000/00000/00002");
    EXPECT_EQ(s.damage(), "");
}

TEST(HostScreens, GradientRunsEvenlyFromTopToBottomColour)
{
    HostScreenBuffer s(1, 5, 1, nullptr);
    s.gradient(0, 0, 1, 5, 1, 9);
    EXPECT_EQ(rows(s), "1/3/5/7/9");
    HostScreenBuffer d(1, 3, 3, nullptr);
    d.gradient(0, -1, 1, 5, 0x000000, 0x4080c0);  // rows -1 and 3 lie off the screen
    EXPECT_EQ(d.get(0, 0), 0x102030u);
    EXPECT_EQ(d.get(0, 1), 0x204060u);
    EXPECT_EQ(d.get(0, 2), 0x306090u);
}

TEST(HostScreens, EllipseFillsTheBoxSymmetrically)
{
    HostScreenBuffer s(7, 5, 1, nullptr);
    s.ellipse(0, 0, 7, 5, 1);
    EXPECT_EQ(rows(s), "0111110/1111111/1111111/1111111/0111110");
    HostScreenBuffer one(3, 3, 1, nullptr);
    one.ellipse(1, 1, 1, 1, 1);
    EXPECT_EQ(rows(one), "000/010/000");
}

TEST(HostScreens, PatternMatchesTheWorkedExamples)
{
    HostScreenBuffer s(3, 2, 1, nullptr);
    s.fill_pattern();
    EXPECT_EQ(s.get(0, 0), 1u);
    EXPECT_EQ(s.get(2, 1), 13u);
    HostScreenBuffer d(2, 1, 3, nullptr);
    d.fill_pattern();
    // Byte c of pixel (x, y) holds 10y + x + 1 + 100c.
    EXPECT_EQ(d.get(1, 0), (202u << 16) | (102u << 8) | 2u);
}

}  // namespace
}  // namespace quorvel::test
