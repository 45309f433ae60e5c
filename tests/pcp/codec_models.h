// codec_models.h -- the PCP tests' plain models of the format (the encoder pixel by pixel,
// the decoder byte by byte) and the screens and images they run on.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "pcp/codec.h"
#include "screen/plane.h"
#include "support/guarded_screen.h"
#include "support/qvx_writer.h"

// In a namespace of their own: the tests that include them have helpers of the same names.
namespace quorvel::test::codec_models {

using pcp::Status;

inline screen::Plane plane_of(GuardedScreen& s) { return screen::host_plane(s.record(), 1); }

// Sets the area's pixels from text, rows top first: "1 2 3 / 4 5 6".
inline void paint(GuardedScreen& s, std::int32_t x0, std::int32_t y0, const std::string& rows)
{
    std::int32_t x = x0, y = y0;
    std::size_t i = 0;
    while (i < rows.size()) {
        if (rows[i] == ' ') {
            ++i;
        } else if (rows[i] == '/') {
            ++y;
            x = x0;
            ++i;
        } else {
            std::size_t end = i;
            while (end < rows.size() && rows[end] != ' ' && rows[end] != '/')
                ++end;
            s.set(x++, y, static_cast<std::uint8_t>(std::stoi(rows.substr(i, end - i))));
            i = end;
        }
    }
}

inline Bytes encode(GuardedScreen& s, screen::Point at, screen::Point ref, std::int32_t w, std::int32_t h,
                    std::int32_t mode)
{
    Bytes out(pcp::max_stream_bytes(w, h) + 1, 0xCC);
    const std::size_t n = pcp::pcp_encode({plane_of(s), at}, {plane_of(s), ref}, w, h, mode, out);
    EXPECT_EQ(out.back(), 0xCC) << "wrote past the largest stream";
    out.resize(n);
    return out;
}

// ---- plain models of the format ---------------------------------------------------------

// The encoder exactly as the format is defined: pixel by pixel, flushing on each change.
inline Bytes model_encode(const GuardedScreen& s, screen::Point at, screen::Point ref, std::int32_t w, std::int32_t h,
                   std::int32_t mode)
{
    static const char* const kTags[] = {"QV00", "QV01", "QV10", "QV11"};
    const int m = mode >= 0 && mode <= 2 ? mode : 3;
    const bool columns = m == 1 || m == 3, skip = m >= 2;
    Bytes out = pcp_stream(kTags[m], w, h, 0, {});
    std::size_t link = 16;
    const auto put24 = [&out](std::size_t at_, std::size_t v) {
        for (int i = 0; i < 3; ++i)
            out[at_ + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const auto push24 = [&out](std::size_t v) {
        for (int i = 0; i < 3; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const std::int64_t total = std::int64_t{w} * h;
    const auto pixel = [&](screen::Point o, std::int64_t n) {
        const auto x = static_cast<std::int32_t>(columns ? n / h : n % w);
        const auto y = static_cast<std::int32_t>(columns ? n % h : n / w);
        return s.get(o.x + x, o.y + y);
    };
    if (!skip) {
        std::uint8_t cur = pixel(at, 0);
        std::size_t count = 1;
        const auto flush = [&] {
            if (count > 7) {
                put24(link, out.size());
                out.push_back(cur);
                push24(count);
                link = out.size();
                push24(0);
            } else {
                out.insert(out.end(), count, cur);
            }
        };
        for (std::int64_t n = 1; n < total; ++n) {
            if (pixel(at, n) == cur) {
                ++count;
            } else {
                flush();
                cur = pixel(at, n);
                count = 1;
            }
        }
        flush();
    } else {
        std::size_t count = 0;
        const auto flush = [&](std::int64_t n) {
            if (count > 6) {
                put24(link, out.size());
                push24(count);
                link = out.size();
                push24(0);
            } else {
                for (std::int64_t k = n - static_cast<std::int64_t>(count); k < n; ++k)
                    out.push_back(pixel(at, k));
            }
        };
        for (std::int64_t n = 0; n < total; ++n) {
            if (pixel(at, n) == pixel(ref, n)) {
                ++count;
            } else {
                flush(n);
                out.push_back(pixel(at, n));
                count = 0;
            }
        }
        flush(total);
    }
    put24(link, 0);
    const auto size = static_cast<std::uint32_t>(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
    return out;
}

// The decoder as the format is defined, byte by byte, with the checks spelled out, onto
// a copy of the screen; the copy is kept only when the stream is sound.
inline Status model_decode(GuardedScreen& s, screen::Point at, const Bytes& b)
{
    if (b.size() < 19)
        return Status::short_header;
    const auto u32 = [&b](std::size_t i) {
        return static_cast<std::uint32_t>(b[i]) | (static_cast<std::uint32_t>(b[i + 1]) << 8) |
               (static_cast<std::uint32_t>(b[i + 2]) << 16) | (static_cast<std::uint32_t>(b[i + 3]) << 24);
    };
    const auto u24 = [&b](std::size_t i) {
        return static_cast<std::size_t>(b[i]) | (static_cast<std::size_t>(b[i + 1]) << 8) |
               (static_cast<std::size_t>(b[i + 2]) << 16);
    };
    const std::string tag(b.begin(), b.begin() + 4);
    if (tag != "QV00" && tag != "QV01" && tag != "QV10" && tag != "QV11")
        return Status::unknown_tag;
    const auto w = static_cast<std::int32_t>(u32(8)), h = static_cast<std::int32_t>(u32(12));
    if (w < 1 || h < 1)
        return Status::bad_size;
    if (std::int64_t{w} * h > pcp::kMaxPixels)
        return Status::too_large;
    const bool fill = tag[2] == '0', columns = tag[3] == '1';
    std::vector<std::pair<std::int64_t, std::int64_t>> writes;  // (pixel, value)
    const std::size_t total = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::size_t n = 0, pos = 19, holder = 0, next = u24(16);
    while (n < total) {
        if (next != 0 && next < pos)
            return next > holder ? Status::chain_inside_item : Status::chain_backwards;
        if (pos == next) {
            const std::size_t bytes = fill ? 7 : 6;
            if (pos + bytes > b.size())
                return Status::truncated;
            const std::size_t len = fill ? u24(pos + 1) : u24(pos);
            if (len > total - n)
                return Status::run_overrun;
            for (std::size_t k = 0; k < len && fill; ++k)
                writes.emplace_back(n + k, b[pos]);
            n += len;
            holder = pos;
            next = fill ? u24(pos + 4) : u24(pos + 3);
            pos += bytes;
        } else {
            if (pos >= b.size())
                return Status::truncated;
            writes.emplace_back(n++, b[pos++]);
        }
    }
    for (const auto& [p, v] : writes) {
        const std::int64_t x = at.x + (columns ? p / h : p % w);
        const std::int64_t y = at.y + (columns ? p % h : p / w);
        if (x >= 0 && y >= 0 && x < s.width() && y < s.height())
            s.set(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::uint8_t>(v));
    }
    return Status::ok;
}

// ---- images the round trips run over -----------------------------------------------------

enum class Image { flat, gradient, noise, sprites };

inline void fill_image(GuardedScreen& s, Image kind, std::mt19937& rng)
{
    const std::int32_t w = s.width(), h = s.height();
    std::uniform_int_distribution<int> byte(0, 255);
    switch (kind) {
    case Image::flat:
        s.fill(static_cast<std::uint8_t>(byte(rng)));
        break;
    case Image::gradient:
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x)
                s.set(x, y, static_cast<std::uint8_t>((x / 9 + y / 5) & 0xFF));
        break;
    case Image::noise:
        s.fill_random(static_cast<std::uint32_t>(rng()));
        break;
    case Image::sprites:
        s.fill(0);
        for (int k = 0; k < 12; ++k) {
            const int cx = byte(rng) % w, cy = byte(rng) % h, r = 1 + byte(rng) % 9;
            const auto v = static_cast<std::uint8_t>(byte(rng));
            for (std::int32_t y = std::max(0, cy - r); y < std::min(h, cy + r); ++y)
                for (std::int32_t x = std::max(0, cx - r); x < std::min(w, cx + r); ++x)
                    s.set(x, y, (x + y) % 5 == 0 ? static_cast<std::uint8_t>(v + 1) : v);
        }
        break;
    }
}

}  // namespace quorvel::test::codec_models
