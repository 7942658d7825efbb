// The key table, the restore at the start of the game scene and the
// save-all routine.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "Scripts/BlueScript.h"
#include "Scripts/GreenScript.h"
#include "Scripts/ItemScript.h"
#include "Scripts/MainScript.h"
#include "Scripts/MenuScript.h"
#include "Scripts/RedScript.h"
#include "Scripts/SaveLoadScript.h"
#include "Scripts/YellowScript.h"
#include "platform/PrefsStore.h"
#include "tests/support/TestSupport.h"


namespace {

namespace fs = std::filesystem;
using testing_support::TestGame;
using I = ItemScript;
using Store = std::map<std::string, std::int32_t>;

// Pairs a store key with the address of its counter, so tests can tell which variable a key leads
// to and not just what value it holds.
struct Row {
  std::string key;
  std::int32_t* counter;
};

// The 34 persisted counters, in the order they are read and written.
const std::vector<Row> kExpectedKeys = {
    {"HasamiDeKittaSave", &MainScript::HasamiDeKitta},
    {"MemoButtonOwariSave", &MainScript::MemoButtonOwari},
    {"GeenKazaOwariSave", &MainScript::GeenKazaOwari},
    {"HasamiToruSave", &I::HasamiToru},
    {"RedKagiToruSave", &I::RedKagiToru},
    {"BlueAmiToruSave", &I::BlueAmiToru},
    {"HanmerToruSave", &I::HanmerToru},
    {"SaltToruSave", &I::SaltToru},
    {"TomatoToruSave", &I::TomatoToru},
    {"TomatoSaltKakeruSave", &I::TomatoSaltKakeru},
    {"TomatoMemoToruSave", &I::TomatoMemoToru},
    {"Tana01ToruSave", &I::Tana01Toru},
    {"Tana02ToruSave", &I::Tana02Toru},
    {"TanaUraOmoteSave", &I::TanaUraOmote},
    {"TanaTukeruSave", &I::TanaTukeru},
    {"MusimeganeToruSave", &I::MusimeganeToru},
    {"MeganeDeMiruSave01", &I::MeganeDeMiru01},
    {"MeganeDeMiruSave02", &I::MeganeDeMiru02},
    {"Musi01ToruSave", &I::Musi01Toru},
    {"Musi02ToruSave", &I::Musi02Toru},
    {"HitodeToruSave", &I::HitodeToru},
    {"HitodeKagiToruSave", &I::HitodeKagiToru},
    {"BlueDentiOwariSave", &I::BlueDentiOwari},
    {"YellowPaneOwariSave", &YellowScript::YellowPaneOwari},
    {"AmiKaisuuSave", &YellowScript::AmiKaisuu},
    {"GreenKagiOpenSave", &GreenScript::GreenKagiOpen},
    {"HanmerHasiraOwariSave", &GreenScript::HanmerHasiraOwari},
    {"RedKaidanOwariSave", &RedScript::RedKaidanOwari},
    {"OnOff864OwariSave", &BlueScript::OnOff864Owari},
    {"BlueOwariSave", &BlueScript::BlueOwari},
    {"BlueMemoSave", &BlueScript::BlueMemo02},
    {"HanmerAkeruSave", &BlueScript::HanmerAkeru},
    {"SoutiCountDownSave", &BlueScript::SoutiCountDown},
    {"HintoMitaSave", &MenuScript::HintoMita},
};

// Strips start off every slot coordinate, so an untouched strip shows.
constexpr Vector3 kAuthored{7, 7, 0};

// Index 0 is box01, so an index into this list is one less than the number in the name. Strips
// returns the positions in this order.
const std::vector<std::string> kBoxes = {"/slots/box01", "/slots/box02", "/slots/box03", "/slots/box04",
                                         "/slots/box05"};

// The authored position 7, 7 has to agree with kAuthored, which the tests take as the sign of an
// untouched strip.
const char* kScene = R"(
scene: SaveLoad
root:
  children:
    - name: slots
      children:
        - { name: box01, pos: [7, 7], size: [120, 120] }
        - { name: box02, pos: [7, 7], size: [120, 120] }
        - { name: box03, pos: [7, 7], size: [120, 120] }
        - { name: box04, pos: [7, 7], size: [120, 120] }
        - { name: box05, pos: [7, 7], size: [120, 120] }
    - name: saver
      controllers:
        - class: SaveLoadScript
          fields:
            ItemBox01: /slots/box01
            ItemBox02: /slots/box02
            ItemBox03: /slots/box03
            ItemBox04: /slots/box04
            ItemBox05: /slots/box05
)";

// A store file of this test's own.
std::string TempPrefs(const std::string& name) {
  // The process id keeps parallel runs from sharing a file, and the remove below makes each test
  // start with none.
  fs::path p = fs::path(::testing::TempDir()) / ("saveload-" + std::to_string(::getpid()) + "-" + name);
  fs::remove(p);
  return p.string();
}

// Goes through the real file store and flushes, so the values are on disk and this store object is
// gone before a game opens the path.
void WriteStore(const std::string& path, const Store& values) {
  engine::FilePrefsStore s(path);
  for (const auto& [k, v] : values) s.Set(k, v);
  ASSERT_EQ(s.Flush(), "");
}

// Loading the scene is the restore: it is SaveLoadScript's creation handler.
void StartGame(TestGame& game, const Store& stored) {
  // These values are put in the game's own store before the load, since the load is what reads
  // them. Tests that check for pending writes start from WriteStore instead, as setting values
  // here is itself a write.
  for (const auto& [k, v] : stored) game.prefs.Set(k, v);
  game.Load(kScene);
}

std::vector<Vector3> Strips(TestGame& game) {
  std::vector<Vector3> out;
  for (const auto& b : kBoxes) out.push_back(game.Pos(b));
  return out;
}

TEST(KeyTable, ThirtyFourKeysInOrderEachWithItsCounter) {
  auto keys = SaveLoadScript::Keys();
  // Stops the test on a different size, so the loop below cannot index past the end of the
  // expected rows.
  ASSERT_EQ(keys.size(), kExpectedKeys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].key, kExpectedKeys[i].key) << "row " << i + 1;
    // Compares addresses, not values: two counters that both hold 0 would hide a key tied to the
    // wrong one.
    EXPECT_EQ(keys[i].counter, kExpectedKeys[i].counter) << kExpectedKeys[i].key;
  }
}

TEST(KnownValues, EachKeyHasItsSetAndASafeValueInIt) {
  // Flags 0/1, items 0..4, the net's catches 0..2, the hints 0..11.
  std::map<std::string, std::int32_t> high;
  // Starts with every key as a 0 or 1 flag, then raises the limit for the 14 items, the net's
  // catches and the hints.
  for (const auto& r : kExpectedKeys) high[r.key] = 1;
  for (const char* item : {"HasamiToruSave", "RedKagiToruSave", "BlueAmiToruSave", "HanmerToruSave", "SaltToruSave",
                           "TomatoToruSave", "TomatoMemoToruSave", "Tana01ToruSave", "Tana02ToruSave",
                           "MusimeganeToruSave", "Musi01ToruSave", "Musi02ToruSave", "HitodeToruSave",
                           "HitodeKagiToruSave"})
    high[item] = 4;
  high["AmiKaisuuSave"] = 2;
  high["HintoMitaSave"] = 11;
  auto values = SaveLoadScript::Values();
  ASSERT_EQ(values.size(), kExpectedKeys.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i].key, kExpectedKeys[i].key) << "row " << i + 1;
    EXPECT_EQ(values[i].low, 0) << values[i].key;
    EXPECT_EQ(values[i].high, high[values[i].key]) << values[i].key;
    // The safe value itself is not fixed here, just that it lies within the known range, so that
    // reading it cannot be rejected in turn.
    EXPECT_GE(values[i].safe, values[i].low) << values[i].key;
    EXPECT_LE(values[i].safe, values[i].high) << values[i].key;
  }
}

TEST(Restore, ReadsEveryKeyIntoItsCounter) {
  // One key at a time at its highest known value, so that a key read into
  // another's counter shows; items at 4 (gone) leave the re-layout out of it.
  for (const auto& v : SaveLoadScript::Values()) {
    SCOPED_TRACE(v.key);
    TestGame game;
    StartGame(game, {{v.key, v.high}});
    for (const auto& r : kExpectedKeys) EXPECT_EQ(*r.counter, r.key == v.key ? v.high : 0) << r.key;
    EXPECT_EQ(Strips(game), std::vector<Vector3>(5, kAuthored));
    EXPECT_EQ(game.prefs.Get(v.key), v.high) << "a known value is not rejected";
  }
}

// A value the game never writes would leave both branches of a handler
// closed: it is read as the key's safe value (or the one the other counters
// imply) and the store says why.
TEST(Restore, AnUnknownValueIsReadAsSafeAndTheStoreKeepsACopyOfTheFile) {
  // Most values sit right at the edge of a range: 5 where items end at 4, 3 where the net's
  // catches end at 2, 12 where the hints end at 11, and -1 below 0. The largest 32-bit number
  // shows that size makes no difference.
  const struct {
    const char* key;
    std::int32_t stored;
    std::int32_t read;  // beside a solved red puzzle
  } cases[] = {{"HasamiToruSave", 5, 0},  {"BlueDentiOwariSave", 2, 0}, {"AmiKaisuuSave", 3, 0},
               {"HintoMitaSave", 12, 0},  {"SaltToruSave", -1, 0},      {"OnOff864OwariSave", 2147483647, 0},
               {"HasamiDeKittaSave", 2, 1}, {"RedKagiToruSave", 7, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Each case has a directory of its own, because the kept copies are counted by listing it; a
    // copy left by another case would spoil the count of one.
    fs::path dir = TempPrefs(std::string("reject-") + c.key);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "prefs.txt").string();
    WriteStore(path, {{c.key, c.stored}, {"RedKaidanOwariSave", 1}});
    // The exact bytes before the game opens the file, used below to compare both the copy and the
    // file itself.
    const std::string original = testing_support::ReadFile(path);
    TestGame game(path);
    game.Load(kScene);
    std::int32_t* counter = nullptr;
    // Finds the counter through the expected table; a key misspelled in the cases leaves it null
    // and stops the test before it is read.
    for (const auto& r : kExpectedKeys)
      if (r.key == c.key) counter = r.counter;
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(*counter, c.read);
    EXPECT_EQ(RedScript::RedKaidanOwari, 1) << "the other keys are read as they are";
    // The replaced value is already in the store's memory, while the file keeps the old one until
    // a flush. Both sides are checked, here and at the end of the loop.
    EXPECT_EQ(game.prefs.Get(c.key), c.read);
    EXPECT_TRUE(game.prefs.HasPending()) << "the safe value is written back at the next flush";
    // A search limited to position 0 is a test for how the text begins; the rest of the notice,
    // the copy's name, varies.
    EXPECT_EQ(game.prefs.notice().rfind("Some saved progress could not be read; a copy was kept as ", 0), 0u)
        << game.prefs.notice();
    std::vector<fs::path> copies;
    for (auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().rfind("prefs.txt.damaged-", 0) == 0) copies.push_back(e.path());
    // Has to stop the test on any other count, since the next line reads the first copy.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(testing_support::ReadFile(copies[0]), original);
    EXPECT_EQ(testing_support::ReadFile(path), original) << "nothing is written before a flush";
    fs::remove_all(dir);
  }
}

TEST(Restore, EmptyStoreZeroesEveryPersistedCounter) {
  // Gives the counters a value to lose: from 0 a restore that skipped absent keys would go
  // unnoticed.
  for (const auto& r : kExpectedKeys) *r.counter = 2;
  TestGame game;
  StartGame(game, {});
  for (const auto& r : kExpectedKeys) EXPECT_EQ(*r.counter, 0) << r.key;
  EXPECT_EQ(Strips(game), std::vector<Vector3>(5, kAuthored));
  // The restore logs a single line, the key HasamiToruSave followed directly by the counter's
  // value.
  EXPECT_EQ(game.TakeLogs(), (std::vector<std::string>{"HasamiToruSave0"}));
}

TEST(Restore, LeavesCountersOutsideTheKeyTableAlone) {
  // Set before the game starts and with no reset afterwards, so a restore that touched them would
  // show.
  MainScript::Basho = 31;
  MainScript::MemoBasho = 2;
  BlueScript::BlueMemo = 1;
  YellowScript::YellowBasho = 5;
  TestGame game;
  StartGame(game, {{"BlueMemoSave", 1}});
  EXPECT_EQ(BlueScript::BlueMemo02, 1);
  EXPECT_EQ(BlueScript::GetBlueMemo(), 1);
  EXPECT_EQ(BlueScript::BlueMemo, 1);
  EXPECT_EQ(MainScript::Basho, 31);
  EXPECT_EQ(MainScript::MemoBasho, 2);
  EXPECT_EQ(YellowScript::YellowBasho, 5);
}

TEST(Restore, BlueMemoSaveLeavesTheMemoOnItsFrontFace) {
  // Without the reset, BlueMemo could still be 1 from an earlier test, and the restore would not
  // clear it because it has no key.
  testing_support::ResetRegistry();
  TestGame game;
  StartGame(game, {{"BlueMemoSave", 1}});
  EXPECT_EQ(BlueScript::BlueMemo02, 1);
  EXPECT_EQ(BlueScript::BlueMemo, 0);
}

struct RestoreCase {
  const char* name;
  Store stored;
  // Just the counters listed in a row are checked, each by its address.
  std::map<std::int32_t*, std::int32_t> counters;  // after the restore
  std::vector<Vector3> strips;                     // box01..box05 after the restore
  const char* log;
};

void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }

class RestoreCases : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(RestoreCases, RelaysTheHeldItems) {
  const RestoreCase& c = GetParam();
  TestGame game;
  StartGame(game, c.stored);
  for (const auto& [counter, value] : c.counters) {
    // Looks the key name up from the address, so a failure names the counter instead of printing a
    // pointer.
    const char* key = "?";
    for (const auto& r : kExpectedKeys)
      if (r.counter == counter) key = r.key.c_str();
    EXPECT_EQ(*counter, value) << key;
  }
  EXPECT_EQ(Strips(game), c.strips);
  EXPECT_EQ(game.TakeLogs(), (std::vector<std::string>{c.log}));
}

constexpr Vector3 A = kAuthored;
// The position of a strip that shows a held item: x is the same for every item, and y picks the
// row on the strip.
Vector3 Held(float y) { return {-125, y, 0}; }

// Stored 2 and 3 both come back as 1, held, while 4 stays gone and moves nothing. When two held
// items share a slot the later key wins: scissors put box01 at 1625, then salt moves it to 1250.
// For the board, holding Tana01Toru sets TanaUraOmote to 0 and holding Tana02Toru sets it to 1,
// whatever was stored; with neither held the stored face stays. The log carries the value after
// this change, so a stored 2 logs 1.
INSTANTIATE_TEST_SUITE_P(
    Table, RestoreCases,
    ::testing::Values(
        RestoreCase{"SelectedScissorsComeBackHeld", {{"HasamiToruSave", 2}}, {{&I::HasamiToru, 1}},
                    {Held(1625), A, A, A, A}, "HasamiToruSave1"},
        RestoreCase{"JustShownComesBackHeld", {{"HasamiToruSave", 3}}, {{&I::HasamiToru, 1}},
                    {Held(1625), A, A, A, A}, "HasamiToruSave1"},
        RestoreCase{"UsedUpScissorsStayGone", {{"HasamiToruSave", 4}}, {{&I::HasamiToru, 4}},
                    {A, A, A, A, A}, "HasamiToruSave4"},
        RestoreCase{"UnknownValueReadAsNotFound", {{"HasamiToruSave", 7}}, {{&I::HasamiToru, 0}},
                    {A, A, A, A, A}, "HasamiToruSave0"},
        RestoreCase{"NegativeValueReadAsNotFound", {{"SaltToruSave", -1}, {"HasamiToruSave", 1}},
                    {{&I::SaltToru, 0}, {&I::HasamiToru, 1}}, {Held(1625), A, A, A, A}, "HasamiToruSave1"},
        RestoreCase{"ScissorsAndSaltEndOnSalt", {{"HasamiToruSave", 1}, {"SaltToruSave", 1}},
                    {{&I::HasamiToru, 1}, {&I::SaltToru, 1}}, {Held(1250), A, A, A, A}, "HasamiToruSave1"},
        RestoreCase{"SecondFaceHeldTurnsTheBoard",
                    {{"Tana01ToruSave", 4}, {"Tana02ToruSave", 1}, {"TanaUraOmoteSave", 0}},
                    {{&I::Tana01Toru, 4}, {&I::Tana02Toru, 1}, {&I::TanaUraOmote, 1}}, {A, A, A, A, Held(1750)},
                    "HasamiToruSave0"},
        RestoreCase{"FirstFaceHeldTurnsTheBoardBack", {{"Tana01ToruSave", 2}, {"TanaUraOmoteSave", 1}},
                    {{&I::Tana01Toru, 1}, {&I::TanaUraOmote, 0}}, {A, A, A, A, Held(750)}, "HasamiToruSave0"},
        RestoreCase{"BoardNotHeldKeepsItsStoredFace", {{"Tana01ToruSave", 4}, {"TanaUraOmoteSave", 1}},
                    {{&I::Tana01Toru, 4}, {&I::TanaUraOmote, 1}}, {A, A, A, A, A}, "HasamiToruSave0"},
        RestoreCase{"BothFacesHeldEndOnTheSecond", {{"Tana01ToruSave", 1}, {"Tana02ToruSave", 3}},
                    {{&I::Tana01Toru, 1}, {&I::Tana02Toru, 1}, {&I::TanaUraOmote, 1}}, {A, A, A, A, Held(1750)},
                    "HasamiToruSave0"},
        RestoreCase{"LastHeldOfASlotWins", {{"BlueAmiToruSave", 1}, {"HitodeKagiToruSave", 2}, {"HanmerToruSave", 4}},
                    {{&I::BlueAmiToru, 1}, {&I::HitodeKagiToru, 1}, {&I::HanmerToru, 4}}, {A, A, A, Held(375), A},
                    "HasamiToruSave0"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Restore, EachHeldItemGoesToItsOwnSlotRow) {
  struct Item {
    const char* key;
    std::int32_t* counter;
    // Counts from 0, so box 3 is box04.
    int box;
    float y;
  };
  // The y values are all different, so an item laid on another's row fails even when it is in the
  // right box.
  const Item items[] = {
      {"HasamiToruSave", &I::HasamiToru, 0, 1625},       {"RedKagiToruSave", &I::RedKagiToru, 0, 0},
      {"SaltToruSave", &I::SaltToru, 0, 1250},           {"MusimeganeToruSave", &I::MusimeganeToru, 1, 875},
      {"TomatoToruSave", &I::TomatoToru, 1, 1000},       {"TomatoMemoToruSave", &I::TomatoMemoToru, 1, 1500},
      {"Musi01ToruSave", &I::Musi01Toru, 2, 125},        {"Musi02ToruSave", &I::Musi02Toru, 2, 1375},
      {"BlueAmiToruSave", &I::BlueAmiToru, 3, 625},      {"HitodeToruSave", &I::HitodeToru, 3, 250},
      {"HitodeKagiToruSave", &I::HitodeKagiToru, 3, 375}, {"HanmerToruSave", &I::HanmerToru, 3, 500},
      {"Tana01ToruSave", &I::Tana01Toru, 4, 750},        {"Tana02ToruSave", &I::Tana02Toru, 4, 1750},
  };
  for (const Item& it : items) {
    SCOPED_TRACE(it.key);
    TestGame game;
    StartGame(game, {{it.key, 2}});
    EXPECT_EQ(*it.counter, 1);
    // Begins with five untouched strips and replaces one, so a restore that also moved a second
    // strip fails.
    std::vector<Vector3> expected(5, kAuthored);
    expected[static_cast<std::size_t>(it.box)] = Held(it.y);
    EXPECT_EQ(Strips(game), expected);
  }
}

TEST(Restore, NeitherWritesNorFlushesTheStore) {
  std::string path = TempPrefs("restore");
  // Written to disk first, not set through the game's store, which would leave a pending write
  // before the restore even began.
  WriteStore(path, {{"HasamiToruSave", 2}, {"Tana02ToruSave", 1}, {"TanaUraOmoteSave", 0}});
  TestGame game(path);
  game.Load(kScene);
  // The counters did change, the item from 2 to 1 and the face from 0 to 1; the point of the
  // checks below is that the store still has the old values.
  EXPECT_EQ(I::HasamiToru, 1);
  EXPECT_EQ(I::TanaUraOmote, 1);
  EXPECT_FALSE(game.prefs.HasPending());
  EXPECT_EQ(game.prefs.Entries(), (Store{{"HasamiToruSave", 2}, {"Tana02ToruSave", 1}, {"TanaUraOmoteSave", 0}}));
}

TEST(SaveAll, WritesEveryCounterUnderItsKeyAndFlushes) {
  std::string path = TempPrefs("saveall");
  TestGame game(path);
  game.Load(kScene);
  Store expected;
  // Each counter gets a number of its own, 200 to 233, so a value saved under another's key shows.
  // They are set after the load, which would replace them, and lie outside the known ranges:
  // saving writes a counter as it is.
  for (std::size_t i = 0; i < kExpectedKeys.size(); ++i) {
    *kExpectedKeys[i].counter = static_cast<std::int32_t>(200 + i);
    expected[kExpectedKeys[i].key] = static_cast<std::int32_t>(200 + i);
  }
  SaveLoadScript::SaveAll();
  EXPECT_FALSE(game.prefs.HasPending());
  auto disk = game.prefs.ReadDisk();
  ASSERT_TRUE(disk.has_value());
  // The whole file is compared, so an extra key fails as well as a wrong value.
  EXPECT_EQ(*disk, expected);
}

TEST(SaveAll, WritesBackEverythingAfterTheStoreWasErased) {
  TestGame game;
  StartGame(game, {{"RedKaidanOwariSave", 1}, {"HintoMitaSave", 3}});
  // Empties the store but not the counters, which are what the save writes from. All 34 keys
  // return, those at 0 included, and not just the two set at the start.
  PrefsStore::DeleteAll();
  SaveLoadScript::SaveAll();
  EXPECT_EQ(game.prefs.Entries().size(), 34u);
  EXPECT_EQ(game.prefs.Get("RedKaidanOwariSave"), 1);
  EXPECT_EQ(game.prefs.Get("HintoMitaSave"), 3);
}

TEST(SaveAll, ASelectedItemIsStoredSelectedAndRestoredHeld) {
  std::string path = TempPrefs("selected");
  {
    TestGame game(path);
    game.Load(kScene);
    // Set after the load, since the restore would turn the 2 into a 1 before it could be saved.
    I::BlueAmiToru = 2;
    SaveLoadScript::SaveAll();
  }
  I::BlueAmiToru = 0;  // a new process
  TestGame game(path);
  // Read before the load: the file still holds 2, so the change to 1 belongs to the restore and
  // not to the save.
  EXPECT_EQ(game.prefs.Get("BlueAmiToruSave"), 2);
  game.Load(kScene);
  EXPECT_EQ(I::BlueAmiToru, 1);
  EXPECT_EQ(game.Pos("/slots/box04"), Held(625));
}

}  // namespace
