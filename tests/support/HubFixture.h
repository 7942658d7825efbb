#pragma once
// A hub scene for MainScript tests: each scene object the test names sits on
// an object of the same name under /hub and is bound to the field of that
// name, next to the item rectangle MeinDeItem01 and the two clips.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Scripts/MainScript.h"
#include "tests/support/TestSupport.h"

namespace hub_fixture {

using Names = std::set<std::string>;

// Where the scene puts MeinDeItem01: off every position a handler sets, so
// an untouched rectangle shows.
inline constexpr Vector3 kItemRectAuthored{7, 7, 0};

inline std::string HubScene(const std::string& scene, const std::vector<std::string>& objects) {
  return "scene: " + scene + "\nroot:\n  children:\n" +
         testing_support::ObjectWithFields({.name = "hub",
                                            .cls = "MainScript",
                                            .objects = objects,
                                            .rects = {"MeinDeItem01"},
                                            .rectAt = kItemRectAuthored.x,
                                            .rectSize = 120,
                                            .clips = "[snip, wind]"});
}

// What a handler showed and hid among the objects.
struct Toggled {
  Names shown, hidden;
};

// Runs a MainScript handler twice on a fresh scene, once with every object
// shown and once with every one hidden, so both what it hides and what it
// shows come out in `t`. `setup()` runs before each load;
// `observe(game, startShown)` after each call, for whatever else the caller
// records.
template <class Setup, class Observe>
void RunBothWays(const std::string& yaml, const std::vector<std::string>& objects, const std::string& handler,
                 Toggled& t, Setup&& setup, Observe&& observe) {
  const HandlerInfo* h = MainScript::Info().FindHandler(handler);
  if (!h) {
    ADD_FAILURE() << "no handler " << handler;
    return;
  }
  for (bool startShown : {true, false}) {
    testing_support::ResetRegistry();
    setup();
    testing_support::TestGame game;
    game.Load(yaml);
    for (const auto& o : objects) game.Node("/hub/" + o).active = startShown;
    game.TakeLogs();
    game.engine->Call(*game.engine->scene()->FindHost("MainScript"), *h);
    for (const auto& o : objects)
      if (game.Active("/hub/" + o) != startShown) (startShown ? t.hidden : t.shown).insert(o);
    observe(game, startShown);
  }
}

// A fixture with the scene loaded fresh for each test and its start-up logs taken.
class HubTest : public ::testing::Test {
 protected:
  explicit HubTest(std::string yaml) : yaml_(std::move(yaml)) {}
  void SetUp() override {
    testing_support::ResetRegistry();
    game.Load(yaml_);
    game.TakeLogs();
  }
  MainScript& main() { return game.Get<MainScript>(); }
  testing_support::TestGame game;

 private:
  std::string yaml_;
};

}  // namespace hub_fixture
