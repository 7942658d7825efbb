// The pond: taps that ask for a ripple, the net's dips by the yellow door's
// count and the catches already made, and the ends of the dips.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "Scripts/HamonScript.h"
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

// Adds a frame with a pointer position. OnClickHamon takes no position, and the ripple is placed
// where the pointer is on the frame that follows the tap.
class Pond : public yellow_fixture::YellowTest {
 protected:
  // One frame with the pointer at a screen point (pixels, origin top-left).
  void FrameWithPointer(float x, float y) {
    engine::FrameInput in;
    in.pointer = engine::Vec2{x, y};
    game.engine->Frame(in, 1.0f / 60.0f);
  }
};

TEST_F(Pond, TapWithoutTheNetAsksForARippleOnTheNextFrame) {
  // The count is set to 3 so that its reset can be seen: a tap on the pond clears it even without
  // the net.
  MainScript::YellowOpenCloseNo = 3;
  yellow().OnClickHamon();
  EXPECT_EQ(Y::OnOffHamon, 1);
  EXPECT_FALSE(Shown("HamonObject")) << "not before the next frame";
  EXPECT_EQ(MainScript::YellowOpenCloseNo, 0);
  EXPECT_EQ(game.TakeLogs(), (Lines{"YellowOpenCloseNo----0"}));
  // The canvas has its origin in the middle of the screen and y pointing up, so x = 460 - 360 =
  // 100 and y = 640 - 500.5 = 139.5.
  FrameWithPointer(460, 500.5f);  // canvas (100, 139.5)
  // The frame uses up the request, so one tap gives one ripple and later frames add none.
  EXPECT_EQ(Y::OnOffHamon, 0);
  EXPECT_TRUE(Shown("HamonObject"));
  EXPECT_EQ(game.Pos("/y/HamonRect"), (Vector3{100, 139.5f, 0}));
  EXPECT_EQ(game.TakeLogs(), (Lines{"OnOffHamon0HamonPosition.x100HamonPosition.y139.5"}));
  EXPECT_FALSE(Shown("CaverObject"));
}

TEST_F(Pond, ARequestWhileARippleShowsMovesTheSameRipple) {
  yellow().OnClickHamon();
  yellow().OnClickHamon();  // two taps in one frame: one ripple
  FrameWithPointer(0, 0);
  // Both taps log their reset, but the request is a flag and not a count, so one ripple line
  // follows. Pixel (0, 0) is the top left corner, canvas (-360, 640).
  EXPECT_EQ(game.TakeLogs(), (Lines{"YellowOpenCloseNo----0", "YellowOpenCloseNo----0",
                                    "OnOffHamon0HamonPosition.x-360HamonPosition.y640"}));
  FrameWithPointer(360, 640);
  EXPECT_TRUE(game.TakeLogs().empty()) << "no request, no ripple";
  yellow().OnClickHamon();
  FrameWithPointer(720, 1280);
  EXPECT_TRUE(Shown("HamonObject"));
  EXPECT_EQ(game.Pos("/y/HamonRect"), (Vector3{360, -640, 0}));
  // The ripple has stayed shown since the first request; this call is what takes it away.
  yellow().HamonFalse();
  EXPECT_FALSE(Shown("HamonObject"));
}

// One dip with the net selected: the door count and AmiKaisuu before the tap, the one animation it
// must show, and AmiKaisuu right after the tap, before any handler has ended the dip.
struct DipCase {
  const char* name;
  std::int32_t doorCount;
  std::int32_t amiKaisuu;
  const char* dip;  // the dip animation shown
  std::int32_t amiKaisuuAfter;
};

void PrintTo(const DipCase& c, std::ostream* os) { *os << c.name; }

class Dips : public ::testing::TestWithParam<DipCase> {};

TEST_P(Dips, TheNetCatchesOnlyAtThreeOpenings) {
  const DipCase& c = GetParam();
  Effect e = RunHandler("OnClickHamon", [&] {
    // The value 2 means selected, which turns the tap into a dip instead of a ripple.
    ItemScript::BlueAmiToru = 2;
    MainScript::YellowOpenCloseNo = c.doorCount;
    Y::AmiKaisuu = c.amiKaisuu;
  });
  EXPECT_EQ(e.shown, (Names{"CaverObject", c.dip}));
  EXPECT_TRUE(e.hidden.empty());
  EXPECT_EQ(Y::AmiKaisuu, c.amiKaisuuAfter);
  EXPECT_EQ(Y::OnOffHamon, 0) << "a dip never asks for a ripple";
  // A dip uses up the openings whether it catches something or not, so another try starts counting
  // from 0.
  EXPECT_EQ(MainScript::YellowOpenCloseNo, 0);
  EXPECT_EQ(e.logs, (Lines{"YellowOpenCloseNo----0"}));
}

// Only exactly 3 openings catch: 4 fail just as 2 do. At 3, AmiKaisuu 0 shows the insect and stays
// 0, while 1 shows the starfish and becomes 2 at once. Any other count, such as 5, shows the empty
// dip and is left as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, Dips,
    ::testing::Values(DipCase{"Insect", 3, 0, "yellowObject01", 0},
                      DipCase{"Starfish", 3, 1, "yellowObject02", 2},
                      DipCase{"NothingLeft", 3, 2, "yellowObject03", 2},
                      DipCase{"OddCatchCount", 3, 5, "yellowObject03", 5},
                      DipCase{"OpenedFourTimes", 4, 0, "yellowObject03", 0},
                      DipCase{"OpenedTwice", 2, 1, "yellowObject03", 1},
                      DipCase{"NotOpened", 0, 0, "yellowObject03", 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Pond, InsectDipEnds) {
  // The dip's objects are switched on by hand, without a tap, so that the handler has something to
  // hide.
  game.Node("/y/CaverObject").active = true;
  game.Node("/y/yellowObject01").active = true;
  yellow().YellowSEtrue();
  EXPECT_TRUE(Shown("yellowObject14"));
  // Any count but 0 would do here, since the end of the dip must clear it again.
  MainScript::YellowOpenCloseNo = 2;
  ItemScript::BlueAmiToru = 2;
  yellow().HamonMusiFalse();
  EXPECT_FALSE(Shown("CaverObject"));
  EXPECT_FALSE(Shown("yellowObject01"));
  EXPECT_FALSE(Shown("yellowObject14"));
  EXPECT_EQ(game.Pos("/y/YellowItemBox01"), (Vector3{-125, 125, 0}));
  EXPECT_EQ(game.Pos("/y/YellowItemBox02"), yellow_fixture::kAuthored);
  EXPECT_EQ(Y::AmiKaisuu, 1);
  EXPECT_EQ(ItemScript::Musi01Toru, 1);
  EXPECT_EQ(Stored("AmiKaisuuSave"), 1);
  EXPECT_EQ(Stored("Musi01ToruSave"), 1);
  // The net has to outlast the first catch, because the second one needs it.
  EXPECT_EQ(ItemScript::BlueAmiToru, 2) << "the net stays selected";
  EXPECT_EQ(MainScript::YellowOpenCloseNo, 0);
  EXPECT_EQ(game.TakeLogs(), (Lines{"YellowOpenCloseNo----0"}));
}

TEST_F(Pond, SecondCatchIsCountedAtOnceAndStoredWhenItsDipEnds) {
  // Counter and store both start at 1, as the end of the insect dip leaves them, so the gap
  // between counting and storing shows up below.
  Y::AmiKaisuu = 1;
  game.prefs.Set("AmiKaisuuSave", 1);
  ItemScript::BlueAmiToru = 2;
  MainScript::YellowOpenCloseNo = 3;
  yellow().OnClickHamon();
  EXPECT_TRUE(Shown("yellowObject02"));
  EXPECT_EQ(Y::AmiKaisuu, 2);
  EXPECT_EQ(Stored("AmiKaisuuSave"), 1) << "not stored before the dip ends";
  EXPECT_FALSE(HasStored("HitodeToruSave"));
  // Drops the tap's own log line, so that the last log check sees only what the end of the dip
  // writes.
  game.TakeLogs();

  yellow().YellowSEtrue();
  yellow().HamonHitideFalse();
  EXPECT_FALSE(Shown("CaverObject"));
  EXPECT_FALSE(Shown("yellowObject02"));
  EXPECT_FALSE(Shown("yellowObject14"));
  EXPECT_EQ(game.Pos("/y/YellowItemBox02"), (Vector3{-125, 250, 0}));
  EXPECT_EQ(game.Pos("/y/YellowItemBox01"), yellow_fixture::kAuthored);
  EXPECT_EQ(Stored("AmiKaisuuSave"), 2);
  EXPECT_EQ(Stored("HitodeToruSave"), 1);
  EXPECT_EQ(Stored("BlueAmiToruSave"), 4);
  EXPECT_EQ(ItemScript::HitodeToru, 1);
  // The second catch uses up the net: it goes from 2 to 4, in the counter and in the store.
  EXPECT_EQ(ItemScript::BlueAmiToru, 4);
  EXPECT_EQ(game.TakeLogs(), (Lines{"YellowOpenCloseNo----0BlueAmiToru----4"}));

  // The net is used up: taps only ask for ripples.
  MainScript::YellowOpenCloseNo = 3;
  // Hidden beforehand, so that if it is shown after the tap, the tap must have shown it. With the
  // net at 4 even three openings give a ripple and no dip.
  game.Node("/y/yellowObject03").active = false;
  yellow().OnClickHamon();
  EXPECT_EQ(Y::OnOffHamon, 1);
  EXPECT_FALSE(Shown("CaverObject"));
  EXPECT_FALSE(Shown("yellowObject03"));
  EXPECT_EQ(Y::AmiKaisuu, 2);
}

TEST(PondEnds, EmptyDipAndSounds) {
  // The empty dip clears the openings as well, so the count starts at 3 to make the change
  // visible.
  Effect empty = RunHandler("HamonKaraFalse", [] { MainScript::YellowOpenCloseNo = 3; });
  EXPECT_EQ(empty.hidden, (Names{"CaverObject", "yellowObject03"}));
  EXPECT_TRUE(empty.shown.empty());
  EXPECT_EQ(empty.logs, (Lines{"YellowOpenCloseNo----0"}));
  EXPECT_EQ(MainScript::YellowOpenCloseNo, 0);
  EXPECT_EQ(RunHandler("AmiZabunOto").sounds, (Lines{"YellowScript@/y clip 0"}));
  EXPECT_EQ(RunHandler("YellowSEtrue").shown, (Names{"yellowObject14"}));
}

}  // namespace
