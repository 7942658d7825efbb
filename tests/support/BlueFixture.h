#pragma once
// A blue room scene for BlueScript tests: every scene reference sits on an
// object of the same name under /blue (rectangles with a size) and is bound
// to the field of that name. Four drum controls call the drum handlers.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Scripts/BlueScript.h"
#include "tests/support/TestSupport.h"

namespace blue_fixture {

using Names = std::set<std::string>;
using Lines = std::vector<std::string>;
using Store = std::map<std::string, std::int32_t>;

inline const std::vector<std::string> kObjects = {
    "HatiObject", "RokuObject", "YonObject", "DonObject", "CaverObject", "UeObject", "NakaObject",
    "SitaObject", "BlueOmote01Object", "BlueOmote02Object", "BlueOmote03Object", "BlueUra01Object",
    "BlueUra02Object", "BlueUra03Object", "BlueUra04Object", "BlueUra05Object", "BlueUra06Object",
    "BlueBackButton", "BlueWhiteObject"};

inline const std::vector<std::string> kRects = {
    "HatiTransform", "RokuTransform", "YonTransform", "DonTransform", "BlueItemBox01",
    "AlfaImage00", "AlfaImage01", "AlfaImage02", "AlfaImage03", "AlfaImage04",
    "AlfaImage05", "AlfaImage06", "AlfaImage07", "AlfaImage08", "AlfaImage09"};

// Where the scene puts every rectangle: off every position a handler sets.
inline constexpr float kAuthored = 7;

// The drum controls, away from the centre so a mark's place shows where the
// finger was.
struct DrumControl {
  const char* name;
  const char* handler;
  int x, y;
};
inline const DrumControl kDrums[] = {
    {"drum8", "OnClick8Button", -200, -300},
    {"drum6", "OnClick6Button", 200, -300},
    {"drum4", "OnClick4Button", -200, 300},
    {"drumDon", "OnClickDonButton", 150, 150},
};

inline std::string Scene() {
  std::string drums;
  for (const auto& d : kDrums)
    drums += std::string("        - { name: ") + d.name + ", pos: [" + std::to_string(d.x) + ", " +
             std::to_string(d.y) + "], size: [100, 100], tap: [BlueScript." + d.handler + "] }\n";
  return "scene: Blue\nroot:\n  children:\n" + testing_support::ObjectWithFields({.name = "blue",
                                                                                   .cls = "BlueScript",
                                                                                   .objects = kObjects,
                                                                                   .rects = kRects,
                                                                                   .objectKeys = ", active: false",
                                                                                   .rectAt = kAuthored,
                                                                                   .clips = "[chime, drum]",
                                                                                   .moreChildren = drums});
}

// A fresh registry and scene for each test, its start-up logs taken.
class BlueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetRegistry();
    game.Load(Scene());
    game.TakeLogs();
  }
  void Call(const std::string& handler) {
    const HandlerInfo* h = BlueScript::Info().FindHandler(handler);
    ASSERT_NE(h, nullptr) << handler;
    game.engine->Call(*game.engine->scene()->FindHost("BlueScript"), *h);
  }
  bool Active(const std::string& name) { return game.Active("/blue/" + name); }
  Vector3 Pos(const std::string& name) { return game.Pos("/blue/" + name); }
  testing_support::TestGame game;
};

// What a handler did to the objects, the log, the sounds and the store.
struct Effect {
  Names shown, hidden;
  Lines logs, sounds;
  Store written;
};

// Runs a handler twice on a fresh scene, once with every object shown and
// once with every one hidden, so both what it hides and what it shows come
// out. `setup()` runs before each load; logs, sounds and store are those of
// the run that starts hidden (the other run must log the same).
inline Effect RunBothWays(const std::string& handler, const std::function<void()>& setup) {
  Effect e;
  const HandlerInfo* h = BlueScript::Info().FindHandler(handler);
  if (!h) {
    ADD_FAILURE() << "no handler " << handler;
    return e;
  }
  Lines shownLogs;
  for (bool startShown : {true, false}) {
    testing_support::ResetRegistry();
    setup();
    testing_support::TestGame game;
    game.Load(Scene());
    for (const auto& o : kObjects) game.Node("/blue/" + o).active = startShown;
    game.TakeLogs();
    game.engine->Call(*game.engine->scene()->FindHost("BlueScript"), *h);
    for (const auto& o : kObjects)
      if (game.Active("/blue/" + o) != startShown) (startShown ? e.hidden : e.shown).insert(o);
    if (startShown) {
      shownLogs = game.TakeLogs();
    } else {
      e.logs = game.TakeLogs();
      e.sounds = game.seen.sounds;
      e.written = game.prefs.Entries();
      EXPECT_EQ(shownLogs, e.logs) << handler << ": the log must not depend on what is shown";
    }
  }
  return e;
}

}  // namespace blue_fixture
