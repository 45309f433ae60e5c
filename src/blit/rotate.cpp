// rotate.cpp -- the rotated copy and its three setters.
//
// The turn is worked out once per call: two table look-ups give the rectangle's turned
// corners, and from them the fixed-point steps of the source position per output column
// and per output row. Each output row then walks the source along a straight line. Only
// rows and columns on the target are visited (their start positions multiplied out, which
// wraps exactly as stepping does), and along a row the columns whose sample lies in the
// window are found once (span.h), so the inner loop (sample_copy.h) only steps, shifts,
// forms one address per sample with a multiply-add and copies. A row whose walk would
// wrap around the int32 range is drawn pixel by pixel with the window test on every
// sample.
#include "blit/rotate.h"

#include <array>
#include <cstddef>

#include "blit/sample_copy.h"
#include "blit/span.h"
#include "blit/state.h"
#include "common/simd.h"
#include "common/wrap.h"
#include "screen/plane.h"

namespace quorvel::blit {

// clang-format off
constexpr std::array<std::int32_t, 256> SIN256 = {
       0,    6,   12,   18,   25,   31,   37,   43,   49,   56,   62,   68,   74,   80,   86,   92,
      97,  103,  109,  115,  120,  126,  131,  136,  142,  147,  152,  157,  162,  167,  171,  176,
     181,  185,  189,  193,  197,  201,  205,  209,  212,  216,  219,  222,  225,  228,  231,  234,
     236,  238,  241,  243,  244,  246,  248,  249,  251,  252,  253,  254,  254,  255,  255,  255,
     256,  255,  255,  255,  254,  254,  253,  252,  251,  249,  248,  246,  244,  243,  241,  238,
     236,  234,  231,  228,  225,  222,  219,  216,  212,  209,  205,  201,  197,  193,  189,  185,
     181,  176,  171,  167,  162,  157,  152,  147,  142,  136,  131,  126,  120,  115,  109,  103,
      97,   92,   86,   80,   74,   68,   62,   56,   49,   43,   37,   31,   25,   18,   12,    6,
       0,   -6,  -12,  -18,  -25,  -31,  -37,  -43,  -49,  -56,  -62,  -68,  -74,  -80,  -86,  -92,
     -97, -103, -109, -115, -120, -126, -131, -136, -142, -147, -152, -157, -162, -167, -171, -176,
    -181, -185, -189, -193, -197, -201, -205, -209, -212, -216, -219, -222, -225, -228, -231, -234,
    -236, -238, -241, -243, -244, -246, -248, -249, -251, -252, -253, -254, -254, -255, -255, -255,
    -256, -255, -255, -255, -254, -254, -253, -252, -251, -249, -248, -246, -244, -243, -241, -238,
    -236, -234, -231, -228, -225, -222, -219, -216, -212, -209, -205, -201, -197, -193, -189, -185,
    -181, -176, -171, -167, -162, -157, -152, -147, -142, -136, -131, -126, -120, -115, -109, -103,
     -97,  -92,  -86,  -80,  -74,  -68,  -62,  -56,  -49,  -43,  -37,  -31,  -25,  -18,  -12,   -6,
};

// clang-format on

namespace {

// −cos is the sine a quarter turn on, negated; truncation toward zero keeps the sign's
// symmetry, so the truncated values follow the same way.
constexpr std::array<std::int32_t, 256> negated_cosines() noexcept
{
    std::array<std::int32_t, 256> t{};
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = -SIN256[(i + 64) & 255];
    return t;
}

}  // namespace

constexpr std::array<std::int32_t, 256> NEGCOS256 = negated_cosines();

namespace {

using screen::Plane;

struct Turned {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The source pixels sampling may read: [x0, x1) × [y0, y1), already cut to the source.
struct Window {
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool contains(std::int64_t x, std::int64_t y) const noexcept { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

Window sampling_window(const RotationState& rs, const Plane& src) noexcept
{
    if (rs.clip_x < 0)
        return {0, 0, std::int64_t{src.width} - 1, std::int64_t{src.height} - 1};
    // An explicit window is trusted for nothing: what lies off the source is cut away.
    Window w{rs.clip_x, rs.clip_y, std::int64_t{rs.clip_x} + rs.clip_width, std::int64_t{rs.clip_y} + rs.clip_height};
    w.x0 = std::max<std::int64_t>(w.x0, 0);
    w.y0 = std::max<std::int64_t>(w.y0, 0);
    w.x1 = std::min<std::int64_t>(w.x1, src.width);
    w.y1 = std::min<std::int64_t>(w.y1, src.height);
    return w;
}

// A step per output column or row: the turned edge plus one pixel, over the count.
std::int32_t edge_step(std::int32_t from, std::int32_t to, std::int32_t count) noexcept
{
    return wrap_div(wrap_add(wrap_mul(wrap_sub(to, from), 256), 256), count);
}

// What the rows of one call share: the source and its window, the steps per output
// column, the fill and key rules, and whether source and target share memory.
struct Turn {
    Plane src;
    Window win;
    Step x_step;
    Step y_step;
    PlaneWalk walk;
    // The fast path works out sample offsets with 16-bit multiplies: screens up to 32767
    // bytes wide and 32768 rows high, which is every screen the host makes.
    bool small_plane;
    std::int32_t fill;
    bool keyed;
    std::uint8_t key;
    bool separate;
    // The window on positions times 256: position (px, py) samples inside it exactly when
    // x_low <= px <= x_high and y_low <= py <= y_high.
    double x_low, x_high, y_low, y_high;
    std::size_t room;  // the bytes of the source from its bottom row on
    const SampleKernels& kernels;  // chosen once for the whole copy

    Turn(const Plane& source, const Window& window, std::int32_t step_x, std::int32_t step_y, std::int32_t fill_colour,
         std::int32_t key_value, bool no_shared_memory) noexcept
        : src(source), win(window), x_step(step_x), y_step(step_y),
          walk(static_cast<std::uint32_t>(step_x), 0u - static_cast<std::uint32_t>(step_y),
               static_cast<std::uint32_t>(source.stride)),
          small_plane(source.stride < 32768 && source.height <= 32768), fill(fill_colour),
          keyed(key_value >= 0 && key_value <= 255), key(static_cast<std::uint8_t>(key_value)),
          separate(no_shared_memory), x_low(256.0 * static_cast<double>(window.x0)),
          x_high(256.0 * static_cast<double>(window.x1) - 1.0), y_low(256.0 * static_cast<double>(window.y0)),
          y_high(256.0 * static_cast<double>(window.y1) - 1.0), room(source.size_bytes()),
          kernels(sample_kernels(simd_level()))
    {
    }
};

// Copies the samples of pixels [in.lo, in.hi) of a row, all inside the window: apart, or
// in the plain order where source and target share memory.
void copy_window_samples(const Turn& turn, std::uint8_t* to, Span in) noexcept
{
    const std::uint8_t* base = turn.src.pixels;
    if (turn.separate && turn.keyed)
        turn.kernels.plane_apart_keyed(base, turn.walk, to, in.lo, in.hi, turn.room, turn.key);
    else if (turn.separate)
        turn.kernels.plane_apart(base, turn.walk, to, in.lo, in.hi, turn.room);
    else if (turn.keyed)
        copy_samples_keyed(base, turn.walk, to, in.lo, in.hi, turn.key);
    else
        turn.kernels.plane(base, turn.walk, to, in.lo, in.hi);
}

// Draws `count` target pixels from `to` on; pixel n samples the source at
// (x8 + n × x step, y8 + n × y step) >> 8, the sums wrapping as 32-bit values do.
void rotated_row(Turn& turn, std::int32_t x8, std::int32_t y8, std::uint8_t* to, std::int64_t count) noexcept
{
    const Window& win = turn.win;
    const std::int32_t x_step = turn.x_step.value(), y_step = turn.y_step.value();
    const Span all{0, count};
    // Positions in double precision, exact here (below 2^53): a 32-bit build would work
    // them in 64-bit integers, at three multiplications each. Pixel numbers are below 2^31.
    const double xf = x8, yf = y8, xs = x_step, ys = y_step;
    const auto at = [](std::int64_t n) { return static_cast<double>(static_cast<std::int32_t>(n)); };
    const auto sample_in = [&](std::int64_t n) {
        const double px = xf + at(n) * xs, py = yf + at(n) * ys;
        return px >= turn.x_low && px <= turn.x_high && py >= turn.y_low && py <= turn.y_high;
    };
    const auto solve = [&] {
        return intersect(linear_span(x8, turn.x_step, win.x0 * 256, win.x1 * 256 - 1, all),
                         linear_span(y8, turn.y_step, win.y0 * 256, win.y1 * 256 - 1, all));
    };
    // The walk stays in the int32 range when its last position does (the first does).
    constexpr double kLow = -2147483648.0, kHigh = 2147483647.0;
    const double x_last = xf + at(count - 1) * xs, y_last = yf + at(count - 1) * ys;
    const bool fits = x_last >= kLow && x_last <= kHigh && y_last >= kLow && y_last <= kHigh;
    Span in;
    if (!turn.small_plane || !fits || !inside_span(all, sample_in, solve, in)) {
        for (std::int64_t n = 0; n < count; ++n) {
            const std::int32_t sx = asr(x8, 8), sy = asr(y8, 8);
            if (win.contains(sx, sy)) {
                const std::uint8_t v = turn.src.row(sy)[sx];
                if (!turn.keyed || v != turn.key)
                    to[n] = v;
            } else if (turn.fill >= 0) {
                to[n] = static_cast<std::uint8_t>(turn.fill);
            }
            x8 = wrap_add(x8, x_step);
            y8 = wrap_add(y8, y_step);
        }
        return;
    }

    // Before the window, inside it, after it: the order in which the pixels are written.
    if (turn.fill >= 0)
        fill_columns(to, 0, in.lo, turn.fill);
    // Rows counted from the bottom: row (up8 >> 8) from the bottom is row (y8 >> 8) from the top.
    turn.walk.x8 = static_cast<std::uint32_t>(x8);
    turn.walk.up8 = static_cast<std::uint32_t>(turn.src.height) * 256u - 1u - static_cast<std::uint32_t>(y8);
    copy_window_samples(turn, to, in);
    if (turn.fill >= 0)
        fill_columns(to, in.hi, count, turn.fill);
}

}  // namespace

void rotset(std::int32_t centre_x, std::int32_t centre_y, std::int32_t angle) noexcept
{
    RotationState& rs = state().rotation;
    rs.centre_x = centre_x;
    rs.centre_y = centre_y;
    rs.angle = angle & 255;
}

void rotpos(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) noexcept
{
    RotationState& rs = state().rotation;
    rs.rect_x = x;
    rs.rect_y = y;
    rs.rect_width = width;
    rs.rect_height = height;
}

void rotclip(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) noexcept
{
    RotationState& rs = state().rotation;
    rs.clip_x = x;
    rs.clip_y = y;
    rs.clip_width = width;
    rs.clip_height = height;
}

TransferOutcome rotcopy(std::int32_t dw, std::int32_t dh, std::int32_t fill, std::int32_t key) noexcept
{
    const Selected p = selected_planes(true);
    BlitState& s = state();
    RotationState& rs = s.rotation;

    // The centre relative to the rectangle, each axis by itself.
    const std::int32_t ox = rs.centre_x < 0 ? rs.rect_width / 2 : wrap_sub(rs.centre_x, rs.rect_x);
    const std::int32_t oy = rs.centre_y < 0 ? rs.rect_height / 2 : wrap_sub(rs.centre_y, rs.rect_y);
    const std::int32_t sn = SIN256[rs.angle & 255], cs = NEGCOS256[rs.angle & 255];
    const auto turned = [&](std::int32_t px, std::int32_t py) {
        return Turned{wrap_add(asr(wrap_sub(wrap_mul(cs, px), wrap_mul(sn, py)), 8), ox),
                      wrap_add(asr(wrap_add(wrap_mul(cs, py), wrap_mul(sn, px)), 8), oy)};
    };
    const Turned a = turned(wrap_neg(ox), wrap_neg(oy));
    const Turned b = turned(wrap_sub(rs.rect_width, ox), wrap_neg(oy));
    const Turned d = turned(wrap_neg(ox), wrap_sub(rs.rect_height, oy));

    const Plane src = p.source.plane;
    const Window win = sampling_window(rs, src);
    // Every call, whatever it draws, leaves the centre on the window's first corner.
    rs.centre_x = rs.clip_x < 0 ? 0 : rs.clip_x;
    rs.centre_y = rs.clip_x < 0 ? 0 : rs.clip_y;
    // A zero size has no step to walk with; a negative one has no pixels.
    if (dw <= 0 || dh <= 0 || !p.outcome.ready())
        return p.outcome;
    const std::int32_t step_xx = edge_step(a.x, b.x, dw), step_yx = edge_step(a.y, b.y, dw);
    const std::int32_t step_xy = edge_step(a.x, d.x, dh), step_yy = edge_step(a.y, d.y, dh);

    const screen::Screen& dst = p.target;
    Visible out;
    if (!visible_part(dst, dw, dh, out))
        return p.outcome;

    const std::int32_t rx = wrap_mul(wrap_add(a.x, rs.rect_x), 256);
    const std::int32_t ry = wrap_mul(wrap_add(a.y, rs.rect_y), 256);
    // The position advances before each sample: the first visible column samples one step
    // further along the row than its number.
    const auto advance = static_cast<std::int32_t>(out.cols.lo + 1);
    Turn turn(src, win, step_xx, step_yx, fill, key, !screen::share_bytes(src, dst.plane));
    for (std::int64_t v = out.rows.lo; v < out.rows.hi; ++v) {
        const auto row = static_cast<std::int32_t>(v);
        const std::int32_t x8 = wrap_add(wrap_add(rx, wrap_mul(row, step_xy)), wrap_mul(advance, step_xx));
        const std::int32_t y8 = wrap_add(wrap_add(ry, wrap_mul(row, step_yy)), wrap_mul(advance, step_yx));
        rotated_row(turn, x8, y8, out.row(dst, v), out.width());
    }
    return p.outcome;
}

}  // namespace quorvel::blit
