// copy.cpp -- block copies (forwards through memcpy, or backwards where memcpy stalls)
// and row copies (16- or 32-byte moves from SSE2 on, memcpy at the plain level).
#include "common/copy.h"

#include <cstdint>
#include <cstring>

#include "common/row_moves.h"
#include "common/simd.h"

#if defined(__SSE2__)
#include <immintrin.h>  // AVX2 used only under its target attribute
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

void copy_row_plain(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) noexcept { std::memcpy(dst, src, n); }

#if defined(__SSE2__)
[[gnu::flatten]] void copy_row_sse2(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) noexcept
{
    move_row<Lanes16>(dst, src, n);
}

[[gnu::target("avx2"), gnu::flatten]] void copy_row_avx2(std::uint8_t* dst, const std::uint8_t* src,
                                                         std::size_t n) noexcept
{
    move_row<Lanes32>(dst, src, n);
}
#endif

}  // namespace

RowCopy row_copy([[maybe_unused]] Simd level) noexcept
{
#if defined(__SSE2__)
    if (level >= Simd::Avx2)
        return copy_row_avx2;
    if (level >= Simd::Sse2)
        return copy_row_sse2;
#endif
    return copy_row_plain;
}

void copy_bytes(void* dst, const void* src, std::size_t n) noexcept
{
    const std::uintptr_t ahead = (reinterpret_cast<std::uintptr_t>(dst) - reinterpret_cast<std::uintptr_t>(src)) % kPage;
    const Simd level = simd_level();
    auto* to = static_cast<std::uint8_t*>(dst);
    const auto* from = static_cast<const std::uint8_t*>(src);
    if (n >= kPage && ahead != 0 && ahead < kNearDistance) {
        copy_backwards(to, from, n, level);
        return;
    }
#if defined(__SSE2__) && defined(_WIN32)
    // On Windows the plug-in's own loop: msvcrt's memcpy measured at little more than half
    // its speed on a screen's bytes. glibc's measured faster than the loop, so other
    // systems keep the C library's.
    if (level >= Simd::Avx2 && n >= 64) {
        copy_row_avx2(to, from, n);
        return;
    }
#endif
    std::memcpy(dst, src, n);
}

}  // namespace quorvel
