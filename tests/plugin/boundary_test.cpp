// boundary_test.cpp -- the operation list, the slot conversions and the result convention.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>

#include "plugin/boundary.h"
#include "plugin/op_table.h"

namespace quorvel::test {
namespace {

// Checks the operation table and the small conversion helpers directly, without running an
// operation. The table tests look entries up by exact name and read their slot kinds. The
// remaining tests feed plain numbers to status and as_int and compare the 32-bit result.
TEST(OperationList, NamesAreUniqueAndCarryTheirPrefix)
{
    std::set<std::string> names;
    for (const auto& op : plugin::operations()) {
        const std::string name = op.name;
        EXPECT_TRUE(name.rfind("zuvo_", 0) == 0 || name.rfind("chibi_", 0) == 0) << name;
        EXPECT_TRUE(names.insert(name).second) << "listed twice: " << name;
        EXPECT_NE(op.entry, nullptr) << name;
        // Compares addresses: the lookup has to return the table's own entry, not a copy, and op
        // is a reference so that &op is that entry.
        EXPECT_EQ(plugin::find_operation(name), &op);
    }
    EXPECT_EQ(plugin::find_operation("ZUVO_GCOPY"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(plugin::find_operation("_zuvo_gcopy@16"), nullptr);
}

TEST(OperationList, ScreenSlotsAreWhereTheOperationsTakeScreens)
{
    const auto* fset = plugin::find_operation("zuvo_fset");
    ASSERT_NE(fset, nullptr);
    EXPECT_EQ(fset->slots[0], plugin::SlotKind::Screen);
    EXPECT_EQ(fset->slots[1], plugin::SlotKind::Unused);
    const auto* gcopy = plugin::find_operation("zuvo_gcopy");
    ASSERT_NE(gcopy, nullptr);
    for (const auto kind : gcopy->slots)
        EXPECT_EQ(kind, plugin::SlotKind::Int);
}

TEST(ResultConvention, StatusIsReturnedNegated)
{
    EXPECT_EQ(plugin::status(0), 0);
    EXPECT_EQ(plugin::status(1), -1);
    EXPECT_EQ(plugin::status(100), -100);
    // Values of 2^31 and more come back to the script unchanged through the wrap.
    EXPECT_EQ(static_cast<std::uint32_t>(-plugin::status(0x7FFFFFFF)), 0x7FFFFFFFu);
    // Negating 0x80000000 modulo 2^32 gives 0x80000000 again, so this value arrives as INT32_MIN
    // and is still not positive.
    EXPECT_EQ(plugin::status(std::uint32_t{0x80000000u}), static_cast<std::int32_t>(0x80000000u));
}

TEST(SlotConversion, IntegersAreTheLow32Bits)
{
    EXPECT_EQ(plugin::as_int(static_cast<QvSlot>(-1)), -1);
    EXPECT_EQ(plugin::as_int(static_cast<QvSlot>(0x7FFFFFFF)), 0x7FFFFFFF);
    if constexpr (sizeof(QvSlot) == 8) {
        // Needs a 64-bit slot to hold the upper word; dropping 2^32 from 0x1'0000'0005 leaves 5.
        EXPECT_EQ(plugin::as_int(static_cast<QvSlot>(0x1'0000'0005LL)), 5);
    }
}

}  // namespace
}  // namespace quorvel::test
