// encode.cpp -- the PCP encoder: scans an area in one of the four layouts and writes its
// stream (stream.cpp describes the bytes).
#include "pcp/codec.h"

#include <cstring>

#include "common/byte_cursor.h"
#include "common/simd.h"
#include "pcp/codec_detail.h"

namespace quorvel::pcp {

using namespace detail;

namespace {

// Writes a stream into a buffer known to hold W*H + 19 bytes: every record stands for more
// pixels than it takes bytes, so no write below needs a bounds test.
class Writer {
public:
    explicit Writer(std::uint8_t* out) noexcept : out_(out) {}

    void literals(const std::uint8_t* p, std::size_t n) noexcept
    {
        if (n == 0)
            return;
        std::memcpy(out_ + q_, p, n);
        q_ += n;
    }
    void repeat(std::uint8_t v, std::size_t n) noexcept
    {
        if (n == 0)
            return;
        std::memset(out_ + q_, v, n);
        q_ += n;
    }
    void fill_record(std::uint8_t v, std::size_t length) noexcept
    {
        link_to_here();
        out_[q_] = v;
        store_u24le(out_ + q_ + 1, static_cast<std::uint32_t>(length));
        link_ = q_ + 4;
        q_ += kFillRecordBytes;
    }
    void skip_record(std::size_t length) noexcept
    {
        link_to_here();
        store_u24le(out_ + q_, static_cast<std::uint32_t>(length));
        link_ = q_ + 3;
        q_ += kSkipRecordBytes;
    }
    // Ends the chain and writes the length field; returns the stream's length.
    std::size_t finish() noexcept
    {
        store_u24le(out_ + link_, 0);
        store_u32le(out_ + 4, static_cast<std::uint32_t>(q_));
        return q_;
    }

private:
    void link_to_here() noexcept { store_u24le(out_ + link_, static_cast<std::uint32_t>(q_)); }

    std::uint8_t* out_;
    std::size_t q_ = kHeaderBytes;
    std::size_t link_ = 16;  // the field that the next record's offset goes into
};

// Fill layouts. The scan arrives as segments (rows, or gathered columns); the run still
// open at a segment's end is carried into the next one. Its pixels all hold `value_`, so
// if it stays short they can be written as literals without looking back.
template <bool kSse2>
class FillScan {
public:
    explicit FillScan(Writer& w) noexcept : w_(w) {}

    void feed(const std::uint8_t* s, std::size_t len) noexcept
    {
        std::size_t pos = 0;
        if (run_ > 0) {
            const std::size_t k = value_prefix<kSse2>(s, len, value_);
            run_ += k;
            if (k == len)
                return;
            close();
            pos = k;
        }
        // Here a new run begins at pos.
        while (pos < len) {
            // Runs often follow one another directly: eight equal bytes at pos need no search.
            const std::size_t t = starts_fill_run(s + pos, len - pos) ? pos : find_seven_equal<kSse2>(s, s + 1, pos, len - 1);
            if (t == kNone) {
                // No run of 8 inside the segment: the last run (shorter than 8) stays open.
                std::size_t u = len - 1;
                while (u > pos && s[u - 1] == s[len - 1])
                    --u;
                w_.literals(s + pos, u - pos);
                value_ = s[len - 1];
                run_ = len - u;
                return;
            }
            // Every run in [pos, t) is shorter than 8, and the one at t begins there.
            w_.literals(s + pos, t - pos);
            const std::size_t e = t + 8 + value_prefix<kSse2>(s + t + 8, len - t - 8, s[t]);
            value_ = s[t];
            run_ = e - t;
            if (e == len)
                return;
            close();
            pos = e;
        }
    }

    void finish() noexcept { close(); }

private:
    void close() noexcept
    {
        if (run_ >= kMinFillRun)
            w_.fill_record(value_, run_);
        else
            w_.repeat(value_, run_);
        run_ = 0;
    }

    Writer& w_;
    std::uint8_t value_ = 0;
    std::size_t run_ = 0;
};

// Skip layouts: runs of pixels equal to the reference. An open run shorter than 7 keeps
// its pixels' own values, which become literals if it ends short.
template <bool kSse2>
class SkipScan {
public:
    explicit SkipScan(Writer& w) noexcept : w_(w) {}

    void feed(const std::uint8_t* a, const std::uint8_t* r, std::size_t len) noexcept
    {
        std::size_t pos = 0;
        if (run_ > 0) {
            const std::size_t k = equal_prefix<kSse2>(a, r, len);
            hold(a, k);
            if (k == len)
                return;
            close();
            pos = k;
        }
        while (pos < len) {
            const std::size_t t = find_seven_equal<kSse2>(a, r, pos, len);
            if (t == kNone) {
                std::size_t u = len;
                while (u > pos && a[u - 1] == r[u - 1])
                    --u;
                w_.literals(a + pos, u - pos);
                hold(a + u, len - u);
                return;
            }
            w_.literals(a + pos, t - pos);
            const std::size_t e = t + 7 + equal_prefix<kSse2>(a + t + 7, r + t + 7, len - t - 7);
            run_ = e - t;
            if (e == len)
                return;
            close();
            pos = e;
        }
    }

    void finish() noexcept { close(); }

private:
    void hold(const std::uint8_t* a, std::size_t n) noexcept
    {
        if (run_ + n < kMinSkipRun)
            std::memcpy(held_ + run_, a, n);
        run_ += n;
    }
    void close() noexcept
    {
        if (run_ >= kMinSkipRun)
            w_.skip_record(run_);
        else
            w_.literals(held_, run_);
        run_ = 0;
    }

    Writer& w_;
    std::uint8_t held_[kMinSkipRun - 1] = {};
    std::size_t run_ = 0;
};

// Column scans gather columns into a small buffer, so that the scanners see long
// contiguous segments: as many whole columns as fit, or pieces of one tall column.
constexpr std::size_t kGatherBytes = 8192;

template <bool kSse2>
void gather_columns(const AreaView& v, std::int32_t x, std::int32_t count, std::int32_t y0, std::int32_t rows,
                    std::uint8_t* buf) noexcept
{
    transpose_block<kSse2>(v.plane.at(v.at.x + x, v.at.y + y0), nullptr, down(v.plane), buf, rows,
                           static_cast<std::size_t>(rows), static_cast<std::size_t>(count));
}

// Calls feed(area segment, reference segment, length) for the area in column scan order.
template <bool kSse2, typename Feed>
void scan_columns(const AreaView& area, const AreaView* reference, std::int32_t w, std::int32_t h, Feed feed) noexcept
{
    std::uint8_t a[kGatherBytes];
    std::uint8_t r[kGatherBytes];
    const std::int32_t rows = static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(h), kGatherBytes));
    std::int32_t per = static_cast<std::int32_t>(kGatherBytes / static_cast<std::size_t>(rows));
    if (per >= 16)
        per -= per % 16;  // whole transpose tiles
    for (std::int32_t x = 0; x < w; x += per) {
        const std::int32_t count = std::min(per, w - x);
        for (std::int32_t y0 = 0; y0 < h; y0 += rows) {
            const std::int32_t n = std::min(rows, h - y0);
            gather_columns<kSse2>(area, x, count, y0, n, a);
            if (reference != nullptr)
                gather_columns<kSse2>(*reference, x, count, y0, n, r);
            feed(a, r, static_cast<std::size_t>(count) * static_cast<std::size_t>(n));
        }
    }
}

// The items of an area in a layout, written through `writer`; returns the stream's length.
template <bool kSse2>
std::size_t encode_items(const AreaView& area, const AreaView& reference, std::int32_t w, std::int32_t h, Layout layout,
                         Writer& writer) noexcept
{
    const auto row_length = static_cast<std::size_t>(w);

    if (is_fill(layout)) {
        FillScan<kSse2> scan(writer);
        if (is_columns(layout)) {
            scan_columns<kSse2>(area, nullptr, w, h,
                                [&scan](const std::uint8_t* a, const std::uint8_t*, std::size_t n) { scan.feed(a, n); });
        } else {
            for (std::int32_t y = 0; y < h; ++y)
                scan.feed(area.plane.at(area.at.x, area.at.y + y), row_length);
        }
        scan.finish();
    } else {
        SkipScan<kSse2> scan(writer);
        if (is_columns(layout)) {
            scan_columns<kSse2>(area, &reference, w, h,
                                [&scan](const std::uint8_t* a, const std::uint8_t* r, std::size_t n) {
                                    scan.feed(a, r, n);
                                });
        } else {
            for (std::int32_t y = 0; y < h; ++y)
                scan.feed(area.plane.at(area.at.x, area.at.y + y),
                          reference.plane.at(reference.at.x, reference.at.y + y), row_length);
        }
        scan.finish();
    }
    return writer.finish();
}

}  // namespace

std::size_t pcp_encode(const AreaView& area, const AreaView& reference, std::int32_t w, std::int32_t h,
                       std::int32_t mode, std::span<std::uint8_t> out) noexcept
{
    const std::size_t most = max_stream_bytes(w, h);
    if (most == 0 || out.size() < most || !area_on_plane(area, w, h))
        return 0;
    const Layout layout = layout_of_mode(mode);
    if (!is_fill(layout) && !area_on_plane(reference, w, h))
        return 0;

    static constexpr std::uint32_t kTags[] = {kTagRowsFill, kTagColumnsFill, kTagRowsSkip, kTagColumnsSkip};
    std::uint8_t* o = out.data();
    store_u32le(o, kTags[static_cast<int>(layout)]);
    store_u32le(o + 8, static_cast<std::uint32_t>(w));
    store_u32le(o + 12, static_cast<std::uint32_t>(h));
    Writer writer(o);
    return simd_level() >= Simd::Sse2 ? encode_items<true>(area, reference, w, h, layout, writer)
                                      : encode_items<false>(area, reference, w, h, layout, writer);
}

}  // namespace quorvel::pcp
