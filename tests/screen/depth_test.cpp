// depth_test.cpp -- host screen records checked against the depth of the operation that
// meets them: the reasons a record is refused, and what every family of operations does
// with a screen of the other depth or too small a pixel array.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "cases/depth_cases.h"
#include "screen/plane.h"
#include "support/guarded_screen.h"
#include "support/native_ops.h"
#include "support/pcp_case_check.h"
#include "support/pcp_case_runner.h"
#include "support/temp_dir.h"

namespace quorvel::test {
namespace {

using screen::ScreenFault;

class DepthCases : public testing::TestWithParam<PcpFileCase> {
protected:
    void SetUp() override { reset_all_state(); }
    void TearDown() override { reset_all_state(); }
};

TEST_P(DepthCases, TouchNothingOnScreensTheOperationCannotUse)
{
    TempDir dir;
    expect_pcp_outcome(GetParam(), run_pcp_file_case(GetParam(), native_op, dir.path()));
}

INSTANTIATE_TEST_SUITE_P(Screen, DepthCases, testing::ValuesIn(kDepthCases),
                         [](const auto& i) { return std::string(i.param.name); });

// A 5 x 3 screen: 8-bit rows of 8 bytes (24 in all), 24-bit rows of 16 (48 in all).
struct FaultCase {
    const char* name;
    int screen_depth;   // how the record is laid out and marked
    int asked_depth;    // the depth the operation addresses it with
    std::int32_t mode;  // written at +12; -1 keeps what the host writes
    std::int32_t bytes; // written at +64; -1 keeps what the host writes
    ScreenFault want;
};

constexpr std::int32_t kKeep = -1;

constexpr FaultCase kFaults[] = {
    {"palette_screen_for_an_8bit_operation", 1, 1, kKeep, kKeep, ScreenFault::none},
    {"full_colour_screen_for_a_24bit_operation", 3, 3, kKeep, kKeep, ScreenFault::none},
    {"full_colour_screen_for_an_8bit_operation", 3, 1, kKeep, kKeep, ScreenFault::other_depth},
    {"palette_screen_for_a_24bit_operation", 1, 3, kKeep, kKeep, ScreenFault::other_depth},
    {"unknown_mode_for_an_8bit_operation", 1, 1, 2, kKeep, ScreenFault::other_depth},
    {"unknown_mode_for_a_24bit_operation", 3, 3, 7, kKeep, ScreenFault::other_depth},
    {"array_of_exactly_stride_times_height", 1, 1, kKeep, 24, ScreenFault::none},
    {"array_larger_than_needed", 3, 3, kKeep, 4096, ScreenFault::none},
    {"array_one_byte_short", 1, 1, kKeep, 23, ScreenFault::size_mismatch},
    {"array_sized_for_packed_rows", 1, 1, kKeep, 15, ScreenFault::size_mismatch},
    {"24bit_array_sized_for_packed_rows", 3, 3, kKeep, 45, ScreenFault::size_mismatch},
    {"array_size_zero", 1, 1, kKeep, 0, ScreenFault::size_mismatch},
    {"array_size_negative", 3, 3, kKeep, INT32_MIN, ScreenFault::size_mismatch},
    // A palette screen's record wrongly marked full colour: the mode passes, but its
    // array is too small for the 24-bit view of it.
    {"palette_array_marked_full_colour", 1, 3, 0, kKeep, ScreenFault::size_mismatch},
};

class HostScreenFault : public testing::TestWithParam<FaultCase> {};

TEST_P(HostScreenFault, GivesItsReasonAndAnEmptyPlaneForAnyFault)
{
    const FaultCase& c = GetParam();
    GuardedScreen s(5, 3, c.screen_depth);
    if (c.mode != kKeep)
        s.record()->palette_mode = c.mode;
    if (c.bytes != kKeep)
        s.record()->pixel_bytes = c.bytes;
    EXPECT_STREQ(screen::screen_fault_name(screen::host_screen_fault(s.record(), c.asked_depth)),
                 screen::screen_fault_name(c.want));
    const screen::Plane p = screen::host_plane(s.record(), c.asked_depth);
    EXPECT_EQ(p.empty(), c.want != ScreenFault::none);
    if (c.want == ScreenFault::none) {
        EXPECT_EQ(p.stride, s.stride());
        EXPECT_EQ(p.size_bytes(), s.pixel_bytes());
    }
}

INSTANTIATE_TEST_SUITE_P(Screen, HostScreenFault, testing::ValuesIn(kFaults),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(HostScreenFault, RecordsWithoutUsablePixels)
{
    EXPECT_EQ(screen::host_screen_fault(nullptr, 1), ScreenFault::null_record);
    GuardedScreen s(5, 3);
    HostScreen r = *s.record();
    r.pixels = nullptr;
    EXPECT_EQ(screen::host_screen_fault(&r, 1), ScreenFault::no_pixels);
    r = *s.record();
    r.width = 0;
    EXPECT_EQ(screen::host_screen_fault(&r, 1), ScreenFault::bad_size);
    r = *s.record();
    r.height = -3;
    EXPECT_EQ(screen::host_screen_fault(&r, 1), ScreenFault::bad_size);
    EXPECT_EQ(screen::host_screen_fault(s.record(), 2), ScreenFault::bad_size);
}

}  // namespace
}  // namespace quorvel::test
