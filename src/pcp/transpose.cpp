// transpose.cpp -- block transposition for the column layouts: the encoder gathers columns
// into rows with it, and the decoder moves bands of drawn columns onto the plane.
#include "pcp/codec_detail.h"
#include "pcp/levels.h"

namespace quorvel::pcp::detail {
namespace {

// Scatters row[from .. cols - 1] down a column: to[c * stride] = row[c]; with a mask row,
// only where mask_row[c] is not 0. Only pointers into the column are formed.
void transpose_row(const std::uint8_t* row, const std::uint8_t* mask_row, std::uint8_t* to, std::ptrdiff_t stride,
                   std::size_t from, std::size_t cols) noexcept
{
    std::uint8_t* d = to + static_cast<std::ptrdiff_t>(from) * stride;
    for (std::size_t c = from; c < cols; ++c, d += c < cols ? stride : 0)
        if (mask_row == nullptr || mask_row[c] != 0)
            *d = row[c];
}

}  // namespace

template <class Level>
void transpose_block(const std::uint8_t* src, const std::uint8_t* mask, std::ptrdiff_t src_stride, std::uint8_t* dst,
                     std::ptrdiff_t dst_stride, std::size_t rows, std::size_t cols) noexcept
{
    const auto at = [](auto* p, std::size_t i, std::ptrdiff_t stride) { return p + static_cast<std::ptrdiff_t>(i) * stride; };
    std::size_t tiled_rows = 0, tiled_cols = 0;
    if constexpr (Level::kTile > 0) {
        // Whole tiles, a row of tiles of dst after another, so that each dst row is written
        // in one stretch.
        constexpr std::size_t kTile = Level::kTile;
        tiled_rows = rows - rows % kTile;
        tiled_cols = cols - cols % kTile;
        for (std::size_t j = 0; j < tiled_cols; j += kTile)
            for (std::size_t i = 0; i < tiled_rows; i += kTile) {
                if (mask != nullptr)
                    Level::transpose_tile_masked(at(src, i, src_stride) + j, at(mask, i, src_stride) + j, src_stride,
                                                 at(dst, j, dst_stride) + i, dst_stride);
                else
                    Level::transpose_tile(at(src, i, src_stride) + j, src_stride, at(dst, j, dst_stride) + i,
                                          dst_stride);
            }
    }
    // The bytes right of the tiles and below them, one by one.
    for (std::size_t i = tiled_cols < cols ? 0 : tiled_rows; i < rows; ++i)
        transpose_row(at(src, i, src_stride), mask != nullptr ? at(mask, i, src_stride) : nullptr, dst + i,
                      dst_stride, i < tiled_rows ? tiled_cols : 0, cols);
}

template void transpose_block<PlainLevel>(const std::uint8_t*, const std::uint8_t*, std::ptrdiff_t, std::uint8_t*,
                                          std::ptrdiff_t, std::size_t, std::size_t) noexcept;
#if defined(__SSE2__)
template void transpose_block<Sse2Level>(const std::uint8_t*, const std::uint8_t*, std::ptrdiff_t, std::uint8_t*,
                                         std::ptrdiff_t, std::size_t, std::size_t) noexcept;
#endif

}  // namespace quorvel::pcp::detail
