// copy.cpp -- block copies, forwards through memcpy or backwards where memcpy stalls.
#include "common/copy.h"

#include <cstdint>
#include <cstring>

#include "common/simd.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvel {
namespace {

// Targets this far past a page multiple beyond the source are copied backwards.
constexpr std::uintptr_t kNearDistance = 64;
constexpr std::size_t kPage = 4096;

void copy_backwards(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, [[maybe_unused]] Simd level) noexcept
{
#if defined(__SSE2__)
    if (level >= Simd::Sse2) {
        while (n >= 64) {
            n -= 64;
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n + 48));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n + 32));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n + 16));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n + 48), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n + 32), b);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n + 16), c);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n), d);
        }
    }
#endif
    while (n >= 64) {
        n -= 64;
        std::memcpy(dst + n, src + n, 64);
    }
    std::memcpy(dst, src, n);  // the first bytes, fewer than 64
}

}  // namespace

void copy_bytes(void* dst, const void* src, std::size_t n) noexcept
{
    const std::uintptr_t ahead = (reinterpret_cast<std::uintptr_t>(dst) - reinterpret_cast<std::uintptr_t>(src)) % kPage;
    if (n >= kPage && ahead != 0 && ahead < kNearDistance)
        copy_backwards(static_cast<std::uint8_t*>(dst), static_cast<const std::uint8_t*>(src), n, simd_level());
    else
        std::memcpy(dst, src, n);
}

}  // namespace quorvel
