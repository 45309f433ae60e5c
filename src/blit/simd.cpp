// simd.cpp -- which vector instructions the processor offers.
#include "blit/simd.h"

#include <algorithm>

#include "blit/state.h"

namespace quorvel::blit {
namespace {

Simd detect() noexcept
{
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    // Highest level first: a processor with AVX2 also has SSSE3.
    if (__builtin_cpu_supports("avx2"))
        return Simd::Avx2;
    if (__builtin_cpu_supports("ssse3"))
        return Simd::Ssse3;
#endif
    return Simd::Sse2;
}

}  // namespace

Simd simd_level() noexcept
{
    // Detected once, at the first call; the cap is read on every call, so changing it takes effect
    // at once.
    static const Simd offered = detect();
    return std::min(offered, state().simd_cap);
}

}  // namespace quorvel::blit
