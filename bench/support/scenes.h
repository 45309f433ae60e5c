// scenes.h -- the pictures the benchmarks draw with, natively and through the DLL.
#pragma once

#include <cstdint>

#include "support/guarded_screen.h"

namespace quorvel::bench {

enum class Scene { Game, Noise, Flat };

// Fills an 8-bit screen with a scene: Game is a tiled backdrop with sprites and flat
// areas (runs, about 30 % of pixels in colour 0, which keyed copies skip); Noise is
// random bytes with about 30 % zeros; Flat is a few large areas of one colour.
void fill_scene(test::GuardedScreen& screen, Scene scene, std::uint32_t seed = 1);

const char* scene_name(Scene scene);

}  // namespace quorvel::bench
