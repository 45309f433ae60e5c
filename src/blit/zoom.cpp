// zoom.cpp -- the scaled copy and the trapezoid copy of the copy rectangle.
//
// Both walk each output row through one source row in 8.8 fixed point, a constant step
// per output column. Only the rows and columns that land on the target are visited: the
// positions of the first visible ones are computed directly (a sum of 32-bit values
// wraps the same whether it is added up step by step or multiplied out). Along a row,
// the columns whose sample lies on the source are found once (span.h) and copied without
// tests; a row whose walk would wrap around the int32 range is drawn pixel by pixel.
// A keyed row onto a target apart from the source is sampled unkeyed into a row buffer
// and copied from there with the keyed row loop of the rectangle copies, so that the rows
// of an enlargement which sample one source row sample it once. The rows of one zoom
// sample the same columns, so onto a target apart they share one plan of their samples
// (sample_copy.h) and one span; a zoom at 1:1 onto a target apart is the rectangle copy.
#include "blit/zoom.h"

#include <algorithm>
#include <cstring>

#include "blit/copy.h"
#include "blit/keyed_row.h"
#include "blit/sample_copy.h"
#include "blit/span.h"
#include "blit/state.h"
#include "common/copy.h"
#include "common/wrap.h"
#include "screen/plane.h"

namespace quorvel::blit {
namespace {

using screen::Plane;

// Keyed rows on a target apart from the source are sampled whole into a row of this many
// pixels at most and then copied with the keyed row loop.
constexpr std::int64_t kSampleRow = 4096;

// What the rows drawn with one step share: the source width, the step, the fill and
// key rules, and whether source and target share memory. For keyed rows onto a target
// apart, the samples of the last such row (unkeyed): a row that samples the same source
// row at the same positions, as the rows of an enlargement do, draws from them again.
struct RowSampling {
    std::int32_t width;
    Step step;
    RowWalk walk;
    std::int32_t fill;
    bool keyed;
    std::uint8_t key;
    bool separate;
    Simd level;  // chosen once for the whole copy
    const SampleKernels& kernels;
    const std::uint8_t* source_end;  // the end of the source's pixel array
    KeyedRow keyed_row;
    RowCopy row_copy;
    // A step of one pixel samples each source pixel once, in order: onto a target apart,
    // the row is a copy of the source pixels (keyed where keyed).
    bool unit;
    const std::uint8_t* sampled_from = nullptr;  // null: no samples held
    std::uint32_t sampled_x8 = 0;
    std::int64_t sampled_count = 0;
    std::uint8_t samples[kSampleRow];
    // Rows apart that sample the same columns (every row of one zoom) share a plan of
    // their samples, made when the first of them is drawn; a run the level could not plan
    // is not tried again.
    bool planning = false;
    bool refused = false;
    std::uint32_t refused_x8 = 0;
    std::int64_t refused_first = 0, refused_end = 0;
    RowPlan plan;

    RowSampling(const Plane& source, std::int32_t step_value, std::int32_t fill_colour, std::int32_t key_value,
                bool no_shared_memory) noexcept
        : width(source.width), step(step_value), walk(static_cast<std::uint32_t>(step_value)), fill(fill_colour),
          keyed(key_value >= 0 && key_value <= 255), key(static_cast<std::uint8_t>(key_value)),
          separate(no_shared_memory), level(simd_level()), kernels(sample_kernels(level)),
          source_end(source.pixels + source.size_bytes()), keyed_row(keyed_row_kernels(level).row),
          row_copy(copy_kernels(level).row), unit(step_value == 256 && no_shared_memory)
    {
    }

    // Another step for the rows drawn from now on (no plan, no held samples: those serve
    // rows of one step).
    void set_step(std::int32_t step_value) noexcept
    {
        step = Step(step_value);
        walk = RowWalk(static_cast<std::uint32_t>(step_value));
        unit = step_value == 256 && separate;
        sampled_from = nullptr;
    }

    // Copies the samples of pixels [first, end) of walk `w` from source row `from` to `to`,
    // unkeyed.
    void sample(const std::uint8_t* from, const RowWalk& w, std::uint8_t* to, std::int64_t first,
                std::int64_t end) noexcept
    {
        const auto room = static_cast<std::size_t>(source_end - from);
        if (unit)
            row_copy(to + first, from + w.offset_at(first), static_cast<std::size_t>(end - first));
        else if (separate && !planned(from, w, to, first, end, room))
            kernels.row_apart(from, w, to, first, end, room);
        else if (!separate)
            kernels.row(from, w, to, first, end);
    }

    // Draws pixels [first, end) apart by the plan (made now if need be); false when there
    // is none for them.
    bool planned(const std::uint8_t* from, const RowWalk& w, std::uint8_t* to, std::int64_t first, std::int64_t end,
                 std::size_t room) noexcept
    {
        if (!planning)
            return false;
        if (!plan.covers(w, first, end)) {
            if (refused && refused_x8 == w.x8 && refused_first == first && refused_end == end)
                return false;
            if (!kernels.plan_row(plan, w, first, end)) {
                refused = true;
                refused_x8 = w.x8;
                refused_first = first;
                refused_end = end;
                return false;
            }
        }
        // The source's last row in memory may leave too little after a row's start.
        if (plan.reach > room)
            return false;
        kernels.planned_row(plan, from, to);
        const std::int64_t done = plan.first + 16 * plan.groups;
        if (done < end)
            kernels.row_apart(from, w, to, done, end, room);
        return true;
    }

    // The keyed samples of pixels [first, end) onto a target apart, piece by piece: taken
    // into `samples` (unless they are held already), then copied with the keyed row loop.
    void keyed_apart(const std::uint8_t* from, std::uint8_t* to, std::int64_t first, std::int64_t end) noexcept
    {
        const auto step_u = static_cast<std::uint32_t>(step.value());
        if (unit) {
            keyed_row(from + walk.offset_at(first), to + first, static_cast<std::size_t>(end - first), key);
            return;
        }
        for (std::int64_t n = first; n < end; n += kSampleRow) {
            const std::int64_t count = std::min(end - n, kSampleRow);
            const std::uint32_t x8 = walk.x8 + static_cast<std::uint32_t>(n) * step_u;
            if (from != sampled_from || x8 != sampled_x8 || count != sampled_count) {
                RowWalk run = walk;
                run.x8 = x8;
                sample(from, run, samples, 0, count);
                sampled_from = from;
                sampled_x8 = x8;
                sampled_count = count;
            }
            keyed_row(samples, to + n, static_cast<std::size_t>(count), key);
        }
    }
};

// Where a row of `count` pixels from position x8 samples the source: the span of pixels
// whose samples lie on it, or (spanned false) a walk that wraps around the int32 range and
// is tested pixel by pixel. The rows of one zoom share it. This and scaled_row() are
// inlined into both copies: a call a row costs the trapezoid's rows more than it saves.
struct RowSpan {
    bool spanned;
    Span on;
};

[[gnu::always_inline]] inline RowSpan row_span(const RowSampling& s, std::int32_t x8, std::int64_t count) noexcept
{
    const std::int32_t step = s.step.value();
    const Span all{0, count};
    const auto on_source = [&](std::int64_t n) {
        const std::int64_t sx = (x8 + n * step) >> 8;
        return sx >= 0 && sx < s.width;
    };
    const auto solve = [&] { return linear_span(x8, s.step, 0, std::int64_t{s.width} * 256 - 1, all); };
    RowSpan r{false, {}};
    r.spanned = walk_fits(x8, step, all) && inside_span(all, on_source, solve, r.on);
    return r;
}

// Draws `count` target pixels from `to` on, sampling source row `from` (null when the
// row lies off the source): pixel n samples column (x8 + n × step) >> 8, the sum
// wrapping as 32-bit values do; `span` is row_span() of x8 and count. Returns true when
// every pixel was written with no regard to what it held (no key, and a fill or no sample
// off the source), so that a row sampling the same source row may copy this one.
[[gnu::always_inline]] inline bool scaled_row(RowSampling& s, const std::uint8_t* from, std::int32_t x8,
                                              std::uint8_t* to, std::int64_t count, const RowSpan& span) noexcept
{
    if (from == nullptr) {
        if (s.fill >= 0)
            fill_columns(to, 0, count, s.fill);
        return false;
    }
    if (!span.spanned) {
        const std::int32_t step = s.step.value();
        for (std::int64_t n = 0; n < count; ++n) {
            const std::int32_t sx = asr(x8, 8);
            if (sx >= 0 && sx < s.width) {
                if (!s.keyed || from[sx] != s.key)
                    to[n] = from[sx];
            } else if (s.fill >= 0) {
                to[n] = static_cast<std::uint8_t>(s.fill);
            }
            x8 = wrap_add(x8, step);
        }
        return false;
    }

    // Left margin, image, right margin: the order in which the pixels are written.
    const Span on = span.on;
    if (s.fill >= 0)
        fill_columns(to, 0, on.lo, s.fill);
    s.walk.x8 = static_cast<std::uint32_t>(x8);
    if (s.keyed && s.separate)
        s.keyed_apart(from, to, on.lo, on.hi);
    else if (s.keyed)
        copy_samples_keyed(from, s.walk, to, on.lo, on.hi, s.key);
    else
        s.sample(from, s.walk, to, on.lo, on.hi);
    if (s.fill >= 0)
        fill_columns(to, on.hi, count, s.fill);
    return !s.keyed && (s.fill >= 0 || (on.lo == 0 && on.hi == count));
}

const std::uint8_t* source_row(const Plane& src, std::int32_t sy) noexcept
{
    return (sy >= 0 && sy < src.height) ? src.row(sy) : nullptr;
}

// A zoom at 1:1 onto a target apart (both steps one pixel, the rectangle's corner near
// enough to the origin that no position wraps): output pixel (c, v) samples source pixel
// (x + c, y + v), so the part on the source is the rectangle copy, keyed where keyed,
// and the rest takes the fill. Every pixel is written once and none is read after being
// written, so the order does not show.
void unit_zoom(const Plane& src, const screen::Screen& dst, const Visible& out, const CopyRect& r,
               std::int32_t fill, std::int32_t key) noexcept
{
    const Span cols = intersect(out.cols, {-std::int64_t{r.x}, std::int64_t{src.width} - r.x});
    const Span rows = intersect(out.rows, {-std::int64_t{r.y}, std::int64_t{src.height} - r.y});
    const bool covered = rows.lo == out.rows.lo && rows.hi == out.rows.hi && cols.lo == out.cols.lo &&
                         cols.hi == out.cols.hi;
    if (fill >= 0 && !covered) {
        for (std::int64_t v = out.rows.lo; v < out.rows.hi; ++v) {
            std::uint8_t* row = out.row(dst, v) - out.cols.lo;
            if (rows.empty() || cols.empty() || v < rows.lo || v >= rows.hi) {
                fill_columns(row, out.cols.lo, out.cols.hi, fill);
            } else {
                fill_columns(row, out.cols.lo, cols.lo, fill);
                fill_columns(row, cols.hi, out.cols.hi, fill);
            }
        }
    }
    if (rows.empty() || cols.empty())
        return;
    const auto c0 = static_cast<std::int32_t>(cols.lo), v0 = static_cast<std::int32_t>(rows.lo);
    keyed_copy(src, dst.plane,
               {r.x + c0, r.y + v0, dst.cursor.x + c0, dst.cursor.y + v0, static_cast<std::int32_t>(cols.hi - cols.lo),
                static_cast<std::int32_t>(rows.hi - rows.lo)},
               key);
}

}  // namespace

TransferOutcome zoomcopy(std::int32_t dw, std::int32_t dh, std::int32_t fill, std::int32_t key) noexcept
{
    const Selected p = selected_planes(true);
    // A zero size has no step to sample with; a negative one has no pixels.
    if (dw <= 0 || dh <= 0 || !p.outcome.ready())
        return p.outcome;
    const BlitState& s = state();
    const CopyRect& r = s.copy_rect;
    const std::int32_t hstep = wrap_div(wrap_mul(r.width, 256), dw);
    const std::int32_t vstep = wrap_div(wrap_mul(r.height, 256), dh);

    const Plane src = p.source.plane;
    const screen::Screen& dst = p.target;
    Visible out;
    if (!visible_part(dst, dw, dh, out))
        return p.outcome;

    const bool separate = !screen::share_bytes(src, dst.plane);
    constexpr std::int32_t kNoWrap = 1 << 22;  // corners whose positions times 256 stay far from wrapping
    if (hstep == 256 && vstep == 256 && separate && r.x > -kNoWrap && r.x < kNoWrap && r.y > -kNoWrap &&
        r.y < kNoWrap) {
        unit_zoom(src, dst, out, r, fill, key);
        return p.outcome;
    }
    const std::int32_t x8 = wrap_add(wrap_mul(r.x, 256), wrap_mul(static_cast<std::int32_t>(out.cols.lo), hstep));
    const std::int32_t y8 = wrap_mul(r.y, 256);
    const std::int64_t count = out.width();
    // Consecutive rows often sample the same source row (enlarging). A row that was
    // written whole can then be copied, unless drawing may have changed the source.
    RowSampling sampling(src, hstep, fill, key, separate);
    sampling.planning = separate && sampling.kernels.plan_row != nullptr;
    const RowSpan span = row_span(sampling, x8, count);
    const std::uint8_t* repeat_from = nullptr;
    const std::uint8_t* repeat_row = nullptr;
    const RowCopy copy = sampling.row_copy;
    for (std::int64_t v = out.rows.lo; v < out.rows.hi; ++v) {
        const std::int32_t sy = asr(wrap_add(y8, wrap_mul(static_cast<std::int32_t>(v), vstep)), 8);
        const std::uint8_t* from = source_row(src, sy);
        std::uint8_t* to = out.row(dst, v);
        if (from != nullptr && from == repeat_from) {
            copy(to, repeat_row, static_cast<std::size_t>(count));
            continue;
        }
        const bool whole = scaled_row(sampling, from, x8, to, count, span);
        repeat_from = (whole && separate) ? from : nullptr;
        repeat_row = to;
    }
    return p.outcome;
}

TransferOutcome polycopy(std::int32_t row_width, std::int32_t n, std::int32_t top, std::int32_t fill) noexcept
{
    const Selected p = selected_planes(true);
    if (n <= 0 || !p.outcome.ready())
        return p.outcome;
    const BlitState& s = state();
    const CopyRect& r = s.copy_rect;
    const std::int32_t vstep = wrap_div(wrap_mul(r.height, 256), n);
    const std::int32_t wstep = wrap_div(wrap_mul(wrap_sub(row_width, top) / 2, 256), n);

    const Plane src = p.source.plane;
    const screen::Screen& dst = p.target;
    Visible out;
    if (!visible_part(dst, row_width, n, out))
        return p.outcome;

    const bool separate = !screen::share_bytes(src, dst.plane);
    const std::int32_t cw0 = wrap_mul(top, 256);
    const std::int32_t y80 = wrap_mul(r.y, 256);
    const std::int32_t rect_x8 = wrap_mul(r.x, 256);
    const std::int32_t rect_w8 = wrap_mul(r.width, 256);
    // Each row has a step of its own; what else the rows share is set up once.
    RowSampling sampling(src, 0, fill, -1, separate);
    for (std::int64_t v = out.rows.lo; v < out.rows.hi; ++v) {
        const auto row = static_cast<std::int32_t>(v);
        const std::int32_t wr = asr(wrap_add(cw0, wrap_mul(row, wstep)), 8);
        if (wr < 1)
            continue;  // no image to stretch the row's pixels over: the row stays as it is
        const std::int32_t t = wrap_div(rect_w8, wr);
        const std::int32_t m = wrap_sub(row_width, wr) / 2;
        const std::int32_t x8 = wrap_add(wrap_sub(rect_x8, wrap_mul(m, t)), wrap_mul(static_cast<std::int32_t>(out.cols.lo), t));
        const std::int32_t sy = asr(wrap_add(y80, wrap_mul(row, vstep)), 8);
        sampling.set_step(t);
        scaled_row(sampling, source_row(src, sy), x8, out.row(dst, v), out.width(),
                   row_span(sampling, x8, out.width()));
    }
    return p.outcome;
}

}  // namespace quorvel::blit
