// scenes.cpp -- the pictures the benchmarks draw with.
#include "support/scenes.h"

namespace quorvel::bench {
namespace {

// Xorshift step that advances the caller's state in place and returns it, so equal seeds redraw
// equal pictures. A zero state would stay zero.
std::uint32_t next(std::uint32_t& s)
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

}  // namespace

const char* scene_name(Scene scene)
{
    switch (scene) {
    case Scene::Game: return "scene";
    case Scene::Noise: return "noise";
    case Scene::Flat: return "flat";
    }
    return "?";
}

void fill_scene(test::GuardedScreen& screen, Scene scene, std::uint32_t seed)
{
    // Unsigned arithmetic wraps by design; the default seed 1 starts from 2654435768.
    std::uint32_t s = seed * 2654435761u + 7u;
    const std::int32_t w = screen.width(), h = screen.height();
    switch (scene) {
    case Scene::Noise:
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) {
                const std::uint32_t r = next(s);
                // The other pixels get 1 to 255, so zeros come from the 30 % branch alone.
                screen.set(x, y, (r % 100) < 30 ? 0 : static_cast<std::uint8_t>(1 + (r >> 8) % 255));
            }
        break;
    case Scene::Flat:
        // No random draw here, so the seed has no effect.
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x)
                screen.set(x, y, static_cast<std::uint8_t>(y < h / 3 ? 10 : (x < w / 2 ? 20 : 30)));
        break;
    case Scene::Game:
        // A sky band, a tiled ground of 16 x 16 tiles with some texture, then sprites whose
        // surroundings are colour 0 (transparent in keyed copies).
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) {
                std::uint8_t v;
                if (y < h / 3)
                    v = static_cast<std::uint8_t>(200 + y * 8 / (h / 3 + 1));
                else {
                    // The factor 7 shifts the pattern by two per tile row, so tiles sharing an
                    // edge differ. At (16, 160): (1 + 70) % 5 = 1.
                    const int tile = ((x / 16) + (y / 16) * 7) % 5;
                    // The extra 1 falls where x and y agree in their low three bits, breaking each
                    // row's runs every eight pixels.
                    v = static_cast<std::uint8_t>(40 + tile * 10 + (((x ^ y) & 7) == 0 ? 1 : 0));
                }
                screen.set(x, y, v);
            }
        for (int sprite = 0; sprite < 60; ++sprite) {
            const std::int32_t sx = static_cast<std::int32_t>(next(s) % static_cast<std::uint32_t>(w));
            const std::int32_t sy = static_cast<std::int32_t>(next(s) % static_cast<std::uint32_t>(h));
            const std::int32_t size = 24 + static_cast<std::int32_t>(next(s) % 40);
            // Sprites are cut at the right and bottom edges; later ones overwrite earlier ones,
            // corners included.
            for (std::int32_t y = sy; y < sy + size && y < h; ++y)
                for (std::int32_t x = sx; x < sx + size && x < w; ++x) {
                    const std::int32_t dx = x - sx - size / 2, dy = y - sy - size / 2;
                    // A disc: size 40 gives a squared radius of 320, just under 18 pixels.
                    const bool inside = dx * dx + dy * dy < size * size / 5;
                    // Disc colours span 100 to 187, clear of 0, the ground and the sky.
                    screen.set(x, y, inside ? static_cast<std::uint8_t>(100 + (sprite % 8) * 12 + ((dx + dy) & 3)) : 0);
                }
        }
        break;
    }
}

}  // namespace quorvel::bench
