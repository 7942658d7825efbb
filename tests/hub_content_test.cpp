// The shipped hub: what the player's taps log, line for line, where the
// scene's wiring could add lines of its own (a transition ending in a
// handler where none should run).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scripts/ItemScript.h"
#include "Scripts/MainScript.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::TestGame;
using Lines = std::vector<std::string>;

// Plays the shipped scene through its own tap targets, so the handlers wired to the ends of
// transitions run as well. Each step taps, waits and takes the log, which leaves a late or doubled
// line nowhere to hide.
class ShippedHub : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::ResetRegistry();
    game.LoadShipped("Maine01");
    // A fatal failure here ends SetUp, and gtest then skips the test body, so no test taps a scene
    // that did not load.
    ASSERT_NE(game.engine->scene(), nullptr);
    game.Frames(60);
    game.TakeLogs();
  }
  // A tap, then long enough for anything it started to end.
  Lines TapAndSettle(const std::string& path) {
    game.Tap(path);
    game.Frames(120);
    // Taking the log also empties it, so a step's result holds nothing from the step before.
    return game.TakeLogs();
  }
  TestGame game;
};

TEST_F(ShippedHub, OpeningTheYellowDoorLogsOnlyTheOpening) {
  TapAndSettle("/hub/controls/walls/yellow");
  EXPECT_EQ(TapAndSettle("/hub/walls/yellow/closed/door_tap"), (Lines{"YellowOpenCloseNo----1", "Basho----31"}));
  // Closing must stay silent even after 120 frames; a Basho line here would mean that some
  // transition's end handler had run.
  EXPECT_EQ(TapAndSettle("/hub/controls/close"), Lines{});
  EXPECT_EQ(TapAndSettle("/hub/walls/yellow/closed/door_tap"), (Lines{"YellowOpenCloseNo----2", "Basho----31"}));
  EXPECT_EQ(TapAndSettle("/hub/controls/turn/left"), Lines{"Basho----300"});
  // Turning back from 300 resets the count at the tap, then the end of the transition logs place
  // 3, hence this order.
  EXPECT_EQ(TapAndSettle("/hub/controls/turn/left"), (Lines{"YellowOpenCloseNo----0", "Basho----3"}));
}

TEST_F(ShippedHub, OpeningTheGreenDoorAfterTheWindLogsOnlyTheOpening) {
  // With this at 1 the door opens on Green02Object, the same object that plays the turn back to
  // the green wall. A second Basho line would mean the turn's end handler had also run.
  MainScript::GeenKazaOwari = 1;
  TapAndSettle("/hub/controls/walls/green");
  EXPECT_EQ(TapAndSettle("/hub/walls/green/closed/door_tap"), Lines{"Basho----41"});
  EXPECT_EQ(MainScript::Basho, 41);
  EXPECT_EQ(TapAndSettle("/hub/controls/turn/right"), Lines{"Basho----400"});
  EXPECT_EQ(TapAndSettle("/hub/controls/turn/right"), Lines{"Basho----4"});
}

TEST_F(ShippedHub, TheMemoLogsEachStepOnce) {
  TapAndSettle("/hub/controls/turn/right");
  EXPECT_EQ(TapAndSettle("/hub/walls/sides/red/memo"), Lines{});
  // 2 means the scissors are selected, which is what lets the tap on the note set HasamiDeKitta.
  ItemScript::HasamiToru = 2;
  EXPECT_EQ(TapAndSettle("/hub/memo/note/tap"), Lines{});
  EXPECT_EQ(MainScript::HasamiDeKitta, 1);
  EXPECT_EQ(TapAndSettle("/hub/memo/note/tap"), Lines{});
  EXPECT_EQ(TapAndSettle("/hub/memo/note/card/clue"), Lines{"Basho----100"});
  EXPECT_EQ(MainScript::MemoBasho, 1);
  EXPECT_EQ(TapAndSettle("/hub/down"), Lines{"YellowOpenCloseNo----0"});
  EXPECT_EQ(MainScript::MemoBasho, 0);
}

}  // namespace
