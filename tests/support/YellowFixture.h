#pragma once
// A yellow-room scene for YellowScript and HamonScript tests: one YellowScript
// on /y whose every scene object sits on an object of the field's name under
// /y, its four rectangles beside them, and a HamonScript on /h with its own
// ripple, so the two classes' ripples can be told apart.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Scripts/YellowScript.h"
#include "tests/support/TestSupport.h"

namespace yellow_fixture {

using Names = std::set<std::string>;
using Lines = std::vector<std::string>;

// YellowScript's scene objects, in declaration order.
inline const std::vector<std::string> kObjects = {
    "yellowObject01", "yellowObject02", "yellowObject03", "yellowObject04", "yellowObject05", "yellowObject06",
    "yellowObject07", "yellowObject08", "yellowObject09", "yellowObject10", "yellowObject11", "yellowObject12",
    "yellowObject13", "yellowObject14", "BackObject04", "CaverObject", "WhiteImage02", "HamonObject"};
inline const std::vector<std::string> kRects = {"NoObject", "HamonRect", "YellowItemBox01", "YellowItemBox02"};

// Where the scene puts every rectangle: off every position a handler sets.
inline constexpr Vector3 kAuthored{7, 7, 0};

inline std::string Scene() {
  using testing_support::ObjectWithFields;
  return "scene: Yellow\nroot:\n  children:\n" +
         ObjectWithFields({.name = "y", .cls = "YellowScript", .objects = kObjects, .rects = kRects, .clips = "[splash]"}) +
         ObjectWithFields({.name = "h",
                           .cls = "HamonScript",
                           .objects = {"HamonObject"},
                           .rects = {"HamonRect"},
                           .objectKeys = ", active: false"});
}

// What a handler showed and hid among the objects, and what it said.
struct Effect {
  Names shown, hidden;
  Lines logs, sounds;
};

// Runs a YellowScript handler twice on a fresh scene, once with every object
// shown and once with every one hidden, so both what it hides and what it
// shows come out. `setup()` runs before each load.
template <class Setup>
Effect RunHandler(const std::string& handler, Setup&& setup) {
  Effect e;
  const HandlerInfo* h = YellowScript::Info().FindHandler(handler);
  if (!h) {
    ADD_FAILURE() << "no handler " << handler;
    return e;
  }
  for (bool startShown : {true, false}) {
    testing_support::ResetRegistry();
    setup();
    testing_support::TestGame game;
    game.Load(Scene());
    for (const auto& o : kObjects) game.Node("/y/" + o).active = startShown;
    game.TakeLogs();
    game.engine->Call(*game.engine->scene()->FindHost("YellowScript"), *h);
    for (const auto& o : kObjects)
      if (game.Active("/y/" + o) != startShown) (startShown ? e.hidden : e.shown).insert(o);
    if (startShown) {
      e.logs = game.TakeLogs();
      e.sounds = game.seen.sounds;
    }
  }
  return e;
}

inline Effect RunHandler(const std::string& handler) {
  return RunHandler(handler, [] {});
}

// A fixture with the scene loaded fresh for each test, everything in it hidden.
class YellowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetRegistry();
    game.Load(Scene());
    for (const auto& o : kObjects) game.Node("/y/" + o).active = false;
    game.TakeLogs();
  }
  YellowScript& yellow() { return game.Get<YellowScript>(); }
  bool Shown(const std::string& o) { return game.Active("/y/" + o); }
  std::int32_t Stored(const std::string& key) { return game.prefs.Get(key); }
  bool HasStored(const std::string& key) { return game.prefs.Has(key); }
  testing_support::TestGame game;
};

}  // namespace yellow_fixture
