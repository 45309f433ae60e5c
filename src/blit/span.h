// span.h -- column ranges of fixed-point walks, for the scaled, trapezoid and rotated copies.
//
// Those copies step a fixed-point position by a constant per output column. Over a run
// of columns in which the position does not wrap around the int32 range, it is linear
// in the column, so the columns whose sample lies on the source (or in a window) form
// one range, found here once per row instead of testing every pixel.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "screen/plane.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvel::blit {

// A half-open range [lo, hi) of column (or row) numbers; empty when lo >= hi.
struct Span {
    std::int64_t lo = 0;
    std::int64_t hi = 0;
    bool empty() const noexcept { return lo >= hi; }
};

inline Span intersect(Span a, Span b) noexcept { return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)}; }

// The numbers n with 0 <= at + n < limit, out of [0, count): the rows or columns of an
// output area of `count` starting at `at` that fall on a screen `limit` wide.
inline Span on_screen(std::int32_t at, std::int32_t count, std::int32_t limit) noexcept
{
    return intersect({0, count}, {-std::int64_t{at}, std::int64_t{limit} - at});
}

// The step of a walk, as span finding uses it: rows of one call share their steps, so
// each span costs multiplications by a reciprocal instead of 64-bit divisions. The
// estimate in double precision is within one of the answer for the magnitudes spans meet
// (below 2^42); the loops make it exact.
class Step {
public:
    explicit Step(std::int32_t step) noexcept
        : step_(step), size_(step < 0 ? -std::int64_t{step} : step),
          size_d_(step < 0 ? -static_cast<double>(step) : static_cast<double>(step)),
          inverse_(step != 0 ? 1.0 / size_d_ : 0.0)
    {
    }
    std::int32_t value() const noexcept { return step_; }

    // The least n with n × |step| >= a (for a step other than 0) where that lies within
    // ±(2^31 − 2); beyond, some n beyond that on the same side, which is all that spans
    // over int32 column numbers need.
    std::int64_t ceil_over(std::int64_t a) const noexcept
    {
#if defined(__x86_64__) || defined(_M_X64)
        std::int64_t q = static_cast<std::int64_t>(static_cast<double>(a) * inverse_);
        while (q * size_ < a)
            ++q;
        while ((q - 1) * size_ >= a)
            --q;
        return q;
#else
        const double x = exact(a);
        double q = 0;
        if (!estimate(x, q))
            return q > 0 ? kBeyond : -kBeyond;
        while (q * size_d_ < x)
            q += 1;
        while ((q - 1) * size_d_ >= x)
            q -= 1;
        return static_cast<std::int32_t>(q);
#endif
    }

    // The greatest n with n × |step| <= a (for a step other than 0), as ceil_over.
    std::int64_t floor_over(std::int64_t a) const noexcept
    {
#if defined(__x86_64__) || defined(_M_X64)
        std::int64_t q = static_cast<std::int64_t>(static_cast<double>(a) * inverse_);
        while (q * size_ > a)
            --q;
        while ((q + 1) * size_ <= a)
            ++q;
        return q;
#else
        const double x = exact(a);
        double q = 0;
        if (!estimate(x, q))
            return q > 0 ? kBeyond : -kBeyond;
        while (q * size_d_ > x)
            q -= 1;
        while ((q + 1) * size_d_ <= x)
            q += 1;
        return static_cast<std::int32_t>(q);
#endif
    }

private:
#if !defined(__x86_64__) && !defined(_M_X64)
    // A 32-bit build would convert 64-bit integers with the x87 unit, switching its
    // rounding mode each time, and multiply them in three parts, which together cost more
    // than the rest of a row's span: it works in double precision (exact below 2^53; a
    // quotient times the step stays within the step of the numerator) and converts
    // through 32-bit integers, the quotient held to the int32 range.
    static constexpr double kLimit = 2147483648.0;  // 2^31
    static constexpr std::int64_t kBeyond = std::int64_t{1} << 31;

    // a as a double, by its two 32-bit halves.
    static double exact(std::int64_t a) noexcept
    {
        const auto high = static_cast<std::int32_t>(a >> 32);
        const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) ^ 0x80000000u);
        return static_cast<double>(high) * 4294967296.0 + (static_cast<double>(low) + kLimit);
    }

    // x / |step| truncated (within one of either answer) in q, and true; false with q of
    // the quotient's sign when it lies beyond ±(2^31 − 2).
    bool estimate(double x, double& q) const noexcept
    {
        const double e = x * inverse_;
        if (e >= kLimit - 2.0 || e <= -kLimit + 2.0) {
            q = e > 0 ? 1 : -1;
            return false;
        }
        q = static_cast<double>(static_cast<std::int32_t>(e));
        return true;
    }
#endif

    std::int32_t step_;
    std::int64_t size_;
    double size_d_;
    double inverse_;
};

// The n of `within` for which first + n * step lies in [low, high]. All values are exact
// (no wrapping): the caller has made sure the walk stays in the int32 range over `within`.
inline Span linear_span(std::int64_t first, const Step& step, std::int64_t low, std::int64_t high,
                        Span within) noexcept
{
    if (low > high)
        return {};
    if (step.value() == 0)
        return (first >= low && first <= high) ? within : Span{};
    Span s;
    if (step.value() > 0)
        s = {step.ceil_over(low - first), step.floor_over(high - first) + 1};
    else
        s = {step.ceil_over(first - high), step.floor_over(first - low) + 1};
    return intersect(s, within);
}

// True when first + n * step stays in the int32 range for every n of `span` (a linear
// walk is inside a range exactly when both of its ends are).
inline bool walk_fits(std::int64_t first, std::int64_t step, Span span) noexcept
{
    if (span.empty())
        return true;
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    const std::int64_t a = first + span.lo * step, b = first + (span.hi - 1) * step;
    return a >= lo && a <= hi && b >= lo && b <= hi;
}

// The samples n of `all` that lie inside a region, for a straight walk (inside the
// region between any two of its samples that are): `inside(n)` tests one sample and
// `solve()` finds the span by arithmetic. A row whose ends both lie inside lies inside
// whole, which spares the arithmetic. Returns false when the span found does not pass the
// test at its ends (its extreme samples), and the row must then be drawn pixel by pixel;
// an empty span comes back as {all.hi, all.hi}. Inlined into every row loop: as a call
// it cost a trapezoid's rows a sixth of their time.
template <typename Inside, typename Solve>
[[gnu::always_inline]] inline bool inside_span(Span all, Inside inside, Solve solve, Span& out) noexcept
{
    if (inside(all.lo) && inside(all.hi - 1)) {
        out = all;
        return true;
    }
    out = solve();
    if (out.empty()) {
        out = {all.hi, all.hi};
        return true;
    }
    return inside(out.lo) && inside(out.hi - 1);
}

// The rows and columns of an output area at a screen's current position that land on
// the screen.
struct Visible {
    Span rows;
    Span cols;

    std::int64_t width() const noexcept { return cols.hi - cols.lo; }
    // The first visible pixel of output row v on the screen.
    std::uint8_t* row(const screen::Screen& s, std::int64_t v) const noexcept
    {
        return s.plane.row(static_cast<std::int32_t>(s.cursor.y + v)) + (s.cursor.x + cols.lo);
    }
};

// The visible part of a w × h output area at the screen's current position; false when
// nothing of it lands on the screen (or the screen has no pixels).
inline bool visible_part(const screen::Screen& s, std::int32_t w, std::int32_t h, Visible& out) noexcept
{
    if (s.plane.empty())
        return false;
    out = {on_screen(s.cursor.y, h, s.plane.height), on_screen(s.cursor.x, w, s.plane.width)};
    return !out.rows.empty() && !out.cols.empty();
}

// The low 8 bits of a fill colour, written over columns [from, to) of a target row. The
// margins of a trapezoid's rows are a few hundred bytes each: 16-byte stores, the last
// one ending with the run, spare them a call of the C library's memset (which in the
// 32-bit runtimes takes longer over such runs).
inline void fill_columns(std::uint8_t* row, std::int64_t from, std::int64_t to, std::int32_t fill) noexcept
{
    if (from >= to)
        return;
    const auto n = static_cast<std::size_t>(to - from);
    std::uint8_t* at = row + from;
#if defined(__SSE2__)
    if (n >= 16) {
        const __m128i v = _mm_set1_epi8(static_cast<char>(fill));
        for (std::size_t i = 0; i + 16 < n; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at + i), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + n - 16), v);
        return;
    }
#endif
    std::memset(at, static_cast<std::uint8_t>(fill), n);
}

}  // namespace quorvel::blit
