// image.cpp -- the default palette.
#include "image.h"

#include <algorithm>
#include <iterator>

namespace quorvel::qvhost {

// Fills the 256 entries in three runs that meet without gap or overlap, each placed by its own
// offset.
Palette default_palette()
{
    Palette p{};
    static constexpr Rgb kBasic[16] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                       {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                       {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                                       {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    std::copy(std::begin(kBasic), std::end(kBasic), p.begin());
    static constexpr std::uint8_t kLevel[6] = {0, 51, 102, 153, 204, 255};
    // Red changes slowest and blue fastest: i = 215 gives levels 5, 5 and 5, which is white in
    // entry 231.
    for (int i = 0; i < 216; ++i)
        p[static_cast<std::size_t>(16 + i)] = {kLevel[i / 36], kLevel[(i / 6) % 6], kLevel[i % 6]};
    for (int i = 0; i < 24; ++i) {
        // i = 23 gives 238, so the ramp repeats neither black nor white.
        const auto v = static_cast<std::uint8_t>(8 + 10 * i);
        p[static_cast<std::size_t>(232 + i)] = {v, v, v};
    }
    return p;
}

}  // namespace quorvel::qvhost
