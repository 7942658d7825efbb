// Selecting items by their slots, clearing the selection, the close-up view.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "Scripts/ItemScript.h"
#include "tests/support/ItemFixture.h"
#include "tests/support/TestSupport.h"


namespace {

using Counter = std::int32_t*;

using item_fixture::Held;
using item_fixture::kAuthored;
using item_fixture::kPictures;
using item_fixture::Selected;

// Selecting and opening play the same clip, so the sound list tells how many rows acted, not which
// action each one took.
const std::string kTapSound = "ItemScript@/bar clip 0";

// The slot bar: five strips, five slot controls and the close-up canvas.
// The pictures start shown so that the hiding is visible.
class ItemCloseUp : public item_fixture::ItemTest {
 protected:
  // The canvas starts closed although its pictures start shown, so a test can tell opening the
  // canvas from choosing a picture on it.
  ItemCloseUp() : ItemTest(item_fixture::ItemScene("ItemCloseUp").Canvas(false, kPictures).Bar()) {}
  // Taps the control in the scene instead of calling the handler, so the wiring from slot to
  // handler is tested too.
  void TapSlot(int n) { game.Tap("/bar/slot" + std::to_string(n)); }
  // The close-up pictures now shown, by name.
  std::vector<std::string> Shown() {
    std::vector<std::string> shown;
    for (const auto& p : kPictures)
      if (game.Active("/canvas/" + p)) shown.push_back(p);
    return shown;
  }
  // The recorded sounds pile up over a whole test, so n is the total so far and not the number
  // since the last tap.
  std::vector<std::string> Sounds(std::size_t n) { return std::vector<std::string>(n, kTapSound); }
};

// ---- Every item through its slot: first tap selects, second opens ----

struct SlotItem {
  int slot;
  // Points at the item's static counter. Its values are 0 for not yet found, 1 for held, 2 for
  // selected, 3 for just shown in the close-up and 4 for used up.
  Counter counter;
  // Where the slot's strip stands for this item. The table gives each item its own multiple of
  // 125, so the strip's position alone tells which item it shows.
  float y;
  const char* picture;
};

// Lets gtest name the item in a failure by its picture.
void PrintTo(const SlotItem& s, std::ostream* os) { *os << s.picture; }

class EveryItem : public ItemCloseUp, public ::testing::WithParamInterface<SlotItem> {};

// Follows one item through the whole cycle: the first tap takes its counter from 1 to 2 and moves
// the strip to the selected position, and the second opens the close-up and takes it back to 1.
// The rest of the slot's items are at 0, so no other row can act on the same tap.
TEST_P(EveryItem, FirstTapSelectsSecondTapOpensItsCloseUp) {
  const SlotItem& s = GetParam();
  const std::string box = "/slots/box0" + std::to_string(s.slot);
  *s.counter = 1;

  TapSlot(s.slot);
  EXPECT_EQ(*s.counter, 2);
  EXPECT_EQ(game.Pos(box), Selected(s.y));
  EXPECT_FALSE(game.Active("/canvas"));
  EXPECT_EQ(game.seen.sounds, Sounds(1));

  TapSlot(s.slot);
  // Opening lays the slots out again, and that step turns the selected 2 into a held 1; the item
  // shown in the close-up is thus no longer selected.
  EXPECT_EQ(*s.counter, 1);
  EXPECT_EQ(game.Pos(box), Held(s.y));
  EXPECT_TRUE(game.Active("/canvas"));
  EXPECT_EQ(Shown(), std::vector<std::string>{s.picture});
  EXPECT_EQ(game.seen.sounds, Sounds(2));
  EXPECT_TRUE(game.prefs.Entries().empty()) << "selection is never persisted";
}

// Items that share a slot are separate rows, so each is tested alone in its slot. The picture
// names double as test names and so must be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(
    SlotTable, EveryItem,
    ::testing::Values(SlotItem{1, &ItemScript::HasamiToru, 1625, "UpHasami"},
                      SlotItem{1, &ItemScript::RedKagiToru, 0, "UpRedKagi"},
                      SlotItem{1, &ItemScript::SaltToru, 1250, "UpSalt"},
                      SlotItem{2, &ItemScript::MusimeganeToru, 875, "UpMegane"},
                      SlotItem{2, &ItemScript::TomatoToru, 1000, "UpTomato"},
                      SlotItem{2, &ItemScript::TomatoMemoToru, 1500, "UpTomatoMemo"},
                      SlotItem{3, &ItemScript::Musi01Toru, 125, "UpMusi01"},
                      SlotItem{3, &ItemScript::Musi02Toru, 1375, "UpMusi02"},
                      SlotItem{4, &ItemScript::BlueAmiToru, 625, "UpAmi"},
                      SlotItem{4, &ItemScript::HitodeToru, 250, "UpHitode"},
                      SlotItem{4, &ItemScript::HitodeKagiToru, 375, "UpHitodeKagi"},
                      SlotItem{4, &ItemScript::HanmerToru, 500, "UpTonnkati"},
                      SlotItem{5, &ItemScript::Tana01Toru, 750, "UpTana01"},
                      SlotItem{5, &ItemScript::Tana02Toru, 1750, "UpTana02"}),
    [](const auto& p) { return std::string(p.param.picture); });

// ---- Visiting order within one tap ----

// The scissors' close-up opens (its re-layout makes them 1), then the salt,
// visited after them, is selected by the same tap.
TEST_F(ItemCloseUp, OneTapOpensTheScissorsAndThenSelectsTheSalt) {
  // The scissors' row is visited first and finds 2, so it opens and leaves 1. The salt's row then
  // finds 1 and selects. Visiting the salt first would give another result.
  ItemScript::HasamiToru = 2;
  ItemScript::SaltToru = 1;
  TapSlot(1);
  EXPECT_EQ(ItemScript::HasamiToru, 1);
  EXPECT_EQ(ItemScript::SaltToru, 2);
  EXPECT_EQ(game.Pos("/slots/box01"), Selected(1250));
  // Selecting the salt does not touch the pictures, so the scissors stay in view.
  EXPECT_EQ(Shown(), std::vector<std::string>{"UpHasami"});
  EXPECT_EQ(game.seen.sounds, Sounds(2));
  // Open (re-layout, canvas line), then the clearing before the selection.
  const auto logs = game.TakeLogs();
  // Fatal on purpose: the lines below index the log and must not run on a shorter one.
  ASSERT_EQ(logs.size(), 3u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(logs[0].rfind("Tana01Toru--------------", 0), 0u);
  EXPECT_EQ(logs[1], "Tana01Toru--------------0-----------Tana02Toru-------------0");
  EXPECT_EQ(logs[2].rfind("RedKagiToru--", 0), 0u);
}

// Selecting the first item of a slot and then finding the next one held
// moves the selection on within the same tap.
TEST_F(ItemCloseUp, OneTapOverTwoHeldItemsEndsOnTheLaterOne) {
  // The net is visited first and goes from 1 to 2. The hammer, visited later, clears that
  // selection before taking its own, so the net ends at 1 and the hammer at 2. Both steps play the
  // sound, hence two for one tap.
  ItemScript::BlueAmiToru = 1;
  ItemScript::HanmerToru = 1;
  TapSlot(4);
  EXPECT_EQ(ItemScript::BlueAmiToru, 1);
  EXPECT_EQ(ItemScript::HanmerToru, 2);
  EXPECT_EQ(game.Pos("/slots/box04"), Selected(500));
  EXPECT_FALSE(game.Active("/canvas"));
  EXPECT_EQ(game.seen.sounds, Sounds(2));
}

TEST_F(ItemCloseUp, SelectingMovesTheSelectionFromAnotherSlot) {
  ItemScript::SaltToru = 2;
  ItemScript::Musi01Toru = 1;
  TapSlot(3);
  EXPECT_EQ(ItemScript::SaltToru, 1);
  // The clearing also moves the other slot's strip back, so two slots do not look selected at
  // once.
  EXPECT_EQ(game.Pos("/slots/box01"), Held(1250));
  EXPECT_EQ(ItemScript::Musi01Toru, 2);
  EXPECT_EQ(game.Pos("/slots/box03"), Selected(125));
  EXPECT_EQ(game.seen.sounds, Sounds(1));
}

// ---- Taps that do nothing ----

struct Idle {
  const char* name;
  int slot;
  // The counters of the slot under test, all set to the same value, so that no row of that slot
  // has a reason to act.
  std::vector<Counter> counters;
  std::int32_t value;
};

void PrintTo(const Idle& i, std::ostream* os) { *os << i.name; }

class IdleTaps : public ItemCloseUp, public ::testing::WithParamInterface<Idle> {};

TEST_P(IdleTaps, NoSoundNoChange) {
  const Idle& t = GetParam();
  for (Counter c : t.counters) *c = t.value;
  // Salt belongs to slot 1, which no row of the table taps. Had the tap run the clearing step,
  // this 2 would have become 1.
  ItemScript::SaltToru = 2;  // a selection elsewhere must survive
  TapSlot(t.slot);
  for (Counter c : t.counters) EXPECT_EQ(*c, t.value);
  EXPECT_EQ(ItemScript::SaltToru, 2);
  EXPECT_TRUE(game.seen.sounds.empty());
  EXPECT_TRUE(game.TakeLogs().empty());
  // The strip still stands where the scene put it, so an idle tap does not even lay out its own
  // slot.
  EXPECT_EQ(game.Pos("/slots/box0" + std::to_string(t.slot)), kAuthored);
  EXPECT_FALSE(game.Active("/canvas"));
}

// The slots react to 1 and 2. The table covers the other meanings, 0, 3 and 4, and 9 stands for a
// value with no meaning; each must leave the slot untouched.
INSTANTIATE_TEST_SUITE_P(
    Table, IdleTaps,
    ::testing::Values(
        Idle{"EmptySlot2", 2, {&ItemScript::MusimeganeToru, &ItemScript::TomatoToru, &ItemScript::TomatoMemoToru}, 0},
        Idle{"AllGoneSlot4",
             4,
             {&ItemScript::BlueAmiToru, &ItemScript::HitodeToru, &ItemScript::HitodeKagiToru, &ItemScript::HanmerToru},
             4},
        Idle{"JustShownSlot3", 3, {&ItemScript::Musi01Toru, &ItemScript::Musi02Toru}, 3},
        Idle{"UnknownValueSlot5", 5, {&ItemScript::Tana01Toru, &ItemScript::Tana02Toru}, 9}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ItemCloseUp, JustShownItemIsSelectableAfterTheCloseUpCloses) {
  // At 3 the slot ignores the tap. Closing lays the slots out again and turns 3 into 1, and from
  // there the next tap selects as usual.
  ItemScript::Musi02Toru = 3;
  TapSlot(3);
  EXPECT_EQ(ItemScript::Musi02Toru, 3);
  item().ItemCloseButton();
  EXPECT_EQ(ItemScript::Musi02Toru, 1);
  TapSlot(3);
  EXPECT_EQ(ItemScript::Musi02Toru, 2);
  EXPECT_EQ(game.Pos("/slots/box03"), Selected(1375));
}

// ---- Combining: the bar stays usable while the close-up is open ----

TEST_F(ItemCloseUp, SelectingTheSaltKeepsTheInsectsCloseUpOpen) {
  ItemScript::Musi01Toru = 1;
  ItemScript::SaltToru = 1;
  // The first tap selects the insect and the second opens it, which leaves its counter at 1. The
  // salt tapped afterwards thus has no selection to take away.
  TapSlot(3);
  TapSlot(3);
  ASSERT_EQ(Shown(), std::vector<std::string>{"UpMusi01"});
  TapSlot(1);
  EXPECT_EQ(ItemScript::SaltToru, 2);
  EXPECT_EQ(ItemScript::Musi01Toru, 1);
  EXPECT_TRUE(game.Active("/canvas"));
  EXPECT_EQ(Shown(), std::vector<std::string>{"UpMusi01"});
  EXPECT_EQ(game.Pos("/slots/box01"), Selected(1250));
}

TEST_F(ItemCloseUp, AnotherSecondTapChangesThePicture) {
  ItemScript::Musi01Toru = 1;
  ItemScript::HanmerToru = 1;
  TapSlot(3);
  TapSlot(3);
  TapSlot(4);
  TapSlot(4);
  // The fourth tap hides every picture before showing its own, so the insect's picture does not
  // stay beneath the hammer's.
  EXPECT_EQ(Shown(), std::vector<std::string>{"UpTonnkati"});
  EXPECT_TRUE(game.Active("/canvas"));
}

// ---- Clearing the selection ----

TEST_F(ItemCloseUp, ClearingTurnsEverySelectedItemBackAndLogs) {
  // Two selected items in one slot cannot arise from taps; it shows the
  // visiting order: the later row decides the strip.
  ItemScript::HasamiToru = 2;
  // Both items are turned back to 1, and each places the strip of slot 1 in turn: the scissors at
  // 1625, then the salt at 1250, where it stays.
  ItemScript::SaltToru = 2;
  ItemScript::Tana01Toru = 2;
  ItemScript::Tana02Toru = 2;
  // This and the next two counters hold 3, 1 and 4, the states that clearing must leave as they
  // are.
  ItemScript::Musi02Toru = 3;
  ItemScript::HanmerToru = 1;
  ItemScript::RedKagiToru = 4;
  item().ItemBox2karaModosu();
  EXPECT_EQ(ItemScript::HasamiToru, 1);
  EXPECT_EQ(ItemScript::SaltToru, 1);
  EXPECT_EQ(ItemScript::Tana01Toru, 1);
  EXPECT_EQ(ItemScript::Tana02Toru, 1);
  EXPECT_EQ(ItemScript::Musi02Toru, 3);
  EXPECT_EQ(game.Pos("/slots/box01"), Held(1250));
  EXPECT_EQ(game.Pos("/slots/box05"), Held(1750));
  EXPECT_EQ(game.Pos("/slots/box03"), kAuthored) << "a 3 is not a selection";
  EXPECT_EQ(game.Pos("/slots/box04"), kAuthored) << "a held item keeps its strip";
  // The line is written after the change, so items that were 2 already read 1. The board's two
  // counters appear twice and the scissors not at all; the text is compared exactly as it stands.
  EXPECT_EQ(game.TakeLogs(), std::vector<std::string>{
                                 "RedKagiToru--4---Tana01Toru-1--Tana02Toru-1--SaltToru--1---MusimeganeToru--0"
                                 "---BlueAmiToru--0---TomatoToru--0----TomatoMemoToru--0---Musi01Toru--0"
                                 "---Musi02Toru--3---HitodeToru--0----HitodeKagiToru--0---HanmerToru--1"
                                 "----Tana01Toru--1---Tana02Toru--1"});
  EXPECT_TRUE(game.seen.sounds.empty());
  EXPECT_TRUE(game.prefs.Entries().empty());
}

// ---- Opening and closing the canvas ----

TEST_F(ItemCloseUp, OpeningShowsTheCanvasHidesEveryPictureAndReLaysOut) {
  // Starts from one 3 and one 2, because opening has to turn both kinds into a held 1.
  ItemScript::Tana02Toru = 3;
  ItemScript::TanaUraOmote = 1;
  ItemScript::HitodeKagiToru = 2;
  item().ItemUpFalse();
  EXPECT_TRUE(game.Active("/canvas"));
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(ItemScript::Tana02Toru, 1);
  EXPECT_EQ(ItemScript::HitodeKagiToru, 1);
  EXPECT_EQ(game.Pos("/slots/box05"), Held(1750));
  EXPECT_EQ(game.Pos("/slots/box04"), Held(375));
  // Two lines are expected: the one from laying out, which ends with the board's face flag, and
  // the one from the canvas, which lacks it. Both show the counters after the change.
  EXPECT_EQ(game.TakeLogs(), (std::vector<std::string>{
                                 "Tana01Toru--------------0-----------Tana02Toru-------------1"
                                 "TanaUraOmote------------ - 1",
                                 "Tana01Toru--------------0-----------Tana02Toru-------------1"}));
  EXPECT_TRUE(game.seen.sounds.empty());
}

TEST_F(ItemCloseUp, ClosingWithASelectionLeavesNothingSelected) {
  ItemScript::BlueAmiToru = 1;
  ItemScript::SaltToru = 1;
  TapSlot(4);
  TapSlot(4);
  // Selects the salt over the net's open close-up, so that closing meets a counter of 2.
  TapSlot(1);
  ASSERT_EQ(ItemScript::SaltToru, 2);
  item().ItemCloseButton();
  EXPECT_FALSE(game.Active("/canvas"));
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(ItemScript::SaltToru, 1);
  EXPECT_EQ(ItemScript::BlueAmiToru, 1);
  EXPECT_EQ(game.Pos("/slots/box01"), Held(1250));
  EXPECT_EQ(game.Pos("/slots/box04"), Held(625));
  // Closing re-lays out (one line) and writes no canvas line.
  EXPECT_EQ(game.TakeLogs().back(),
            "Tana01Toru--------------0-----------Tana02Toru-------------0TanaUraOmote------------ - 0");
}

TEST_F(ItemCloseUp, ClosingAnAlreadyClosedCanvasStillReLaysOut) {
  ItemScript::TomatoMemoToru = 3;
  item().ItemCloseButton();
  EXPECT_EQ(ItemScript::TomatoMemoToru, 1);
  EXPECT_EQ(game.Pos("/slots/box02"), Held(1500));
  EXPECT_FALSE(game.Active("/canvas"));
  // The one line comes from laying out. It is written even though the canvas was closed, so
  // callers can use the close handler to refresh the slots.
  EXPECT_EQ(game.TakeLogs().size(), 1u);
}

}  // namespace
