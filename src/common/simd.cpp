// simd.cpp -- which vector instructions the processor offers, and the cap on them.
#include "common/simd.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quorvel {
namespace {

// Keeps one process-wide record of the detected level and the cap, filled by whichever accessor
// runs first. Later calls read the stored values, so changing the environment variable afterwards
// has no effect. Setting or resetting the cap alters what the next level query returns, not what
// was detected.
struct Choice {
    Simd offered = Simd::Plain;
    Simd cap = Simd::Avx2;
    Simd loaded_cap = Simd::Avx2;  // the environment's, or none
};

Simd detect() noexcept
{
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    // Highest level first: an AVX2 processor also reports SSSE3 and would otherwise stop there.
    if (__builtin_cpu_supports("avx2"))
        return Simd::Avx2;
    if (__builtin_cpu_supports("ssse3"))
        return Simd::Ssse3;
    return Simd::Sse2;
#else
    return Simd::Plain;
#endif
}

Choice& choice() noexcept
{
    static Choice c = [] {
        Choice made;
        made.offered = detect();
        // An unknown value leaves the cap open, as no value does.
        if (const char* env = std::getenv("QUORVEL_SIMD"); env != nullptr)
            parse_simd(env, made.cap);
        made.loaded_cap = made.cap;
        return made;
    }();
    return c;
}

// Indexed by the enum's value in both directions, so the order must match Simd.
constexpr const char* kNames[] = {"plain", "sse2", "ssse3", "avx2"};

}  // namespace

Simd simd_level() noexcept
{
    const Choice& c = choice();
    // Relies on Simd ascending: Ssse3 offered under an Avx2 cap gives Ssse3, under Sse2 gives
    // Sse2.
    return std::min(c.offered, c.cap);
}

Simd processor_simd() noexcept { return choice().offered; }

Simd simd_cap() noexcept { return choice().cap; }

void set_simd_cap(Simd cap) noexcept { choice().cap = cap; }

void reset_simd_cap() noexcept { choice().cap = choice().loaded_cap; }

const char* simd_name(Simd level) noexcept { return kNames[static_cast<int>(level)]; }

bool parse_simd(const char* text, Simd& out) noexcept
{
    if (text == nullptr)
        return false;
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(text, kNames[i]) == 0) {
            out = static_cast<Simd>(i);
            return true;
        }
    // `out` is untouched here, which keeps the default cap during loading.
    return false;
}

}  // namespace quorvel
