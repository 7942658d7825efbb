// The yellow room's views, back control, digit wheels, lock, compartment and
// shortcut handlers.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "Scripts/BlueScript.h"
#include "Scripts/ItemScript.h"
#include "Scripts/MainScript.h"
#include "Scripts/YellowScript.h"
#include "tests/support/YellowFixture.h"

namespace {

using yellow_fixture::Effect;
using yellow_fixture::Lines;
using yellow_fixture::Names;
using yellow_fixture::RunHandler;
using Y = YellowScript;

// One table row: where the room stands before the handler runs, and the place, objects and logs it
// must leave. The last two members have defaults, so a row that sets hasami must first write {}
// for logs, as TopScissorsHeld does.
struct ViewCase {
  const char* name;
  const char* handler;
  std::int32_t basho;  // before
  std::int32_t to;
  // Both lists are compared whole, so an object missing from one or extra in it fails the row.
  Names shown;
  Names hidden;
  Lines logs = {};
  // Goes into HasamiToru before the handler runs. With YellowTop04, 0 shows yellowObject01, while
  // 1, 2 and 4 show yellowObject02.
  std::int32_t hasami = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ViewCase. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class Views : public ::testing::TestWithParam<ViewCase> {};

TEST_P(Views, SetThePlaceThenChangeTheView) {
  const ViewCase& c = GetParam();
  Effect e = RunHandler(c.handler, [&] {
    Y::YellowBasho = c.basho;
    ItemScript::HasamiToru = c.hasami;
  });
  // The place is a static of the class, so it can still be read after RunHandler has returned.
  EXPECT_EQ(Y::YellowBasho, c.to);
  EXPECT_EQ(e.shown, c.shown);
  EXPECT_EQ(e.hidden, c.hidden);
  EXPECT_EQ(e.logs, c.logs);
  // Changing the view is silent for all rows, Back included.
  EXPECT_TRUE(e.sounds.empty());
}

// What Back hides from place 3 and from place 4 alike. Back from the compartment goes straight to
// 0, not to the panel at 3, so the objects of both go at once.
const Names kFromBackInThePanel = {"yellowObject03", "yellowObject04", "yellowObject05", "yellowObject06",
                                   "yellowObject07", "yellowObject09", "BackObject04"};

// Back goes 3 to 0, 4 to 0, 2 to 1 and 1 to 0. The step from 2 to 1 leaves BackObject04 alone,
// because place 1 still needs a way out. At 0 and at the unknown 7 nothing is hidden and the place
// stays, yet it is still logged. The lambda's names become part of the test names, so they must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Handlers, Views,
    ::testing::Values(
        // Views set their place whatever the current one is.
        ViewCase{"Side", "YellowSide", 3, 1, {"yellowObject01", "BackObject04"}, {"yellowObject03"}},
        ViewCase{"TopWithScissors", "YellowTop04", 0, 1, {"yellowObject01", "BackObject04"}, {"yellowObject03"}},
        ViewCase{"TopScissorsHeld", "YellowTop04", 0, 1, {"yellowObject02", "BackObject04"}, {"yellowObject03"}, {}, 1},
        ViewCase{"TopScissorsSelected", "YellowTop04", 0, 1, {"yellowObject02", "BackObject04"}, {"yellowObject03"}, {}, 2},
        ViewCase{"TopScissorsGone", "YellowTop04", 4, 1, {"yellowObject02", "BackObject04"}, {"yellowObject03"}, {}, 4},
        ViewCase{"Side02", "YellowSide02", 1, 2, {"yellowObject01"}, {}},
        ViewCase{"Side03", "YellowSide03", 0, 2, {"yellowObject01"}, {}, {"MeganeDeMiru021"}},
        ViewCase{"Panel", "YellowPanelButton", 2, 3, {"yellowObject01", "BackObject04"}, {}},
        // Back.
        ViewCase{"BackFromPanel", "YellowBackButton", 3, 0, {}, kFromBackInThePanel, {"YellowBasho0"}},
        ViewCase{"BackFromCompartment", "YellowBackButton", 4, 0, {}, kFromBackInThePanel, {"YellowBasho0"}},
        ViewCase{"BackFromFirstLevel", "YellowBackButton", 1, 0, {},
                 {"yellowObject11", "yellowObject13", "yellowObject14", "BackObject04"}, {"YellowBasho0"}},
        ViewCase{"BackFromSecondLevel", "YellowBackButton", 2, 1, {},
                 {"yellowObject08", "yellowObject10", "yellowObject12"}, {"YellowBasho1"}},
        ViewCase{"BackInTheMainView", "YellowBackButton", 0, 0, {}, {}, {"YellowBasho0"}},
        ViewCase{"BackFromAnUnknownPlace", "YellowBackButton", 7, 7, {}, {}, {"YellowBasho7"}}),
    [](const auto& p) { return std::string(p.param.name); });

class Room : public yellow_fixture::YellowTest {};

TEST_F(Room, Side03StoresTheClueEveryTime) {
  yellow().YellowSide03();
  EXPECT_EQ(ItemScript::MeganeDeMiru02, 1);
  EXPECT_EQ(Stored("MeganeDeMiruSave02"), 1);
  // The store is put back to 0 while the counter stays 1. The second call must therefore write
  // again, and a handler that skipped the write once the counter was set would fail here.
  game.prefs.Set("MeganeDeMiruSave02", 0);
  yellow().YellowSide03();
  EXPECT_EQ(Stored("MeganeDeMiruSave02"), 1);
  EXPECT_TRUE(game.prefs.HasPending()) << "nothing is flushed";
}

// ---- wheels ----

struct WheelCase {
  const char* handler;
  // Pointers to statics, so a row can name its counters before a YellowScript object exists.
  std::int32_t* digit;
  std::int32_t* x;
};

void PrintTo(const WheelCase& c, std::ostream* os) { *os << c.handler; }

// YellowTest already brings in testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class Wheels : public yellow_fixture::YellowTest, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(Wheels, StepThroughTenDigitsAndWrap) {
  const WheelCase& c = GetParam();
  // Going through the class table by name also checks that the entry leads to the right wheel,
  // which a direct call would not.
  const HandlerInfo* h = Y::Info().FindHandler(c.handler);
  ASSERT_NE(h, nullptr);
  std::vector<std::int32_t*> all = {&Y::Yellow01, &Y::Yellow02, &Y::Yellow03, &Y::Yellow04, &Y::Yellow05};
  // Eleven calls from 0 pass 1 to 9, wrap to 0 on the tenth and reach 1 on the eleventh, which
  // shows that the wheel still counts after wrapping. The strip moves 200 to the left per digit:
  // call 7 gives digit 7 and offset -1400, call 10 gives 0 and 0.
  for (int call = 1; call <= 11; ++call) {
    h->call(yellow());
    const std::int32_t want = call % 10;
    ASSERT_EQ(*c.digit, want) << "after call " << call;
    ASSERT_EQ(*c.x, -200 * want);
    ASSERT_EQ(game.Pos("/y/NoObject"), (Vector3{-200.0f * static_cast<float>(want), 0, 0}));
  }
  // A handler wired to a neighbour's counter as well as its own would pass the checks above, so
  // the other four must still be 0.
  for (std::int32_t* d : all) {
    if (d != c.digit) {
      EXPECT_EQ(*d, 0) << "another wheel moved";
    }
  }
  EXPECT_TRUE(game.TakeLogs().empty());
  EXPECT_TRUE(game.seen.sounds.empty());
}

INSTANTIATE_TEST_SUITE_P(Five, Wheels,
                         ::testing::Values(WheelCase{"YellowNo01", &Y::Yellow01, &Y::Yellow01X},
                                           WheelCase{"YellowNo02", &Y::Yellow02, &Y::Yellow02X},
                                           WheelCase{"YellowNo03", &Y::Yellow03, &Y::Yellow03X},
                                           WheelCase{"YellowNo04", &Y::Yellow04, &Y::Yellow04X},
                                           WheelCase{"YellowNo05", &Y::Yellow05, &Y::Yellow05X}),
                         [](const auto& p) { return std::string(p.param.handler); });

TEST_F(Room, WheelAtNineWrapsToZeroWhateverItsStripSaid) {
  // Starts one step before the wrap, with the strip where digit 9 puts it, -200 * 9 = -1800. The
  // step must bring the strip back to 0 and not on to -2000.
  Y::Yellow03 = 9;
  Y::Yellow03X = -1800;
  yellow().YellowNo03();
  EXPECT_EQ(Y::Yellow03, 0);
  EXPECT_EQ(Y::Yellow03X, 0);
  EXPECT_EQ(game.Pos("/y/NoObject"), (Vector3{0, 0, 0}));
}

// ---- the lock ----

void SetCode(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t e) {
  // Writes the digits alone: the strip offsets stay as they were and no node moves. The lock tests
  // need no more, and the wheel handlers are not run.
  Y::Yellow01 = a;
  Y::Yellow02 = b;
  Y::Yellow03 = c;
  Y::Yellow04 = d;
  Y::Yellow05 = e;
}

class Lock : public yellow_fixture::YellowTest {};

TEST_F(Lock, RightCodeMemoReadAndKeySelectedOpens) {
  // The lock opens on three conditions together: the digits 2 5 4 6 3, BlueMemo02 at 1 and the red
  // key selected, which is the value 2. The refused cases below break them one at a time.
  SetCode(2, 5, 4, 6, 3);
  BlueScript::BlueMemo02 = 1;
  ItemScript::RedKagiToru = 2;
  yellow().YellowKagiTry();
  EXPECT_TRUE(Shown("CaverObject"));
  // yellowObject02 is the opening picture and yellowObject01 the refusing one; just one of them
  // may come up with the cover.
  EXPECT_TRUE(Shown("yellowObject02"));
  EXPECT_FALSE(Shown("yellowObject01"));
  EXPECT_EQ(Y::YellowPaneOwari, 1);
  // The solved state is stored by the try itself, before the handler that ends the opening
  // animation has run.
  EXPECT_EQ(Stored("YellowPaneOwariSave"), 1);
  EXPECT_EQ(game.Pos("/y/YellowItemBox01"), (Vector3{0, 0, 0}));
  EXPECT_EQ(ItemScript::RedKagiToru, 2) << "the key is made gone elsewhere";
  // Names and values are joined without a gap: Yellow01 at 2 gives "Yellow012", and BlueMemo02 at
  // 1 gives "BlueMemo021".
  EXPECT_EQ(game.TakeLogs(), (Lines{"Yellow012Yellow025Yellow034Yellow046Yellow053BlueMemo021"}));
}

struct RefusedCase {
  const char* name;
  std::int32_t digits[5];
  std::int32_t memo;
  std::int32_t key;
  // With the key selected, a wrong digit or an unread memo shows the cover and the refusing
  // picture. With the key at 0, 1 or 4 the try shows nothing, even with the right code.
  bool failingShown;  // false: nothing shown at all
  const char* log;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class Refused : public yellow_fixture::YellowTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, ChangesNoCounter) {
  const RefusedCase& c = GetParam();
  SetCode(c.digits[0], c.digits[1], c.digits[2], c.digits[3], c.digits[4]);
  BlueScript::BlueMemo02 = c.memo;
  ItemScript::RedKagiToru = c.key;
  yellow().YellowKagiTry();
  EXPECT_EQ(Shown("CaverObject"), c.failingShown);
  EXPECT_EQ(Shown("yellowObject01"), c.failingShown);
  EXPECT_FALSE(Shown("yellowObject02"));
  EXPECT_EQ(Y::YellowPaneOwari, 0);
  EXPECT_FALSE(HasStored("YellowPaneOwariSave"));
  // The item box must stay where the fixture put it, since only an opening moves it to the origin.
  EXPECT_EQ(game.Pos("/y/YellowItemBox01"), yellow_fixture::kAuthored);
  // The line is expected even in the rows that show nothing, so the handler must log whatever the
  // state of the key.
  EXPECT_EQ(game.TakeLogs(), (Lines{c.log}));
}

// Each row differs from the opening case in a single value, so a failure points at one condition.
// WrongLastDigit has 4 in place of 3, and KeyGone has the key at 4 in place of 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refused,
    ::testing::Values(
        RefusedCase{"WrongLastDigit", {2, 5, 4, 6, 4}, 1, 2, true, "Yellow012Yellow025Yellow034Yellow046Yellow054BlueMemo021"},
        RefusedCase{"WrongFirstDigit", {3, 5, 4, 6, 3}, 1, 2, true, "Yellow013Yellow025Yellow034Yellow046Yellow053BlueMemo021"},
        RefusedCase{"RightCodeMemoNotRead", {2, 5, 4, 6, 3}, 0, 2, true, "Yellow012Yellow025Yellow034Yellow046Yellow053BlueMemo020"},
        RefusedCase{"KeyHeldNotSelected", {2, 5, 4, 6, 3}, 1, 1, false, "Yellow012Yellow025Yellow034Yellow046Yellow053BlueMemo021"},
        RefusedCase{"NoKey", {2, 5, 4, 6, 3}, 1, 0, false, "Yellow012Yellow025Yellow034Yellow046Yellow053BlueMemo021"},
        RefusedCase{"KeyGone", {2, 5, 4, 6, 3}, 1, 4, false, "Yellow012Yellow025Yellow034Yellow046Yellow053BlueMemo021"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Lock, AnotherItemSelectedShowsNothing) {
  SetCode(2, 5, 4, 6, 3);
  BlueScript::BlueMemo02 = 1;
  ItemScript::RedKagiToru = 1;
  // Code and memo are right and an item is selected, but it is the salt. The lock must look at the
  // key's own counter, not at whether something is selected.
  ItemScript::SaltToru = 2;
  yellow().YellowKagiTry();
  EXPECT_FALSE(Shown("CaverObject"));
  EXPECT_EQ(Y::YellowPaneOwari, 0);
}

TEST(LockAnimations, EndsHideTheirCover) {
  // This ends a refused try: it hides the two objects that YellowKagiTry showed.
  Effect failed = RunHandler("KagiAniFalse");
  EXPECT_EQ(failed.hidden, (Names{"yellowObject01", "CaverObject"}));
  EXPECT_TRUE(failed.shown.empty());
  // This ends an opening. Besides the cover and yellowObject02 from the try it hides WhiteImage02,
  // the object that White01000 shows.
  Effect opened = RunHandler("KagiAniFalse02");
  EXPECT_EQ(opened.shown, (Names{"yellowObject01", "yellowObject03"}));
  EXPECT_EQ(opened.hidden, (Names{"yellowObject02", "WhiteImage02", "CaverObject"}));
  EXPECT_EQ(RunHandler("White01000").shown, (Names{"WhiteImage02"}));
  Effect musi = RunHandler("MusiAniFalse");
  EXPECT_EQ(musi.shown, (Names{"yellowObject01"}));
  EXPECT_EQ(musi.hidden, (Names{"CaverObject", "yellowObject02"}));
  EXPECT_EQ(RunHandler("SaltTrue").shown, (Names{"yellowObject03"}));
  EXPECT_EQ(RunHandler("YellowGacha2").sounds, (Lines{"YellowScript@/y clip 0"}));
}

// ---- the compartment ----

struct CompartmentCase {
  const char* name;
  // Goes into YellowPaneOwari: 0 is locked, 1 is open, and 2 stands for a value that matches
  // neither.
  std::int32_t solved;
  std::int32_t tomato, board, salt;
  Names shown;
  bool sound;
};

void PrintTo(const CompartmentCase& c, std::ostream* os) { *os << c.name; }

class Compartment : public ::testing::TestWithParam<CompartmentCase> {};

TEST_P(Compartment, PicksThePictureByWhatIsTaken) {
  const CompartmentCase& c = GetParam();
  Effect e = RunHandler("YellowPanelButton02", [&] {
    Y::YellowBasho = 3;
    Y::YellowPaneOwari = c.solved;
    ItemScript::TomatoToru = c.tomato;
    ItemScript::Tana01Toru = c.board;
    ItemScript::SaltToru = c.salt;
  });
  // The place moves from 3 to 4 even when the panel is locked or its value is unknown.
  EXPECT_EQ(Y::YellowBasho, 4);
  EXPECT_EQ(e.shown, c.shown);
  EXPECT_TRUE(e.hidden.empty());
  EXPECT_EQ(e.sounds, c.sound ? Lines{"YellowScript@/y clip 0"} : Lines{});
}

// Once open, the tomato and the board choose the picture: tomato at 0 gives yellowObject02, tomato
// taken gives 03, both taken give 04. Salt at 0 adds yellowObject05. For taken, 1 and 4 count
// alike, and SaltSelected shows that 2 does too: tomato 1, board 0, salt 2 gives 03 without 05. A
// value of 2 for the panel shows nothing and stays silent.
INSTANTIATE_TEST_SUITE_P(
    Table, Compartment,
    ::testing::Values(
        CompartmentCase{"Locked", 0, 0, 0, 0, {"yellowObject01"}, false},
        CompartmentCase{"LockedWithEverythingTaken", 0, 1, 1, 1, {"yellowObject01"}, false},
        CompartmentCase{"Full", 1, 0, 0, 0, {"yellowObject02", "yellowObject05"}, true},
        CompartmentCase{"TomatoTaken", 1, 1, 0, 0, {"yellowObject03", "yellowObject05"}, true},
        CompartmentCase{"TomatoEaten", 1, 4, 0, 0, {"yellowObject03", "yellowObject05"}, true},
        CompartmentCase{"TomatoAndBoardTaken", 1, 1, 1, 0, {"yellowObject04", "yellowObject05"}, true},
        CompartmentCase{"BoardFitted", 1, 4, 4, 0, {"yellowObject04", "yellowObject05"}, true},
        CompartmentCase{"SaltTakenFirst", 1, 0, 0, 1, {"yellowObject02"}, true},
        CompartmentCase{"SaltSelected", 1, 1, 0, 2, {"yellowObject03"}, true},
        CompartmentCase{"Empty", 1, 1, 1, 1, {"yellowObject04"}, true},
        CompartmentCase{"UnknownPanelValue", 2, 0, 0, 0, {}, false}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- shortcuts ----

TEST_F(Room, ShortcutsSetCountersWithoutStoringThem) {
  // One unrelated entry serves both checks: the count must still be 1 after SC1 and SC3, and 0
  // after SC2, which clears the whole store and not just the room's keys.
  game.prefs.Set("SomeKey", 5);
  yellow().SC1();
  EXPECT_EQ(ItemScript::Tana01Toru, 1);
  EXPECT_EQ(ItemScript::SaltToru, 1);
  EXPECT_EQ(ItemScript::TomatoToru, 1);
  yellow().SC3();
  EXPECT_EQ(MainScript::GeenKazaOwari, 1);
  EXPECT_EQ(ItemScript::TanaTukeru, 1);
  EXPECT_EQ(game.prefs.Entries().size(), 1u) << "SC1 and SC3 persist nothing";
  EXPECT_EQ(game.Pos("/y/YellowItemBox01"), yellow_fixture::kAuthored);
  yellow().SC2();
  EXPECT_TRUE(game.prefs.Entries().empty());
  EXPECT_EQ(ItemScript::TomatoToru, 1) << "erasing the store leaves the counters";
}

// ---- the class table ----

TEST(YellowTable, FieldsInDeclarationOrderAndEveryHandler) {
  std::vector<std::string> fields;
  for (const auto& f : Y::Info().fields) fields.push_back(f.name);
  // The lists are joined in declaration order, objects, then rects, then the clip, and compared as
  // vectors, so a field moved in the table fails as well as a missing one.
  std::vector<std::string> expected = yellow_fixture::kObjects;
  expected.insert(expected.end(), yellow_fixture::kRects.begin(), yellow_fixture::kRects.end());
  expected.push_back("audioClip");
  EXPECT_EQ(fields, expected);
  for (const auto& r : yellow_fixture::kRects) EXPECT_EQ(Y::Info().FindField(r)->kind, FieldKind::Rect) << r;
  EXPECT_EQ(Y::Info().FindField("audioClip")->clipsNeeded, 1u);
  const char* handlers[] = {
      "YellowSide", "YellowSide02", "YellowSide03", "YellowTop04", "YellowPanelButton", "YellowPanelButton02",
      "YellowBackButton", "YellowNo01", "YellowNo02", "YellowNo03", "YellowNo04", "YellowNo05", "YellowKagiTry",
      "KagiAniFalse", "White01000", "KagiAniFalse02", "YellowGacha2", "SaltTrue", "MusiAniFalse", "SC1", "SC2",
      "SC3", "OnClickHamon", "HamonFalse", "HamonMusiFalse", "HamonHitideFalse", "HamonKaraFalse",
      "AmiZabunOto", "YellowSEtrue"};
  for (const char* h : handlers) EXPECT_NE(Y::Info().FindHandler(h), nullptr) << h;
  // The loop finds a missing handler and the size finds an extra one, so a handler added to the
  // table must be added to the list above too.
  EXPECT_EQ(Y::Info().handlers.size(), std::size(handlers));
  EXPECT_TRUE(Y::Info().onCreate);
  EXPECT_TRUE(Y::Info().onFrame);
}

}  // namespace
