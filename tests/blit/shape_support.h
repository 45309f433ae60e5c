// shape_support.h -- what the scaled, trapezoid and rotated copy tests share: running a
// case table row, copies of test screens, and random arguments.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <random>

#include "cases/call_case.h"
#include "support/call_script.h"
#include "support/guarded_screen.h"
#include "support/native_cases.h"
#include "support/native_ops.h"

namespace quorvel::test {

// The same pixels and current position on a screen of its own.
inline GuardedScreen copy_of(GuardedScreen& s)
{
    GuardedScreen c(s.width(), s.height());
    for (std::int32_t y = 0; y < s.height(); ++y)
        for (std::int32_t x = 0; x < s.width(); ++x)
            c.set(x, y, s.get(x, y));
    c.set_cursor(s.record()->cursor_x, s.record()->cursor_y);
    return c;
}

// A random screen whose pixels take few values, so that runs of a key occur.
inline GuardedScreen sparse_screen(std::int32_t w, std::int32_t h, std::uint32_t seed)
{
    GuardedScreen s(w, h);
    s.fill_random(seed);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            s.set(x, y, static_cast<std::uint8_t>(s.get(x, y) % 5));
    return s;
}

inline bool is_key(std::int32_t key) { return key >= 0 && key <= 255; }

class Dice {
public:
    explicit Dice(std::uint32_t seed) : rng_(seed) {}
    std::int32_t pick(std::int32_t lo, std::int32_t hi)
    {
        return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng_);
    }
    std::int32_t one_of(std::initializer_list<std::int32_t> values)
    {
        return values.begin()[pick(0, static_cast<std::int32_t>(values.size()) - 1)];
    }
    bool chance(int percent) { return pick(0, 99) < percent; }

    // A coordinate or size: mostly in [lo, hi], sometimes so large that times 256, or the
    // stepping of a fixed-point walk, wraps around the int32 range.
    std::int32_t coordinate(std::int32_t lo, std::int32_t hi)
    {
        if (chance(90))
            return pick(lo, hi);
        return one_of({8388600, -8388600, 8388607, -8388608, std::numeric_limits<std::int32_t>::max(),
                       std::numeric_limits<std::int32_t>::min(), pick(-30000000, 30000000)});
    }

    // A fill colour: none, one of the low values, or one with bits above the low 8.
    std::int32_t fill() { return one_of({-1, -7, 0, 3, 200, 300, pick(-1000, 1000)}); }
    // A key: none, one of the sparse pixel values, or out of range.
    std::int32_t key() { return one_of({-1, -300, 0, 1, 2, 4, 256, 258}); }

private:
    std::mt19937 rng_;
};

}  // namespace quorvel::test
