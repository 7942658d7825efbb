// The shipped green room: its controls are large enough and keep out of the
// menu's corner, and random taps from each stage of the room never leave a
// cover up or the player without a control to tap.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Scripts/GreenScript.h"
#include "Scripts/ItemScript.h"
#include "Scripts/MainScript.h"
#include "platform/core/Binder.h"
#include "tests/support/TestSupport.h"

using testing_support::TestGame;

namespace {

bool InGreenRoom(const engine::Node& n) {
  const std::string p = n.Path();
  return p.rfind("/green/", 0) == 0 || p.find("/enter_green") != std::string::npos;
}

// The game scene up, facing the green wall with its door opened.
void OpenTheGreenDoor(TestGame& game) {
  game.LoadShipped("Maine01");
  game.Frames(60);
  game.Tap("/hub/controls/walls/green");
  game.Frames(40);
  game.Tap("/hub/walls/green/closed/door_tap");
  game.Frames(40);
}

// The way in through the open door: after the wind it stands in another picture.
const char* GreenDoorway() {
  return MainScript::GeenKazaOwari ? "/hub/walls/green/after_wind/enter_green" : "/hub/walls/green/open/enter_green";
}

TEST(GreenContent, ControlsAreLargeAndKeepTheMenuCornerFree) {
  TestGame game;
  game.LoadShipped("Maine01");
  auto& s = *game.engine->scene();
  int controls = 0;
  s.ForEach([&](engine::Node& n) {
    if (!n.isControl || !InGreenRoom(n)) return;
    ++controls;
    const engine::Rect r = s.WorldRect(n);
    EXPECT_GE(std::min(r.right - r.left, r.top - r.bottom), 80) << n.Path();
    EXPECT_FALSE(r.right > 240 && r.top > 520) << n.Path() << " reaches into the menu's corner";
    EXPECT_GE(r.bottom, -400) << n.Path() << " reaches into the slot bar";
  });
  EXPECT_GE(controls, 20);
}

TEST(GreenContent, NoTapInTheRoomReachesTheHubBeneath) {
  TestGame game;
  OpenTheGreenDoor(game);
  game.Tap("/hub/walls/green/open/enter_green");
  auto& s = *game.engine->scene();
  for (float x = -350; x <= 350; x += 50)
    for (float y = -390; y <= 630; y += 60)
      if (engine::Node* hit = s.HitTest({x, y})) {
        EXPECT_FALSE(hit->Path().rfind("/hub/", 0) == 0) << "(" << x << ", " << y << ") reaches " << hit->Path();
      }
}

// Every control a finger could reach now, the game's menu left out (it
// leaves the scene and has its own tests).
std::vector<engine::Node*> Reachable(engine::Scene& s) {
  std::vector<engine::Node*> out;
  for (engine::Node* n : s.ReachableControls())
    if (n->Path().rfind("/menu/", 0) != 0) out.push_back(n);
  return out;
}

// The stages a player can be at when entering the room.
void Stage(int stage) {
  switch (stage) {
    case 0: break;  // first visit
    case 1:         // the switches one tap short of the pattern: the wind is near
      GreenScript::SwtchNo01 = 1, GreenScript::SwtchNo02 = 2, GreenScript::SwtchNo04 = 1;
      GreenScript::SwtchNo05 = 2, GreenScript::SwtchNo06 = 0;
      break;
    case 2:  // after the wind, with the starfish key held
      MainScript::GeenKazaOwari = 1;
      ItemScript::HitodeKagiToru = 1;
      break;
    case 3:  // the cabinet open, the board fitted
      MainScript::GeenKazaOwari = 1;
      GreenScript::GreenKagiOpen = 1;
      ItemScript::TanaTukeru = 1;
      break;
    default:  // the pillar solved, the hammer taken
      MainScript::GeenKazaOwari = 1;
      GreenScript::GreenKagiOpen = 1;
      GreenScript::HanmerHasiraOwari = 1;
      ItemScript::HanmerToru = 1;
      break;
  }
}

TEST(GreenContent, RandomPlayInTheRoomNeverLeavesACoverUpOrNothingToTap) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    testing_support::ResetRegistry();
    Stage(static_cast<int>(seed % 5));
    TestGame game;
    OpenTheGreenDoor(game);
    ASSERT_NE(game.engine->scene(), nullptr);
    game.Tap(GreenDoorway());
    ASSERT_TRUE(game.Active("/green")) << "seed " << seed;
    auto& s = *game.engine->scene();
    std::mt19937 rng(seed);
    std::string trail;
    for (int step = 0; step < 200; ++step) {
      auto controls = Reachable(s);
      // A transition's cover takes every tap, the slot bar's too, while it plays.
      if (controls.empty()) {
        game.Frames(300);
        controls = Reachable(s);
      }
      ASSERT_FALSE(controls.empty()) << "seed " << seed << ": nothing to tap after" << trail;
      // Mostly the room's own controls (and the slots, to select the key).
      std::vector<engine::Node*> room;
      for (engine::Node* n : controls)
        if (InGreenRoom(*n) || n->Path().rfind("/ui/bar/", 0) == 0) room.push_back(n);
      auto& pool = !room.empty() && rng() % 10 != 0 ? room : controls;
      engine::Node* pick = pool[rng() % pool.size()];
      trail += " " + pick->Path();
      game.Tap(pick->Path());
      game.Frames(static_cast<int>(rng() % 30));
    }
    game.Frames(300);
    EXPECT_FALSE(game.Get<MainScript>().CaverObject.activeSelf()) << "seed " << seed << ": cover stuck after" << trail;
    for (auto& h : s.hosts) {
      if (h->info->name == "GreenScript") {
        auto& g = static_cast<GreenScript&>(*h->controller);
        EXPECT_FALSE(g.GreenCaver.IsBound() && g.GreenCaver.activeSelf()) << "seed " << seed << ": " << h->Label();
      } else if (h->info->name == "ItemScript") {
        auto& item = static_cast<ItemScript&>(*h->controller);
        EXPECT_FALSE(item.CaverItemOject.IsBound() && item.CaverItemOject.activeSelf())
            << "seed " << seed << ": " << h->Label() << " cover stuck after" << trail;
      }
    }
    EXPECT_FALSE(Reachable(s).empty()) << "seed " << seed;
  }
}

// Whatever the room was left at, coming back in shows its main view with no
// close-up, flash or back control left over.
TEST(GreenContent, TheRoomIsEnteredAtItsMainView) {
  for (unsigned seed = 1; seed <= 10; ++seed) {
    testing_support::ResetRegistry();
    Stage(static_cast<int>(seed % 5));
    TestGame game;
    OpenTheGreenDoor(game);
    std::mt19937 rng(seed);
    for (int visit = 0; visit < 6; ++visit) {
      if (!game.Active("/green")) game.Tap(GreenDoorway());
      game.Frames(5);
      ASSERT_TRUE(game.Active("/green")) << "seed " << seed;
      {
        for (const char* view : {"/green/switches", "/green/device_locked", "/green/device_open", "/green/smoke_unsolved",
                                 "/green/smoke_solved", "/green/pillar", "/green/pull", "/green/back"})
          EXPECT_FALSE(game.Active(view)) << "seed " << seed << ": " << view << " left over at the main view";
        EXPECT_EQ(GreenScript::GreenBasho, 0) << "seed " << seed;
      }
      for (int step = 0; step < 30; ++step) {
        auto controls = Reachable(*game.engine->scene());
        std::vector<engine::Node*> room;
        for (engine::Node* n : controls)
          if (InGreenRoom(*n)) room.push_back(n);
        if (room.empty()) break;
        game.Tap(room[rng() % room.size()]->Path());
        game.Frames(static_cast<int>(rng() % 40));
      }
      game.Frames(300);
      // Leave through the back controls.
      for (int i = 0; i < 4 && game.Active("/green/back"); ++i) {
        game.Tap("/green/back");
        game.Frames(40);
      }
      if (game.Active("/green")) game.Tap("/green/main/leave");
      game.Frames(5);
    }
  }
}

}  // namespace
