// Item counters, the re-layout of the slot strips and the pick-ups.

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

using item_fixture::kAuthored;
using item_fixture::kBoxes;

// A place whose second and third items start hidden; no close-up canvas.
class ItemSlots : public item_fixture::ItemTest {
 protected:
  ItemSlots() : ItemTest(item_fixture::ItemScene("ItemSlots").Place({"item2", "item3"})) {}
  // Reads the saved copy of a counter, under its "...Save" key, as opposed to the static counter
  // in memory. A pick-up has to change both, so the tests below check them side by side.
  std::int32_t Stored(const std::string& key) { return game.prefs.Get(key); }
};

// ---- The registry's part of the class ----

TEST(ItemRegistry, TwentyCountersInTableOrderAllStartAtZero) {
  // The order counts as well as the names: the whole list is compared in one go at the end, so a
  // counter added, dropped or moved in the registry has to be changed here too.
  const std::vector<std::string> expected = {
      "HasamiToru", "RedKagiToru", "BlueAmiToru", "HanmerToru", "SaltToru",
      "TomatoToru", "TomatoMemoToru", "TomatoSaltKakeru", "Tana01Toru", "Tana02Toru",
      "TanaUraOmote", "TanaTukeru", "MusimeganeToru", "MeganeDeMiru01", "MeganeDeMiru02",
      "Musi01Toru", "Musi02Toru", "HitodeToru", "HitodeKagiToru", "BlueDentiOwari"};
  const auto& vars = ItemScript::Info().vars;
  std::vector<std::string> names;
  for (const auto& v : vars) {
    names.push_back(v.name);
    // EXPECT rather than ASSERT, with the counter's name attached, so one run lists each counter
    // of the wrong kind instead of stopping at the first.
    EXPECT_EQ(v.kind, VarKind::Int) << v.name;
    EXPECT_EQ(std::get<std::int32_t>(v.initial), 0) << v.name;
  }
  EXPECT_EQ(names, expected);
}

// Writes go in by name through the registry and come back through the static accessor, so a row
// passes only if both reach the same storage.
TEST(ItemRegistry, EachAccessorReturnsItsOwnCounter) {
  struct Row {
    const char* name;
    std::int32_t (*get)();
  };
  const Row rows[] = {
      {"HasamiToru", &ItemScript::GetHasamiToru},         {"RedKagiToru", &ItemScript::GetRedKagiToru},
      {"BlueAmiToru", &ItemScript::GetBlueAmiToru},       {"HanmerToru", &ItemScript::GetHanmerToru},
      {"SaltToru", &ItemScript::GetSaltToru},             {"TomatoToru", &ItemScript::GetTomatoToru},
      {"TomatoMemoToru", &ItemScript::GetTomatoMemoToru}, {"TomatoSaltKakeru", &ItemScript::GetTomatoSaltKakeru},
      {"Tana01Toru", &ItemScript::GetTana01Toru},         {"Tana02Toru", &ItemScript::GetTana02Toru},
      {"TanaUraOmote", &ItemScript::GetTanaUraOmote},     {"TanaTukeru", &ItemScript::GetTanaTukeru},
      {"MusimeganeToru", &ItemScript::GetMusimeganeToru}, {"MeganeDeMiru01", &ItemScript::GetMeganeDeMiru01},
      {"MeganeDeMiru02", &ItemScript::GetMeganeDeMiru02}, {"Musi01Toru", &ItemScript::GetMusi01Toru},
      {"Musi02Toru", &ItemScript::GetMusi02Toru},         {"HitodeToru", &ItemScript::GetHitodeToru},
      {"HitodeKagiToru", &ItemScript::GetHitodeKagiToru}, {"BlueDentiOwari", &ItemScript::GetBlueDentiOwari},
  };
  // A distinct value per counter, so a swapped accessor shows.
  std::int32_t value = 100;
  // Assign takes the value as text and answers with an error message, empty on success. The rows
  // get 100, 101 and so on up to 119 for BlueDentiOwari.
  for (const auto& r : rows) ASSERT_EQ(ItemScript::Info().FindVar(r.name)->Assign(std::to_string(value++)), "");
  // Starts the count again so that the second walk, in the same row order, expects the number the
  // first walk gave to that row.
  value = 100;
  for (const auto& r : rows) EXPECT_EQ(r.get(), value++) << r.name;
  testing_support::ResetRegistry();
  // The reset must act on the storage the accessors read. The counters are static, so a value left
  // behind would otherwise leak into the next test.
  for (const auto& r : rows) EXPECT_EQ(r.get(), 0) << r.name;
}

TEST(ItemRegistry, FieldsInDeclarationOrderWithTwoClips) {
  const std::vector<std::string> expected = {
      "ItemBox01", "ItemBox02", "ItemBox03", "ItemBox04", "ItemBox05", "ItemUpCanvas",
      "UpRedKagi", "UpMegane", "UpSalt", "UpHitode", "UpHitodeKagi", "UpTonnkati", "UpAmi",
      "UpTomato", "UpMusi01", "UpMusi02", "UpTana01", "UpTana02", "UpTomatoMemo", "UpHasami",
      "AniObject01", "AniObject02", "CaverItemOject", "Item01Object", "Item02Object", "Item03Object",
      "ItemBackButton", "audioClip"};
  std::vector<std::string> names;
  for (const auto& f : ItemScript::Info().fields) names.push_back(f.name);
  EXPECT_EQ(names, expected);
  // The lookup gives a null pointer for an unknown name, hence the ASSERT before the pointer is
  // used.
  const FieldInfo* clips = ItemScript::Info().FindField("audioClip");
  ASSERT_NE(clips, nullptr);
  EXPECT_EQ(clips->kind, FieldKind::Clips);
  EXPECT_EQ(clips->clipsNeeded, 2u);
  // The first five fields are the slot strips ItemBox01 to ItemBox05, which the scene must wire to
  // rectangles because the script moves them.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ItemScript::Info().fields[i].kind, FieldKind::Rect);
}

TEST(ItemRegistry, EveryHandlerTheScenesCallIsInTheTable) {
  const char* handlers[] = {
      "ItemTotteruKa", "HasamiGet", "RedKadanOwari", "BlueAmitoruButton02", "Musimegane", "TomatoButton",
      "TANAButton", "SaltButton", "OnClickItem01", "OnClickItem02", "OnClickItem03", "OnClickItem04",
      "OnClickItem05", "ItemBox2karaModosu", "ItemUpFalse", "ItemCloseButton", "KakeruSaltButton",
      "Musi02TrueMusi01False", "HitodeToreru", "ToretaAniFalse", "TomatoKajiru", "KajiruAniFalse",
      "SioTadaTadakakeru", "SioTadaTadakakeruFalse", "TANAUpUraOmote", "SideDentiButton", "DentiAkeru",
      "DentiIreru", "BlueDentikaraBackButton", "HikidasiSimaru", "GreenSotiOpen", "TanaTukeruButoon",
      "RedKagiFalse", "AniFalse", "WhteTrue", "SEtrue", "SEfalse", "KaidanKuzureru"};
  for (const char* h : handlers) EXPECT_NE(ItemScript::Info().FindHandler(h), nullptr) << h;
  // Together with the lookups above this closes the table: the 38 names here are distinct and
  // found, so an equal size leaves no room for a handler that is not listed.
  EXPECT_EQ(ItemScript::Info().handlers.size(), std::size(handlers));
  EXPECT_TRUE(ItemScript::Info().onCreate);
  EXPECT_FALSE(ItemScript::Info().onFrame);
}

// ---- Pick-ups ----

struct PickUp {
  // Looked up in the registry, and reused as the test's name suffix, so it must be unique in the
  // table and made of letters, digits or underscores.
  const char* handler;
  Counter counter;
  const char* key;
  int box;  // 0-based strip index
  // Where the strip must end vertically; x is -125 and z is 0 for each pick-up.
  float y;
  // The scene starts with item1 shown and item2 hidden, so false in this column and the next means
  // that the handler leaves that object as it was.
  bool hidesItem01;
  bool showsItem02;
  const char* log;  // empty: the handler writes none
  bool sound;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PickUp. Without it a failure would print the struct's raw bytes.
void PrintTo(const PickUp& p, std::ostream* os) { *os << p.handler; }

class PickUps : public ItemSlots, public ::testing::WithParamInterface<PickUp> {};

// A pick-up writes its counter from whatever it held: a selected item (2)
// comes back held and unselected.
TEST_P(PickUps, GiveTheItemFromAnyStateAndPersistIt) {
  const PickUp& p = GetParam();
  *p.counter = 2;
  // Goes through the registry's table, the way a scene reaches a handler by name, and not through
  // a direct member call.
  ItemScript::Info().FindHandler(p.handler)->call(item());

  EXPECT_EQ(*p.counter, 1);
  EXPECT_EQ(Stored(p.key), 1);
  EXPECT_EQ(game.Pos(kBoxes[p.box]), (Vector3{-125, p.y, 0}));
  // The other four strips must still stand where the scene put them: a pick-up moves its own slot
  // and leaves the neighbours alone.
  for (int i = 0; i < 5; ++i) {
    if (i == p.box) continue;
    EXPECT_EQ(game.Pos(kBoxes[i]), kAuthored) << kBoxes[i];
  }
  EXPECT_EQ(game.Active("/place/item1"), !p.hidesItem01);
  EXPECT_EQ(game.Active("/place/item2"), p.showsItem02);
  // An empty log column becomes an empty list and not a list with one empty string, so a handler
  // that should be silent fails if it writes a line.
  std::vector<std::string> logs;
  if (*p.log) logs.push_back(p.log);
  EXPECT_EQ(game.TakeLogs(), logs);
  EXPECT_EQ(game.seen.sounds, p.sound ? std::vector<std::string>{"ItemScript@/place clip 0"}
                                      : std::vector<std::string>{});
}

// TomatoButton has no row because it changes two counters, which one PickUp cannot describe; it
// has its own test below. Slot index 0 appears three times with different heights (1625, 0, 1250):
// one strip carries several items, and the height picks which one shows.
INSTANTIATE_TEST_SUITE_P(
    Table, PickUps,
    ::testing::Values(
        PickUp{"HasamiGet", &ItemScript::HasamiToru, "HasamiToruSave", 0, 1625, true, true, "HasamiToru1", false},
        PickUp{"RedKadanOwari", &ItemScript::RedKagiToru, "RedKagiToruSave", 0, 0, false, false, "RedKagiToru1", true},
        PickUp{"BlueAmitoruButton02", &ItemScript::BlueAmiToru, "BlueAmiToruSave", 3, 625, true, false, "", false},
        PickUp{"Musimegane", &ItemScript::MusimeganeToru, "MusimeganeToruSave", 1, 875, true, false, "MusimeganeToru1",
               false},
        PickUp{"TANAButton", &ItemScript::Tana01Toru, "Tana01ToruSave", 4, 750, true, true, "", false},
        PickUp{"SaltButton", &ItemScript::SaltToru, "SaltToruSave", 0, 1250, true, false, "", false}),
    [](const auto& p) { return std::string(p.param.handler); });

TEST_F(ItemSlots, NetPickUpEndsItsAnimationAndCover) {
  item().BlueAmitoruButton02();
  EXPECT_FALSE(game.Active("/place/ani1"));
  EXPECT_FALSE(game.Active("/place/ani2"));
  EXPECT_FALSE(game.Active("/place/item1"));
  EXPECT_FALSE(game.Active("/place/cover"));
  // The back button is the one object here that must stay, or the player could not leave the place
  // after the pick-up.
  EXPECT_TRUE(game.Active("/place/back"));
}

// Taking the tomato gives up the magnifying glass even if it was never found.
TEST_F(ItemSlots, TomatoPickUpMakesTheGlassGone) {
  // The same scene serves the three rounds, so the tomato counter is put back to 0 each time;
  // otherwise the 1 from the round before would satisfy the check by itself.
  for (std::int32_t glass : {0, 1, 2}) {
    ItemScript::MusimeganeToru = glass;
    ItemScript::TomatoToru = 0;
    item().TomatoButton();
    EXPECT_EQ(ItemScript::TomatoToru, 1);
    EXPECT_EQ(ItemScript::MusimeganeToru, 4) << "glass was " << glass;
    EXPECT_EQ(Stored("TomatoToruSave"), 1);
    EXPECT_EQ(Stored("MusimeganeToruSave"), 4);
    // The glass and the tomato share the second strip: 875 shows the glass, 1000 the tomato. With
    // the glass at 4 a later re-layout no longer counts it as held.
    EXPECT_EQ(game.Pos("/slots/box02"), (Vector3{-125, 1000, 0}));
    EXPECT_FALSE(game.Active("/place/item1"));
    EXPECT_TRUE(game.Active("/place/item2"));
  }
  EXPECT_TRUE(game.TakeLogs().empty());
  EXPECT_TRUE(game.seen.sounds.empty());
}

TEST_F(ItemSlots, PickUpsNeverFlushTheStore) {
  item().HasamiGet();
  item().SaltButton();
  item().TomatoButton();
  // The values can already be read back through the store, as the tests above do, yet they still
  // wait to be flushed. A pick-up that flushed by itself would fail here.
  EXPECT_TRUE(game.prefs.HasPending());
}

// ---- Re-layout ----

struct Set {
  Counter counter;
  std::int32_t value;
};

struct Relayout {
  const char* name;
  std::vector<Set> before;
  // Counters to check afterwards. One that is left out of this list is not compared, so a case
  // names the counters it cares about, including those that must not change.
  std::vector<Set> after;
  std::vector<Vector3> boxes;  // the five strips afterwards
};

void PrintTo(const Relayout& r, std::ostream* os) { *os << r.name; }

class Relayouts : public ItemSlots, public ::testing::WithParamInterface<Relayout> {};

TEST_P(Relayouts, HeldItemsBackToPlainHeldView) {
  const Relayout& r = GetParam();
  // Pokes the counters directly, with no pick-up handler involved, so the store stays empty and
  // the check on its entries below means something.
  for (const auto& s : r.before) *s.counter = s.value;
  item().ItemTotteruKa();
  for (const auto& s : r.after) EXPECT_EQ(*s.counter, s.value);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(game.Pos(kBoxes[i]), r.boxes[i]) << kBoxes[i];
  EXPECT_TRUE(game.prefs.Entries().empty()) << "a re-layout persists nothing";
  EXPECT_TRUE(game.seen.sounds.empty());
}

// One-letter names keep the table readable: A is a strip left at its authored place, H(y) a strip
// moved to the held column at height y.
constexpr Vector3 A = kAuthored;
Vector3 H(float y) { return {-125, y, 0}; }

// Values 1, 2 and 3 count as held and come back as 1, while 0 and 4 pass through untouched. The
// later item wins, not the higher one: in slot four the net would put the strip at 625, but the
// hammer comes after it and leaves it at 500, and the starfish key at 4 has no say.
INSTANTIATE_TEST_SUITE_P(
    Table, Relayouts,
    ::testing::Values(
        Relayout{"NothingHeld",
                 {{&ItemScript::HasamiToru, 4}, {&ItemScript::Tana01Toru, 4}, {&ItemScript::HanmerToru, 0}},
                 {{&ItemScript::HasamiToru, 4}, {&ItemScript::Tana01Toru, 4}, {&ItemScript::HanmerToru, 0}},
                 {A, A, A, A, A}},
        // The last held item of a slot in row order decides where its strip ends.
        Relayout{"ScissorsAndSaltEndOnSalt",
                 {{&ItemScript::HasamiToru, 1}, {&ItemScript::SaltToru, 2}},
                 {{&ItemScript::HasamiToru, 1}, {&ItemScript::SaltToru, 1}},
                 {H(1250), A, A, A, A}},
        Relayout{"RedKeyAloneOnRowZero", {{&ItemScript::RedKagiToru, 3}}, {{&ItemScript::RedKagiToru, 1}},
                 {H(0), A, A, A, A}},
        Relayout{"SlotFourEndsOnTheHammer",
                 {{&ItemScript::BlueAmiToru, 1}, {&ItemScript::HitodeToru, 3}, {&ItemScript::HanmerToru, 2},
                  {&ItemScript::HitodeKagiToru, 4}},
                 {{&ItemScript::BlueAmiToru, 1}, {&ItemScript::HitodeToru, 1}, {&ItemScript::HanmerToru, 1},
                  {&ItemScript::HitodeKagiToru, 4}},
                 {A, A, A, H(500), A}},
        Relayout{"SlotTwoEndsOnTheMemo",
                 {{&ItemScript::MusimeganeToru, 2}, {&ItemScript::TomatoToru, 1}, {&ItemScript::TomatoMemoToru, 3}},
                 {{&ItemScript::MusimeganeToru, 1}, {&ItemScript::TomatoToru, 1}, {&ItemScript::TomatoMemoToru, 1}},
                 {A, H(1500), A, A, A}},
        Relayout{"InsectSecondForm", {{&ItemScript::Musi01Toru, 4}, {&ItemScript::Musi02Toru, 3}},
                 {{&ItemScript::Musi01Toru, 4}, {&ItemScript::Musi02Toru, 1}}, {A, A, H(1375), A, A}},
        // The face flag is not the re-layout's business.
        Relayout{"BoardFacesLeaveTheFaceFlag",
                 {{&ItemScript::Tana01Toru, 1}, {&ItemScript::Tana02Toru, 3}, {&ItemScript::TanaUraOmote, 0}},
                 {{&ItemScript::Tana01Toru, 1}, {&ItemScript::Tana02Toru, 1}, {&ItemScript::TanaUraOmote, 0}},
                 {A, A, A, A, H(1750)}},
        // Nothing checks a value's range: an unknown value is carried and moves nothing.
        Relayout{"UnknownValueCarried", {{&ItemScript::SaltToru, 7}, {&ItemScript::Musi01Toru, -1}},
                 {{&ItemScript::SaltToru, 7}, {&ItemScript::Musi01Toru, -1}}, {A, A, A, A, A}},
        Relayout{"EveryFirstItemOfEachSlot",
                 {{&ItemScript::HasamiToru, 2}, {&ItemScript::MusimeganeToru, 3}, {&ItemScript::Musi01Toru, 1},
                  {&ItemScript::BlueAmiToru, 2}, {&ItemScript::Tana01Toru, 3}},
                 {{&ItemScript::HasamiToru, 1}, {&ItemScript::MusimeganeToru, 1}, {&ItemScript::Musi01Toru, 1},
                  {&ItemScript::BlueAmiToru, 1}, {&ItemScript::Tana01Toru, 1}},
                 {H(1625), H(875), H(125), H(625), H(750)}}),
    [](const auto& p) { return std::string(p.param.name); });

// The line is written after the counters are normalised: Tana01Toru goes in as 3 and is logged as
// 1, while Tana02Toru stays 4. The two literals join into a single log entry.
TEST_F(ItemSlots, RelayoutWritesItsLogLine) {
  ItemScript::Tana01Toru = 3;
  ItemScript::Tana02Toru = 4;
  ItemScript::TanaUraOmote = 0;
  item().ItemTotteruKa();
  EXPECT_EQ(game.TakeLogs(), (std::vector<std::string>{
                                 "Tana01Toru--------------1-----------Tana02Toru-------------4"
                                 "TanaUraOmote------------ - 0"}));
}

// The log does not depend on a strip having moved: with the counters at zero the same line
// appears, with zeros in it.
TEST_F(ItemSlots, RelayoutWithNothingHeldStillLogs) {
  item().ItemTotteruKa();
  EXPECT_EQ(game.TakeLogs(), (std::vector<std::string>{
                                 "Tana01Toru--------------0-----------Tana02Toru-------------0"
                                 "TanaUraOmote------------ - 0"}));
}

}  // namespace
