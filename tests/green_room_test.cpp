// The green room's views, its back control, the seven switches, the string
// and the lock.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "Scripts/GreenScript.h"
#include "Scripts/MainScript.h"
#include "tests/support/GreenFixture.h"

namespace {

using green_fixture::Effect;
using green_fixture::GreenTest;
using green_fixture::Names;
using G = GreenScript;
using Lines = std::vector<std::string>;

// ---------------------------------------------------------------- views

struct ViewCase {
  const char* name;
  void (G::*handler)();
  std::int32_t from;  // GreenBasho before
  std::int32_t to;
  // Objects the handler turns on and off. An empty list is a claim too: nothing may change in that
  // direction.
  Names shown, hidden;
  Lines logs;
  // The two defaults let a row leave these off. A single trailing 1 opens the lock, while 0, 1
  // leaves it locked and marks the pillar solved.
  std::int32_t kagiOpen = 0;
  std::int32_t owari = 0;  // HanmerHasiraOwari
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

// Has no game of its own, unlike the GreenTest fixtures: RunBothWays takes the handler with a
// setup callback and returns the effect to compare.
class Views : public ::testing::TestWithParam<ViewCase> {};

TEST_P(Views, SetThePlaceAndShowTheirObjects) {
  const ViewCase& c = GetParam();
  // The starting state goes in as a callback because it has to be applied within RunBothWays,
  // before the handler runs.
  Effect e = green_fixture::RunBothWays(c.handler, [&] {
    G::GreenBasho = c.from;
    G::GreenKagiOpen = c.kagiOpen;
    G::HanmerHasiraOwari = c.owari;
  });
  EXPECT_EQ(e.basho, c.to);
  EXPECT_EQ(e.shown, c.shown);
  EXPECT_EQ(e.hidden, c.hidden);
  EXPECT_EQ(e.logs, c.logs);
}

// Place 5 is one the back control has no move for, so BackElsewhere keeps it and still logs it.
// WhiteCall and EndWhite start there to show that they leave the place alone. Back climbs one
// level at a time: 12 leads to 11, and 11 leads to 0. The rows ending in 0, 1 show the solved
// state choosing GreenObject02 over GreenObject01, or showing nothing for GreenIn02.
INSTANTIATE_TEST_SUITE_P(
    Green, Views,
    ::testing::Values(
        ViewCase{"UpClick01", &G::GreenUpClick01, 11, 1, {"GreenObject01", "GreenBackButton"}, {}, {"GreenBasho1"}},
        ViewCase{"UpClick02Locked", &G::GreenUpClick02, 0, 2, {"GreenObject01"}, {}, {"GreenBasho2"}},
        ViewCase{"UpClick02Open", &G::GreenUpClick02, 0, 2, {"GreenObject02"}, {}, {"GreenBasho2"}, 1},
        ViewCase{"InKemuri", &G::GreenInKemuri, 2, 11, {"GreenWhite", "GreenObject01", "GreenBackButton"}, {}, {}},
        ViewCase{"InKemuriOwariUnsolved", &G::GreenInKemuriOwari, 2, 11,
                 {"GreenWhite", "GreenObject01", "GreenBackButton"}, {}, {}},
        ViewCase{"InKemuriOwariSolved", &G::GreenInKemuriOwari, 2, 11,
                 {"GreenWhite", "GreenObject02", "GreenBackButton"}, {}, {}, 0, 1},
        ViewCase{"EndWhite02", &G::EndWhite02, 0, 11, {}, {"GreenObject03"}, {"GreenBasho11"}},
        ViewCase{"WhiteCall", &G::WhiteCall, 5, 5, {"GreenObject01"}, {}, {}},
        ViewCase{"EndWhite", &G::EndWhite, 5, 5, {"GreenObject02"}, {"GreenObject01"}, {}},
        ViewCase{"In02Unsolved", &G::GreenIn02, 11, 12, {"GreenObject01"}, {}, {}},
        ViewCase{"In02Solved", &G::GreenIn02, 11, 12, {}, {}, {}, 0, 1},
        // The back control's table.
        ViewCase{"BackFrom1", &G::GreenBack, 1, 0, {},
                 {"GreenObject01", "GreenObject02", "GreenObject05", "GreenBackButton"}, {"GreenBasho0"}},
        ViewCase{"BackFrom2", &G::GreenBack, 2, 0, {},
                 {"GreenObject01", "GreenObject02", "GreenObject05", "GreenBackButton"}, {"GreenBasho0"}},
        ViewCase{"BackFromSmoke", &G::GreenBack, 11, 0, {"GreenWhite"},
                 {"GreenObject03", "GreenBackButton", "GreenObject04", "GreenObject07"}, {"GreenBasho0"}},
        ViewCase{"BackFromPillarToSmoke", &G::GreenBack, 12, 11, {}, {"GreenObject06"}, {"GreenBasho11"}},
        ViewCase{"BackInMainView", &G::GreenBack, 0, 0, {}, {}, {"GreenBasho0"}},
        ViewCase{"BackElsewhere", &G::GreenBack, 5, 5, {}, {}, {"GreenBasho5"}}),
    [](const auto& p) { return std::string(p.param.name); });

class GreenRoom : public GreenTest {};

// Two looks must give two entries, so the clip isn't held back after the first.
TEST_F(GreenRoom, OpenLockPlaysItsClipAtEveryLook) {
  G::GreenKagiOpen = 1;
  green().GreenUpClick02();
  green().GreenUpClick02();
  EXPECT_EQ(game.seen.sounds, (Lines{"GreenScript@/g clip 0", "GreenScript@/g clip 0"}));
}

TEST_F(GreenRoom, LockedLookPlaysNothing) {
  green().GreenUpClick02();
  EXPECT_TRUE(game.seen.sounds.empty());
}

TEST_F(GreenRoom, LockEndOpensAndPersists) {
  // Everything is shown except the two objects the handler must turn on. That way the one call has
  // to prove both directions: GreenObject02 and the back button appear, while names absent from
  // the expected list, such as GreenObject01, must have been hidden.
  ShowAll(true);
  game.Node("/g/GreenObject02").active = false;
  game.Node("/g/GreenBackButton").active = false;
  green().GreenKagiAkeEnd();
  EXPECT_EQ(Shown(), (Names{"GreenObject02", "GreenBackButton", "GreenObject05", "GreenObject06", "GreenObject07",
                            "GreenWhite"}));
  EXPECT_EQ(G::GreenKagiOpen, 1);
  EXPECT_EQ(game.prefs.Entries(), (std::map<std::string, std::int32_t>{{"GreenKagiOpenSave", 1}}));
  EXPECT_TRUE(game.TakeLogs().empty());
}

// ---------------------------------------------------------------- switches

class Switches : public GreenTest {
 protected:
  // Seven script objects, one per switch. Each moves the strip it knows as Swtch00, so the strips
  // are told apart by the object that holds them, while the counters are static and shared by all
  // seven.
  Switches() : GreenTest({"s0", "s1", "s2", "s3", "s4", "s5", "s6"}) {}
};

// Ties a switch's handler to the static counter and offset it must change, so that the tests can
// loop over the switches by number.
struct SwitchRow {
  void (G::*handler)();
  std::int32_t* position;
  std::int32_t* x;
};

// The index is the switch number, which the loops, Set and the tap pattern below all rely on. Keep
// the rows in order.
const SwitchRow kSwitchRows[] = {
    {&G::GreenSwtch00, &G::SwtchNo00, &G::SwtchX00}, {&G::GreenSwtch01, &G::SwtchNo01, &G::SwtchX01},
    {&G::GreenSwtch02, &G::SwtchNo02, &G::SwtchX02}, {&G::GreenSwtch03, &G::SwtchNo03, &G::SwtchX03},
    {&G::GreenSwtch04, &G::SwtchNo04, &G::SwtchX04}, {&G::GreenSwtch05, &G::SwtchNo05, &G::SwtchX05},
    {&G::GreenSwtch06, &G::SwtchNo06, &G::SwtchX06},
};

TEST_F(Switches, EachStepsThroughThreePositionsAndWrapsOnItsOwnStrip) {
  for (int n = 0; n < 7; ++n) {
    SCOPED_TRACE("switch " + std::to_string(n));
    const SwitchRow& row = kSwitchRows[n];
    const std::string self = "s" + std::to_string(n);
    // Positions 0, 1 and 2 lie 65 apart, so the third tap must return to 0 at offset 0, not go on
    // to -195. The fourth tap shows that the cycle starts over, and it leaves the switch at 1.
    for (auto [position, x] : {std::pair{1, -65}, {2, -130}, {0, 0}, {1, -65}}) {
      (green(self).*row.handler)();
      EXPECT_EQ(*row.position, position);
      EXPECT_EQ(*row.x, x);
      EXPECT_EQ(Pos("Swtch00", self), (Vector3{static_cast<float>(x), 0, 0}));
    }
    // The other switches' counters and strips are untouched.
    for (int m = 0; m < 7; ++m) {
      // Lower-numbered switches have had their turn and stand at 1, so just the ones still to come
      // can be expected at 0.
      if (m > n) {
        EXPECT_EQ(*kSwitchRows[m].position, 0) << "switch " << m;
      }
      if (m != n) {
        // A handler writes 0 into y, so y shows whether a strip has been moved: 0 for the switches
        // already tapped, the fixture's value for the rest.
        EXPECT_EQ(Pos("Swtch00", "s" + std::to_string(m)).y, m < n ? 0 : green_fixture::kAuthored.y);
      }
    }
  }
  EXPECT_TRUE(game.TakeLogs().empty());
  EXPECT_TRUE(game.seen.sounds.empty());
}

// ---------------------------------------------------------------- the string

class String : public GreenTest {
 protected:
  void SetUp() override {
    GreenTest::SetUp();
    ShowAll(false);
  }
  // Writes the counters and offsets directly, without running the handlers. Position 2 gives -130,
  // the same offset a handler would leave. The list may hold at most seven positions, one for each
  // row of the table.
  void Set(std::vector<std::int32_t> positions) {
    for (std::size_t i = 0; i < positions.size(); ++i) {
      *kSwitchRows[i].position = positions[i];
      *kSwitchRows[i].x = -65 * positions[i];
    }
  }
};

TEST_F(String, RightPatternBeforeTheWindStartsIt) {
  G::GreenBasho = 1;
  // The one pattern that works, for switches 0 to 6 in order. The wind counter must also still be
  // 0.
  Set({0, 1, 2, 0, 1, 2, 1});
  green().HimoClick();
  EXPECT_EQ(MainScript::GeenKazaOwari, 1);
  EXPECT_EQ(G::GreenBasho, 0);
  EXPECT_EQ(Shown(), (Names{"GreenCaver", "GreenObject01"}));
  // A single log line of names run together with their values: SwtchNo011 is SwtchNo01 at 1. It
  // reads GreenBasho0 and GeenKazaOwari1, so it is written after the pull has changed both.
  EXPECT_EQ(game.TakeLogs(), (Lines{"GreenBasho0SwtchNo000SwtchNo011SwtchNo022SwtchNo030SwtchNo041SwtchNo052"
                                    "SwtchNo061GeenKazaOwari1"}));
  EXPECT_TRUE(game.prefs.Entries().empty()) << "the hub stores the wind when it has blown";
}

TEST_F(String, AfterTheWindOrWithAWrongPatternOnlyLogs) {
  struct Case {
    std::vector<std::int32_t> positions;
    std::int32_t wind;
    const char* log;
  };
  // The right pattern with the wind already blown, then the last switch one step too far, the
  // first switch one step off, and all switches at rest.
  for (const Case& c : {Case{{0, 1, 2, 0, 1, 2, 1}, 1,
                             "GreenBasho1SwtchNo000SwtchNo011SwtchNo022SwtchNo030SwtchNo041SwtchNo052SwtchNo061"
                             "GeenKazaOwari1"},
                        Case{{0, 1, 2, 0, 1, 2, 2}, 0,
                             "GreenBasho1SwtchNo000SwtchNo011SwtchNo022SwtchNo030SwtchNo041SwtchNo052SwtchNo062"
                             "GeenKazaOwari0"},
                        Case{{1, 1, 2, 0, 1, 2, 1}, 0,
                             "GreenBasho1SwtchNo001SwtchNo011SwtchNo022SwtchNo030SwtchNo041SwtchNo052SwtchNo061"
                             "GeenKazaOwari0"},
                        Case{{0, 0, 0, 0, 0, 0, 0}, 0,
                             "GreenBasho1SwtchNo000SwtchNo010SwtchNo020SwtchNo030SwtchNo040SwtchNo050SwtchNo060"
                             "GeenKazaOwari0"}}) {
    SCOPED_TRACE(c.log);
    // Set anew for each case, so that the later check for 1 means this pull left the place alone.
    G::GreenBasho = 1;
    MainScript::GeenKazaOwari = c.wind;
    Set(c.positions);
    green().HimoClick();
    EXPECT_EQ(MainScript::GeenKazaOwari, c.wind);
    EXPECT_EQ(G::GreenBasho, 1);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(game.TakeLogs(), Lines{c.log});
  }
}

TEST_F(String, SwitchesSetByTheirHandlersThenPulled) {
  // 0-1-2-0-1-2-1 by taps: switch n is tapped pattern[n] times.
  const int taps[] = {0, 1, 2, 0, 1, 2, 1};
  for (int n = 0; n < 7; ++n)
    for (int t = 0; t < taps[n] + 3; ++t) (green().*kSwitchRows[n].handler)();  // three taps go round once
  green().HimoClick();
  EXPECT_EQ(MainScript::GeenKazaOwari, 1);
}

}  // namespace
