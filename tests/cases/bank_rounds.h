// bank_rounds.h -- randomised image bank rounds against a per-pixel model, run through the
// operations by name: natively and through the DLL under Wine. Each returns "" when every
// round matched, else a description of the first round that did not.
#pragma once

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/call_script.h"
#include "support/guarded_screen.h"

namespace quorvel::test {

namespace bank_rounds_detail {

// A slot image as the model sees it: pixels top row first, bytes_per_pixel bytes each.
struct Image {
    std::int32_t w = 0, h = 0;
    int bpp = 1;
    std::vector<std::uint8_t> bytes;
};

inline bool on(const GuardedScreen& s, std::int64_t x, std::int64_t y)
{
    return x >= 0 && y >= 0 && x < s.width() && y < s.height();
}

// What a capture of w × h pixels at (x, y) keeps: the screen's pixel, or 0 off the screen.
inline Image model_capture(const GuardedScreen& s, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)
{
    Image img{w, h, s.bytes_per_pixel(), {}};
    for (std::int32_t v = 0; v < h; ++v)
        for (std::int32_t u = 0; u < w; ++u)
            for (int c = 0; c < img.bpp; ++c)
                img.bytes.push_back(on(s, std::int64_t{x} + u, std::int64_t{y} + v)
                                        ? s.get(x + u, y + v, c)
                                        : std::uint8_t{0});
    return img;
}

// What a draw does: each pixel at its place, nothing off the screen; an image as large as
// the screen goes to (0, 0).
inline void model_put(GuardedScreen& s, const Image& img, std::int32_t x, std::int32_t y)
{
    if (img.w == s.width() && img.h == s.height())
        x = y = 0;
    for (std::int32_t v = 0; v < img.h; ++v)
        for (std::int32_t u = 0; u < img.w; ++u)
            if (on(s, std::int64_t{x} + u, std::int64_t{y} + v))
                for (int c = 0; c < img.bpp; ++c)
                    s.set(x + u, y + v, img.bytes[(static_cast<std::size_t>(v) * img.w + u) * img.bpp + c], c);
}

inline void copy_screen(const GuardedScreen& from, GuardedScreen& to)
{
    for (std::int32_t y = 0; y < from.height(); ++y)
        for (std::int32_t x = 0; x < from.width(); ++x)
            for (int c = 0; c < from.bytes_per_pixel(); ++c)
                to.set(x, y, from.get(x, y, c), c);
}

// Content with runs: each group of four pixels repeats the previous group's values, or,
// one time in `change`, takes new ones from a small set, so that equal neighbouring words
// occur often (runs of `change` groups on average).
inline void fill_with_runs(GuardedScreen& s, std::mt19937& rng, unsigned change = 4)
{
    std::uint8_t group[4] = {0, 0, 0, 0};
    for (std::int32_t y = 0; y < s.height(); ++y)
        for (std::int32_t x = 0; x < s.width(); x += 4) {
            if (rng() % change == 0)
                for (auto& g : group)
                    g = static_cast<std::uint8_t>(rng() % 3);
            for (std::int32_t k = 0; k < 4 && x + k < s.width(); ++k)
                s.set(x + k, y, group[k]);
        }
}

struct Rng {
    std::mt19937 gen;
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }
};

}  // namespace bank_rounds_detail

// chibi_Get (depth 1) or chibi_GetF (depth 3) of random areas of random screens (widths
// that need row padding, areas partly or wholly off the screen), drawn back with chibi_Put
// at the same and at other positions, onto screens of other sizes and of the slot's size.
inline std::string capture_round_trips(const Resolver& op, int depth, std::uint32_t seed, int rounds)
{
    using namespace bank_rounds_detail;
    const auto get = op(depth == 3 ? "chibi_GetF" : "chibi_Get");
    const auto put = op("chibi_Put");
    Rng rng{std::mt19937(seed)};
    for (int round = 0; round < rounds; ++round) {
        GuardedScreen src(rng.pick(1, 37), rng.pick(1, 11), depth);
        src.fill_random(static_cast<std::uint32_t>(round) + seed);
        const std::int32_t cx = rng.pick(-6, src.width() + 2), cy = rng.pick(-4, src.height() + 2);
        const std::int32_t w = rng.pick(1, 40), h = rng.pick(1, 13);
        src.set_cursor(cx, cy);
        get(src.slot(), 17, w, h);
        const std::int32_t sw = depth == 3 ? (4 * ((3 * w) / 4)) / 3 : (w / 4) * 4;
        if (sw < 1)
            continue;
        const Image img = model_capture(src, cx, cy, sw, h);

        // Three targets: the source's own size at the source position, a random size at a
        // random position, and exactly the slot's size at a random position.
        const std::int32_t sizes[3][2] = {{src.width(), src.height()}, {rng.pick(1, 45), rng.pick(1, 15)}, {sw, h}};
        for (int k = 0; k < 3; ++k) {
            GuardedScreen dst(sizes[k][0], sizes[k][1], depth), want(sizes[k][0], sizes[k][1], depth);
            dst.fill_random(static_cast<std::uint32_t>(round) * 7u + static_cast<std::uint32_t>(k));
            copy_screen(dst, want);
            const std::int32_t px = k == 0 ? cx : rng.pick(-8, dst.width() + 2);
            const std::int32_t py = k == 0 ? cy : rng.pick(-5, dst.height() + 2);
            dst.set_cursor(px, py);
            put(dst.slot(), 17, 0, 0);
            model_put(want, img, px, py);
            if (dst.packed() != want.packed() || !dst.guards_intact() || !src.guards_intact()) {
                std::ostringstream m;
                m << "round " << round << " target " << k << ": screen " << src.width() << "x" << src.height()
                  << " area " << w << "x" << h << " at " << cx << "," << cy << " drawn on " << dst.width() << "x"
                  << dst.height() << " at " << px << "," << py << (dst.guards_intact() ? "" : " (guards broken)");
                return m.str();
            }
        }
    }
    return "";
}

// Slots captured from screens with runs, drawn at random positions before and after
// chibi_Compress: both draws must give the same screen, and the first must match the model.
// Every other round takes a wide screen (rows of up to 400 pixels) whose runs are short or
// long (a few words to hundreds), and draws it whole on a wider screen half the time, so
// that pieces of every length end at and near row ends.
inline std::string compressed_equals_plain(const Resolver& op, std::uint32_t seed, int rounds)
{
    using namespace bank_rounds_detail;
    const auto get = op("chibi_Get");
    const auto put = op("chibi_Put");
    const auto compress = op("chibi_Compress");
    Rng rng{std::mt19937(seed)};
    for (int round = 0; round < rounds; ++round) {
        const bool wide = round % 2 == 1;
        GuardedScreen src(wide ? rng.pick(4, 400) : rng.pick(4, 70), rng.pick(1, 20));
        fill_with_runs(src, rng.gen, wide ? static_cast<unsigned>(rng.pick(1, 3) == 1 ? 60 : rng.pick(2, 12)) : 4);
        const std::int32_t w = 4 * rng.pick(1, src.width() / 4), h = rng.pick(1, src.height());
        const std::int32_t cx = rng.pick(0, src.width() - w), cy = rng.pick(0, src.height() - h);
        src.set_cursor(cx, cy);
        get(src.slot(), 33, w, h);
        const Image img = model_capture(src, cx, cy, w, h);

        const bool screen_sized = round % 5 == 0;
        const bool whole = wide && round % 4 == 1;  // on a wider screen, every pixel on it
        const std::int32_t dw = screen_sized ? w : (whole ? w + rng.pick(1, 40) : rng.pick(1, wide ? w + 40 : 80));
        const std::int32_t dh = screen_sized ? h : (whole ? h + rng.pick(0, 4) : rng.pick(1, 24));
        GuardedScreen plain(dw, dh), packed(dw, dh), want(dw, dh);
        plain.fill_random(static_cast<std::uint32_t>(round));
        copy_screen(plain, packed);
        copy_screen(plain, want);
        const std::int32_t px = whole ? rng.pick(0, dw - w) : rng.pick(-w - 2, dw + 2);
        const std::int32_t py = whole ? rng.pick(0, dh - h) : rng.pick(-h - 2, dh + 2);
        plain.set_cursor(px, py);
        packed.set_cursor(px, py);

        put(plain.slot(), 33, 0, 0);
        const std::int32_t size = -compress(33, 0, 0, 0);
        put(packed.slot(), 33, 0, 0);
        model_put(want, img, px, py);
        if (size < 8 || plain.packed() != want.packed() || packed.packed() != plain.packed() ||
            !plain.guards_intact() || !packed.guards_intact()) {
            std::ostringstream m;
            m << "round " << round << ": slot " << w << "x" << h << " compressed to " << size << " bytes, drawn on "
              << dw << "x" << dh << " at " << px << "," << py;
            return m.str();
        }
    }
    return "";
}

}  // namespace quorvel::test
