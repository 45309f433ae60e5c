// decode.cpp -- the PCP decoder: checks a stream's items, then draws them (stream.cpp
// describes the bytes and the checks).
#include "pcp/codec.h"

#include <algorithm>
#include <cstring>

#include "common/byte_cursor.h"
#include "common/short_copy.h"
#include "common/simd.h"
#include "pcp/codec_detail.h"

namespace quorvel::pcp {

using namespace detail;

namespace {

// Draws nothing; counts the items, for check_stream's facts.
struct CheckOnly {
    std::size_t literals_seen = 0;
    std::size_t records_seen = 0;
    std::size_t run_pixels = 0;

    void literals(const std::uint8_t*, std::size_t n) noexcept { literals_seen += n; }
    void fill(std::size_t n, std::uint8_t) noexcept { run(n); }
    void skip(std::size_t n) noexcept { run(n); }

private:
    void run(std::size_t n) noexcept
    {
        ++records_seen;
        run_pixels += n;
    }
};

// The two record kinds. Each 24-bit field is read as the 32-bit word that ends with it
// (or, for a field at the start, begins with it), so that no read leaves the record.
struct FillRecord {
    static constexpr std::size_t kBytes = kFillRecordBytes;
    static std::size_t length(const std::uint8_t* r) noexcept { return load_u32le(r) >> 8; }
    static std::size_t next(const std::uint8_t* r) noexcept { return load_u32le(r + 3) >> 8; }
    template <typename Sink>
    static void hand(Sink& sink, const std::uint8_t* r, std::size_t length) noexcept
    {
        sink.fill(length, r[0]);
    }
};

struct SkipRecord {
    static constexpr std::size_t kBytes = kSkipRecordBytes;
    static std::size_t length(const std::uint8_t* r) noexcept { return load_u32le(r) & 0xFFFFFFu; }
    static std::size_t next(const std::uint8_t* r) noexcept { return load_u32le(r + 2) >> 8; }
    template <typename Sink>
    static void hand(Sink& sink, const std::uint8_t*, std::size_t length) noexcept
    {
        sink.skip(length);
    }
};

// Follows the items of a stream whose header has been read, up to pixel W*H - 1, and
// hands each literal stretch and each run to the sink, in scan order. `at` receives the
// offset just behind the last item the picture needs, or for a refused stream the offset
// of what is at fault: the link field holding a bad chain offset, the record whose run
// overruns, or the item that the stream ends inside.
template <typename Record, typename Sink>
Status walk_items(std::span<const std::uint8_t> s, const StreamHeader& hd, Sink& sink, std::size_t& at) noexcept
{
    const std::size_t total = static_cast<std::size_t>(hd.width) * static_cast<std::size_t>(hd.height);
    std::size_t n = 0;                   // pixels placed so far
    std::size_t pos = kHeaderBytes;      // the next item's offset (never beyond s.size())
    std::size_t holder = 0;              // the item whose link `next` came from (0: the header)
    std::size_t next = hd.first_record;  // the next record's offset; 0 once the chain ends
    constexpr std::size_t link_field = Record::kBytes - 3;  // where a record keeps the next offset
    at = pos;
    // Each round: the literals up to the next record (or to the end of the picture once
    // the chain has ended or the record lies beyond it), then that record.
    while (n < total) {
        const std::size_t left = total - n;
        if (next != 0 && next < pos) {
            at = holder == 0 ? 16 : holder + link_field;
            return next > holder ? Status::chain_inside_item : Status::chain_backwards;
        }
        const bool last = next == 0 || next - pos >= left;
        const std::size_t literals = last ? left : next - pos;
        if ((last ? literals : literals + Record::kBytes) > s.size() - pos) {
            // The stream ends inside the literals, or inside the record behind them.
            at = last || literals > s.size() - pos ? pos : next;
            return Status::truncated;
        }
        if (literals > 0)
            sink.literals(s.data() + pos, literals);
        if (last) {
            at = pos + literals;
            break;
        }
        n += literals;
        pos = next;
        at = pos;
        const std::uint8_t* r = s.data() + pos;
        const std::size_t length = Record::length(r);
        if (length > total - n)
            return Status::run_overrun;
        Record::hand(sink, r, length);
        next = Record::next(r);
        n += length;
        holder = pos;
        pos += Record::kBytes;
        at = pos;
    }
    return Status::ok;
}

template <typename Sink>
Status walk(std::span<const std::uint8_t> s, const StreamHeader& hd, Sink& sink, std::size_t& at) noexcept
{
    return is_fill(hd.layout) ? walk_items<FillRecord>(s, hd, sink, at) : walk_items<SkipRecord>(s, hd, sink, at);
}

template <typename Sink>
Status walk(std::span<const std::uint8_t> s, const StreamHeader& hd, Sink& sink) noexcept
{
    std::size_t at = 0;
    return walk(s, hd, sink, at);
}

// Pixel sources for the drawing sinks. Items are mostly short, so copies and fills of up
// to 32 bytes are done inline.
// Copies and fills in whole 16-byte blocks, at least two of them, for buffers that have
// room behind the bytes that count: they write max(32, n rounded up to 16) bytes at `to`
// (and read as many at `from`), so that up to 32 bytes beyond n change.
constexpr std::size_t kBlockSlack = 32;

void copy_blocks(std::uint8_t* to, const std::uint8_t* from, std::size_t n) noexcept
{
    std::memcpy(to, from, 16);
    std::memcpy(to + 16, from + 16, 16);
    for (std::size_t k = 32; k < n; k += 16)
        std::memcpy(to + k, from + k, 16);
}

void fill_blocks(std::uint8_t* to, std::uint8_t v, std::size_t n) noexcept
{
    std::uint8_t block[16];
    std::memset(block, v, 16);
    std::memcpy(to, block, 16);
    std::memcpy(to + 16, block, 16);
    for (std::size_t k = 32; k < n; k += 16)
        std::memcpy(to + k, block, 16);
}

struct RepeatSource {
    std::uint8_t v;
    void copy(std::uint8_t* to, std::size_t, std::size_t n) const noexcept { fill_short(to, v, n); }
    std::uint8_t at(std::size_t) const noexcept { return v; }
};

struct LiteralSource {
    const std::uint8_t* p;
    void copy(std::uint8_t* to, std::size_t from, std::size_t n) const noexcept { copy_short(to, p + from, n); }
    std::uint8_t at(std::size_t i) const noexcept { return p[i]; }
};

// Draws the items of a row layout, or of a column layout too tall for ColumnBands, onto
// the plane, clipped to it; the sink keeps the position of the next pixel, so that no
// item needs a division.
class Draw {
public:
    Draw(const screen::Plane& dst, screen::Point at, const StreamHeader& hd) noexcept
        : dst_(dst), ax_(at.x), ay_(at.y), w_(static_cast<std::size_t>(hd.width)),
          h_(static_cast<std::size_t>(hd.height)), columns_(is_columns(hd.layout))
    {
        const bool inside = ax_ >= 0 && ay_ >= 0 && ax_ + static_cast<std::int64_t>(w_) <= dst.width &&
                            ay_ + static_cast<std::int64_t>(h_) <= dst.height;
        if (!columns_ && inside)
            row_ = dst.at(static_cast<std::int32_t>(ax_), static_cast<std::int32_t>(ay_));
    }

    void literals(const std::uint8_t* p, std::size_t count) noexcept { put(count, LiteralSource{p}); }
    void fill(std::size_t count, std::uint8_t v) noexcept { put(count, RepeatSource{v}); }
    void skip(std::size_t count) noexcept
    {
        const std::size_t before = a_;
        advance(count);
        // The row pointer moves down the rows passed, and stays put past the last row.
        if (row_ != nullptr && a_ != before && a_ < h_)
            row_ += static_cast<std::ptrdiff_t>(a_ - before) * down(dst_);
    }

private:
    template <typename Source>
    void put(std::size_t count, const Source& src) noexcept
    {
        if (row_ != nullptr)
            put_rows_inside(count, src);
        else if (columns_)
            put_columns(count, src);
        else
            put_rows(count, src);
    }

    // Scan position (a_, b_): row and column for row layouts, column and row for columns.
    void advance(std::size_t count) noexcept
    {
        const std::size_t line = columns_ ? h_ : w_;
        b_ += count;
        a_ += b_ / line;
        b_ %= line;
    }
    // The same for a piece that ends at or before the end of its line.
    void advance_within_line(std::size_t piece, std::size_t line) noexcept
    {
        b_ += piece;
        if (b_ == line) {
            b_ = 0;
            ++a_;
        }
    }

    // Row layouts with the image wholly on the plane: nothing to clip, and row_ points at
    // the current row's first image pixel.
    template <typename Source>
    void put_rows_inside(std::size_t count, const Source& src) noexcept
    {
        for (std::size_t done = 0; done < count;) {
            const std::size_t piece = std::min(count - done, w_ - b_);
            src.copy(row_ + b_, done, piece);
            done += piece;
            b_ += piece;
            if (b_ == w_) {
                b_ = 0;
                if (++a_ < h_)
                    row_ += down(dst_);
            }
        }
    }

    template <typename Source>
    void put_rows(std::size_t count, const Source& src) noexcept
    {
        for (std::size_t done = 0; done < count;) {
            const std::size_t piece = std::min(count - done, w_ - b_);
            const std::int64_t sy = ay_ + static_cast<std::int64_t>(a_);
            if (sy >= 0 && sy < dst_.height) {
                const std::int64_t x0 = ax_ + static_cast<std::int64_t>(b_);
                const std::int64_t lo = std::max<std::int64_t>(x0, 0);
                const std::int64_t hi = std::min<std::int64_t>(x0 + static_cast<std::int64_t>(piece), dst_.width);
                if (lo < hi)
                    src.copy(dst_.row(static_cast<std::int32_t>(sy)) + lo, done + static_cast<std::size_t>(lo - x0),
                             static_cast<std::size_t>(hi - lo));
            }
            done += piece;
            advance_within_line(piece, w_);
        }
    }

    // Column layouts pixel by pixel: the plain form of what ColumnBands does.
    template <typename Source>
    void put_columns(std::size_t count, const Source& src) noexcept
    {
        for (std::size_t done = 0; done < count;) {
            const std::size_t piece = std::min(count - done, h_ - b_);
            const std::int64_t sx = ax_ + static_cast<std::int64_t>(a_);
            if (sx >= 0 && sx < dst_.width) {
                const std::int64_t y0 = ay_ + static_cast<std::int64_t>(b_);
                const std::int64_t lo = std::max<std::int64_t>(y0, 0);
                const std::int64_t hi = std::min<std::int64_t>(y0 + static_cast<std::int64_t>(piece), dst_.height);
                if (lo < hi) {
                    std::uint8_t* top = dst_.at(static_cast<std::int32_t>(sx), static_cast<std::int32_t>(lo));
                    const std::size_t from = done + static_cast<std::size_t>(lo - y0);
                    const auto rows = static_cast<std::size_t>(hi - lo);
                    for (std::size_t k = 0; k < rows; ++k)
                        top[static_cast<std::ptrdiff_t>(k) * down(dst_)] = src.at(from + k);
                }
            }
            done += piece;
            advance_within_line(piece, h_);
        }
    }

    const screen::Plane& dst_;
    std::int64_t ax_, ay_;
    std::size_t w_, h_;
    bool columns_;
    std::size_t a_ = 0, b_ = 0;
    std::uint8_t* row_ = nullptr;  // row layouts wholly on the plane: the current row
};

// Column layouts of images up to kBandBytes pixels tall. The items fill a band of whole
// columns in scan order, so with block copies and fills as for rows; each full band is
// then transposed onto the plane in 16 × 16 tiles, clipped to the plane. Skip layouts
// also keep a mask band, 0xFF where an item wrote a pixel and 0 where a run skipped it,
// and only the written pixels reach the plane; a band that nothing wrote is not visited.
constexpr std::size_t kBandBytes = 16384;

struct BandBuffers {
    std::uint8_t pixels[kBandBytes + kBlockSlack];
    std::uint8_t mask[kBandBytes + kBlockSlack];  // skip layouts only
};

// Where the bands go: the plane, the image's position and size, the columns of a band
// and the image rows that lie on the plane (the same for every band).
struct BandTarget {
    const screen::Plane* dst;
    std::int64_t ax, ay;
    std::size_t w, h;
    std::size_t band_cols;
    std::size_t row_lo, row_hi;
    decltype(PcpKernels::transpose) transpose;  // chosen once per call

    BandTarget(const screen::Plane& plane, screen::Point at, const StreamHeader& hd, const PcpKernels& kernels) noexcept
        : dst(&plane), ax(at.x), ay(at.y), w(static_cast<std::size_t>(hd.width)),
          h(static_cast<std::size_t>(hd.height)), transpose(kernels.transpose)
    {
        std::size_t cols = kBandBytes / h;
        if (cols >= 16)
            cols -= cols % 16;  // whole tiles
        band_cols = std::min(cols, w);
        row_lo = static_cast<std::size_t>(std::clamp<std::int64_t>(-ay, 0, static_cast<std::int64_t>(h)));
        row_hi = static_cast<std::size_t>(std::clamp<std::int64_t>(plane.height - ay, static_cast<std::int64_t>(row_lo),
                                                                   static_cast<std::int64_t>(h)));
    }

    // The number of pixels of band `band` (0 past the last one).
    std::size_t band_pixels(std::size_t band) const noexcept
    {
        const std::size_t first = band * band_cols;
        return first < w ? std::min(band_cols, w - first) * h : 0;
    }

    // Transposes the pixels of band `band` that lie on the plane onto it (with a mask,
    // only the written ones).
    void move(std::size_t band, const std::uint8_t* pixels, const std::uint8_t* mask) const noexcept
    {
        const std::int64_t first = ax + static_cast<std::int64_t>(band * band_cols);
        const std::int64_t lo = std::max<std::int64_t>(first, 0);
        const std::int64_t hi =
            std::min<std::int64_t>(first + static_cast<std::int64_t>(band_pixels(band) / h), dst->width);
        if (lo >= hi || row_lo >= row_hi)
            return;
        const std::size_t from = static_cast<std::size_t>(lo - first) * h + row_lo;
        transpose(pixels + from, mask != nullptr ? mask + from : nullptr, static_cast<std::ptrdiff_t>(h),
                  dst->at(static_cast<std::int32_t>(lo), static_cast<std::int32_t>(ay + static_cast<std::int64_t>(row_lo))),
                  down(*dst), static_cast<std::size_t>(hi - lo), row_hi - row_lo);
    }
};

// The drawing sink of ColumnBands. Its own state is a few numbers that stay in registers
// while the walk runs; the buffers and the target lie elsewhere.
template <bool kSkip>
class ColumnBands {
public:
    ColumnBands(const BandTarget& target, BandBuffers& buffers, std::span<const std::uint8_t> stream) noexcept
        : target_(target), pixels_(buffers.pixels), mask_(buffers.mask), stream_end_(stream.data() + stream.size()),
          band_end_(target.band_pixels(0))
    {
    }

    void literals(const std::uint8_t* p, std::size_t count) noexcept
    {
        // The walk hands over exactly W × H pixels; the test on band_end_ only guards the loop.
        while (count > 0 && off_ < band_end_) {
            const std::size_t piece = std::min(count, band_end_ - off_);
            // Block copies read up to kBlockSlack bytes beyond the piece: only within the stream.
            if (static_cast<std::size_t>(stream_end_ - p) >= piece + kBlockSlack)
                copy_blocks(pixels_ + off_, p, piece);
            else
                copy_short(pixels_ + off_, p, piece);
            mark(piece, 0xFF);
            p += piece;
            count -= piece;
            advance(piece);
        }
    }

    void fill(std::size_t count, std::uint8_t v) noexcept
    {
        while (count > 0 && off_ < band_end_) {
            const std::size_t piece = std::min(count, band_end_ - off_);
            fill_blocks(pixels_ + off_, v, piece);
            mark(piece, 0xFF);
            count -= piece;
            advance(piece);
        }
    }

    void skip(std::size_t count) noexcept
    {
        while (count > 0 && off_ < band_end_) {
            const std::size_t piece = std::min(count, band_end_ - off_);
            if (written_)
                mark(piece, 0);
            count -= piece;
            advance(piece);
        }
    }

private:
    // Skip layouts: notes the piece at off_ as written (0xFF) or skipped (0). The mask of
    // the pixels a band skips before its first write is cleared when that write comes.
    void mark(std::size_t piece, std::uint8_t value) noexcept
    {
        if constexpr (kSkip) {
            if (!written_) {
                std::memset(mask_, 0, off_);
                written_ = true;
            }
            fill_blocks(mask_ + off_, value, piece);
        }
    }

    void advance(std::size_t piece) noexcept
    {
        off_ += piece;
        if (off_ == band_end_) {
            if (!kSkip || written_)
                target_.move(band_, pixels_, kSkip ? mask_ : nullptr);
            written_ = false;
            band_end_ = target_.band_pixels(++band_);
            off_ = 0;
        }
    }

    const BandTarget& target_;
    std::uint8_t* pixels_;
    std::uint8_t* mask_;
    const std::uint8_t* stream_end_;
    std::size_t band_ = 0;      // the band being filled
    std::size_t band_end_ = 0;  // its pixels: its columns × H
    std::size_t off_ = 0;       // the next pixel's offset in the band
    bool written_ = false;      // skip layouts: an item wrote into this band
};

}  // namespace

Status check_stream(std::span<const std::uint8_t> stream, StreamFacts& facts) noexcept
{
    facts = {};
    StreamHeader hd;
    const Status s = read_header(stream, hd, &facts.at);
    if (s != Status::ok)
        return s;
    CheckOnly sink;
    const Status walked = walk(stream, hd, sink, facts.at);
    facts.literals = sink.literals_seen;
    facts.records = sink.records_seen;
    facts.run_pixels = sink.run_pixels;
    return walked;
}

Status check_stream(std::span<const std::uint8_t> stream) noexcept
{
    StreamFacts facts;
    return check_stream(stream, facts);
}

Status check_stream(std::span<const std::uint8_t> stream, StreamFacts& facts,
                    std::optional<CheckedStream>& checked) noexcept
{
    checked.reset();
    const Status s = check_stream(stream, facts);
    if (s != Status::ok)
        return s;
    StreamHeader hd;
    read_header(stream, hd);  // passed just now
    checked = CheckedStream(stream, hd);
    return Status::ok;
}

namespace {

// Draws a stream whose header is hd and whose items have been checked.
Status draw_checked(const screen::Plane& dst, screen::Point at, std::span<const std::uint8_t> stream,
                    const StreamHeader& hd) noexcept
{
    if (dst.empty() || dst.bytes_per_pixel != 1)
        return Status::ok;
    if (is_columns(hd.layout) && static_cast<std::size_t>(hd.height) <= kBandBytes) {
        const BandTarget target(dst, at, hd, pcp_kernels(simd_level()));
        BandBuffers buffers;
        if (is_fill(hd.layout)) {
            ColumnBands<false> bands(target, buffers, stream);
            return walk(stream, hd, bands);
        }
        ColumnBands<true> bands(target, buffers, stream);
        return walk(stream, hd, bands);
    }
    Draw draw(dst, at, hd);
    return walk(stream, hd, draw);
}

}  // namespace

Status pcp_decode(const screen::Plane& dst, screen::Point at, std::span<const std::uint8_t> stream) noexcept
{
    StreamHeader hd;
    Status s = read_header(stream, hd);
    if (s != Status::ok)
        return s;
    CheckOnly check;
    std::size_t end = 0;
    s = walk(stream, hd, check, end);
    if (s != Status::ok)
        return s;
    return draw_checked(dst, at, stream, hd);
}

void pcp_decode_checked(const screen::Plane& dst, screen::Point at, const CheckedStream& stream) noexcept
{
    draw_checked(dst, at, stream.bytes(), stream.header());
}

}  // namespace quorvel::pcp
