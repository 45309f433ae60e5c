// lengths.cpp -- the lengths of an area's streams in all four layouts, counted without
// writing a stream.
#include "pcp/codec.h"

#include <bit>

#include "common/simd.h"
#include "pcp/codec_detail.h"

namespace quorvel::pcp {

using namespace detail;

namespace {

// ---- stream lengths without a stream ----------------------------------------------------
//
// A stream is 19 bytes, plus one byte for each pixel, less what its runs save: a fill
// record stands for a run of L >= 8 equal pixels in 7 bytes, a skip record for a run of
// L >= 7 pixels equal to the reference in 6. Take the bit sequence of the scan: for fill
// layouts bit n says that pixel n equals pixel n + 1 (a run of L pixels is L - 1 ones),
// for skip layouts that pixel n equals its reference pixel (a run of L is L ones). In both,
// a run saves exactly as many bytes as it holds positions whose bit and the six bits
// before it are all set: L - 7 and L - 6. So the length is 19 + W*H less the number of
// such positions, which the scans below count without looking at runs one by one.

// The number of set bits.
unsigned count_ones(std::uint64_t x) noexcept
{
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<unsigned>((x * 0x0101010101010101ull) >> 56);
}

// Counts the positions of a bit sequence, handed over in pieces, whose bit and the six
// before it are all set.
class SevenOnes {
public:
    // The next `len` bits (1 .. 64), in bits 0 .. len - 1 of `bits`, the bits above clear.
    void push(std::uint64_t bits, unsigned len) noexcept
    {
        // d1, d2, d3: the positions ending 2, 4 and 7 set bits in a row; the bits before
        // the piece come from the last ones kept, newest at bit 63.
        const std::uint64_t d1 = bits & ((bits << 1) | (m_ >> 63));
        const std::uint64_t d2 = d1 & ((d1 << 2) | (d1_ >> 62));
        const std::uint64_t d3 = d2 & ((d2 << 3) | (d2_ >> 61));
        if (d3 != 0)  // noise has none, flat areas all
            count_ += d3 == ~std::uint64_t{0} ? 64 : count_ones(d3);
        m_ = keep(bits, m_, len);
        d1_ = keep(d1, d1_, len);
        d2_ = keep(d2, d2_, len);
    }
    std::size_t count() const noexcept { return count_; }

private:
    // The latest 64 bits of a sequence, newest at bit 63, after `len` more bits.
    static std::uint64_t keep(std::uint64_t bits, std::uint64_t older, unsigned len) noexcept
    {
        return len == 64 ? bits : (bits << (64 - len)) | (older >> len);
    }

    std::uint64_t m_ = 0, d1_ = 0, d2_ = 0;
    std::size_t count_ = 0;
};

// Row order: for fill layouts the pairs along each row and the pair from a row's last
// pixel to the next row's first; for skip layouts the area against the reference.
struct Counts {
    std::size_t fill = 0, skip = 0;
};

template <bool kSse2>
Counts count_rows(const AreaView& area, const AreaView* reference, std::int32_t w, std::int32_t h) noexcept
{
    const auto width = static_cast<std::size_t>(w);
    SevenOnes fill, skip;
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* a = area.plane.at(area.at.x, area.at.y + y);
        std::size_t x = 0;
        for (; x + 64 < width; x += 64)
            fill.push(equal_mask64<kSse2>(a + x, a + x + 1), 64);
        if (x + 1 < width)
            fill.push(equal_mask<kSse2>(a + x, a + x + 1, width - 1 - x), static_cast<unsigned>(width - 1 - x));
        if (y + 1 < h)
            fill.push(a[width - 1] == *area.plane.at(area.at.x, area.at.y + y + 1) ? 1 : 0, 1);
        if (reference != nullptr) {
            const std::uint8_t* r = reference->plane.at(reference->at.x, reference->at.y + y);
            for (x = 0; x + 64 <= width; x += 64)
                skip.push(equal_mask64<kSse2>(a + x, r + x), 64);
            if (x < width)
                skip.push(equal_mask<kSse2>(a + x, r + x, width - x), static_cast<unsigned>(width - x));
        }
    }
    return {fill.count(), skip.count()};
}

// Column order. A scan down each column sums up its own bits; joining the columns in
// order then adds the positions whose seven bits reach back into earlier columns.
struct ColumnBits {
    std::size_t length = 0;  // bits in the column's part of the sequence
    unsigned lead = 0;       // the set bits it starts with, at most 6
    unsigned trail = 0;      // the set bits it ends with, at most 6
    bool all = false;        // every bit set
};

class ColumnJoin {
public:
    void append(const ColumnBits& c) noexcept
    {
        if (c.length == 0)
            return;
        // A position j < 6 of the column whose bits 0 .. j are set counts when the
        // sequence before it ends with the other 6 - j set bits.
        const unsigned need = 6 - carry_;
        if (c.lead > need)
            count_ += c.lead - need;
        carry_ = c.all ? static_cast<unsigned>(std::min<std::size_t>(6, carry_ + c.length)) : c.trail;
    }
    // Positions counted within the columns' own bits, in any order.
    void add(std::size_t inside) noexcept { count_ += inside; }
    std::size_t count() const noexcept { return count_; }

private:
    std::size_t count_ = 0;
    unsigned carry_ = 0;  // the set bits the sequence so far ends with, at most 6
};

// The plain form: one column's bits, one after another.
class ColumnScan {
public:
    void bit(bool set) noexcept
    {
        run_ = set ? std::min(run_ + 1, 7u) : 0;
        if (run_ == 7)
            ++inside_;
        if (bits_.length < 6 && run_ == bits_.length + 1)
            ++bits_.lead;
        all_ = all_ && set;
        ++bits_.length;
    }
    ColumnBits bits() const noexcept { return {bits_.length, bits_.lead, std::min(run_, 6u), all_}; }
    std::size_t inside() const noexcept { return inside_; }

private:
    ColumnBits bits_;
    unsigned run_ = 0;  // the set bits in a row so far, at most 7
    bool all_ = true;
    std::size_t inside_ = 0;
};

// Pixel (x, y) of an area.
const std::uint8_t* pixel_of(const AreaView& v, std::int32_t x, std::int32_t y) noexcept
{
    return v.plane.at(v.at.x + x, v.at.y + y);
}

// The pair from the last pixel of column x to the first of column x + 1.
ColumnBits column_step(const AreaView& area, std::int32_t x, std::int32_t h) noexcept
{
    const bool same = *area.plane.at(area.at.x + x, area.at.y + h - 1) == *area.plane.at(area.at.x + x + 1, area.at.y);
    return {1, same ? 1u : 0u, same ? 1u : 0u, same};
}

#if defined(__SSE2__)
std::size_t sum_bytes(__m128i v) noexcept
{
    const __m128i s = _mm_sad_epu8(v, _mm_setzero_si128());
    return static_cast<std::size_t>(_mm_cvtsi128_si32(s)) + static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(s, 8)));
}

// ColumnScan for 16 columns side by side, one byte lane each, a row at a time. The hit
// counters are bytes: flush() empties them, and must come at least every 255 bits.
class ColumnScan16 {
public:
    // The next bit of every lane (0xFF or 0 in each byte); `early` for the first six,
    // which may still count as leading bits.
    void bits(__m128i set, bool early) noexcept
    {
        const __m128i one = _mm_set1_epi8(1);
        // The set bits in a row so far, held at 127 at most; 7 or more is a hit.
        run_ = _mm_and_si128(_mm_adds_epi8(run_, one), set);
        hits_ = _mm_sub_epi8(hits_, _mm_cmpgt_epi8(run_, _mm_set1_epi8(6)));
        all_ = _mm_and_si128(all_, set);
        if (early)
            lead_ = _mm_add_epi8(lead_, _mm_and_si128(all_, one));
    }
    void flush() noexcept
    {
        inside_ += sum_bytes(hits_);
        hits_ = _mm_setzero_si128();
    }
    std::size_t inside() const noexcept { return inside_; }
    // The summaries of the lanes after `length` bits.
    void lanes(std::size_t length, ColumnBits out[16]) const noexcept
    {
        const __m128i six = _mm_set1_epi8(6);
        alignas(16) std::uint8_t lead[16], trail[16], all[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(lead), lead_);
        _mm_store_si128(reinterpret_cast<__m128i*>(trail), _mm_min_epu8(run_, six));
        _mm_store_si128(reinterpret_cast<__m128i*>(all), all_);
        for (int c = 0; c < 16; ++c)
            out[c] = {length, lead[c], trail[c], length > 0 && all[c] != 0};
    }

private:
    __m128i run_ = _mm_setzero_si128(), hits_ = _mm_setzero_si128(), lead_ = _mm_setzero_si128();
    __m128i all_ = _mm_set1_epi8(-1);
    std::size_t inside_ = 0;
};

// Up to four groups of 16 columns from column x: f[g] and s[g] scan the pairs down group
// g's columns and the area against the reference there. The groups take a stretch of
// rows one after another, so that each row's bytes come into the cache once for all.
template <bool kSkip>
void scan_column_groups(const AreaView& area, const AreaView* reference, std::int32_t x, std::int32_t groups,
                        std::int32_t h, ColumnScan16 f[4], ColumnScan16 s[4]) noexcept
{
    constexpr std::int32_t kStretch = 32;  // rows, fewer than a hit counter holds
    for (std::int32_t y0 = 0; y0 < h; y0 += kStretch) {
        const std::int32_t y1 = std::min(h, y0 + kStretch);
        for (std::int32_t g = 0; g < groups; ++g) {
            const std::int32_t gx = x + 16 * g;
            ColumnScan16 fg = f[g], sg = s[g];  // local copies stay in registers
            __m128i above = load16(pixel_of(area, gx, y0 > 0 ? y0 - 1 : 0));
            for (std::int32_t y = y0; y < y1; ++y) {
                const __m128i row = load16(pixel_of(area, gx, y));
                if (y > 0)
                    fg.bits(_mm_cmpeq_epi8(above, row), y <= 6);
                if constexpr (kSkip)
                    sg.bits(_mm_cmpeq_epi8(row, load16(pixel_of(*reference, gx, y))), y < 6);
                above = row;
            }
            fg.flush();
            sg.flush();
            f[g] = fg;
            s[g] = sg;
        }
    }
}
#endif

// Column order: for fill layouts the pairs down each column and the pair from a column's
// last pixel to the next column's first; for skip layouts the area against the reference.
template <bool kSse2>
Counts count_columns(const AreaView& area, const AreaView* reference, std::int32_t w, std::int32_t h) noexcept
{
    ColumnJoin fill, skip;
    const auto join = [&](std::int32_t x, const ColumnBits& f, const ColumnBits& s) {
        fill.append(f);
        if (x + 1 < w)
            fill.append(column_step(area, x, h));
        skip.append(s);
    };
    std::int32_t x = 0;
#if defined(__SSE2__)
    while (kSse2 && x + 16 <= w) {
        const std::int32_t groups = std::min(4, (w - x) / 16);
        ColumnScan16 f[4], s[4];
        if (reference != nullptr)
            scan_column_groups<true>(area, reference, x, groups, h, f, s);
        else
            scan_column_groups<false>(area, reference, x, groups, h, f, s);
        for (std::int32_t g = 0; g < groups; ++g) {
            ColumnBits fc[16], sc[16];
            f[g].lanes(static_cast<std::size_t>(h - 1), fc);
            s[g].lanes(reference != nullptr ? static_cast<std::size_t>(h) : 0, sc);
            fill.add(f[g].inside());
            skip.add(s[g].inside());
            for (std::int32_t c = 0; c < 16; ++c)
                join(x + 16 * g + c, fc[c], sc[c]);
        }
        x += 16 * groups;
    }
#endif
    for (; x < w; ++x) {
        ColumnScan f, s;
        for (std::int32_t y = 0; y < h; ++y) {
            if (y > 0)
                f.bit(*pixel_of(area, x, y - 1) == *pixel_of(area, x, y));
            if (reference != nullptr)
                s.bit(*pixel_of(area, x, y) == *pixel_of(*reference, x, y));
        }
        fill.add(f.inside());
        skip.add(s.inside());
        join(x, f.bits(), s.bits());
    }
    return {fill.count(), skip.count()};
}

}  // namespace

StreamLengths stream_lengths(const AreaView& area, const AreaView& reference, std::int32_t w, std::int32_t h,
                             bool with_skip) noexcept
{
    StreamLengths n;
    if (max_stream_bytes(w, h) == 0 || !area_on_plane(area, w, h))
        return n;
    const AreaView* ref = with_skip && area_on_plane(reference, w, h) ? &reference : nullptr;
    const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) + kHeaderBytes;
    const bool sse2 = simd_level() >= Simd::Sse2;
    const Counts rows = sse2 ? count_rows<true>(area, ref, w, h) : count_rows<false>(area, ref, w, h);
    const Counts columns = sse2 ? count_columns<true>(area, ref, w, h) : count_columns<false>(area, ref, w, h);
    n.of_mode[0] = pixels - rows.fill;
    n.of_mode[1] = pixels - columns.fill;
    if (ref != nullptr) {
        n.of_mode[2] = pixels - rows.skip;
        n.of_mode[3] = pixels - columns.skip;
    }
    return n;
}

}  // namespace quorvel::pcp
