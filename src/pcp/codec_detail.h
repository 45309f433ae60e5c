// codec_detail.h -- what the parts of the PCP codec share: record sizes, run limits, the
// scanning helpers of the encoder and the length counts, and the block transposition.
// Internal to src/pcp/.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pcp/codec.h"
#include "screen/plane.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvel::pcp::detail {

constexpr std::size_t kFillRecordBytes = 7;
constexpr std::size_t kSkipRecordBytes = 6;
constexpr std::size_t kMinFillRun = 8;  // shorter fill runs are stored as literals
constexpr std::size_t kMinSkipRun = 7;  // shorter skip runs are stored as literals
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

inline bool is_fill(Layout l) noexcept { return l == Layout::rows_fill || l == Layout::columns_fill; }
inline bool is_columns(Layout l) noexcept { return l == Layout::columns_fill || l == Layout::columns_skip; }

// One row down on a plane, in bytes: rows are stored bottom-up.
inline std::ptrdiff_t down(const screen::Plane& p) noexcept { return -static_cast<std::ptrdiff_t>(p.stride); }

#if defined(__SSE2__)
inline __m128i load16(const std::uint8_t* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store16(std::uint8_t* p, __m128i v) noexcept { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
#endif

// ---- scanning helpers for the encoder and the length counts ------------------------------

#if defined(__SSE2__)
// Bit k (k < 16) is set when a[k] == b[k].
inline std::uint32_t equal_bits16(const std::uint8_t* a, const std::uint8_t* b) noexcept
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
}
#endif

// The scanning helpers are compiled for both levels (kSse2), chosen once per call: the
// SSE2 loops, or the plain ones, which give the same answers.

// Bit i (i < 64) is set when a[i] == b[i].
template <bool kSse2>
[[gnu::always_inline]] inline std::uint64_t equal_mask64(const std::uint8_t* a, const std::uint8_t* b) noexcept
{
#if defined(__SSE2__)
    if constexpr (kSse2)
        return static_cast<std::uint64_t>(equal_bits16(a, b)) |
               (static_cast<std::uint64_t>(equal_bits16(a + 16, b + 16)) << 16) |
               (static_cast<std::uint64_t>(equal_bits16(a + 32, b + 32)) << 32) |
               (static_cast<std::uint64_t>(equal_bits16(a + 48, b + 48)) << 48);
#endif
    std::uint64_t m = 0;
    for (int k = 0; k < 64; ++k)
        m |= static_cast<std::uint64_t>(a[k] == b[k]) << k;
    return m;
}

// Bit i (i < 64) is set when a[i] == b[i]; bits at i >= count are clear. Reads only
// a[0 .. count - 1] and b[0 .. count - 1].
template <bool kSse2>
std::uint64_t equal_mask(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) noexcept
{
    if (count >= 64)
        return equal_mask64<kSse2>(a, b);
    std::uint64_t m = 0;
    std::size_t k = 0;
#if defined(__SSE2__)
    for (; kSse2 && k + 16 <= count; k += 16)
        m |= static_cast<std::uint64_t>(equal_bits16(a + k, b + k)) << k;
    if (kSse2 && k < count && count >= 16) {
        // The last 16 bytes before the end, shifted so that only positions k .. count - 1 count.
        const std::uint32_t tail = equal_bits16(a + count - 16, b + count - 16) >> (k - (count - 16));
        return m | (static_cast<std::uint64_t>(tail) << k);
    }
#endif
    for (; k < count; ++k)
        m |= static_cast<std::uint64_t>(a[k] == b[k]) << k;
    return m;
}

// The first i >= from with a[i + j] == b[i + j] for j = 0 .. 6 and i + 7 <= count, or kNone.
// (For fill runs b is a + 1: seven equal neighbours are eight equal pixels.)
template <bool kSse2>
std::size_t find_seven_equal(const std::uint8_t* a, const std::uint8_t* b, std::size_t from, std::size_t count) noexcept
{
    while (from + 7 <= count) {
        const std::uint64_t m = equal_mask<kSse2>(a + from, b + from, count - from);
        // Bit i of w: bits i .. i + 6 of m all set. Zeros shift in from the top, so a set
        // bit is always right, but a run starting at bit 58 or above may be missed.
        std::uint64_t w = m & (m >> 1);
        w &= w >> 2;
        w &= w >> 3;
        if (w != 0)
            return from + static_cast<std::size_t>(std::countr_zero(w));
        // No run starts below 64 - 6. The next window overlaps this one by 6 bits; its
        // start does not depend on m, so that windows need not wait for each other.
        from += 64 - 6;
    }
    return kNone;
}

// True when the first eight of `count` bytes at s are equal.
inline bool starts_fill_run(const std::uint8_t* s, std::size_t count) noexcept
{
    if (count < kMinFillRun)
        return false;
    std::uint64_t word;
    std::memcpy(&word, s, 8);
    return word == 0x0101010101010101ull * s[0];
}

// The number of leading positions with a[i] == b[i], at most count.
template <bool kSse2>
std::size_t equal_prefix(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) noexcept
{
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; kSse2 && i + 16 <= count; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
        if (bits != 0xFFFFu)
            return i + static_cast<std::size_t>(std::countr_zero(~bits));
    }
#endif
    while (i < count && a[i] == b[i])
        ++i;
    return i;
}

// The number of leading bytes equal to v, at most count.
template <bool kSse2>
std::size_t value_prefix(const std::uint8_t* a, std::size_t count, std::uint8_t v) noexcept
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i y = _mm_set1_epi8(static_cast<char>(v));
    for (; kSse2 && i + 16 <= count; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
        if (bits != 0xFFFFu)
            return i + static_cast<std::size_t>(std::countr_zero(~bits));
    }
#endif
    while (i < count && a[i] == v)
        ++i;
    return i;
}

// ---- transposition -------------------------------------------------------------------------

// Transposes a rows × cols block: dst[j * dst_stride + i] = src[i * src_stride + j]; with a
// mask (laid out as src, 0xFF or 0 for each byte), only bytes whose mask is 0xFF.
// Strides may be negative (host screens run bottom-up); only pointers into the block are formed.
template <bool kSse2>
void transpose_block(const std::uint8_t* src, const std::uint8_t* mask, std::ptrdiff_t src_stride, std::uint8_t* dst,
                     std::ptrdiff_t dst_stride, std::size_t rows, std::size_t cols) noexcept;

extern template void transpose_block<false>(const std::uint8_t*, const std::uint8_t*, std::ptrdiff_t, std::uint8_t*,
                                            std::ptrdiff_t, std::size_t, std::size_t) noexcept;
extern template void transpose_block<true>(const std::uint8_t*, const std::uint8_t*, std::ptrdiff_t, std::uint8_t*,
                                           std::ptrdiff_t, std::size_t, std::size_t) noexcept;

}  // namespace quorvel::pcp::detail
