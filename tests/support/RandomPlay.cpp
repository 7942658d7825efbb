/*
 * Plays a number of random actions drawn from the caller's generator, so the same seed repeats the
 * same choices as long as the game answers alike, and stops at the first error.
 */
#include "tests/support/RandomPlay.h"

namespace testing_support {

void RandomPlay(Player& p, std::mt19937& rng, int actions, const TapHook& onTap) {
  auto roll = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int i = 0; i < actions; ++i) {
    if (p.quit() || p.sceneName().empty()) {
      p.Restart();
      p.Launch("Opening");
      // Starting again uses up one action.
      continue;
    }
    // Out of 100: 70 tap a control, 12 tap anywhere, 4 go Back, 12 wait 0 to 2.9 seconds, 2
    // restart.
    const int what = roll(100);
    if (what < 70) {
      auto controls = p.Reachable();
      if (!controls.empty()) {
        engine::Node* n = controls[static_cast<std::size_t>(roll(static_cast<int>(controls.size())))];
        const std::string path = n->Path();
        auto tap = [&] { p.Tap(path); };
        if (onTap) onTap(n, tap);
        else tap();
      }
    } else if (what < 82) {
      p.TapXY(static_cast<float>(roll(720)), static_cast<float>(roll(1280)));
    } else if (what < 86) {
      p.Back();
    } else if (what < 98) {
      p.Wait(roll(30) / 10.0);
    } else {
      p.Restart();
      p.Launch("Opening");
    }
    if (!p.errors().empty()) return;
  }
}

}  // namespace testing_support
