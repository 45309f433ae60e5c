// codec_detail.h -- what the parts of the PCP codec share: record sizes, run limits, the
// scanning helpers of the encoder and the length counts, and the table of kernels chosen
// by the level of vector instructions. Internal to src/pcp/.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/simd.h"
#include "pcp/codec.h"
#include "screen/plane.h"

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

// Pixel (x, y) of an area.
inline const std::uint8_t* pixel_of(const AreaView& v, std::int32_t x, std::int32_t y) noexcept
{
    return v.plane.at(v.at.x + x, v.at.y + y);
}

// ---- scanning helpers for the encoder and the length counts ------------------------------
//
// Written once over a level of vector instructions (levels.h), whose equal_mask() they use.
// Masks are machine words, one bit a pixel: the 32-bit build keeps each in one register
// rather than pairing registers for 64 bits.
using Word = std::uintptr_t;
constexpr unsigned kWordBits = 8 * sizeof(Word);

// The first i >= from with a[i + j] == b[i + j] for j = 0 .. 6 and i + 7 <= count, or kNone.
// (For fill runs b is a + 1: seven equal neighbours are eight equal pixels.)
template <class Level>
std::size_t find_seven_equal(const std::uint8_t* a, const std::uint8_t* b, std::size_t from, std::size_t count) noexcept
{
    // Bit i of w: bits i .. i + 6 of m all set. Zeros shift in from the top, so a set bit
    // is always right, but a run starting in the word's last six bits may be missed: the
    // next window overlaps this one by 6 bits. Its start does not depend on m, so that
    // windows need not wait for each other.
    const auto first_run = [](Word m) noexcept {
        Word w = m & (m >> 1);
        w &= w >> 2;
        w &= w >> 3;
        return w;
    };
    // Whole words while they last, then what is left of the last one.
    for (; from + kWordBits <= count; from += kWordBits - 6)
        if (const Word w = first_run(Level::equal_word(a + from, b + from)); w != 0)
            return from + static_cast<std::size_t>(std::countr_zero(w));
    for (; from + 7 <= count; from += kWordBits - 6)
        if (const Word w = first_run(Level::equal_mask(a + from, b + from, count - from)); w != 0)
            return from + static_cast<std::size_t>(std::countr_zero(w));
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

// One column's part of the bit sequence that the length counts scan (lengths.cpp).
struct ColumnBits {
    std::size_t length = 0;  // bits in the column's part of the sequence
    unsigned lead = 0;       // the set bits it starts with, at most 6
    unsigned trail = 0;      // the set bits it ends with, at most 6
    bool all = false;        // every bit set
};

// ---- the kernels, one table per level ------------------------------------------------------

// The positions that runs save, by scan order and kind (lengths.cpp).
struct RunCounts {
    std::size_t row_fill = 0, row_skip = 0, column_fill = 0, column_skip = 0;
};

struct PcpKernels {
    // Writes the items of the w × h area in `layout` behind the header at `out` (which
    // holds W × H + 19 bytes, the header's tag and size already there); returns the
    // stream's length.
    std::size_t (*encode)(const AreaView& area, const AreaView& reference, std::int32_t w, std::int32_t h,
                          Layout layout, std::uint8_t* out) noexcept;
    // Counts what the runs of the area's streams save in both scan orders; the skip
    // counts are 0 without a reference.
    RunCounts (*count)(const AreaView& area, const AreaView* reference, std::int32_t w, std::int32_t h) noexcept;
    // Transposes a rows × cols block: dst[j * dst_stride + i] = src[i * src_stride + j];
    // with a mask (laid out as src, 0xFF or 0 for each byte), only bytes whose mask is
    // 0xFF. Strides may be negative (host screens run bottom-up); only pointers into the
    // block are formed.
    void (*transpose)(const std::uint8_t* src, const std::uint8_t* mask, std::ptrdiff_t src_stride, std::uint8_t* dst,
                      std::ptrdiff_t dst_stride, std::size_t rows, std::size_t cols) noexcept;
};

// The table for a level (kernels.cpp).
const PcpKernels& pcp_kernels(Simd level) noexcept;

// The kernels over a level of levels.h, instantiated for each level beside their
// definitions (encode.cpp, lengths.cpp, transpose.cpp).
template <class Level>
std::size_t encode_items(const AreaView& area, const AreaView& reference, std::int32_t w, std::int32_t h,
                         Layout layout, std::uint8_t* out) noexcept;
template <class Level>
RunCounts count_runs(const AreaView& area, const AreaView* reference, std::int32_t w, std::int32_t h) noexcept;
template <class Level>
void transpose_block(const std::uint8_t* src, const std::uint8_t* mask, std::ptrdiff_t src_stride, std::uint8_t* dst,
                     std::ptrdiff_t dst_stride, std::size_t rows, std::size_t cols) noexcept;

}  // namespace quorvel::pcp::detail
