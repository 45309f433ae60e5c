// input_dll_test.cpp -- the tick counters, the joystick and the version text through the
// DLL's exports, against the system's own tick count and joystick service.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "win32/dll_support.h"

namespace quorvel::test {
namespace {

std::int32_t call0(const char* name)
{
    const plugin::OperationFn fn = host_op(name);
    EXPECT_NE(fn, nullptr) << name;
    return fn != nullptr ? fn(0, 0, 0, 0) : 1;
}

std::uint32_t status_of(std::int32_t result) { return 0u - static_cast<std::uint32_t>(result); }

TEST(InputDll, CounterIsTheTickCountWithBit31Cleared)
{
    const DWORD before = GetTickCount();
    const std::int32_t result = call0("zuvo_counter");
    const DWORD after = GetTickCount();
    EXPECT_LE(result, 0);
    const std::uint32_t counted = status_of(result);
    EXPECT_LT(counted, 0x80000000u);
    // Between the two readings, bit 31 aside (and across a wrap of either).
    EXPECT_LE((counted - before) & 0x7FFFFFFFu, after - before);
}

TEST(InputDll, CountAndCountlookMeasureASleep)
{
    ASSERT_EQ(call0("zuvo_countset"), 0);
    Sleep(60);
    const std::int32_t looked = call0("zuvo_countlook");
    // Ranges only: the tick count may step by 10 to 16 ms, and a loaded machine oversleeps.
    EXPECT_LE(looked, -40);
    EXPECT_GT(looked, -10000);
    Sleep(60);
    const std::int32_t counted = call0("zuvo_count");
    EXPECT_LE(counted, looked - 40) << "the reference stayed where zuvo_countset put it";
    EXPECT_GT(counted, -20000);
    // zuvo_count moved the reference on: right after it, almost no time has passed.
    const std::int32_t again = call0("zuvo_countlook");
    EXPECT_LE(again, 0);
    EXPECT_GT(again, -1000);
}

TEST(InputDll, JoyGetGivesMinusOneWithoutAJoystick)
{
    // Asks the joystick service directly first; this test is about a machine without one.
    using JoyGetPosFn = UINT(WINAPI*)(UINT, void*);
    const HMODULE winmm = LoadLibraryW(L"winmm.dll");
    ASSERT_NE(winmm, nullptr);
    const auto joy_get_pos = reinterpret_cast<JoyGetPosFn>(reinterpret_cast<void*>(GetProcAddress(winmm, "joyGetPos")));
    ASSERT_NE(joy_get_pos, nullptr);
    unsigned char info[16] = {};
    if (joy_get_pos(0, info) == 0)
        GTEST_SKIP() << "a joystick is present";

    const plugin::OperationFn joy = host_op("zuvo_JoyGet");
    ASSERT_NE(joy, nullptr);
    std::int32_t var = 12345;
    for (const QvSlot joystick : {0, 2, -1}) {
        EXPECT_EQ(joy(reinterpret_cast<QvSlot>(&var), 0xFF, joystick, 0), 0);
        EXPECT_EQ(var, -1);
    }
    EXPECT_EQ(joy(0, 0xFF, 0, 0), 0) << "no variable: nothing to do";
}

TEST(InputDll, VersionTextArrivesWhole)
{
    const plugin::OperationFn ver = host_op("zuvo_GetZuvoVER");
    ASSERT_NE(ver, nullptr);
    char buffer[16];
    std::memset(buffer, 0x5A, sizeof buffer);
    EXPECT_EQ(ver(0, 0, 0, reinterpret_cast<QvSlot>(buffer)), 0);
    EXPECT_EQ(std::memcmp(buffer, "[zuvo 0.17]", 12), 0);
    for (int k = 12; k < 16; ++k)
        EXPECT_EQ(buffer[k], 0x5A) << "byte " << k;
    EXPECT_EQ(ver(0, 0, 0, 0), 0);
}

}  // namespace
}  // namespace quorvel::test
