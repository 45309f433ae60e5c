// keyed_row.cpp -- the keyed copy's row loops, one for each level.
#include "blit/keyed_row.h"

#if defined(__SSE2__)
#include <immintrin.h>  // AVX2 used only under its target attribute
#endif

namespace quorvel::blit {
namespace {

void keyed_row_plain(const std::uint8_t* from, std::uint8_t* to, std::size_t n, std::uint8_t key) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
        if (from[i] != key)
            to[i] = from[i];
}

#if defined(__SSE2__)
void keyed_row_sse2(const std::uint8_t* from, std::uint8_t* to, std::size_t n, std::uint8_t key) noexcept
{
    std::size_t i = 0;
    const __m128i k = _mm_set1_epi8(static_cast<char>(key));
    for (; i + 16 <= n; i += 16) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
        const __m128i is_key = _mm_cmpeq_epi8(s, k);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_or_si128(_mm_and_si128(is_key, d), _mm_andnot_si128(is_key, s)));
    }
    keyed_row_plain(from + i, to + i, n - i, key);
}

// 32 bytes at a time; the last 32 end with the row. Where they overlap bytes already
// done, those are done again with the same result: the source is not changed by the copy.
[[gnu::target("avx2")]] void keyed_row_avx2(const std::uint8_t* from, std::uint8_t* to, std::size_t n,
                                            std::uint8_t key) noexcept
{
    if (n < 32) {
        keyed_row_sse2(from, to, n, key);
        return;
    }
    const __m256i k = _mm256_set1_epi8(static_cast<char>(key));
    for (std::size_t i = 0;; i += 32) {
        if (i + 32 > n)
            i = n - 32;
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_blendv_epi8(s, d, _mm256_cmpeq_epi8(s, k)));
        if (i + 32 == n)
            break;
    }
}
#endif

constexpr KeyedRowKernels kPlain{keyed_row_plain};
#if defined(__SSE2__)
constexpr KeyedRowKernels kSse2{keyed_row_sse2};
constexpr KeyedRowKernels kAvx2{keyed_row_avx2};
constexpr KernelTables<KeyedRowKernels> kTables{&kPlain, &kSse2, nullptr, &kAvx2};
#else
constexpr KernelTables<KeyedRowKernels> kTables{&kPlain};
#endif

}  // namespace

const KeyedRowKernels& keyed_row_kernels(Simd level) noexcept { return kernels_for(level, kTables); }

}  // namespace quorvel::blit
