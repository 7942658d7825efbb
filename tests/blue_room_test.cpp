// The blue room's views and back control, the hammer, the memo, the net,
// the ten letter dials, the start control and the ending.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "Scripts/BlueScript.h"
#include "Scripts/ItemScript.h"
#include "tests/support/BlueFixture.h"

namespace {

using blue_fixture::BlueTest;
using blue_fixture::Lines;
using blue_fixture::Names;
using blue_fixture::RunBothWays;
using blue_fixture::Store;

// The entry expected in the recorded sounds for the hammer's blow and for each turn of a letter
// dial.
const char kSound0[] = "BlueScript@/blue clip 0";

// ---- views, back control, hammer: what a handler shows, hides, logs, stores ----

struct Case {
  const char* name;
  std::function<void()> setup;
  const char* handler;
  Names shown, hidden;
  std::int32_t basho;  // BlueBasho after
  Lines logs = {};
  // Preference keys and the values the handler is expected to store; empty means it must store
  // nothing.
  Store written = {};
  Lines sounds = {};
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Builds a setup that puts the player at a given place with known drum text and memo page. `basho`
// is captured by value because the setup runs long after this call has returned. Cases that need
// more state call the result at once, as in `At(20)()`, and then set their own variables.
auto At(std::int32_t basho) {
  return [basho] {
    BlueScript::BlueBasho = basho;
    BlueScript::Tontonton = "84D";
    BlueScript::BlueMemo = 1;
  };
}

class Handlers : public ::testing::TestWithParam<Case> {};

// Every effect is compared in full, so an empty list in a case is a claim too: the handler must
// not show, hide, log, store or play anything there.
TEST_P(Handlers, Act) {
  const Case& c = GetParam();
  auto e = RunBothWays(c.handler, c.setup);
  EXPECT_EQ(e.shown, c.shown);
  EXPECT_EQ(e.hidden, c.hidden);
  EXPECT_EQ(BlueScript::BlueBasho, c.basho);
  EXPECT_EQ(e.logs, c.logs);
  EXPECT_EQ(e.written, c.written);
  EXPECT_EQ(e.sounds, c.sounds);
}

// `SoutiUp` moves to 21 whatever the battery counter holds, and the counter only picks what is
// shown: 0 gives `BlueUra01Object`, 1 swaps it for `BlueUra02Object`, and -1 gives neither. The
// memo's log ends in the 84D that `At` put in the drum text.
INSTANTIATE_TEST_SUITE_P(
    Views, Handlers,
    ::testing::Values(
        Case{"Front", At(0), "BlueOpenClick", {"BlueWhiteObject", "BlueOmote01Object", "BlueBackButton"}, {}, 20,
             {"BlueBasho20"}},
        Case{"DeviceNoBattery", [] { At(20)(); ItemScript::BlueDentiOwari = 0; }, "SoutiUp",
             {"BlueUra01Object", "BlueOmote01Object"}, {}, 21},
        Case{"DeviceBatteryIn", [] { At(20)(); ItemScript::BlueDentiOwari = 1; }, "SoutiUp",
             {"BlueUra02Object", "BlueOmote01Object"}, {"BlueUra01Object"}, 21},
        Case{"DeviceOtherBattery", [] { At(20)(); ItemScript::BlueDentiOwari = -1; }, "SoutiUp",
             {"BlueOmote01Object"}, {}, 21},
        Case{"Back", At(20), "BlueUraOnClick", {"BlueUra01Object", "BlueBackButton"}, {}, 1},
        Case{"Memo", At(1), "MemoUpButton", {"BlueUra01Object"}, {}, 2, {"OOOOOOOOOOOOO84D"}}),
    [](const auto& p) { return std::string(p.param.name); });

// The control goes back one step at a time: 21 to 20 to 0, and 2 to 1 to 0. `BlueBackButton` is
// hidden only on the steps that reach 0, because from 20 and 1 there is still a step to take. At 0
// and at 3 nothing happens.
INSTANTIATE_TEST_SUITE_P(
    BackControl, Handlers,
    ::testing::Values(
        Case{"FromTheBackView", At(1), "BlueBackButtonClick", {},
             {"BlueUra01Object", "BlueUra02Object", "BlueUra03Object", "BlueUra04Object", "BlueBackButton"}, 0,
             {"Tontonton"}},
        Case{"FromTheMemo", At(2), "BlueBackButtonClick", {}, {"BlueUra05Object", "BlueUra06Object"}, 1},
        Case{"FromTheFront", At(20), "BlueBackButtonClick", {"BlueWhiteObject"},
             {"BlueOmote01Object", "BlueOmote02Object", "BlueBackButton"}, 0, {"BlueBasho0"}},
        Case{"FromTheDevice", At(21), "BlueBackButtonClick", {}, {"BlueOmote03Object"}, 20, {"BlueBasho20"}},
        Case{"Nowhere", At(0), "BlueBackButtonClick", {}, {}, 0},
        Case{"Elsewhere", At(3), "BlueBackButtonClick", {}, {}, 3}),
    [](const auto& p) { return std::string(p.param.name); });

// Only `HanmerToru` equal to 2 opens the front; 1 and 3 do nothing. Opening spans separate
// handlers: `BlueOpenClick02` raises the cover and stores the key, `HanmerTatakuOto` plays the
// blow, and `BlueSoutiAniFalse` drops the cover and swaps the front for `BlueOmote02Object`. A
// second opening stores the same 1 again.
INSTANTIATE_TEST_SUITE_P(
    Hammer, Handlers,
    ::testing::Values(
        Case{"Selected", [] { At(20)(); ItemScript::HanmerToru = 2; }, "BlueOpenClick02",
             {"CaverObject", "BlueOmote01Object"}, {}, 20, {}, {{"HanmerAkeruSave", 1}}},
        Case{"SelectedAgainAfterOpening", [] { At(20)(); ItemScript::HanmerToru = 2; BlueScript::HanmerAkeru = 1; },
             "BlueOpenClick02", {"CaverObject", "BlueOmote01Object"}, {}, 20, {}, {{"HanmerAkeruSave", 1}}},
        Case{"HeldNotSelected", [] { At(20)(); ItemScript::HanmerToru = 1; }, "BlueOpenClick02", {}, {}, 20},
        Case{"InTheCloseUp", [] { At(20)(); ItemScript::HanmerToru = 3; }, "BlueOpenClick02", {}, {}, 20},
        Case{"Blow", At(20), "HanmerTatakuOto", {}, {}, 20, {}, {}, {kSound0}},
        Case{"Opened", At(20), "BlueSoutiAniFalse", {"BlueOmote02Object"}, {"CaverObject", "BlueOmote01Object"}, 20}),
    [](const auto& p) { return std::string(p.param.name); });

class Room : public BlueTest {};

TEST_F(Room, LeavingTheBackViewEmptiesTheDrumText) {
  BlueScript::Tontonton = "84D84";
  // This sets `BlueBasho` to 1, the value that makes the back control take its back view branch
  // and clear the text.
  Call("BlueUraOnClick");
  Call("BlueBackButtonClick");
  EXPECT_EQ(BlueScript::Tontonton, "");
  // The log has nothing after the word, so the text is emptied before it is logged.
  EXPECT_EQ(game.TakeLogs(), (Lines{"Tontonton"}));
}

// The refused call comes first, so the flag seen after the second call can only come from the
// hammer being selected.
TEST_F(Room, TheHammerOpensTheFrontOnlyWhenSelected) {
  ItemScript::HanmerToru = 1;
  Call("BlueOpenClick02");
  EXPECT_EQ(BlueScript::HanmerAkeru, 0);
  ItemScript::HanmerToru = 2;
  Call("BlueOpenClick02");
  EXPECT_EQ(BlueScript::HanmerAkeru, 1);
  EXPECT_TRUE(game.prefs.HasPending()) << "the key waits for the next flush";
}

// ---- the memo ----

TEST_F(Room, TheMemoTurnsOverAndBackAndStartsOnItsFirstPageEachVisit) {
  // Going through the back view first puts `BlueBasho` at 1 and then 2, the place from which the
  // back control returns to 1 and resets the page.
  Call("BlueUraOnClick");
  Call("MemoUpButton");
  // Three turns starting on the first page: to the second, back to the first, and to the second
  // again.
  const std::pair<const char*, const char*> pages[] = {{"BlueUra02Object", "BlueUra01Object"},
                                                       {"BlueUra01Object", "BlueUra02Object"},
                                                       {"BlueUra02Object", "BlueUra01Object"}};
  // Drops the line that `MemoUpButton` logged, so that only the turns are counted below.
  game.TakeLogs();
  for (const auto& [shown, hidden] : pages) {
    Call("MemoMekuri");
    EXPECT_TRUE(Active(shown));
    EXPECT_FALSE(Active(hidden));
  }
  EXPECT_EQ(BlueScript::BlueMemo, 1);
  EXPECT_EQ(BlueScript::BlueMemo02, 1);
  // Three turns give two lines, because the turn back to the first page logs nothing.
  EXPECT_EQ(game.TakeLogs(), (Lines{"BlueMemo02 MemoMita1", "BlueMemo02 MemoMita1"}))
      << "each turn to the second page persists and logs again";
  EXPECT_EQ(game.prefs.Entries().at("BlueMemoSave"), 1);
  EXPECT_EQ(BlueScript::GetBlueMemo(), 1) << "the accessor reads the read flag";

  Call("BlueBackButtonClick");
  // Leaving resets the page but not `BlueMemo02`, so the next turn goes from 0 to 1 instead of
  // back to the first page.
  EXPECT_EQ(BlueScript::BlueMemo, 0);
  EXPECT_EQ(BlueScript::BlueBasho, 1);
  Call("MemoMekuri");
  EXPECT_EQ(BlueScript::BlueMemo, 1) << "the next visit starts on the first page";
}

// Only pages 0 and 1 can be turned; with 2 the handler neither corrects the value nor sets the
// read flag.
TEST_F(Room, TheMemoWithAnOtherPageValueDoesNothing) {
  BlueScript::BlueMemo = 2;
  Call("MemoMekuri");
  EXPECT_EQ(BlueScript::BlueMemo, 2);
  EXPECT_EQ(BlueScript::BlueMemo02, 0);
  EXPECT_TRUE(game.TakeLogs().empty());
}

// ---- the net ----

struct NetCase {
  std::int32_t glass;   // MusimeganeToru before
  bool stripCleared;    // BlueItemBox01 placed at the origin
};

class Net : public BlueTest, public ::testing::WithParamInterface<NetCase> {};

// `MusimeganeToru` ends at 4 from every starting value, even from 5. The starting value decides
// only whether `BlueItemBox01` is moved to the origin, which happens for 0 to 3.
TEST_P(Net, TakingItEndsTheGlassAndMarksTheRoom) {
  ItemScript::MusimeganeToru = GetParam().glass;
  Call("AmiToruAniButton");
  EXPECT_EQ(BlueScript::BlueOwari, 1);
  EXPECT_EQ(ItemScript::MusimeganeToru, 4);
  EXPECT_EQ(game.prefs.Entries().at("BlueOwariSave"), 1);
  EXPECT_EQ(game.prefs.Entries().at("MusimeganeToruSave"), 4);
  // The coordinate the fixture gives objects at the start, so a position still equal to it means
  // the handler did not move the strip.
  const float k = blue_fixture::kAuthored;
  const Vector3 want = GetParam().stripCleared ? Vector3{0, 0, 0} : Vector3{k, k, 0};
  EXPECT_EQ(Pos("BlueItemBox01"), want);
  for (const char* o : {"BlueUra01Object", "BlueUra03Object", "CaverObject"}) EXPECT_TRUE(Active(o)) << o;
  EXPECT_FALSE(Active("BlueUra02Object"));
}

// 3 and 4 are the two sides of the boundary: 3 still clears the strip, 4 leaves it in place.
INSTANTIATE_TEST_SUITE_P(Glass, Net,
                         ::testing::Values(NetCase{0, true}, NetCase{1, true}, NetCase{2, true}, NetCase{3, true},
                                           NetCase{4, false}, NetCase{5, false}));

// ---- the letter dials ----

struct Dial {
  // One row per dial. The pointers lead to the script's static variables, so one loop can read,
  // and in `SetDials` write, any dial without naming it.
  const char* handler;
  std::int32_t* position;
  std::int32_t* x;
  const char* strip;
  bool logs;
};

// The order is part of the contract: row i is dial i, and `SetDials` pairs the rows with `kAnswer`
// by index. Only the first dial logs its turns.
const Dial kDials[] = {
    {"AlfaButton00", &BlueScript::Alfa00, &BlueScript::AlfaX00, "AlfaImage00", true},
    {"AlfaButton01", &BlueScript::Alfa01, &BlueScript::AlfaX01, "AlfaImage01", false},
    {"AlfaButton02", &BlueScript::Alfa02, &BlueScript::AlfaX02, "AlfaImage02", false},
    {"AlfaButton03", &BlueScript::Alfa03, &BlueScript::AlfaX03, "AlfaImage03", false},
    {"AlfaButton04", &BlueScript::Alfa04, &BlueScript::AlfaX04, "AlfaImage04", false},
    {"AlfaButton05", &BlueScript::Alfa05, &BlueScript::AlfaX05, "AlfaImage05", false},
    {"AlfaButton06", &BlueScript::Alfa06, &BlueScript::AlfaX06, "AlfaImage06", false},
    {"AlfaButton07", &BlueScript::Alfa07, &BlueScript::AlfaX07, "AlfaImage07", false},
    {"AlfaButton08", &BlueScript::Alfa08, &BlueScript::AlfaX08, "AlfaImage08", false},
    {"AlfaButton09", &BlueScript::Alfa09, &BlueScript::AlfaX09, "AlfaImage09", false},
};

class Dials : public BlueTest {
 protected:
  // No other dial moved.
  void OnlyMoved(const Dial& moved) {
    for (const Dial& d : kDials) {
      if (&d == &moved) continue;
      EXPECT_EQ(*d.position, 0) << d.handler;
      EXPECT_EQ(Pos(d.strip).x, blue_fixture::kAuthored) << d.handler;
    }
  }
};

// Each tap adds one position and moves the strip 110 to the left: tap 1 gives -110, tap 15 gives
// -1650, and tap 16 returns both position and strip to 0.
TEST_F(Dials, SixteenPositionsOneHundredTenApartAndTheSixteenthTapWraps) {
  ItemScript::BlueDentiOwari = 1;
  for (const Dial& d : kDials) {
    SCOPED_TRACE(d.handler);
    testing_support::ResetRegistry();
    // Set again after the reset, since a dial turns only while this counter is 1.
    ItemScript::BlueDentiOwari = 1;
    game.seen.sounds.clear();
    game.TakeLogs();
    for (std::int32_t tap = 1; tap <= 16; ++tap) {
      Call(d.handler);
      const std::int32_t want = tap % 16;
      EXPECT_EQ(*d.position, want);
      EXPECT_EQ(*d.x, -110 * want);
      EXPECT_EQ(Pos(d.strip), (Vector3{static_cast<float>(-110 * want), 0, 0}));
      Lines logs = game.TakeLogs();
      // The position follows the dial's name directly: the first tap logs Alfa001 and the
      // sixteenth Alfa000.
      EXPECT_EQ(logs, d.logs ? Lines{"Alfa00" + std::to_string(want)} : Lines{});
    }
    // Sixteen entries: the tap that wraps sounds like the others.
    EXPECT_EQ(game.seen.sounds, Lines(16, kSound0));
    OnlyMoved(d);
    // After sixteen taps this dial's strip rests at x 0, while `OnlyMoved` expects `kAuthored` of
    // it when the next dial is tested.
    game.Load(blue_fixture::Scene());  // fresh strips for the next dial
  }
}

TEST_F(Dials, TurnOnlyWhileTheBatteryCounterIsExactlyOne) {
  for (std::int32_t battery : {0, 2, -1}) {
    ItemScript::BlueDentiOwari = battery;
    // All ten dials are tapped before any is checked, so a tap that moved a different dial would
    // show as well.
    for (const Dial& d : kDials) Call(d.handler);
    for (const Dial& d : kDials) {
      EXPECT_EQ(*d.position, 0) << d.handler << " battery " << battery;
      EXPECT_EQ(*d.x, 0);
      EXPECT_EQ(Pos(d.strip).x, blue_fixture::kAuthored);
    }
  }
  EXPECT_TRUE(game.seen.sounds.empty());
  EXPECT_TRUE(game.TakeLogs().empty());
}

// ---- the start control and the ending ----

constexpr std::int32_t kAnswer[10] = {2, 8, 11, 7, 10, 3, 8, 12, 7, 15};

class Start : public BlueTest {
 protected:
  // Writes the positions directly, past the dial handlers and their battery condition; the strips
  // and the x values stay as they were. The parameter is a reference to an array of exactly ten,
  // so a shorter list does not compile.
  void SetDials(const std::int32_t (&v)[10]) {
    for (int i = 0; i < 10; ++i) *kDials[i].position = v[i];
  }
};

TEST_F(Start, TheRightLettersStartTheDeviceAndLogTheLastNineDials) {
  SetDials(kAnswer);
  Call("BlueStartButton");
  EXPECT_EQ(BlueScript::SoutiCountDown, 1);
  EXPECT_EQ(game.prefs.Entries().at("SoutiCountDownSave"), 1);
  EXPECT_TRUE(Active("CaverObject"));
  EXPECT_TRUE(Active("BlueOmote01Object"));
  // Each dial's name runs straight into its position: Alfa018 is dial 01 at 8, and Alfa0211 is
  // dial 02 at 11. Dial 00 is checked for the start but is absent from the line.
  EXPECT_EQ(game.TakeLogs(), (Lines{"Alfa018Alfa0211Alfa037Alfa0410Alfa053Alfa068Alfa0712Alfa087Alfa0915"}));
}

// Twenty near misses, each dial one above and one below its answer, show that all ten dials count.
// For dial 09 the upper one is 16, which no tap can reach but which must be refused too.
TEST_F(Start, AnyDialOffOnlyLogs) {
  for (int off = 0; off < 10; ++off) {
    for (std::int32_t delta : {1, -1}) {
      std::int32_t v[10];
      for (int i = 0; i < 10; ++i) v[i] = kAnswer[i];
      v[off] += delta;
      // All ten positions are rewritten each time, which also undoes the previous wrong dial.
      SetDials(v);
      Call("BlueStartButton");
      EXPECT_EQ(BlueScript::SoutiCountDown, 0) << "dial " << off;
      EXPECT_EQ(game.TakeLogs().size(), 1u);
    }
  }
  // Checked once after the loop: nothing in the twenty tries hides these objects again, so one
  // wrong start would still be visible here.
  EXPECT_FALSE(Active("CaverObject"));
  EXPECT_FALSE(Active("BlueOmote01Object"));
  EXPECT_EQ(game.prefs.Entries().count("SoutiCountDownSave"), 0u);
}

TEST_F(Start, TheLastAnimationsEndLoadsTheEnding) {
  Call("MainSaigoAni");
  // The scene is checked after a full frame, and only the last entry counts, whatever was loaded
  // before it.
  game.Frames(1);
  EXPECT_EQ(game.seen.scenes.back(), "Ending");
}

}  // namespace
