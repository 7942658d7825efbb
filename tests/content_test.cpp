// The shipped scenes: they load, the game starts at place 1, and no run of
// taps leaves a cover up or the player without a control to tap.

#include <random>

#include <gtest/gtest.h>

#include "Scripts/ItemScript.h"
#include "Scripts/MainScript.h"
#include "Scripts/RedScript.h"
#include "platform/core/Binder.h"
#include "tests/support/TestSupport.h"

using testing_support::TestGame;

namespace {

TEST(Content, EveryShippedSceneLoads) {
  for (const char* name : {"Opening", "Maine01", "Ending"}) {
    TestGame game;
    game.LoadShipped(name);
    EXPECT_NE(game.engine->scene(), nullptr) << name;
  }
}

TEST(Content, TheGameStartsInFrontOfTheRedWallWithItsDoorClosed) {
  TestGame game;
  game.LoadShipped("Maine01");
  ASSERT_NE(game.engine->scene(), nullptr);
  game.Frames(120);
  auto& hub = game.Get<MainScript>();
  EXPECT_EQ(MainScript::Basho, 1);
  EXPECT_TRUE(hub.RedCloseObject.activeSelf());
  for (SceneObject* hidden : {&hub.RedOpenObject, &hub.BlueCloseObject, &hub.BlueOpenObject, &hub.YellowCloseObject,
                              &hub.YellowOpenObject, &hub.GreenCloseObject, &hub.GreenOpenObject, &hub.CloseButton,
                              &hub.CaverObject, &hub.AntenObject})
    EXPECT_FALSE(hidden->activeSelf());
  EXPECT_TRUE(hub.KaitenButtonObject.activeSelf());
  EXPECT_TRUE(hub.LRButtonObject.activeSelf());
}

// Leaves the game scene (to the title, or quits): not a way to get stuck in it.
bool LeavesTheGame(const engine::Node& n) {
  return n.Calls("MenuScript", "CallWhite") || n.Calls("QuitingScript", "OnClickQB");
}

// Every control a finger could reach now, in drawing order.
std::vector<engine::Node*> Reachable(engine::Scene& s) {
  std::vector<engine::Node*> out;
  for (engine::Node* n : s.ReachableControls())
    if (!LeavesTheGame(*n)) out.push_back(n);
  return out;
}

TEST(Content, RandomPlayNeverLeavesACoverUpOrNothingToTap) {
  for (unsigned seed = 1; seed <= 25; ++seed) {
    testing_support::ResetRegistry();
    TestGame game;
    game.LoadShipped("Maine01");
    ASSERT_NE(game.engine->scene(), nullptr);
    std::mt19937 rng(seed);
    std::string trail;
    for (int step = 0; step < 150; ++step) {
      auto controls = Reachable(*game.engine->scene());
      // A full-screen cover may hold every tap while its animation plays
      // (the hub's takes the slot bar's taps too; the wind lasts seconds).
      for (int wait = 0; wait < 300 && controls.empty(); ++wait) {
        game.Frames(1);
        controls = Reachable(*game.engine->scene());
      }
      ASSERT_FALSE(controls.empty()) << "seed " << seed << ": nothing to tap after" << trail;
      engine::Node* pick = controls[rng() % controls.size()];
      trail += " " + pick->Path();
      game.Tap(pick->Path());
      game.Frames(static_cast<int>(rng() % 40));
    }
    game.Frames(300);
    auto& s = *game.engine->scene();
    EXPECT_FALSE(game.Get<MainScript>().CaverObject.activeSelf()) << "seed " << seed << ": cover stuck after" << trail;
    EXPECT_FALSE(game.Get<RedScript>().RedCaverObject.activeSelf())
        << "seed " << seed << ": red room cover stuck after" << trail;
    for (auto& h : s.hosts)
      if (h->info->name == "ItemScript") {
        auto& item = static_cast<ItemScript&>(*h->controller);
        EXPECT_FALSE(item.CaverItemOject.IsBound() && item.CaverItemOject.activeSelf())
            << "seed " << seed << ": " << h->Label() << " cover stuck after" << trail;
      }
    EXPECT_FALSE(Reachable(s).empty()) << "seed " << seed;
  }
}

}  // namespace
