// copy.cpp -- block copies, forwards through memcpy or backwards where memcpy stalls.
#include "common/copy.h"

#include <cstdint>
#include <cstring>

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
// 64 bytes a round, then 16 at a time, the last 16 ending with the row (they may overlap
// bytes already written, with the same values); rows below 16 bytes go to memcpy.
void copy_row_sse2(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) noexcept
{
    if (n < 16) {
        std::memcpy(dst, src, n);
        return;
    }
    const auto load = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const auto store = [](std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
    const __m128i last = load(src + n - 16);
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m128i a = load(src + i), b = load(src + i + 16), c = load(src + i + 32), d = load(src + i + 48);
        store(dst + i, a);
        store(dst + i + 16, b);
        store(dst + i + 32, c);
        store(dst + i + 48, d);
    }
    for (; i + 16 <= n; i += 16)
        store(dst + i, load(src + i));
    store(dst + n - 16, last);
}

// 32-byte moves with every store in the middle aligned: the first and the last 32 bytes
// move unaligned, the rest from the target's first 32-byte boundary on, 128 bytes a round.
// For n >= 64.
[[gnu::target("avx2")]] void copy_aligned_avx2(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) noexcept
{
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    const __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + n - 32));
    const std::size_t head = (32 - reinterpret_cast<std::uintptr_t>(dst) % 32) % 32;
    const auto* from = reinterpret_cast<const __m256i*>(src + head);
    auto* to = reinterpret_cast<__m256i*>(dst + head);
    std::size_t k = 0;
    const std::size_t pieces = (n - head) / 32;  // whole aligned 32-byte pieces
    for (; k + 4 <= pieces; k += 4) {
        const __m256i a = _mm256_loadu_si256(from + k), b = _mm256_loadu_si256(from + k + 1);
        const __m256i c = _mm256_loadu_si256(from + k + 2), d = _mm256_loadu_si256(from + k + 3);
        _mm256_store_si256(to + k, a);
        _mm256_store_si256(to + k + 1, b);
        _mm256_store_si256(to + k + 2, c);
        _mm256_store_si256(to + k + 3, d);
    }
    for (; k < pieces; ++k)
        _mm256_store_si256(to + k, _mm256_loadu_si256(from + k));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), first);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + n - 32), last);
}

// The same with 32-byte moves; rows below 32 bytes go the SSE2 way.
[[gnu::target("avx2")]] void copy_row_avx2(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) noexcept
{
    if (n < 32) {
        copy_row_sse2(dst, src, n);
        return;
    }
    if (n >= 64) {
        copy_aligned_avx2(dst, src, n);
        return;
    }
    const auto* from = reinterpret_cast<const __m256i*>(src);
    auto* to = reinterpret_cast<__m256i*>(dst);
    const __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + n - 32));
    std::size_t k = 0;  // 32-byte pieces
    for (; 32 * k + 64 <= n; k += 2) {
        const __m256i a = _mm256_loadu_si256(from + k), b = _mm256_loadu_si256(from + k + 1);
        _mm256_storeu_si256(to + k, a);
        _mm256_storeu_si256(to + k + 1, b);
    }
    if (32 * k + 32 <= n)
        _mm256_storeu_si256(to + k, _mm256_loadu_si256(from + k));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + n - 32), last);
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
        copy_aligned_avx2(to, from, n);
        return;
    }
#endif
    std::memcpy(dst, src, n);
}

}  // namespace quorvel
