// span_test.cpp -- the quotients by a walk's step that span finding rests on, against
// exact integer division, at every magnitude spans meet and beyond the int32 range.
#include <gtest/gtest.h>

#include <cstdint>

#include "blit/span.h"
#include "blit/shape_support.h"

namespace quorvel::test {
namespace {

// The least and the greatest n with n × |step| >= a and <= a, by integer division.
std::int64_t exact_ceil(std::int64_t a, std::int64_t size)
{
    const std::int64_t q = a / size;
    return q * size < a ? q + 1 : q;
}

std::int64_t exact_floor(std::int64_t a, std::int64_t size)
{
    const std::int64_t q = a / size;
    return q * size > a ? q - 1 : q;
}

// Within ±(2^31 − 2) the quotient is exact; beyond, it need only lie beyond on the same
// side (a 32-bit build holds it there, a 64-bit one gives it exactly).
void expect_quotient(std::int64_t got, std::int64_t want)
{
    constexpr std::int64_t kLimit = (std::int64_t{1} << 31) - 2;
    if (want >= kLimit)
        EXPECT_GE(got, kLimit);
    else if (want <= -kLimit)
        EXPECT_LE(got, -kLimit);
    else
        EXPECT_EQ(got, want);
}

TEST(SpanStep, QuotientsAreExactWithinTheInt32Range)
{
    Dice d(1313);
    const std::int32_t steps[] = {1, -1, 3, 255, 256, -256, 257, 409, -1000, 65536, 1 << 30, -2147483647, 2147483647};
    for (const std::int32_t step : steps) {
        const blit::Step s(step);
        const std::int64_t size = step < 0 ? -std::int64_t{step} : step;
        for (int round = 0; round < 400; ++round) {
            // Numerators from a few units to 2^42, of either sign, and multiples of the
            // step and their neighbours, where truncation is tested hardest.
            const int bits = d.pick(0, 42);
            std::int64_t a = (static_cast<std::int64_t>(d.pick(0, 1 << 30)) << 12 | d.pick(0, 4095)) >>
                             (42 - bits);
            if (round % 3 == 0)
                a = size * (a / size) + d.pick(-1, 1);
            if (d.chance(50))
                a = -a;
            SCOPED_TRACE(testing::Message() << "step " << step << " a " << a);
            expect_quotient(s.ceil_over(a), exact_ceil(a, size));
            expect_quotient(s.floor_over(a), exact_floor(a, size));
            if (HasFailure())
                return;
        }
    }
}

}  // namespace
}  // namespace quorvel::test
