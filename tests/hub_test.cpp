// The hub's place state machine: wall controls, doors, turns to the side
// views and the ends of the hub's transitions.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Scripts/MainScript.h"
#include "tests/support/HubFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::TestGame;
using hub_fixture::Names;
using Lines = std::vector<std::string>;

// MainScript's scene objects, in declaration order; the fixture puts each
// on an object of the same name under /hub.
const std::vector<std::string> kObjects = {
    "RedToObject", "BlueToObject", "YellowToObject", "GreenToObject", "CloseButton", "LRButtonObject",
    "DownButtonObject", "CaverObject", "WhiteObject", "Memo01Object", "Memo02Object", "Memo03Object",
    "Memo04Object", "RedCloseObject", "BlueCloseObject", "YellowCloseObject", "GreenCloseObject",
    "RedOpenObject", "BlueOpenObject", "YellowOpenObject", "GreenOpenObject", "GreenOpenObject02",
    "CloseObject", "OpenObject", "BackObject", "Anime01Object", "Anime02Object", "AntenObject",
    "Red01Object", "Red02Object", "Red03Object", "Blue01Object", "Blue02Object", "Blue03Object",
    "Yellow01Object", "Yellow02Object", "Yellow03Object", "HamonObject", "Green01Object", "Green02Object",
    "Green03Object", "Green04Obect", "KaitenButtonObject"};

// Builds the scene the tests here share from kObjects, so that a handler's effect can be read back
// by field name.
std::string Fixture() { return hub_fixture::HubScene("Hub", kObjects); }

// Adds the log to the sets of objects that a handler turned on and off.
struct Effect : hub_fixture::Toggled {
  Lines logs;
};

// Runs one handler on a scene whose objects start shown and on one where they start hidden. Hiding
// is visible only in the first and showing only in the second, so together they give the full
// effect. The setup has to put the statics back for each run, because the handler itself moves
// Basho: DoorsOpen at 3 leaves 31, where another call would only log.
template <class Setup>
Effect RunHandler(const std::string& handler, Setup setup) {
  Effect e;
  hub_fixture::RunBothWays(Fixture(), kObjects, handler, e, setup, [&](TestGame& game, bool startShown) {
    Lines logs = game.TakeLogs();
    // The log of the shown run is kept as the reference for the other one, so this relies on the
    // shown run coming first.
    if (startShown) e.logs = logs;
    else EXPECT_EQ(logs, e.logs) << "the log must not depend on what is shown";
  });
  return e;
}

// One row of the place table. The place is MainScript::Basho: 1 to 4 are the walls red, blue,
// yellow and green, a wall's number followed by 1 is its open door (31 for yellow), and followed
// by 00 its side view (300).
struct Case {
  const char* name;
  std::int32_t from;
  // The handler is found by name in the class's table, as the scene's wiring names it, so a
  // misspelt row fails when it runs and not when it compiles.
  const char* handler;
  std::int32_t to;
  // Objects the handler must turn on; since the sets are compared whole, an extra object fails the
  // row just as a lacking one does.
  Names shown;
  Names hidden;
  Lines logs = {};
  // Picks the pictures for turns at the red wall: 0 uses Red01Object and Red02Object, 1 uses
  // Anime01Object and Anime02Object, and with 7 the turn away shows neither.
  std::int32_t memoButtonOwari = 0;
  // Picks the picture behind the green door: 0 shows GreenOpenObject, 1 shows Green02Object, and
  // another value such as 7 shows neither although the door still opens.
  std::int32_t geenKazaOwari = 0;
};

// gtest finds this by argument-dependent lookup and prints the row's name in a failure instead of
// the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Places : public ::testing::TestWithParam<Case> {};

TEST_P(Places, Transition) {
  const Case& c = GetParam();
  Effect e = RunHandler(c.handler, [&] {
    // YellowOpenCloseNo is not set here, so the rows rely on it starting at 0; OpenYellowCounts
    // expects the count to become 1.
    MainScript::Basho = c.from;
    MainScript::MemoButtonOwari = c.memoButtonOwari;
    MainScript::GeenKazaOwari = c.geenKazaOwari;
  });
  // Basho is static and outlives the scenes the handler ran in, so it can still be read after both
  // runs.
  EXPECT_EQ(MainScript::Basho, c.to);
  EXPECT_EQ(e.shown, c.shown);
  EXPECT_EQ(e.hidden, c.hidden);
  EXPECT_EQ(e.logs, c.logs);
}

// Rows are indexed by the wall being left, in the order red, blue, yellow, green. A row names the
// transition objects of the three other walls, which must be hidden while the leaving wall's own
// one plays; row 2, for yellow, therefore lacks YellowToObject.
const Names kOtherTransitions[] = {
    {"BlueToObject", "YellowToObject", "GreenToObject"},
    {"RedToObject", "YellowToObject", "GreenToObject"},
    {"RedToObject", "BlueToObject", "GreenToObject"},
    {"RedToObject", "BlueToObject", "YellowToObject"},
};

// The first set is taken by value, so the shared rows of kOtherTransitions stay unchanged.
Names Join(Names a, const Names& b) {
  a.insert(b.begin(), b.end());
  return a;
}

const Lines kYellowReset = {"YellowOpenCloseNo----0"};

// The control decides the place reached, but the place being left decides which transition plays:
// going from 11 to blue shows RedToObject and hides both of red's door pictures. From a side view
// no wall transition plays; the cover is shown and the close button hidden. Arriving at yellow
// adds the reset line, whichever place was left.
INSTANTIATE_TEST_SUITE_P(
    WallControls, Places,
    ::testing::Values(
        Case{"RedAtRed", 1, "ToRedButtonClick", 1, {"CaverObject", "RedToObject"},
             Join(kOtherTransitions[0], {"CloseButton", "RedCloseObject", "RedOpenObject"})},
        Case{"BlueFromOpenRed", 11, "ToBlueButtonClick", 2, {"CaverObject", "RedToObject"},
             Join(kOtherTransitions[0], {"CloseButton", "RedCloseObject", "RedOpenObject"})},
        Case{"GreenFromBlue", 2, "ToGreenButtonClick", 4, {"CaverObject", "BlueToObject"},
             Join(kOtherTransitions[1], {"CloseButton", "BlueCloseObject", "BlueOpenObject"})},
        Case{"RedFromOpenYellow", 31, "ToRedButtonClick", 1, {"CaverObject", "YellowToObject"},
             Join(kOtherTransitions[2], {"CloseButton", "YellowCloseObject", "YellowOpenObject", "Yellow01Object"})},
        Case{"YellowAtYellow", 3, "ToYellowButtonClick", 3, {"CaverObject", "YellowToObject"},
             Join(kOtherTransitions[2], {"CloseButton", "YellowCloseObject", "YellowOpenObject", "Yellow01Object"}),
             kYellowReset},
        Case{"YellowFromOpenGreen", 41, "ToYellowButtonClick", 3, {"CaverObject", "GreenToObject"},
             Join(kOtherTransitions[3], {"CloseButton", "GreenCloseObject", "GreenOpenObject", "GreenOpenObject02"}),
             kYellowReset},
        Case{"RedFromBlueSide", 200, "ToRedButtonClick", 1, {"CaverObject"}, {"CloseButton"}},
        Case{"YellowFromRedSide", 100, "ToYellowButtonClick", 3, {"CaverObject"}, {"CloseButton"}, kYellowReset}),
    [](const auto& p) { return std::string(p.param.name); });

// DoorsOpen moves a wall n to n * 10 + 1, so 2 becomes 21. At a place that is not a closed wall it
// changes nothing and still logs the place. CloseButtonClick goes the other way without logging,
// and hides its own button even where there is no open door. Closing green hides both open
// pictures, since either may be the one in use.
INSTANTIATE_TEST_SUITE_P(
    Doors, Places,
    ::testing::Values(
        Case{"OpenRed", 1, "DoorsOpen", 11, {"RedOpenObject", "CloseButton"}, {"RedCloseObject"}, {"Basho----11"}},
        Case{"OpenBlue", 2, "DoorsOpen", 21, {"BlueOpenObject", "CloseButton"}, {"BlueCloseObject"}, {"Basho----21"}},
        Case{"OpenYellowCounts", 3, "DoorsOpen", 31, {"YellowOpenObject", "CloseButton", "Yellow01Object"},
             {"YellowCloseObject"}, {"YellowOpenCloseNo----1", "Basho----31"}},
        Case{"OpenGreenBeforeWind", 4, "DoorsOpen", 41, {"GreenOpenObject", "CloseButton"}, {"GreenCloseObject"},
             {"Basho----41"}},
        Case{"OpenGreenAfterWind", 4, "DoorsOpen", 41, {"Green02Object", "CloseButton"}, {"GreenCloseObject"},
             {"Basho----41"}, 0, 1},
        Case{"OpenGreenUnknownWindState", 4, "DoorsOpen", 41, {"CloseButton"}, {"GreenCloseObject"}, {"Basho----41"},
             0, 7},
        Case{"OpenDoorOnlyLogs", 21, "DoorsOpen", 21, {}, {}, {"Basho----21"}},
        Case{"SideViewOnlyLogs", 300, "DoorsOpen", 300, {}, {}, {"Basho----300"}},
        Case{"CloseRed", 11, "CloseButtonClick", 1, {"RedCloseObject"}, {"CloseButton", "RedOpenObject"}},
        Case{"CloseBlue", 21, "CloseButtonClick", 2, {"BlueCloseObject"}, {"CloseButton", "BlueOpenObject"}},
        Case{"CloseYellow", 31, "CloseButtonClick", 3, {"YellowCloseObject"},
             {"CloseButton", "YellowOpenObject", "Yellow01Object"}},
        Case{"CloseGreen", 41, "CloseButtonClick", 4, {"GreenCloseObject"},
             {"CloseButton", "GreenOpenObject", "Green02Object"}},
        Case{"CloseAtClosedDoor", 1, "CloseButtonClick", 1, {}, {"CloseButton"}},
        Case{"CloseAtSideView", 100, "CloseButtonClick", 100, {}, {"CloseButton"}}),
    [](const auto& p) { return std::string(p.param.name); });

// A turn away leads from a wall or its open door to the same side view, so 1 and 11 both give 100.
// The turn back goes to the closed wall, and from 100 either button leads to 1. The place line is
// missing here because it is logged when the transition ends; the reset line for yellow comes with
// the turn itself. An unknown place such as 5 gets the cover but no move.
INSTANTIATE_TEST_SUITE_P(
    Turns, Places,
    ::testing::Values(
        Case{"AwayFromRed", 1, "RightButton", 100, {"CaverObject", "Red01Object"},
             {"CloseButton", "KaitenButtonObject", "RedCloseObject", "RedOpenObject"}},
        Case{"AwayFromOpenRedAfterMemo", 11, "LeftButton", 100, {"CaverObject", "Anime01Object"},
             {"CloseButton", "KaitenButtonObject", "RedCloseObject", "RedOpenObject"}, {}, 1},
        Case{"AwayFromRedUnknownMemoState", 1, "RightButton", 100, {"CaverObject"},
             {"CloseButton", "KaitenButtonObject", "RedCloseObject", "RedOpenObject"}, {}, 7},
        Case{"AwayFromOpenBlue", 21, "RightButton", 200, {"CaverObject", "Blue01Object"},
             {"CloseButton", "KaitenButtonObject", "BlueCloseObject", "BlueOpenObject"}},
        Case{"AwayFromYellow", 3, "LeftButton", 300, {"CaverObject", "Yellow01Object"},
             {"CloseButton", "KaitenButtonObject", "YellowCloseObject", "YellowOpenObject", "HamonObject"}},
        Case{"AwayFromOpenGreen", 41, "RightButton", 400, {"CaverObject", "Green01Object"},
             {"CloseButton", "KaitenButtonObject", "GreenCloseObject", "GreenOpenObject", "GreenOpenObject02"}},
        Case{"BackToRed", 100, "LeftButton", 1, {"CaverObject", "Red02Object"}, {"CloseButton", "Red03Object"}},
        Case{"BackToRedAfterMemo", 100, "RightButton", 1, {"CaverObject", "Anime02Object"},
             {"CloseButton", "BackObject"}, {}, 1},
        Case{"BackToBlue", 200, "LeftButton", 2, {"CaverObject", "Blue02Object"}, {"CloseButton", "Blue03Object"}},
        Case{"BackToYellowResetsCount", 300, "RightButton", 3, {"CaverObject", "Yellow02Object"},
             {"CloseButton", "Yellow03Object"}, kYellowReset},
        Case{"BackToGreen", 400, "LeftButton", 4, {"CaverObject", "Green02Object"},
             {"CloseButton", "Green03Object"}},
        Case{"NoSuchPlace", 5, "RightButton", 5, {"CaverObject"}, {"CloseButton"}}),
    [](const auto& p) { return std::string(p.param.name); });

// These handlers finish a transition and leave the place alone. The three CaverFalse variants hide
// the same two objects and differ in the controls they bring back, so a transition wired to the
// wrong one leaves the wrong controls on screen. AntenFalse only takes away its own cover and logs
// nothing.
INSTANTIATE_TEST_SUITE_P(
    TransitionEnds, Places,
    ::testing::Values(
        Case{"CaverFalse", 2, "CaverFalse", 2, {"CloseObject"}, {"CaverObject", "Anime01Object"}, {"Basho----2"}},
        Case{"CaverFalseBackImage", 100, "CaverFalseBackImage", 100, {"BackObject"},
             {"CaverObject", "Anime01Object"}, {"Basho----100"}},
        Case{"CaverFalseBackToDoorImage", 3, "CaverFalseBackToDoorImage", 3, {"KaitenButtonObject", "BackObject"},
             {"CaverObject", "Anime01Object"}, {"Basho----3"}},
        Case{"AntenFalse", 41, "AntenFalse", 41, {}, {"AntenObject"}}),
    [](const auto& p) { return std::string(p.param.name); });

// Serves the tests that call several handlers in a row on one scene, where the statics left by one
// step are the input of the next.
class Hub : public hub_fixture::HubTest {
 protected:
  Hub() : HubTest(Fixture()) {}
  bool Shown(const std::string& o) { return game.Active("/hub/" + o); }
};

TEST_F(Hub, StartsInFrontOfTheRedWall) { EXPECT_EQ(MainScript::Basho, 1); }

TEST_F(Hub, YellowDoorOpenedThreeTimesInARow) {
  MainScript::Basho = 3;
  // The first round only opens; the next two close first, because DoorsOpen counts only from place
  // 3 and an open door stands at 31.
  for (int i = 0; i < 3; ++i) {
    if (i > 0) main().CloseButtonClick();
    main().DoorsOpen();
  }
  EXPECT_EQ(MainScript::YellowOpenCloseNo, 3);
  EXPECT_EQ(MainScript::Basho, 31);
  // Three opens give two lines each, and the two closings between them leave no trace in the log.
  EXPECT_EQ(game.TakeLogs(), (Lines{"YellowOpenCloseNo----1", "Basho----31", "YellowOpenCloseNo----2", "Basho----31",
                                    "YellowOpenCloseNo----3", "Basho----31"}));
  // Pressed while the door is open: the place goes from 31 back to 3 and the count from 3 to 0,
  // with the reset as the one line logged.
  main().ToYellowButtonClick();
  EXPECT_EQ(MainScript::YellowOpenCloseNo, 0);
  EXPECT_EQ(MainScript::Basho, 3);
  EXPECT_EQ(game.TakeLogs(), kYellowReset);
}

TEST_F(Hub, OnlyTheListedStepsResetTheYellowCount) {
  MainScript::Basho = 3;
  // The sequence brings the count back to 1 before each step under test, so a reset cannot pass
  // unnoticed as a count that was 0 already.
  main().DoorsOpen();
  main().CloseButtonClick();  // closing does not reset
  EXPECT_EQ(MainScript::YellowOpenCloseNo, 1);
  main().ToRedButtonClick();  // leaving for another wall does not reset
  EXPECT_EQ(MainScript::YellowOpenCloseNo, 1);
  main().ToYellowButtonClick();
  EXPECT_EQ(MainScript::YellowOpenCloseNo, 0);
  main().DoorsOpen();
  // The door is open here, so this goes from 31 to 300, and the later LeftButton returns to 3, the
  // place where the count is cleared.
  main().RightButton();  // turning away keeps it; turning back resets it
  EXPECT_EQ(MainScript::YellowOpenCloseNo, 1);
  main().LeftButton();
  EXPECT_EQ(MainScript::YellowOpenCloseNo, 0);
  main().DoorsOpen();
  EXPECT_EQ(MainScript::YellowOpenCloseNo, 1);
  main().DownButton();  // the memo view's back control
  EXPECT_EQ(MainScript::YellowOpenCloseNo, 0);
}

TEST_F(Hub, TurningAwayFromAnOpenDoorComesBackToTheClosedPlace) {
  // The open door is not remembered across the turn: 21 leads to 200, and 200 leads back to 2.
  MainScript::Basho = 21;
  main().RightButton();
  EXPECT_EQ(MainScript::Basho, 200);
  EXPECT_TRUE(Shown("Blue01Object"));
  main().LeftButton();
  EXPECT_EQ(MainScript::Basho, 2);
  EXPECT_TRUE(Shown("Blue02Object"));
  // The turn back hides the side view's last picture as it starts Blue02Object, so the two are not
  // shown together.
  EXPECT_FALSE(Shown("Blue03Object"));
  EXPECT_FALSE(Shown("BlueOpenObject"));
}

TEST_F(Hub, GreenDoorAfterTheWindClosesOnItsOwnPicture) {
  MainScript::Basho = 4;
  MainScript::GeenKazaOwari = 1;
  // Both pictures are put out first, so that finding Green02Object shown can only be the work of
  // DoorsOpen.
  game.Node("/hub/Green02Object").active = false;
  game.Node("/hub/GreenOpenObject").active = false;
  main().DoorsOpen();
  EXPECT_TRUE(Shown("Green02Object"));
  EXPECT_FALSE(Shown("GreenOpenObject"));
  main().CloseButtonClick();
  EXPECT_FALSE(Shown("Green02Object"));
  EXPECT_EQ(MainScript::Basho, 4);
}

// Compares the class's reflection table with the names the tests and scenes use. The fields are
// compared as a sequence, so moving one in the table fails here even if its name is unchanged.
TEST(HubTable, FieldsInDeclarationOrderAndEveryHandler) {
  std::vector<std::string> fields;
  for (const auto& f : MainScript::Info().fields) fields.push_back(f.name);
  std::vector<std::string> expected = kObjects;
  expected.push_back("MeinDeItem01");
  expected.push_back("audioClip");
  EXPECT_EQ(fields, expected);
  EXPECT_EQ(MainScript::Info().FindField("MeinDeItem01")->kind, FieldKind::Rect);
  // KazeNoOto plays clip 1, the second one, so a scene has to bind at least two clips.
  EXPECT_EQ(MainScript::Info().FindField("audioClip")->clipsNeeded, 2u);
  const char* handlers[] = {
      "ToRedButtonClick", "ToBlueButtonClick", "ToYellowButtonClick", "ToGreenButtonClick", "RightButton",
      "LeftButton", "CloseButtonClick", "DoorsOpen", "CaverFalse", "CaverFalseBackImage",
      "CaverFalseBackToDoorImage", "AntenFalse", "Memo01Button", "MemoUp04Button", "Memo02Button",
      "Memo03Button", "DownButton", "MusimeganeLook", "KazeDoorOpen", "MemoUpAniFalse", "MemoKiruAnimeFalse",
      "MemoOwari", "WhiteFalse", "GreenKazaOwariAni", "KazeNoOto"};
  for (const char* h : handlers) EXPECT_NE(MainScript::Info().FindHandler(h), nullptr) << h;
  // The loop proves that the listed names exist; the equal count then proves that the table has no
  // further handlers. A new handler must be added to the list above as well.
  EXPECT_EQ(MainScript::Info().handlers.size(), std::size(handlers));
  EXPECT_TRUE(MainScript::Info().onCreate);
  // With no frame hook, the hub changes state at creation and through its handlers, not by polling
  // each frame.
  EXPECT_FALSE(MainScript::Info().onFrame);
}

TEST_F(Hub, CreationAttachesTheSoundSource) {
  // The sound is asked for with no earlier handler call, so the source it plays through must come
  // from creation. A recorded sound reads as class, object path and clip index.
  main().KazeNoOto();
  EXPECT_EQ(game.seen.sounds, (Lines{"MainScript@/hub clip 1"}));
}

}  // namespace
