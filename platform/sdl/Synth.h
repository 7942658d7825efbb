#pragma once
// A clip of the sound catalogue described by layers of tone and noise,
// turned into samples when it is first played.

#include <vector>

#include "platform/core/SoundCatalogue.h"

namespace sdl {

// Mono samples in -1..1 at `rate` samples per second. The same recipe always
// gives the same samples (the noise is seeded from the clip's name).
std::vector<float> Synthesize(const engine::ClipSpec& recipe, int rate);

}  // namespace sdl
