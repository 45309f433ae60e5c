// version_test.cpp -- the version text: exactly twelve bytes, and nothing for no buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "support/native_ops.h"

namespace quorvel::test {
namespace {

TEST(VersionText, WritesTwelveBytesAndNoMore)
{
    reset_all_state();
    unsigned char buffer[20];
    std::memset(buffer, 0xA5, sizeof buffer);
    // Only the fourth slot counts; the others hold junk.
    const QvSlot junk = reinterpret_cast<QvSlot>(buffer + 1);
    EXPECT_EQ(native_op("zuvo_GetZuvoVER")(-1, 77, junk, reinterpret_cast<QvSlot>(buffer + 3)), 0);
    EXPECT_EQ(std::memcmp(buffer + 3, "[zuvo 0.17]", 12), 0);
    EXPECT_EQ(buffer[3 + 11], 0);
    for (const int k : {0, 1, 2, 15, 16, 17, 18, 19})
        EXPECT_EQ(buffer[k], 0xA5) << "byte " << k << " is not the plug-in's";
}

TEST(VersionText, NullBufferGetsNothing)
{
    EXPECT_EQ(native_op("zuvo_GetZuvoVER")(0, 0, 0, 0), 0);
}

}  // namespace
}  // namespace quorvel::test
