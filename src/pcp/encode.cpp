// encode.cpp -- the PCP encoder: scans an area in one of the four layouts and writes its
// stream (stream.cpp describes the bytes).
#include "pcp/codec.h"

#include <cstring>

#include "common/byte_cursor.h"
#include "common/simd.h"
#include "pcp/codec_detail.h"
#include "pcp/levels.h"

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

// The scan arrives as segments (rows, or gathered columns) of the area and, for the skip
// layouts, of the reference; the run still open at a segment's end is carried into the
// next one. A run kind says which pixels continue a run and what a short run becomes:
//
// Fill runs: pixels equal to the run's value. An open run's pixels all hold that value,
// so if it stays short they can be written as literals without looking back.
template <class Level>
struct FillRuns {
    static constexpr std::size_t kMin = kMinFillRun;
    static constexpr bool kReference = false;

    // The pixels from a[from] on (before a[len]) that continue the run.
    std::size_t extend(const std::uint8_t* a, const std::uint8_t*, std::size_t from, std::size_t len) const noexcept
    {
        return Level::value_prefix(a + from, len - from, value);
    }
    // The first t >= pos where kMin pixels make a run, or kNone.
    std::size_t find(const std::uint8_t* a, const std::uint8_t*, std::size_t pos, std::size_t len) const noexcept
    {
        // Runs often follow one another directly: eight equal bytes at pos need no search.
        return starts_fill_run(a + pos, len - pos) ? pos : find_seven_equal<Level>(a, a + 1, pos, len - 1);
    }
    void begin(const std::uint8_t* a, const std::uint8_t*, std::size_t t) noexcept { value = a[t]; }
    // Where the run left open at the segment's end (shorter than kMin, at least one pixel) begins.
    std::size_t open_tail(const std::uint8_t* a, const std::uint8_t*, std::size_t pos, std::size_t len) noexcept
    {
        std::size_t u = len - 1;
        while (u > pos && a[u - 1] == a[len - 1])
            --u;
        value = a[len - 1];
        return u;
    }
    void hold(const std::uint8_t*, std::size_t, std::size_t) noexcept {}
    void close(Writer& w, std::size_t run) const noexcept
    {
        if (run >= kMin)
            w.fill_record(value, run);
        else
            w.repeat(value, run);
    }

    std::uint8_t value = 0;
};

// Skip runs: pixels equal to the reference. An open run shorter than kMin keeps its
// pixels' own values, which become literals if it ends short.
template <class Level>
struct SkipRuns {
    static constexpr std::size_t kMin = kMinSkipRun;
    static constexpr bool kReference = true;

    std::size_t extend(const std::uint8_t* a, const std::uint8_t* r, std::size_t from, std::size_t len) const noexcept
    {
        return Level::equal_prefix(a + from, r + from, len - from);
    }
    std::size_t find(const std::uint8_t* a, const std::uint8_t* r, std::size_t pos, std::size_t len) const noexcept
    {
        return find_seven_equal<Level>(a, r, pos, len);
    }
    void begin(const std::uint8_t*, const std::uint8_t*, std::size_t) noexcept {}
    // Where the run left open at the segment's end (possibly empty) begins.
    std::size_t open_tail(const std::uint8_t* a, const std::uint8_t* r, std::size_t pos, std::size_t len) const noexcept
    {
        std::size_t u = len;
        while (u > pos && a[u - 1] == r[u - 1])
            --u;
        return u;
    }
    // The n pixels at a join an open run of `run`.
    void hold(const std::uint8_t* a, std::size_t run, std::size_t n) noexcept
    {
        if (run + n < kMin)
            std::memcpy(held + run, a, n);
    }
    void close(Writer& w, std::size_t run) const noexcept
    {
        if (run >= kMin)
            w.skip_record(run);
        else
            w.literals(held, run);
    }

    std::uint8_t held[kMinSkipRun - 1] = {};
};

// The one scan over segments, for either kind of run.
template <class Runs>
class RunScan {
public:
    explicit RunScan(Writer& w) noexcept : w_(w) {}

    // The next `len` pixels of the scan at a (and their reference pixels at r, which the
    // fill kind never reads: null for rows).
    void feed(const std::uint8_t* a, const std::uint8_t* r, std::size_t len) noexcept
    {
        std::size_t pos = 0;
        if (run_ > 0) {
            const std::size_t k = runs_.extend(a, r, 0, len);
            runs_.hold(a, run_, k);
            run_ += k;
            if (k == len)
                return;
            close();
            pos = k;
        }
        // Here a new run begins at pos.
        while (pos < len) {
            const std::size_t t = runs_.find(a, r, pos, len);
            if (t == kNone) {
                // No run of kMin inside the segment: the last one (shorter) stays open.
                const std::size_t u = runs_.open_tail(a, r, pos, len);
                w_.literals(a + pos, u - pos);
                runs_.hold(a + u, 0, len - u);
                run_ = len - u;
                return;
            }
            // Every run in [pos, t) is shorter than kMin, and the one at t begins there.
            w_.literals(a + pos, t - pos);
            runs_.begin(a, r, t);
            const std::size_t from = t + Runs::kMin;
            const std::size_t e = from + runs_.extend(a, r, from, len);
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
        runs_.close(w_, run_);
        run_ = 0;
    }

    Writer& w_;
    Runs runs_;
    std::size_t run_ = 0;
};

// Column scans gather columns into a small buffer, so that the scanners see long
// contiguous segments: as many whole columns as fit, or pieces of one tall column.
constexpr std::size_t kGatherBytes = 8192;

template <class Level>
void gather_columns(const AreaView& v, std::int32_t x, std::int32_t count, std::int32_t y0, std::int32_t rows,
                    std::uint8_t* buf) noexcept
{
    transpose_block<Level>(v.plane.at(v.at.x + x, v.at.y + y0), nullptr, down(v.plane), buf, rows,
                           static_cast<std::size_t>(rows), static_cast<std::size_t>(count));
}

// Calls feed(area segment, reference segment, length) for the area in column scan order.
template <class Level, typename Feed>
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
            gather_columns<Level>(area, x, count, y0, n, a);
            if (reference != nullptr)
                gather_columns<Level>(*reference, x, count, y0, n, r);
            feed(a, r, static_cast<std::size_t>(count) * static_cast<std::size_t>(n));
        }
    }
}

// The area scanned in rows or columns for one kind of run.
template <class Level, class Runs>
void scan_area(const AreaView& area, const AreaView& reference, std::int32_t w, std::int32_t h, bool columns,
               Writer& writer) noexcept
{
    RunScan<Runs> scan(writer);
    if (columns) {
        scan_columns<Level>(area, Runs::kReference ? &reference : nullptr, w, h,
                            [&scan](const std::uint8_t* a, const std::uint8_t* r, std::size_t n) { scan.feed(a, r, n); });
    } else {
        for (std::int32_t y = 0; y < h; ++y)
            scan.feed(pixel_of(area, 0, y), Runs::kReference ? pixel_of(reference, 0, y) : nullptr,
                      static_cast<std::size_t>(w));
    }
    scan.finish();
}

}  // namespace

namespace detail {

template <class Level>
std::size_t encode_items(const AreaView& area, const AreaView& reference, std::int32_t w, std::int32_t h,
                         Layout layout, std::uint8_t* out) noexcept
{
    Writer writer(out);
    if (is_fill(layout))
        scan_area<Level, FillRuns<Level>>(area, reference, w, h, is_columns(layout), writer);
    else
        scan_area<Level, SkipRuns<Level>>(area, reference, w, h, is_columns(layout), writer);
    return writer.finish();
}

template std::size_t encode_items<PlainLevel>(const AreaView&, const AreaView&, std::int32_t, std::int32_t, Layout,
                                              std::uint8_t*) noexcept;
#if defined(__SSE2__)
template std::size_t encode_items<Sse2Level>(const AreaView&, const AreaView&, std::int32_t, std::int32_t, Layout,
                                             std::uint8_t*) noexcept;
#endif

}  // namespace detail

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
    return pcp_kernels(simd_level()).encode(area, reference, w, h, layout, o);
}

}  // namespace quorvel::pcp
