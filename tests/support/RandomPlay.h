#pragma once
// A random player: taps on what can be tapped, taps anywhere, Back, waits,
// and now and then the game killed and started again.

#include <functional>
#include <random>

#include "tests/support/Player.h"

namespace testing_support {

// Called for each tap on a control within reach: `tap` gives it.
using TapHook = std::function<void(engine::Node* control, const std::function<void()>& tap)>;

void RandomPlay(Player& p, std::mt19937& rng, int actions, const TapHook& onTap = {});

}  // namespace testing_support
