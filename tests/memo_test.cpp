// The hub's memo: its views and depth, the cut with the scissors, the last
// step, the magnifying glass, and the green wall's wind.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Scripts/ItemScript.h"
#include "Scripts/MainScript.h"
#include "tests/support/HubFixture.h"
#include "tests/support/TestSupport.h"


namespace {

using testing_support::TestGame;
using hub_fixture::Names;
using Lines = std::vector<std::string>;
using Store = std::map<std::string, std::int32_t>;
using M = MainScript;
using I = ItemScript;

// The MainScript objects this part of the hub uses, each on an object of
// the same name under /hub.
const std::vector<std::string> kObjects = {
    "LRButtonObject", "DownButtonObject", "CaverObject",   "WhiteObject",   "Memo01Object",
    "Memo02Object",   "Memo03Object",     "Memo04Object",  "Red01Object",   "HamonObject",
    "Anime01Object",  "BackObject",       "Green01Object", "Green02Object", "Green03Object"};

// Where the fixture places the slot MeinDeItem01. A case that does not empty the slot must find it
// still here, so a handler that moves it by mistake fails.
constexpr Vector3 kAuthoredSlot = hub_fixture::kItemRectAuthored;

std::string Fixture() { return hub_fixture::HubScene("Memo", kObjects); }

// What one handler run leaves behind, beside the shown and hidden objects of the base. It holds
// copies, so a test can compare them after the run's game is gone.
struct Effect : hub_fixture::Toggled {
  Lines logs, sounds;
  Store written;
  bool pending = false;
  Vector3 slot;
};

// Logs, sounds, store and slot are those of the run that starts with every
// object hidden.
Effect RunHandler(const std::string& handler, const std::function<void()>& setup) {
  // RunBothWays fills the base part of e itself; the callback adds the rest from the game it is
  // handed. The callback's bool is not needed here.
  Effect e;
  hub_fixture::RunBothWays(Fixture(), kObjects, handler, e, setup, [&](TestGame& game, bool) {
    e.logs = game.TakeLogs();
    e.sounds = game.seen.sounds;
    e.written = game.prefs.Entries();
    e.pending = game.prefs.HasPending();
    e.slot = game.Pos("/hub/MeinDeItem01");
  });
  return e;
}

// One handler call and all it may do. Act compares every field, so a list left at its default
// claims that nothing was logged, played or written. The exception is after: a counter it does not
// list goes unchecked.
struct Case {
  const char* name;
  std::function<void()> setup;
  const char* handler;
  Names shown;
  Names hidden;
  // Pointers to the static counters, not values, because the table is built before any handler
  // runs; Act reads through them afterwards.
  std::vector<std::pair<std::int32_t*, std::int32_t>> after = {};
  Lines logs = {};
  Lines sounds = {};
  Store written = {};
  // True when the handler must move the slot to 0, 0, 0, as using up the selected scissors does.
  bool emptiesSlot = false;
};

// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of the
// struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class MemoHandlers : public ::testing::TestWithParam<Case> {};

// Runs one row of the tables below and holds every effect against it. Shown and hidden name only
// objects the handler changes, so an extra toggle fails as surely as a missing one.
TEST_P(MemoHandlers, Act) {
  const Case& c = GetParam();
  Effect e = RunHandler(c.handler, c.setup);
  EXPECT_EQ(e.shown, c.shown);
  EXPECT_EQ(e.hidden, c.hidden);
  for (const auto& [counter, value] : c.after) {
    // A counter is known here only by its address, so its name for the failure message is looked
    // up in the variable tables of both scripts. One found in neither prints as "?".
    const VarInfo* v = nullptr;
    for (const ClassInfo* cls : {&M::Info(), &I::Info()})
      for (const auto& var : cls->vars)
        if (var.address == counter) v = &var;
    EXPECT_EQ(*counter, value) << (v ? v->name : "?");
  }
  EXPECT_EQ(e.logs, c.logs);
  EXPECT_EQ(e.sounds, c.sounds);
  EXPECT_EQ(e.written, c.written);
  // Writes must still be pending when the handler returns, and a handler that writes nothing must
  // leave nothing pending. A flush inside the handler would fail every case that lists a written
  // key.
  EXPECT_EQ(e.pending, !c.written.empty()) << "event writes are never flushed";
  EXPECT_EQ(e.slot, (c.emptiesSlot ? Vector3{0, 0, 0} : kAuthoredSlot));
}

// Builds a setup that puts the player at basho with the memo at depth memoBasho, 0 being closed.
// The arguments are captured by value because the setup runs long after At has returned.
auto At(std::int32_t basho, std::int32_t memoBasho = 0) {
  return [=] {
    M::Basho = basho;
    M::MemoBasho = memoBasho;
  };
}

// HasamiToru goes through 0 for no scissors, 1 held, 2 selected, 3 in close-up and 4 used up by
// the cut. A memoButtonOwari of 1 marks the memo as finished.
auto Scissors(std::int32_t hasami, std::int32_t memoButtonOwari = 0) {
  return [=] {
    I::HasamiToru = hasami;
    M::MemoButtonOwari = memoButtonOwari;
  };
}

// As with the scissors, 1 is held and 2 is selected.
auto Glass(std::int32_t musimegane) {
  return [=] { I::MusimeganeToru = musimegane; };
}

// For handlers whose result must not depend on a counter being set first.
void Nothing() {}

// DownButton logs this in every case below, even when the count was 0 already, so the line alone
// does not show that a door was open.
const Lines kYellowReset = {"YellowOpenCloseNo----0"};

// DownButton climbs one depth at a time: from 2 it hides only the inner objects and leaves depth
// 1, from 1 it closes the memo and brings back the turn controls, and at 0 it changes no object.
// Place 31 also involves HamonObject, hidden on opening and shown again on closing. The names
// become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Views, MemoHandlers,
    ::testing::Values(
        Case{"OpenAtOpenRedDoor", At(11), "Memo01Button", {"Memo01Object", "DownButtonObject"}, {"LRButtonObject"},
             {{&M::MemoBasho, 1}}},
        Case{"OpenAtOpenYellowDoorHidesThePond", At(31), "Memo01Button", {"Memo01Object", "DownButtonObject"},
             {"LRButtonObject", "HamonObject"}, {{&M::MemoBasho, 1}}},
        Case{"SecondLevel", At(11, 1), "MemoUp04Button", {"Memo01Object"}, {}, {{&M::MemoBasho, 2}}},
        Case{"BackFromTheView", At(11, 1), "DownButton", {"LRButtonObject"},
             {"Memo01Object", "Memo02Object", "DownButtonObject"}, {{&M::MemoBasho, 0}}, kYellowReset},
        Case{"BackAtOpenYellowDoorShowsThePond",
             [] {
               // At only builds a setup, so the second pair of brackets runs it here, before the
               // count that DownButton must bring back to 0.
               At(31, 1)();
               M::YellowOpenCloseNo = 2;
             },
             "DownButton", {"LRButtonObject", "HamonObject"}, {"Memo01Object", "Memo02Object", "DownButtonObject"},
             {{&M::MemoBasho, 0}, {&M::YellowOpenCloseNo, 0}}, kYellowReset},
        Case{"BackFromTheSecondLevel", At(11, 2), "DownButton", {}, {"Memo03Object", "Memo04Object"},
             {{&M::MemoBasho, 1}}, kYellowReset},
        Case{"BackWhenClosedOnlyResetsTheCount", At(3, 0), "DownButton", {}, {}, {{&M::MemoBasho, 0}},
             kYellowReset},
        Case{"LastStepEnds", At(21, 0), "MemoOwari", {}, {"Red01Object", "CaverObject"}, {{&M::MemoBasho, 1}},
             {"Basho----21"}},
        Case{"UpAnimationEnds", Nothing, "MemoUpAniFalse", {"Memo02Object"}, {"Memo01Object", "CaverObject"}},
        Case{"CutAnimationEnds", Nothing, "MemoKiruAnimeFalse", {"Memo02Object"}, {"Memo01Object", "CaverObject"}},
        Case{"WhiteEnds", Nothing, "WhiteFalse", {}, {"WhiteObject"}}),
    [](const auto& p) { return std::string(p.param.name); });

// Memo02Button cuts only with HasamiToru at 2: the count goes to 4, HasamiDeKitta to 1, both are
// stored and the slot empties. With the scissors at 4 after a cut it shows Memo03Object, and once
// MemoButtonOwari is 1 it does nothing in either state.
INSTANTIATE_TEST_SUITE_P(
    Memo, MemoHandlers,
    ::testing::Values(
        Case{"CutWithSelectedScissors", Scissors(2), "Memo02Button", {"CaverObject", "Memo02Object"}, {},
             {{&M::HasamiDeKitta, 1}, {&I::HasamiToru, 4}}, {}, {"MainScript@/hub clip 0"},
             {{"HasamiDeKittaSave", 1}, {"HasamiToruSave", 4}}, true},
        Case{"AfterTheCutShowsTheCutMemo",
             [] {
               // Both counters stand as a real cut leaves them, 4 and 1.
               Scissors(4)();
               M::HasamiDeKitta = 1;
             },
             "Memo02Button", {"Memo03Object"}, {}, {{&I::HasamiToru, 4}, {&M::HasamiDeKitta, 1}}},
        Case{"HeldScissorsDoNotCut", Scissors(1), "Memo02Button", {}, {},
             {{&I::HasamiToru, 1}, {&M::HasamiDeKitta, 0}}},
        Case{"ScissorsInCloseUpDoNotCut", Scissors(3), "Memo02Button", {}, {}, {{&I::HasamiToru, 3}}},
        Case{"NoScissorsDoesNothing", Scissors(0), "Memo02Button", {}, {}, {{&M::HasamiDeKitta, 0}}},
        Case{"FinishedMemoIgnoresSelectedScissors", Scissors(2, 1), "Memo02Button", {}, {},
             {{&I::HasamiToru, 2}, {&M::HasamiDeKitta, 0}}},
        Case{"FinishedMemoIgnoresCutMemo", Scissors(4, 1), "Memo02Button", {}, {}, {{&I::HasamiToru, 4}}},
        Case{"LastStepEvenBeforeTheCut", Nothing, "Memo03Button", {"CaverObject", "WhiteObject", "Red01Object"},
             {"Memo02Object"}, {{&M::MemoButtonOwari, 1}, {&M::HasamiDeKitta, 0}}, {}, {},
             {{"MemoButtonOwariSave", 1}}},
        Case{"LookWithSelectedGlass", Glass(2), "MusimeganeLook", {"CaverObject", "Memo01Object"}, {},
             {{&I::MeganeDeMiru01, 1}, {&I::MusimeganeToru, 2}}, {"MeganeDeMiru01----1"}, {},
             {{"MeganeDeMiruSave01", 1}}},
        Case{"HeldGlassDoesNothing", Glass(1), "MusimeganeLook", {}, {}, {{&I::MeganeDeMiru01, 0}}}),
    [](const auto& p) { return std::string(p.param.name); });

// The two sound handlers differ only in the clip they play, 0 or 1, and must leave objects and
// store alone.
INSTANTIATE_TEST_SUITE_P(
    Wind, MemoHandlers,
    ::testing::Values(
        Case{"DoorSound", Nothing, "KazeDoorOpen", {}, {}, {}, {}, {"MainScript@/hub clip 0"}},
        Case{"WindSound", Nothing, "KazeNoOto", {}, {}, {}, {}, {"MainScript@/hub clip 1"}},
        Case{"WindEnds", Nothing, "GreenKazaOwariAni", {},
             {"CaverObject", "Anime01Object", "Green01Object", "Green02Object", "Green03Object", "BackObject"},
             {{&M::GeenKazaOwari, 1}}, {}, {}, {{"GeenKazaOwariSave", 1}}}),
    [](const auto& p) { return std::string(p.param.name); });

// Keeps one game through several calls, so that each handler starts from what the one before it
// left, unlike the separate runs above.
class MemoView : public hub_fixture::HubTest {
 protected:
  MemoView() : HubTest(Fixture()) {}
};

// Two presses down are needed after two steps in. The turn controls must stay hidden at depth 1 on
// the way back, or the player could turn away with the memo still open.
TEST_F(MemoView, DepthGoesOneTwoOneZeroAndTheTurnControlsComeBackLast) {
  std::vector<std::int32_t> depths;
  std::vector<bool> turnControls;
  // Captures by reference, so each call records the depth and the controls as they are at that
  // moment.
  auto note = [&] {
    depths.push_back(M::MemoBasho);
    turnControls.push_back(game.Active("/hub/LRButtonObject"));
  };
  main().Memo01Button();
  note();
  main().MemoUp04Button();
  note();
  main().DownButton();
  note();
  main().DownButton();
  note();
  EXPECT_EQ(depths, (std::vector<std::int32_t>{1, 2, 1, 0}));
  EXPECT_EQ(turnControls, (std::vector<bool>{false, false, false, true}));
}

TEST_F(MemoView, TheWholeMemoCutThenFinished) {
  I::HasamiToru = 2;
  main().Memo02Button();
  EXPECT_EQ(M::HasamiDeKitta, 1);
  // Hidden by hand, so that finding it shown below can only come from the next press.
  game.Node("/hub/Memo03Object").active = false;
  main().Memo02Button();  // the scissors are gone now: the cut memo shows
  EXPECT_TRUE(game.Active("/hub/Memo03Object"));
  main().Memo03Button();
  // Hidden again for the opposite reason: the finished memo must not bring it back, which a
  // leftover from the press before would mask.
  game.Node("/hub/Memo03Object").active = false;
  main().Memo02Button();  // finished: nothing any more
  EXPECT_FALSE(game.Active("/hub/Memo03Object"));
  EXPECT_EQ(M::GetHasamiDeKitta(), 1);
  EXPECT_EQ(M::GetMemoButtonOwari(), 1);
  EXPECT_EQ(game.seen.sounds.size(), 1u) << "only the cut plays a sound";
}

}  // namespace
