#pragma once
// What the screen shows, as one number, for checks that a tap changed it.
// Until the engine hands out what it draws, this is worked out from the
// shown objects; it is the one place to change when that comes.

#include <cstdint>

#include "platform/core/Scene.h"

namespace testing_support {

// Every shown object that draws: its world rectangle, its drawable (shape,
// colours, text, image) and its alpha. Objects that only a looping
// animation moves (a pulse, a blink) are left out, so that a screen left
// alone keeps its number.
std::uint64_t ScreenFingerprint(const engine::Scene& scene);

}  // namespace testing_support
