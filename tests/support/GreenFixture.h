#pragma once
// Scenes for GreenScript tests: each instance sits on its own object and
// every one of its fields is bound to a child of that object named after
// the field, so each instance's references are its own.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Scripts/GreenScript.h"
#include "tests/support/TestSupport.h"

namespace green_fixture {

using Names = std::set<std::string>;

inline const std::vector<std::string> kObjects = {
    "GreenObject01", "GreenObject02", "GreenObject03", "GreenObject04", "GreenObject05", "GreenObject06",
    "GreenObject07", "GreenWhite",    "GreenBackButton", "GreenCaver"};
inline const std::vector<std::string> kRects = {"Swtch00", "RectHanmer", "RectHasira", "GreemItem01"};

// Where the scene puts every rectangle: off every position a handler sets.
inline constexpr Vector3 kAuthored{7, 7, 0};

inline std::string GreenScene(const std::vector<std::string>& instances) {
  std::string y = "scene: Green\nroot:\n  children:\n";
  for (const auto& i : instances)
    y += testing_support::ObjectWithFields(
        {.name = i, .cls = "GreenScript", .objects = kObjects, .rects = kRects, .rectSize = 65, .clips = "[click]"});
  return y;
}

// What one handler did to the objects of a single-instance scene, found by
// running it twice on a fresh scene: once with every object shown, once with
// every one hidden. `setup()` runs before each call, on a fresh registry.
struct Effect {
  Names shown, hidden;
  std::vector<std::string> logs;  // from the run with every object shown
  std::int32_t basho = 0;         // GreenBasho afterwards
};

template <class Setup>
Effect RunBothWays(void (GreenScript::*handler)(), Setup&& setup) {
  Effect e;
  for (bool startShown : {true, false}) {
    testing_support::ResetRegistry();
    testing_support::TestGame game;
    game.Load(GreenScene({"g"}));
    for (const auto& o : kObjects) game.Node("/g/" + o).active = startShown;
    setup();
    game.TakeLogs();
    (game.Get<GreenScript>("/g").*handler)();
    for (const auto& o : kObjects)
      if (game.Active("/g/" + o) != startShown) (startShown ? e.hidden : e.shown).insert(o);
    auto logs = game.TakeLogs();
    if (startShown) e.logs = logs, e.basho = GreenScript::GreenBasho;
    else EXPECT_EQ(logs, e.logs) << "the log must not depend on what is shown";
  }
  return e;
}

// A fixture with a fresh registry and the scene loaded for each test.
class GreenTest : public ::testing::Test {
 protected:
  explicit GreenTest(std::vector<std::string> instances = {"g"}) : instances_(std::move(instances)) {}
  void SetUp() override {
    testing_support::ResetRegistry();
    game.Load(GreenScene(instances_));
    game.TakeLogs();
  }
  GreenScript& green(const std::string& instance = "g") { return game.Get<GreenScript>("/" + instance); }

  // Sets every object of the instance shown or hidden.
  void ShowAll(bool shown, const std::string& instance = "g") {
    for (const auto& o : kObjects) game.Node("/" + instance + "/" + o).active = shown;
  }
  // The objects of the instance that are shown now.
  Names Shown(const std::string& instance = "g") {
    Names out;
    for (const auto& o : kObjects)
      if (game.Active("/" + instance + "/" + o)) out.insert(o);
    return out;
  }
  Vector3 Pos(const std::string& rect, const std::string& instance = "g") {
    return game.Pos("/" + instance + "/" + rect);
  }

  testing_support::TestGame game;

 private:
  std::vector<std::string> instances_;
};

}  // namespace green_fixture
