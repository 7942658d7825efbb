// Every control within reach is big enough for a finger: 96 units on its
// short side (48 dp on a phone 720 units wide), or, where it is smaller,
// clear of its neighbours by as much. The spacing rule is the one of
// WCAG 2.2's target size: a circle of 96 units across, centred on the small
// control, touches no other control, nor the circle of another small one.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Player.h"
#include "tests/support/Replay.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr float kTarget = 96;

struct Target {
  const engine::Node* node;
  engine::Rect rect;  // visible, canvas units
  bool small() const { return std::min(rect.right - rect.left, rect.top - rect.bottom) < kTarget - 1e-3f; }
};

// The distance from a point to the nearest point of a rectangle.
float Distance(engine::Vec2 p, const engine::Rect& r) {
  const float dx = std::max({r.left - p.x, 0.0f, p.x - r.right});
  const float dy = std::max({r.bottom - p.y, 0.0f, p.y - r.top});
  return std::hypot(dx, dy);
}

// One message per control that is too small and too close to another, with
// the neighbour that crowds it.
std::map<std::string, std::string> CrowdedTargets(const engine::Scene& s, const std::vector<engine::Node*>& controls) {
  std::vector<Target> targets;
  for (const engine::Node* c : controls) {
    const engine::Rect r = s.WorldRect(*c).Intersect(s.ClipRect(*c));
    if (!r.Empty()) targets.push_back({c, r});
  }
  std::map<std::string, std::string> found;
  for (const Target& t : targets) {
    if (!t.small()) continue;
    const engine::Vec2 at = t.rect.Center();
    for (const Target& o : targets) {
      if (o.node == t.node) continue;
      const bool crowds = Distance(at, o.rect) < kTarget / 2 ||
                          (o.small() && std::hypot(o.rect.Center().x - at.x, o.rect.Center().y - at.y) < kTarget);
      if (!crowds) continue;
      std::ostringstream m;
      m << t.node->file << ":" << t.node->line << ": " << t.node->Path() << " is " << t.rect.right - t.rect.left << " x "
        << t.rect.top - t.rect.bottom << ", under " << kTarget << " on its short side, and " << o.node->Path()
        << " lies within " << kTarget / 2 << " of its centre";
      found.emplace(t.node->Path(), m.str());
      break;
    }
  }
  return found;
}

std::vector<engine::Node*> Controls(engine::Scene& s) {
  std::vector<engine::Node*> all;
  s.ForEach([&](engine::Node& n) {
    if (n.isControl) all.push_back(&n);
  });
  return all;
}

TEST(TargetsLint, ASmallControlPassesOnlyWhereNothingCrowdsIt) {
  struct Case {
    const char* name;
    const char* second;  // the other control, or ""
    bool crowded;
  };
  const Case cases[] = {
      {"big enough alone", "", false},
      {"small, its neighbour 60 away", "{ name: b, pos: [60, 0], size: [100, 100], tap: [{ hide: /a }] }", true},
      {"small, its neighbour 120 away", "{ name: b, pos: [120, 0], size: [100, 100], tap: [{ hide: /a }] }", false},
      {"two small ones 90 apart", "{ name: b, pos: [90, 0], size: [40, 40], tap: [{ hide: /a }] }", true},
  };
  for (const Case& c : cases) {
    testing_support::TestGame game;
    const std::string first = std::string(c.second).empty() ? "[100, 100]" : "[40, 40]";
    std::string yaml = "scene: T\nroot:\n  children:\n    - { name: a, size: " + first + ", tap: [{ hide: /a }] }\n";
    if (*c.second) yaml += std::string("    - ") + c.second + "\n";
    game.Load(yaml);
    engine::Scene& s = *game.engine->scene();
    EXPECT_EQ(CrowdedTargets(s, Controls(s)).count("/a"), c.crowded ? 1u : 0u) << c.name;
  }
}

// Replays the walkthrough and looks at the controls within reach after every
// action of it; the smallest short side seen is printed for the record.
TEST(TargetsLint, EveryControlWithinReachIsBigOrClearThroughTheWalkthrough) {
  const std::string prefs =
      (std::filesystem::temp_directory_path() / ("escape-targets-" + std::to_string(::getpid()) + ".prefs")).string();
  testing_support::Player p(prefs);
  std::map<std::string, std::string> found;  // control -> the first message
  float smallest = 1e9f;
  std::string smallestAt;
  int states = 0;
  const std::string error = testing_support::Replay(
      p, std::string(ESCAPE_SOURCE_DIR) + "/tests/scripts/walkthrough.script", [&](const testing_support::ReplayStep& step) {
        step.act();
        engine::Scene* s = p.scene();
        if (!s || p.quit()) return;
        ++states;
        const std::vector<engine::Node*> controls = p.Reachable();
        for (const engine::Node* c : controls) {
          const engine::Rect r = s->WorldRect(*c).Intersect(s->ClipRect(*c));
          const float side = std::min(r.right - r.left, r.top - r.bottom);
          if (!r.Empty() && side < smallest) smallest = side, smallestAt = c->Path();
        }
        for (auto& [path, message] : CrowdedTargets(*s, controls))
          found.emplace(path, "walkthrough.script:" + std::to_string(step.line) + ": " + message);
      });
  ASSERT_EQ(error, "");
  EXPECT_GT(states, 100);
  std::cout << "smallest control within reach: " << smallest << " units (" << smallestAt << ")\n";
  for (const auto& [path, message] : found) ADD_FAILURE() << message;
  std::filesystem::remove(prefs);
}

}  // namespace
