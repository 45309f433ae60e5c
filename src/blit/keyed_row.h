// keyed_row.h -- the inner loop of keyed copies: every byte but the key, 16 at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/simd.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvel::blit {

// Copies n bytes from `from` to `to`, leaving `to` as it was wherever `from` holds `key`.
// The two ranges must not overlap. Below SSE2, byte by byte.
inline void keyed_row(const std::uint8_t* from, std::uint8_t* to, std::size_t n, std::uint8_t key,
                      [[maybe_unused]] Simd level) noexcept
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i k = _mm_set1_epi8(static_cast<char>(key));
    for (; level >= Simd::Sse2 && i + 16 <= n; i += 16) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
        const __m128i is_key = _mm_cmpeq_epi8(s, k);
        const __m128i out = _mm_or_si128(_mm_and_si128(is_key, d), _mm_andnot_si128(is_key, s));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), out);
    }
#endif
    for (; i < n; ++i)
        if (from[i] != key)
            to[i] = from[i];
}

}  // namespace quorvel::blit
