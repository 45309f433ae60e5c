// lengths.cpp -- the lengths of an area's streams in all four layouts, counted without
// writing a stream.
#include "pcp/codec.h"

#include <bit>

#include "common/simd.h"
#include "pcp/codec_detail.h"
#include "pcp/levels.h"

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
unsigned count_ones(Word x) noexcept
{
    if constexpr (kWordBits == 64) {
        std::uint64_t v = x;
        v -= (v >> 1) & 0x5555555555555555ull;
        v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
        v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
        return static_cast<unsigned>((v * 0x0101010101010101ull) >> 56);
    } else {
        std::uint32_t v = static_cast<std::uint32_t>(x);
        v -= (v >> 1) & 0x55555555u;
        v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
        v = (v + (v >> 4)) & 0x0F0F0F0Fu;
        return (v * 0x01010101u) >> 24;
    }
}

// Counts the positions of a bit sequence, handed over in pieces, whose bit and the six
// before it are all set.
class SevenOnes {
public:
    // The next `len` bits (1 .. kWordBits), in bits 0 .. len - 1 of `bits`, the bits above clear.
    void push(Word bits, unsigned len) noexcept
    {
        // d1, d2, d3: the positions ending 2, 4 and 7 set bits in a row; the bits before
        // the piece come from the last ones kept, newest at the top bit.
        const Word d1 = bits & ((bits << 1) | (m_ >> (kWordBits - 1)));
        const Word d2 = d1 & ((d1 << 2) | (d1_ >> (kWordBits - 2)));
        const Word d3 = d2 & ((d2 << 3) | (d2_ >> (kWordBits - 3)));
        if (d3 != 0)  // noise has none, flat areas all
            count_ += d3 == ~Word{0} ? kWordBits : count_ones(d3);
        m_ = keep(bits, m_, len);
        d1_ = keep(d1, d1_, len);
        d2_ = keep(d2, d2_, len);
    }
    std::size_t count() const noexcept { return count_; }

private:
    // The latest kWordBits bits of a sequence, newest at the top bit, after `len` more bits.
    static Word keep(Word bits, Word older, unsigned len) noexcept
    {
        return len == kWordBits ? bits : (bits << (kWordBits - len)) | (older >> len);
    }

    Word m_ = 0, d1_ = 0, d2_ = 0;
    std::size_t count_ = 0;
};

// Row order: for fill layouts the pairs along each row and the pair from a row's last
// pixel to the next row's first; for skip layouts the area against the reference.
struct Counts {
    std::size_t fill = 0, skip = 0;
};

template <class Level>
Counts count_rows(const AreaView& area, const AreaView* reference, std::int32_t w, std::int32_t h) noexcept
{
    const auto width = static_cast<std::size_t>(w);
    SevenOnes fill, skip;
    const auto fill_row = [&](std::int32_t y) {
        const std::uint8_t* a = pixel_of(area, 0, y);
        std::size_t x = 0;
        for (; x + kWordBits < width; x += kWordBits)
            fill.push(Level::equal_word(a + x, a + x + 1), kWordBits);
        if (x + 1 < width)
            fill.push(Level::equal_mask(a + x, a + x + 1, width - 1 - x), static_cast<unsigned>(width - 1 - x));
        if (y + 1 < h)
            fill.push(a[width - 1] == *pixel_of(area, 0, y + 1) ? 1 : 0, 1);
    };
    const auto skip_row = [&](std::int32_t y) {
        const std::uint8_t* a = pixel_of(area, 0, y);
        const std::uint8_t* r = pixel_of(*reference, 0, y);
        std::size_t x = 0;
        for (; x + kWordBits <= width; x += kWordBits)
            skip.push(Level::equal_word(a + x, r + x), kWordBits);
        if (x < width)
            skip.push(Level::equal_mask(a + x, r + x, width - x), static_cast<unsigned>(width - x));
    };
    if (reference == nullptr) {
        for (std::int32_t y = 0; y < h; ++y)
            fill_row(y);
    } else if constexpr (kWordBits == 32) {
        // One pass for each sequence: the 32-bit build has too few registers to keep two
        // counters' words in them.
        for (std::int32_t y = 0; y < h; ++y)
            fill_row(y);
        for (std::int32_t y = 0; y < h; ++y)
            skip_row(y);
    } else {
        // Both sequences row by row, each row read into the cache once.
        for (std::int32_t y = 0; y < h; ++y) {
            fill_row(y);
            skip_row(y);
        }
    }
    return {fill.count(), skip.count()};
}

// Column order. A scan down each column sums up its own bits (ColumnBits); joining the
// columns in order then adds the positions whose seven bits reach back into earlier columns.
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

// The pair from the last pixel of column x to the first of column x + 1.
ColumnBits column_step(const AreaView& area, std::int32_t x, std::int32_t h) noexcept
{
    const bool same = *area.plane.at(area.at.x + x, area.at.y + h - 1) == *area.plane.at(area.at.x + x + 1, area.at.y);
    return {1, same ? 1u : 0u, same ? 1u : 0u, same};
}

// Column order: for fill layouts the pairs down each column and the pair from a column's
// last pixel to the next column's first; for skip layouts the area against the reference.
template <class Level>
Counts count_columns(const AreaView& area, const AreaView* reference, std::int32_t w, std::int32_t h) noexcept
{
    ColumnJoin fill, skip;
    const auto join = [&](std::int32_t x, const ColumnBits& f, const ColumnBits& s) {
        fill.append(f);
        if (x + 1 < w)
            fill.append(column_step(area, x, h));
        skip.append(s);
    };
    std::int32_t x = Level::count_column_lanes(
        area, reference, 0, w, h,
        [&](std::int32_t column, const ColumnBits& f, const ColumnBits& s, std::size_t fill_inside,
            std::size_t skip_inside) {
            fill.add(fill_inside);
            skip.add(skip_inside);
            join(column, f, s);
        });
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

namespace detail {

template <class Level>
RunCounts count_runs(const AreaView& area, const AreaView* reference, std::int32_t w, std::int32_t h) noexcept
{
    const Counts rows = count_rows<Level>(area, reference, w, h);
    const Counts columns = count_columns<Level>(area, reference, w, h);
    return {rows.fill, rows.skip, columns.fill, columns.skip};
}

template RunCounts count_runs<PlainLevel>(const AreaView&, const AreaView*, std::int32_t, std::int32_t) noexcept;
#if defined(__SSE2__)
template RunCounts count_runs<Sse2Level>(const AreaView&, const AreaView*, std::int32_t, std::int32_t) noexcept;
#endif

}  // namespace detail

StreamLengths stream_lengths(const AreaView& area, const AreaView& reference, std::int32_t w, std::int32_t h,
                             bool with_skip) noexcept
{
    StreamLengths n;
    if (max_stream_bytes(w, h) == 0 || !area_on_plane(area, w, h))
        return n;
    const AreaView* ref = with_skip && area_on_plane(reference, w, h) ? &reference : nullptr;
    const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) + kHeaderBytes;
    const RunCounts saved = pcp_kernels(simd_level()).count(area, ref, w, h);
    n.of_mode[0] = pixels - saved.row_fill;
    n.of_mode[1] = pixels - saved.column_fill;
    if (ref != nullptr) {
        n.of_mode[2] = pixels - saved.row_skip;
        n.of_mode[3] = pixels - saved.column_skip;
    }
    return n;
}

}  // namespace quorvel::pcp
