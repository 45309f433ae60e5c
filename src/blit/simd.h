// simd.h -- the vector instructions that inner loops may choose at run time.
//
// Both builds take SSE2 as their baseline. A few inner loops also have variants for later
// instruction sets, compiled with a target attribute and chosen per call from what the
// processor has. Tests cap the choice (BlitState::simd_cap) so that every variant is
// checked on any machine.
#pragma once

#include <cstdint>

namespace quorvel::blit {

enum class Simd : std::uint8_t { Sse2, Ssse3, Avx2 };

// The highest level that the processor offers and the cap allows.
Simd simd_level() noexcept;

}  // namespace quorvel::blit
