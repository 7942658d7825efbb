// The shipped blue room: marks land under the finger, and random taps in
// the room never leave a cover up or the player with nothing to tap.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Scripts/BlueScript.h"
#include "Scripts/ItemScript.h"
#include "platform/core/Binder.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::TestGame;

std::vector<engine::Node*> Reachable(engine::Scene& s) { return s.ReachableControls(); }

void OpenTheBlueDoor(TestGame& game) {
  game.Frames(90);
  game.Tap("/hub/controls/walls/blue");
  game.Frames(60);
  game.Tap("/hub/walls/blue/closed/door_tap");
  game.Frames(30);
}

TEST(BlueContent, EachDrumsMarkAppearsWhereTheFingerWas) {
  testing_support::ResetRegistry();
  TestGame game;
  game.LoadShipped("Maine01");
  OpenTheBlueDoor(game);
  game.Tap("/hub/walls/blue/open/enter_blue/around");
  game.Frames(30);
  ASSERT_EQ(BlueScript::BlueBasho, 1);
  const std::pair<const char*, const char*> drums[] = {
      {"d8", "hati"}, {"d6", "roku"}, {"d4", "yon"}, {"don", "don"}};
  auto& s = *game.engine->scene();
  for (const auto& [drum, mark] : drums) {
    const std::string control = std::string("/blue/back/drums/") + drum;
    const std::string markPath = std::string("/blue/back/marks/") + mark;
    game.Tap(control);
    game.Frames(1);
    ASSERT_TRUE(game.Active(markPath)) << mark;
    const auto at = s.WorldRect(game.Node(control)).Center();
    const auto got = s.WorldRect(game.Node(markPath)).Center();
    EXPECT_NEAR(got.x, at.x, 0.5) << mark;
    EXPECT_NEAR(got.y, at.y, 0.5) << mark;
    game.Frames(30);
    EXPECT_FALSE(game.Active(markPath)) << "the mark's animation ends in the handler that hides it";
    EXPECT_FALSE(game.Active("/blue/covers/drum"));
  }
  EXPECT_EQ(BlueScript::Tontonton, "864D");
}

bool InTheRoom(const engine::Node& n) {
  const std::string p = n.Path();
  return p.rfind("/blue/", 0) == 0 || p.rfind("/ui/", 0) == 0 || p.find("enter_blue") != std::string::npos;
}

TEST(BlueContent, RandomTapsInTheRoomNeverLeaveACoverUpOrNothingToTap) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    testing_support::ResetRegistry();
    TestGame game;
    // Saved progress from the other rooms (the scene restores it), so every
    // part of this one can be reached: both clues seen, the hammer and the
    // battery held; every other seed starts with the drum code solved.
    for (const char* key : {"MeganeDeMiruSave01", "MeganeDeMiruSave02", "HanmerToruSave", "Musi02ToruSave"})
      game.prefs.Set(key, 1);
    game.prefs.Set("OnOff864OwariSave", static_cast<std::int32_t>(seed % 2));
    game.LoadShipped("Maine01");
    ASSERT_NE(game.engine->scene(), nullptr);
    OpenTheBlueDoor(game);
    std::mt19937 rng(seed);
    std::string trail;
    // The menu can leave for the title: the run ends there.
    const auto inGame = [&] { return game.engine->scene() && game.engine->scene()->name == "Maine01"; };
    for (int step = 0; step < 200 && inGame(); ++step) {
      auto& s = *game.engine->scene();
      auto all = Reachable(s);
      // A cover may be up while an animation plays; it must come down.
      for (int wait = 0; all.empty() && wait < 180 && inGame(); ++wait) {
        game.Frames(1);
        if (inGame()) all = Reachable(*game.engine->scene());
      }
      if (!inGame()) break;
      ASSERT_FALSE(all.empty()) << "seed " << seed << ": nothing to tap after" << trail;
      std::vector<engine::Node*> room;
      for (auto* n : all)
        if (InTheRoom(*n)) room.push_back(n);
      auto& from = (room.empty() || rng() % 10 == 0) ? all : room;
      engine::Node* pick = from[rng() % from.size()];
      trail += " " + pick->Path();
      game.Tap(pick->Path());
      game.Frames(static_cast<int>(rng() % 40));
    }
    game.Frames(300);
    if (!inGame()) continue;
    auto& s = *game.engine->scene();
    for (auto& h : s.hosts) {
      if (h->info->name == "BlueScript") {
        auto& blue = static_cast<BlueScript&>(*h->controller);
        EXPECT_FALSE(blue.CaverObject.IsBound() && blue.CaverObject.activeSelf())
            << "seed " << seed << ": " << h->Label() << " cover stuck after" << trail;
      } else if (h->info->name == "ItemScript") {
        auto& item = static_cast<ItemScript&>(*h->controller);
        EXPECT_FALSE(item.CaverItemOject.IsBound() && item.CaverItemOject.activeSelf())
            << "seed " << seed << ": " << h->Label() << " cover stuck after" << trail;
      }
    }
    EXPECT_FALSE(Reachable(s).empty()) << "seed " << seed;
  }
}

}  // namespace
