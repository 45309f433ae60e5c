// bank_dll_test.cpp -- the image bank's randomised rounds through the DLL's exports, on
// 32-bit host screen records (the shared case tables run in dll_test.cpp).
#include <gtest/gtest.h>

#include "cases/bank_rounds.h"
#include "win32/dll_support.h"

namespace quorvel::test {
namespace {

plugin::OperationFn by_host_name(const std::string& name) { return host_op(name.c_str()); }

TEST(DllBank, CaptureRoundTripsMatchThePixelModel)
{
    ASSERT_NE(plugin_module(), nullptr);
    EXPECT_EQ(capture_round_trips(by_host_name, 1, 31, 150), "");
    EXPECT_EQ(capture_round_trips(by_host_name, 3, 32, 150), "");
}

TEST(DllBank, CompressedDrawingEqualsPlainDrawing)
{
    ASSERT_NE(plugin_module(), nullptr);
    EXPECT_EQ(compressed_equals_plain(by_host_name, 41, 200), "");
}

}  // namespace
}  // namespace quorvel::test
