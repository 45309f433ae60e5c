// copy.cpp -- block and row copies of every level: forwards through memcpy or the plug-in's
// own loop, backwards where memcpy stalls.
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

void copy_memcpy(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) noexcept { std::memcpy(dst, src, n); }

// From the end in pieces of 64 bytes, the first bytes (fewer than 64) last.
void copy_backward_plain(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) noexcept
{
    while (n >= 64) {
        n -= 64;
        std::memcpy(dst + n, src + n, 64);
    }
    std::memcpy(dst, src, n);
}

#if defined(__SSE2__)
// The same, each piece as four 16-byte reads before its four writes.
void copy_backward_sse2(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) noexcept
{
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
    std::memcpy(dst, src, n);
}

[[gnu::flatten]] void copy_row_sse2(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) noexcept
{
    move_row<Lanes16>(dst, src, n);
}

[[gnu::target("avx2"), gnu::flatten]] void copy_row_avx2(std::uint8_t* dst, const std::uint8_t* src,
                                                         std::size_t n) noexcept
{
    move_row<Lanes32>(dst, src, n);
}

#if defined(_WIN32)
// On Windows the plug-in's own loop: msvcrt's memcpy measured at little more than half
// its speed on a screen's bytes. glibc's measured faster than the loop, so other systems
// keep the C library's.
void copy_forward_avx2(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) noexcept
{
    if (n >= 64)
        copy_row_avx2(dst, src, n);
    else
        std::memcpy(dst, src, n);
}
#else
constexpr RowCopy copy_forward_avx2 = copy_memcpy;
#endif
#endif

constexpr CopyKernels kPlain{copy_memcpy, copy_memcpy, copy_backward_plain};
#if defined(__SSE2__)
constexpr CopyKernels kSse2{copy_row_sse2, copy_memcpy, copy_backward_sse2};
constexpr CopyKernels kAvx2{copy_row_avx2, copy_forward_avx2, copy_backward_sse2};
constexpr KernelTables<CopyKernels> kTables{&kPlain, &kSse2, nullptr, &kAvx2};
#else
constexpr KernelTables<CopyKernels> kTables{&kPlain};
#endif

}  // namespace

const CopyKernels& copy_kernels(Simd level) noexcept { return kernels_for(level, kTables); }

void copy_bytes(void* dst, const void* src, std::size_t n) noexcept
{
    const std::uintptr_t ahead = (reinterpret_cast<std::uintptr_t>(dst) - reinterpret_cast<std::uintptr_t>(src)) % kPage;
    const CopyKernels& k = copy_kernels(simd_level());
    auto* to = static_cast<std::uint8_t*>(dst);
    const auto* from = static_cast<const std::uint8_t*>(src);
    if (n >= kPage && ahead != 0 && ahead < kNearDistance)
        k.backward(to, from, n);
    else
        k.forward(to, from, n);
}

}  // namespace quorvel
