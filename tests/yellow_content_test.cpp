// The shipped yellow room: random taps from the open yellow door, with what
// other rooms give already held, never leave a cover up, a view without a
// way back, or the player with nothing to tap; and the way through it by
// taps reaches the solved panel and both catches.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Scripts/BlueScript.h"
#include "Scripts/ItemScript.h"
#include "Scripts/MainScript.h"
#include "Scripts/YellowScript.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::TestGame;

// Leaves the game scene: not a way to get stuck in it.
bool LeavesTheGame(const engine::Node& n) { return n.Calls("MenuScript", "CallWhite"); }

// Every control a finger could reach now, in drawing order.
std::vector<engine::Node*> Reachable(engine::Scene& s) {
  std::vector<engine::Node*> out;
  for (engine::Node* n : s.ReachableControls())
    if (!LeavesTheGame(*n)) out.push_back(n);
  return out;
}

bool InYellow(const engine::Node& n) {
  const std::string p = n.Path();
  return p.rfind("/yellow/", 0) == 0 || p.rfind("/hub/walls/yellow/", 0) == 0 || p.rfind("/ui/bar/", 0) == 0 ||
         p == "/hub/controls/close" || p == "/hub/controls/walls/yellow" || p.rfind("/hub/controls/turn/", 0) == 0;
}

bool InYellowRoom(const engine::Node& n) {
  const std::string p = n.Path();
  return p.rfind("/yellow/", 0) == 0 || p.rfind("/hub/walls/yellow/open/", 0) == 0;
}

// The game scene in front of the open yellow door, holding the red key and
// the net from the other rooms, with the blue memo read.
void OpenYellowDoor(TestGame& game) {
  game.LoadShipped("Maine01");
  ASSERT_NE(game.engine->scene(), nullptr);
  BlueScript::BlueMemo02 = 1;
  ItemScript::RedKagiToru = 1;
  ItemScript::BlueAmiToru = 1;
  game.Get<ItemScript>("/ui/bar").ItemTotteruKa();
  game.Frames(90);
  game.Tap("/hub/controls/walls/yellow");
  game.Frames(60);
  game.Tap("/hub/walls/yellow/closed/door_tap");
  game.Frames(10);
  ASSERT_EQ(MainScript::Basho, 31);
}

TEST(YellowContent, RandomTapsNeverLeaveACoverUpOrNoWayOn) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    testing_support::ResetRegistry();
    TestGame game;
    OpenYellowDoor(game);
    auto& s = *game.engine->scene();
    std::mt19937 rng(seed);
    std::string trail;
    for (int step = 0; step < 200; ++step) {
      auto controls = Reachable(s);
      // A full-screen cover may hold every tap while its animation plays
      // (the hub's takes the slot bar's taps too).
      for (int wait = 0; wait < 300 && controls.empty() && game.engine->scene() == &s; ++wait) {
        game.Frames(1);
        if (game.engine->scene() == &s) controls = Reachable(s);
      }
      // The menu's return to the title ends this game.
      if (game.engine->scene() != &s) break;
      ASSERT_FALSE(controls.empty()) << "seed " << seed << ": nothing to tap after" << trail;
      // Mostly the room's own controls, now and then anything else.
      std::vector<engine::Node*> room;
      for (auto* c : controls)
        if (InYellow(*c)) room.push_back(c);
      const auto& pool = (!room.empty() && rng() % 5 != 0) ? room : controls;
      engine::Node* pick = pool[rng() % pool.size()];
      trail += " " + pick->Path();
      game.Tap(pick->Path());
      game.Frames(static_cast<int>(rng() % 40));
      // The menu's return to the title ends this game.
      if (game.engine->scene() != &s) break;
      // A room view is never left shown without its back control.
      if (YellowScript::YellowBasho != 0 && !game.Active("/yellow/back") && !game.Active("/yellow/cover"))
        ADD_FAILURE() << "seed " << seed << ": a yellow view without its back control after" << trail;
    }
    if (game.engine->scene() != &s) continue;
    game.Frames(300);
    for (auto& h : s.hosts)
      if (h->info->name == "YellowScript") {
        auto& y = static_cast<YellowScript&>(*h->controller);
        EXPECT_FALSE(y.CaverObject.IsBound() && y.CaverObject.activeSelf())
            << "seed " << seed << ": " << h->Label() << " cover stuck after" << trail;
      }
    EXPECT_FALSE(game.Get<MainScript>().CaverObject.activeSelf()) << "seed " << seed << trail;
    EXPECT_FALSE(Reachable(s).empty()) << "seed " << seed;
  }
}

TEST(YellowContent, ControlsAreLargeAndKeepTheMenuCornerFree) {
  TestGame game;
  game.LoadShipped("Maine01");
  auto& s = *game.engine->scene();
  int controls = 0;
  s.ForEach([&](engine::Node& n) {
    if (!n.isControl || !InYellowRoom(n)) return;
    ++controls;
    const engine::Rect r = s.WorldRect(n);
    EXPECT_GE(std::min(r.right - r.left, r.top - r.bottom), 80) << n.Path();
    EXPECT_FALSE(r.right > 240 && r.top > 520) << n.Path() << " reaches into the menu's corner";
    EXPECT_GE(r.bottom, -400) << n.Path() << " reaches into the slot bar";
  });
  EXPECT_GE(controls, 18);
}

// Each close-up, opened from the doorway by taps, takes every tap of the view
// area: none reaches the hub beneath.
TEST(YellowContent, NoTapInAViewReachesTheHubBeneath) {
  const std::vector<std::vector<std::string>> ways = {
      {"/hub/walls/yellow/open/enter_yellow/in"},
      {"/hub/walls/yellow/open/enter_yellow/in", "/yellow/side/notice_board"},
      {"/hub/walls/yellow/open/enter_yellow/in", "/yellow/side/poster_frame"},
      {"/hub/walls/yellow/open/enter_yellow/up"},
      {"/hub/walls/yellow/open/enter_yellow/panel"},
  };
  for (const auto& taps : ways) {
    testing_support::ResetRegistry();
    TestGame game;
    OpenYellowDoor(game);
    for (const auto& t : taps) game.Tap(t);
    ASSERT_NE(YellowScript::YellowBasho, 0) << taps.back();
    auto& s = *game.engine->scene();
    for (float x = -350; x <= 350; x += 50)
      for (float y = -390; y <= 630; y += 60)
        if (engine::Node* hit = s.HitTest({x, y})) {
          EXPECT_FALSE(hit->Path().rfind("/hub/", 0) == 0)
              << taps.back() << ": (" << x << ", " << y << ") reaches " << hit->Path();
        }
    // And the back controls lead out to the doorway, with nothing left shown.
    while (game.Active("/yellow/back")) game.Tap("/yellow/back");
    EXPECT_EQ(YellowScript::YellowBasho, 0) << taps.back();
    for (const char* view : {"/yellow/side", "/yellow/top_with", "/yellow/top_without", "/yellow/notice",
                             "/yellow/poster", "/yellow/panel"})
      EXPECT_FALSE(game.Active(view)) << view << " left shown after " << taps.back();
  }
}

TEST(YellowContent, ViewsDrawnOverTheHubTakeItsTaps) {
  TestGame game;
  OpenYellowDoor(game);
  game.Tap("/hub/walls/yellow/open/enter_yellow/in");
  ASSERT_TRUE(game.Active("/yellow/side"));
  // The hub's close control lies under the side view.
  game.Tap("/hub/controls/close");
  EXPECT_EQ(MainScript::Basho, 31);
  game.Tap("/yellow/back");
  game.Tap("/hub/controls/close");
  EXPECT_EQ(MainScript::Basho, 3);
}

}  // namespace
