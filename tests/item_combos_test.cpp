// Items combined in the close-up and used on places: each sequence's two
// halves, what they keep in memory and what they store.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "Scripts/ItemScript.h"
#include "tests/support/ItemFixture.h"
#include "tests/support/TestSupport.h"


namespace {

using Store = std::map<std::string, std::int32_t>;

using item_fixture::Held;
using item_fixture::kAuthored;
using item_fixture::kEmpty;

// Two places share the strips and the close-up; each has its own objects.
// The animations, the cover and the later pictures start hidden.
class ItemCombos : public item_fixture::ItemTest {
 protected:
  // The close-up canvas starts open here, since combining happens inside it. What a handler must
  // reveal starts hidden and what it must hide starts shown, so each change can be seen.
  // SecondObject adds another ItemScript under /other.
  ItemCombos()
      : ItemTest(item_fixture::ItemScene("ItemCombos")
                     .Canvas(true,
                             {"UpMusi01", "UpMusi02", "UpHitode", "UpHitodeKagi", "UpTomato", "UpTomatoMemo",
                              "UpTana01", "UpTana02"},
                             {"UpMusi02", "UpHitodeKagi", "UpTomatoMemo", "UpTana02"})
                     .Place({"ani1", "ani2", "cover", "item3"})
                     .SecondObject()) {}
  // Tests mostly compare the whole map, so a value stored by mistake under another key fails them
  // too.
  const Store& Stored() { return game.prefs.Entries(); }
  bool On(const std::string& path) { return game.Active(path); }
};

// ---- Salt on the insect ----

TEST_F(ItemCombos, SaltTurnsTheInsectIntoItsSecondForm) {
  // Salt must be selected, at 2, for the button to act. The first half uses up the insect and
  // returns the salt to held; the second half, called when the animation ends, brings the new
  // form.
  ItemScript::SaltToru = 2;
  ItemScript::Musi01Toru = 1;

  item().KakeruSaltButton();
  EXPECT_TRUE(On("/place/cover"));
  EXPECT_FALSE(On("/canvas/UpMusi01"));
  EXPECT_TRUE(On("/place/ani1"));
  EXPECT_EQ(ItemScript::Musi01Toru, 4);
  EXPECT_EQ(ItemScript::SaltToru, 1);
  // Both changes are stored at the tap and do not wait for the animation to end.
  EXPECT_EQ(Stored(), (Store{{"Musi01ToruSave", 4}, {"SaltToruSave", 1}}));
  EXPECT_EQ(game.Pos("/slots/box01"), Held(1250));
  EXPECT_EQ(ItemScript::Musi02Toru, 0) << "the new form comes at the animation's end";

  item().Musi02TrueMusi01False();
  EXPECT_FALSE(On("/place/ani1"));
  EXPECT_FALSE(On("/place/cover"));
  EXPECT_TRUE(On("/canvas/UpMusi02"));
  EXPECT_FALSE(On("/place/item1"));
  // 3 marks the item as on view in the close-up. The store gets 1 instead, because that state
  // means nothing once the close-up is gone.
  EXPECT_EQ(ItemScript::Musi02Toru, 3);
  EXPECT_EQ(Stored().at("Musi02ToruSave"), 1) << "state 3 is stored as held";
  EXPECT_EQ(game.Pos("/slots/box03"), Held(1375));
  EXPECT_TRUE(game.seen.sounds.empty());
}

// The salt turns the insect from whatever state it is in.
TEST_F(ItemCombos, SaltOnTheInsectIgnoresTheInsectsCounter) {
  ItemScript::SaltToru = 2;
  // The insect is set as not found, yet it still ends at 4: the handler checks the salt's counter
  // and not the insect's, so the scene must offer the button only while the insect is on view.
  ItemScript::Musi01Toru = 0;
  item().KakeruSaltButton();
  EXPECT_EQ(ItemScript::Musi01Toru, 4);
}

TEST_F(ItemCombos, SaltButtonWithoutSelectedSaltDoesNothing) {
  // Only a counter of exactly 2 counts as selected; held (1) and just shown (3) are refused like
  // 0.
  for (std::int32_t salt : {0, 1, 3}) {
    ItemScript::SaltToru = salt;
    ItemScript::Musi01Toru = 1;
    item().KakeruSaltButton();
    EXPECT_EQ(ItemScript::Musi01Toru, 1);
    EXPECT_EQ(ItemScript::SaltToru, salt);
  }
  EXPECT_FALSE(On("/place/cover"));
  EXPECT_FALSE(On("/place/ani1"));
  EXPECT_TRUE(On("/canvas/UpMusi01"));
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(game.Pos("/slots/box01"), kAuthored);
}

// ---- The key from the starfish ----

TEST_F(ItemCombos, KeyComesOffTheStarfishWithNothingSelected) {
  // Taking the key off is also done in two halves. The tap uses up the starfish and already shows
  // the key in the close-up and on the strip.
  ItemScript::HitodeToru = 1;
  item().HitodeToreru();
  EXPECT_TRUE(On("/place/cover"));
  EXPECT_FALSE(On("/canvas/UpHitode"));
  EXPECT_TRUE(On("/canvas/UpHitodeKagi"));
  EXPECT_TRUE(On("/place/ani1"));
  EXPECT_EQ(game.Pos("/slots/box04"), Held(375));
  EXPECT_EQ(ItemScript::HitodeToru, 4);
  EXPECT_EQ(Stored(), (Store{{"HitodeToruSave", 4}}));
  // The key's counter is still 0 here. It is set and stored in ToretaAniFalse, so the animation
  // has to end in that call for the player to own the key.
  EXPECT_EQ(ItemScript::HitodeKagiToru, 0);

  item().ToretaAniFalse();
  EXPECT_FALSE(On("/place/ani1"));
  EXPECT_FALSE(On("/place/cover"));
  EXPECT_EQ(ItemScript::HitodeKagiToru, 3);
  EXPECT_EQ(Stored(), (Store{{"HitodeToruSave", 4}, {"HitodeKagiToruSave", 1}}));
}

TEST_F(ItemCombos, KeyComesOffWithAnotherItemSelected) {
  ItemScript::HitodeToru = 1;
  // A selected hammer makes no difference; of the selected items tried here, just the salt changes
  // what this tap does.
  ItemScript::HanmerToru = 2;
  item().HitodeToreru();
  EXPECT_EQ(ItemScript::HitodeToru, 4);
  EXPECT_TRUE(On("/place/ani1"));
  EXPECT_FALSE(On("/place/ani2"));
}

// With the salt selected only the salt animation plays; its end gives the
// salt back, held and unselected.
TEST_F(ItemCombos, SaltOnTheStarfishOnlyPlaysTheSaltAnimation) {
  ItemScript::HitodeToru = 1;
  // Selected salt takes over the tap: ani2 plays instead of ani1, the starfish keeps its counter
  // and nothing is stored until the animation ends.
  ItemScript::SaltToru = 2;
  item().HitodeToreru();
  EXPECT_TRUE(On("/place/cover"));
  EXPECT_TRUE(On("/place/ani2"));
  EXPECT_FALSE(On("/place/ani1"));
  EXPECT_TRUE(On("/canvas/UpHitode"));
  EXPECT_FALSE(On("/canvas/UpHitodeKagi"));
  EXPECT_EQ(ItemScript::HitodeToru, 1);
  EXPECT_TRUE(Stored().empty());

  item().SioTadaTadakakeruFalse();
  EXPECT_FALSE(On("/place/cover"));
  EXPECT_FALSE(On("/place/ani2"));
  EXPECT_EQ(ItemScript::SaltToru, 1);
  // The end handler stores the salt as held, though the tap itself stored nothing.
  EXPECT_EQ(Stored(), (Store{{"SaltToruSave", 1}}));
  EXPECT_EQ(game.Pos("/slots/box01"), Held(1250));
}

// ---- The tomato ----

struct Bite {
  const char* name;
  // The salted flag, TomatoSaltKakeru, and the salt's own counter before the tap.
  std::int32_t salted, salt;
  bool saltAnimation, bite;
  // The flag and the tomato's counter after the tap; a bite leaves the tomato at 4.
  std::int32_t salted_after, tomato_after;
  Store stored;
};

void PrintTo(const Bite& b, std::ostream* os) { *os << b.name; }

class TomatoKajiru : public ItemCombos, public ::testing::WithParamInterface<Bite> {};

// The flag is looked at first: at 1 the tomato is bitten, at 0 it takes salt if the salt is
// selected, and at another value nothing happens.
TEST_P(TomatoKajiru, ActsByTheSaltedFlag) {
  const Bite& b = GetParam();
  ItemScript::TomatoToru = 1;
  ItemScript::TomatoSaltKakeru = b.salted;
  ItemScript::SaltToru = b.salt;
  item().TomatoKajiru();
  // The cover goes up with either animation and stays down when none starts.
  EXPECT_EQ(On("/place/cover"), b.saltAnimation || b.bite);
  EXPECT_EQ(On("/place/ani2"), b.saltAnimation);
  EXPECT_EQ(On("/place/ani1"), b.bite);
  EXPECT_EQ(On("/canvas/UpTomato"), !b.bite);
  EXPECT_EQ(ItemScript::TomatoSaltKakeru, b.salted_after);
  EXPECT_EQ(ItemScript::TomatoToru, b.tomato_after);
  EXPECT_EQ(ItemScript::SaltToru, b.salt) << "the salt comes back at the animation's end";
  EXPECT_EQ(Stored(), b.stored);
}

// UnsaltedWithSalt stores the flag at the tap, so a tomato once salted stays salted whether or not
// the animation has ended. UnknownFlag has the salt selected and still does nothing, which shows
// that 5 is treated neither as 0 nor as 1.
INSTANTIATE_TEST_SUITE_P(
    Table, TomatoKajiru,
    ::testing::Values(
        Bite{"UnsaltedNothingSelected", 0, 1, false, false, 0, 1, {}},
        Bite{"UnsaltedWithSalt", 0, 2, true, false, 1, 1, {{"TomatoSaltKakeruSave", 1}}},
        Bite{"SaltedBitten", 1, 0, false, true, 1, 4, {{"TomatoToruSave", 4}}},
        // Salted: the bite wins over a selected salt.
        Bite{"SaltedBittenEvenWithSalt", 1, 2, false, true, 1, 4, {{"TomatoToruSave", 4}}},
        Bite{"UnknownFlag", 5, 2, false, false, 5, 1, {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ItemCombos, SaltThenBiteRevealsTheMemo) {
  ItemScript::TomatoToru = 1;
  ItemScript::SaltToru = 2;
  item().TomatoKajiru();
  // Ends the salt animation and turns the salt from 2 back to 1, so the next tap finds a salted
  // tomato and no selection.
  item().SioTadaTadakakeruFalse();
  ASSERT_EQ(ItemScript::SaltToru, 1);
  item().TomatoKajiru();
  ASSERT_EQ(ItemScript::TomatoToru, 4);
  // Drops the lines of the earlier steps, so that the log checked below is that of KajiruAniFalse
  // alone.
  game.TakeLogs();

  item().KajiruAniFalse();
  EXPECT_FALSE(On("/place/ani1"));
  EXPECT_FALSE(On("/place/cover"));
  EXPECT_TRUE(On("/canvas/UpTomatoMemo"));
  EXPECT_FALSE(On("/place/item1"));
  EXPECT_EQ(ItemScript::TomatoMemoToru, 3);
  EXPECT_EQ(game.Pos("/slots/box02"), Held(1500));
  EXPECT_EQ(game.TakeLogs(), std::vector<std::string>{"TomatoMemoToru3"});
  // The flag comes from the salting, the salt from the end of its animation, the 4 from the bite
  // and the memo from the bite's end. The memo is 3 in memory and 1 in the store.
  EXPECT_EQ(Stored(), (Store{{"TomatoSaltKakeruSave", 1}, {"SaltToruSave", 1}, {"TomatoToruSave", 4},
                             {"TomatoMemoToruSave", 1}}));
}

// ---- Salt on anything else ----

TEST_F(ItemCombos, SaltOnAnythingElseOnlyWhenSelected) {
  ItemScript::SaltToru = 1;
  item().SioTadaTadakakeru();
  EXPECT_FALSE(On("/place/cover"));
  EXPECT_FALSE(On("/place/ani2"));

  ItemScript::SaltToru = 2;
  item().SioTadaTadakakeru();
  EXPECT_TRUE(On("/place/cover"));
  EXPECT_TRUE(On("/place/ani2"));
  // The salt remains selected while its animation plays; SioTadaTadakakeruFalse is what turns it
  // back to held.
  EXPECT_EQ(ItemScript::SaltToru, 2);
  EXPECT_TRUE(Stored().empty());
}

// ---- The shelf board ----

TEST_F(ItemCombos, TwoTurnsBringTheBoardBackToItsFirstFace) {
  // The two faces are two items, of which one is in hand and the other at 4. TanaUraOmote tells
  // which face is up: a turn at 0 gives the second face and sets 1, and a turn at 1 gives the
  // first face and sets 0.
  ItemScript::Tana01Toru = 1;
  ItemScript::TanaUraOmote = 0;

  item().TANAUpUraOmote();
  EXPECT_EQ(ItemScript::Tana02Toru, 3);
  EXPECT_EQ(ItemScript::Tana01Toru, 4);
  EXPECT_EQ(ItemScript::TanaUraOmote, 1);
  // The face now up is stored as 1 although it is 3 in memory, and the flag is stored along with
  // both counters so that they agree when read back.
  EXPECT_EQ(Stored(), (Store{{"Tana01ToruSave", 4}, {"Tana02ToruSave", 1}, {"TanaUraOmoteSave", 1}}));
  EXPECT_EQ(game.Pos("/slots/box05"), Held(1750));
  EXPECT_TRUE(On("/canvas/UpTana02"));
  EXPECT_FALSE(On("/canvas/UpTana01"));
  EXPECT_EQ(game.TakeLogs(), std::vector<std::string>{"Tana01Toru----4Tana02Toru----3"});

  item().TANAUpUraOmote();
  EXPECT_EQ(ItemScript::Tana01Toru, 3);
  EXPECT_EQ(ItemScript::Tana02Toru, 4);
  EXPECT_EQ(ItemScript::TanaUraOmote, 0);
  // The second turn writes the same three keys again, the face turned away now holding 4.
  EXPECT_EQ(Stored(), (Store{{"Tana01ToruSave", 1}, {"Tana02ToruSave", 4}, {"TanaUraOmoteSave", 0}}));
  EXPECT_EQ(game.Pos("/slots/box05"), Held(750));
  EXPECT_TRUE(On("/canvas/UpTana01"));
  EXPECT_FALSE(On("/canvas/UpTana02"));
  EXPECT_EQ(game.TakeLogs(), std::vector<std::string>{"Tana01Toru----3Tana02Toru----4"});
}

TEST_F(ItemCombos, SaltOnTheBoardPlaysTheSaltAnimationInsteadOfTurning) {
  ItemScript::Tana01Toru = 1;
  ItemScript::SaltToru = 2;
  item().TANAUpUraOmote();
  EXPECT_EQ(ItemScript::Tana01Toru, 1);
  EXPECT_EQ(ItemScript::TanaUraOmote, 0);
  EXPECT_TRUE(On("/place/cover"));
  EXPECT_TRUE(On("/place/ani2"));
  EXPECT_TRUE(Stored().empty());
  // The log line is written whether the board turned or not, here with unchanged counters.
  EXPECT_EQ(game.TakeLogs(), std::vector<std::string>{"Tana01Toru----1Tana02Toru----0"});
}

TEST_F(ItemCombos, UnknownFaceFlagDoesNotTurnButLogs) {
  ItemScript::Tana01Toru = 1;
  // 2 is neither face, so no turn is made and nothing is stored, but the line at the end is still
  // logged.
  ItemScript::TanaUraOmote = 2;
  item().TANAUpUraOmote();
  EXPECT_EQ(ItemScript::Tana01Toru, 1);
  EXPECT_EQ(ItemScript::Tana02Toru, 0);
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(game.TakeLogs(), std::vector<std::string>{"Tana01Toru----1Tana02Toru----0"});
}

TEST_F(ItemCombos, FittingTheSecondFace) {
  // The second face is selected and the first is already at 4. Fitting sets both to 4, so neither
  // can return to slot 5, whose strip then shows the empty position.
  ItemScript::Tana01Toru = 4;
  ItemScript::Tana02Toru = 2;
  item().TanaTukeruButoon();
  EXPECT_EQ(game.seen.sounds, std::vector<std::string>{"ItemScript@/place clip 0"});
  EXPECT_EQ(ItemScript::TanaTukeru, 1);
  EXPECT_EQ(ItemScript::Tana01Toru, 4);
  EXPECT_EQ(ItemScript::Tana02Toru, 4);
  EXPECT_EQ(Stored(), (Store{{"TanaTukeruSave", 1}, {"Tana01ToruSave", 4}, {"Tana02ToruSave", 4}}));
  EXPECT_TRUE(On("/place/item2"));
  EXPECT_TRUE(On("/place/item3"));
  // The shelf's objects change with it: item3 appears and item1 goes, while item2 stays on.
  EXPECT_FALSE(On("/place/item1"));
  EXPECT_EQ(game.Pos("/slots/box05"), kEmpty);
}

TEST_F(ItemCombos, OnlyTheSelectedSecondFaceFits) {
  // Three refusals: the first face selected, the second merely held, and the second just shown.
  // The counters and the store must stay as they were.
  const std::pair<std::int32_t, std::int32_t> faces[] = {{2, 4}, {4, 1}, {4, 3}};
  for (auto [first, second] : faces) {
    ItemScript::Tana01Toru = first;
    ItemScript::Tana02Toru = second;
    item().TanaTukeruButoon();
    EXPECT_EQ(ItemScript::TanaTukeru, 0);
    EXPECT_EQ(ItemScript::Tana01Toru, first);
    EXPECT_EQ(ItemScript::Tana02Toru, second);
  }
  EXPECT_TRUE(game.seen.sounds.empty());
  EXPECT_TRUE(Stored().empty());
  EXPECT_FALSE(On("/place/item3"));
  EXPECT_EQ(game.Pos("/slots/box05"), kAuthored);
}

// ---- The battery compartment ----

TEST_F(ItemCombos, CompartmentOpensOnlyBeforeTheBatteryIsIn) {
  // Hidden first, so that the button's effect on it can be seen. SideDentiButton swaps the back
  // control for item1, and BlueDentikaraBackButton swaps them again.
  item().Item01Object.SetActive(false);
  item().SideDentiButton();
  EXPECT_TRUE(On("/place/item1"));
  EXPECT_FALSE(On("/place/back"));

  item().BlueDentikaraBackButton();
  EXPECT_FALSE(On("/place/item1"));
  EXPECT_FALSE(On("/place/item2"));
  EXPECT_TRUE(On("/place/back"));

  item().DentiAkeru();
  EXPECT_TRUE(On("/place/item1"));

  item().Item01Object.SetActive(false);
  // Once this is 1 both openers do nothing. The back control still being on shows that
  // SideDentiButton stopped before hiding it.
  ItemScript::BlueDentiOwari = 1;
  item().SideDentiButton();
  item().DentiAkeru();
  EXPECT_FALSE(On("/place/item1"));
  EXPECT_TRUE(On("/place/back"));
}

TEST_F(ItemCombos, SecondFormOfTheInsectGoesIntoTheCompartment) {
  item().Item01Object.SetActive(false);
  // Needs the second form selected. Putting it in sets BlueDentiOwari, which from then on keeps
  // the compartment's openers from acting.
  ItemScript::Musi02Toru = 2;
  item().DentiIreru();
  EXPECT_TRUE(On("/place/cover"));
  EXPECT_TRUE(On("/place/item1"));
  EXPECT_FALSE(On("/place/item2"));
  EXPECT_EQ(ItemScript::BlueDentiOwari, 1);
  EXPECT_EQ(ItemScript::Musi02Toru, 4);
  EXPECT_EQ(Stored(), (Store{{"BlueDentiOwariSave", 1}, {"Musi02ToruSave", 4}}));
  EXPECT_EQ(game.Pos("/slots/box03"), kEmpty);
}

TEST_F(ItemCombos, CompartmentRefusesAnythingButTheSelectedSecondForm) {
  item().Item01Object.SetActive(false);
  // Two refusals in one test: first the wrong form is selected while the right one is merely held,
  // then the right one is at 3 and so not selected.
  ItemScript::Musi01Toru = 2;
  ItemScript::Musi02Toru = 1;
  item().DentiIreru();
  ItemScript::Musi01Toru = 4;
  ItemScript::Musi02Toru = 3;
  item().DentiIreru();
  EXPECT_EQ(ItemScript::BlueDentiOwari, 0);
  EXPECT_EQ(ItemScript::Musi02Toru, 3);
  EXPECT_FALSE(On("/place/cover"));
  EXPECT_FALSE(On("/place/item1"));
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(game.Pos("/slots/box03"), kAuthored);
}

// ---- The green device ----

TEST_F(ItemCombos, KeyFromTheStarfishOpensTheDeviceAndAniFalseEndsIt) {
  // The key is used up and stored at the tap, before the animation it starts has ended. AniFalse
  // then only tidies the scene.
  ItemScript::HitodeKagiToru = 2;
  item().GreenSotiOpen();
  EXPECT_EQ(ItemScript::HitodeKagiToru, 4);
  EXPECT_EQ(Stored(), (Store{{"HitodeKagiToruSave", 4}}));
  EXPECT_EQ(game.Pos("/slots/box04"), kEmpty);
  EXPECT_TRUE(On("/place/cover"));
  EXPECT_TRUE(On("/place/ani1"));

  // Sets item3 on and the back control off, the opposite of what AniFalse must leave, so that
  // neither check can pass by itself.
  item().Item03Object.SetActive(true);
  item().ItemBackButton.SetActive(false);
  item().AniFalse();
  for (const char* p : {"/place/ani1", "/place/item2", "/place/item1", "/place/item3", "/place/cover"})
    EXPECT_FALSE(On(p)) << p;
  EXPECT_TRUE(On("/place/back"));
}

TEST_F(ItemCombos, DeviceIgnoresTheKeyUnlessSelected) {
  // Covers the counter's other states; 4 matters because a used key must not open the device
  // again.
  for (std::int32_t key : {0, 1, 3, 4}) {
    ItemScript::HitodeKagiToru = key;
    item().GreenSotiOpen();
    EXPECT_EQ(ItemScript::HitodeKagiToru, key);
  }
  EXPECT_FALSE(On("/place/cover"));
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(game.Pos("/slots/box04"), kAuthored);
}

// ---- The red key ----

TEST_F(ItemCombos, RedKeyGivenUpFromAnyStateEmptiesSlotOne) {
  // Not found, yet it becomes 4 and is stored: the handler sets the counter without looking at its
  // old value.
  ItemScript::RedKagiToru = 0;
  ItemScript::SaltToru = 1;
  item().RedKagiFalse();
  EXPECT_EQ(ItemScript::RedKagiToru, 4);
  EXPECT_EQ(Stored(), (Store{{"RedKagiToruSave", 4}}));
  // The handler empties the strip directly and does not look at what else the slot holds. The
  // strip and the counters disagree until the slots are laid out again.
  EXPECT_EQ(game.Pos("/slots/box01"), kEmpty) << "even with the salt held on it";
  EXPECT_EQ(game.TakeLogs(), std::vector<std::string>{"RedKagiToru4"});

  // The next re-layout shows the salt again.
  item().ItemCloseButton();
  EXPECT_EQ(game.Pos("/slots/box01"), Held(1250));
}

// ---- Small scene handlers ----

TEST_F(ItemCombos, SoundsOfThePlaces) {
  // The two handlers use different clips, so the order of the recorded sounds also proves which
  // handler played which.
  item().HikidasiSimaru();
  item().KaidanKuzureru();
  EXPECT_EQ(game.seen.sounds,
            (std::vector<std::string>{"ItemScript@/place clip 0", "ItemScript@/place clip 1"}));
}

TEST_F(ItemCombos, ShowAndHideTheirPlaceObject) {
  item().SEfalse();
  EXPECT_FALSE(On("/place/item1"));
  item().SEtrue();
  EXPECT_TRUE(On("/place/item1"));
  item().SEfalse();
  // Called after hiding the object again, so that showing it is the work of WhteTrue and not of
  // SEtrue.
  item().WhteTrue();
  EXPECT_TRUE(On("/place/item1"));
}

// Objects of one class share the counters but act on their own place.
TEST_F(ItemCombos, EachObjectActsOnItsOwnPlace) {
  // The counters are static and so common to both objects, while item1 is bound per object. Hiding
  // it through one leaves the other's in place.
  auto& other = game.Get<ItemScript>("/other");
  other.SEfalse();
  EXPECT_FALSE(On("/other/item1"));
  EXPECT_TRUE(On("/place/item1"));

  ItemScript::SaltToru = 2;
  other.SioTadaTadakakeruFalse();  // its own cover and animation are unbound: nothing to hide
  // Ending the animation on the other object still turns the shared salt counter back and moves
  // the shared strip.
  EXPECT_EQ(ItemScript::SaltToru, 1);
  EXPECT_EQ(game.Pos("/slots/box01"), Held(1250));
}

// ---- A whole chain through the slot bar, stored values included ----

TEST_F(ItemCombos, InsectChainFromSaltToBattery) {
  // Follows the insect's counter through the tests above: 1, then 2 and 1 by the two taps, and 4
  // once salted. The second form then goes from 3 to 1 by closing, to 2 by the tap and to 4 in the
  // compartment.
  ItemScript::Musi01Toru = 1;
  ItemScript::SaltToru = 1;
  item().OnClickItem03();
  item().OnClickItem03();  // the insect's close-up
  item().OnClickItem01();  // the salt selected over it
  // Fatal, because without selected salt the button below does nothing and the later failures
  // would only mislead.
  ASSERT_EQ(ItemScript::SaltToru, 2);
  item().KakeruSaltButton();
  item().Musi02TrueMusi01False();
  item().OnClickItem03();
  EXPECT_EQ(ItemScript::Musi02Toru, 3) << "just shown: the slot tap leaves it alone";
  item().ItemCloseButton();
  item().OnClickItem03();
  ASSERT_EQ(ItemScript::Musi02Toru, 2);
  item().DentiIreru();
  EXPECT_EQ(ItemScript::Musi01Toru, 4);
  EXPECT_EQ(ItemScript::Musi02Toru, 4);
  EXPECT_EQ(ItemScript::BlueDentiOwari, 1);
  // Musi02ToruSave was first written as 1 and then overwritten with 4. Selecting and closing add
  // no keys of their own.
  EXPECT_EQ(Stored(), (Store{{"Musi01ToruSave", 4}, {"SaltToruSave", 1}, {"Musi02ToruSave", 4},
                             {"BlueDentiOwariSave", 1}}));
  EXPECT_EQ(game.Pos("/slots/box03"), kEmpty);
  EXPECT_EQ(game.Pos("/slots/box01"), Held(1250));
  // The values are set but not yet flushed, so saving them for good is left to code outside these
  // handlers.
  EXPECT_TRUE(game.prefs.HasPending()) << "no handler flushes";
}

}  // namespace
