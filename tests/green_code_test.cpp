// The hammer-and-pillar code: the two dials, the record of moves, the OK
// button and the hammer's hand-over.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "Scripts/GreenScript.h"
#include "Scripts/ItemScript.h"
#include "tests/support/GreenFixture.h"

namespace {

using green_fixture::GreenTest;
using green_fixture::Names;
using G = GreenScript;
using Lines = std::vector<std::string>;
using Store = std::map<std::string, std::int32_t>;

// ---------------------------------------------------------------- the dials

struct DialCase {
  const char* name;
  void (G::*handler)();
  // Names the node whose position is read back through Pos. Each dial has a strip of its own, so a
  // handler that moved the wrong one would fail the position check.
  const char* strip;
  bool hammer;  // else the pillar
  // Positions run from 0 to 7 on both dials.
  std::int32_t from, to;
  // What the press must append to the record: T for the hammer dial or H for the pillar dial, then
  // the position reached, not the one left.
  const char* entry;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case by its name instead
// of dumping the struct's bytes.
void PrintTo(const DialCase& c, std::ostream* os) { *os << c.name; }

class Dials : public GreenTest, public ::testing::WithParamInterface<DialCase> {};

// Starts one dial at a chosen position, presses one button, then checks the counter, strip offset,
// strip node, record and log together. The counters are static members of GreenScript, so the
// references read and write the same state the handler uses.
TEST_P(Dials, StepWrapAndRecordTheMove) {
  const DialCase& c = GetParam();
  std::int32_t& value = c.hammer ? G::Hanmer : G::Hasira;
  std::int32_t& x = c.hammer ? G::HanmerX : G::HasiraX;
  std::int32_t& other = c.hammer ? G::Hasira : G::Hanmer;
  value = c.from;
  // The offset must agree with the counter before the press, at -720 a position. From 7 it starts
  // at -5040, and a wrap to the right must bring it back to 0 rather than on to -5760.
  x = -720 * c.from;
  // A value other than 0 on the dial that isn't pressed, so that both a reset and a stray step
  // would show.
  other = 3;
  // A record that already holds a move tells appending from replacing: HammerRightWraps must leave
  // T1T0, not T0.
  G::HanmerHasiraInput = "T1";
  (green().*c.handler)();
  EXPECT_EQ(value, c.to);
  EXPECT_EQ(x, -720 * c.to);
  EXPECT_EQ(Pos(c.strip), (Vector3{-720.0f * static_cast<float>(c.to), 0, 0}));
  EXPECT_EQ(other, 3);
  EXPECT_EQ(G::HanmerHasiraInput, std::string("T1") + c.entry);
  // The log carries the whole record after the move, not just the new entry.
  EXPECT_EQ(game.TakeLogs(), Lines{std::string("HanmerHasiraInputT1") + c.entry});
  EXPECT_TRUE(game.seen.sounds.empty());
}

// Each button has a plain step and a wrap at its end of the range, 7 to 0 going right and 0 to 7
// going left.
INSTANTIATE_TEST_SUITE_P(
    Green, Dials,
    ::testing::Values(DialCase{"HammerRight", &G::HammerRightButton, "RectHanmer", true, 0, 1, "T1"},
                      DialCase{"HammerRightMiddle", &G::HammerRightButton, "RectHanmer", true, 4, 5, "T5"},
                      DialCase{"HammerRightWraps", &G::HammerRightButton, "RectHanmer", true, 7, 0, "T0"},
                      DialCase{"HammerLeft", &G::HammerLeftButton, "RectHanmer", true, 3, 2, "T2"},
                      DialCase{"HammerLeftWraps", &G::HammerLeftButton, "RectHanmer", true, 0, 7, "T7"},
                      DialCase{"PillarRight", &G::HashiraRightButton, "RectHasira", false, 6, 7, "H7"},
                      DialCase{"PillarRightWraps", &G::HashiraRightButton, "RectHasira", false, 7, 0, "H0"},
                      DialCase{"PillarLeft", &G::HashiraLeftButton, "RectHasira", false, 1, 0, "H0"},
                      DialCase{"PillarLeftWraps", &G::HashiraLeftButton, "RectHasira", false, 0, 7, "H7"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- entering the view

class Code : public GreenTest {
 protected:
  // Everything starts hidden, so Shown() afterwards lists just what the handler under test turned
  // on.
  void SetUp() override {
    GreenTest::SetUp();
    ShowAll(false);
  }
  // From both dials at 0: the presses whose last ten moves are the answer.
  void EnterTheAnswer() {
    // The answer begins H7T2, so the hammer has to stand at 1 beforehand. The first press does
    // that and records a leading T1, which makes eleven moves. The pillar's first press goes left
    // from 0 and wraps to 7, giving H7. Started from other positions, the same presses would
    // record other digits.
    G& g = green();
    for (auto press : {&G::HammerRightButton, &G::HashiraLeftButton, &G::HammerRightButton, &G::HashiraLeftButton,
                       &G::HashiraLeftButton, &G::HammerRightButton, &G::HashiraLeftButton, &G::HammerRightButton,
                       &G::HashiraRightButton, &G::HammerLeftButton, &G::HammerLeftButton})
      (g.*press)();
  }
  // Logs left by the dial presses are dropped first, so the checks that follow see the OK button's
  // output alone.
  void Ok() {
    game.TakeLogs();
    green().HanmerHashiraOkButton();
  }
  // A refusal has to be silent and leave no trace: nothing shown, logged or stored. This holds
  // only if the test has had no success before it.
  void ExpectRefused() {
    EXPECT_EQ(G::HanmerHasiraOwari, 0);
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(game.TakeLogs().empty());
    EXPECT_TRUE(game.prefs.Entries().empty());
  }
  // The shown objects and the stored entries are compared whole, so an extra object or an extra
  // saved key fails as well as a missing one.
  void ExpectAccepted() {
    EXPECT_EQ(G::HanmerHasiraOwari, 1);
    EXPECT_EQ(Shown(), (Names{"GreenObject02"}));
    EXPECT_EQ(game.TakeLogs(), Lines{"OK!!!!!GoodJob!!!"});
    EXPECT_EQ(game.prefs.Entries(), (Store{{"HanmerHasiraOwariSave", 1}}));
  }
};

// All four dial values and the record start away from their reset state, with offsets that match
// the counters (5 gives -3600, 2 gives -1440), so each must be cleared by the handler itself.
TEST_F(Code, EnteringTheUnsolvedViewResetsDialsAndRecord) {
  G::Hanmer = 5, G::HanmerX = -3600, G::Hasira = 2, G::HasiraX = -1440;
  G::HanmerHasiraInput = "T5H2";
  green().GreenIn02();
  EXPECT_EQ(G::GreenBasho, 12);
  EXPECT_EQ(Shown(), (Names{"GreenObject01"}));
  EXPECT_EQ((std::vector<std::int32_t>{G::Hanmer, G::HanmerX, G::Hasira, G::HasiraX}),
            (std::vector<std::int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(Pos("RectHanmer"), (Vector3{0, 0, 0}));
  EXPECT_EQ(Pos("RectHasira"), (Vector3{0, 0, 0}));
  EXPECT_EQ(G::HanmerHasiraInput, "");
}

TEST_F(Code, EnteringAfterSuccessKeepsEverything) {
  G::HanmerHasiraOwari = 1;
  G::Hanmer = 2, G::HanmerX = -1440;
  G::HanmerHasiraInput = "H7T2H6H5T3H4T4H5T3T2";
  green().GreenIn02();
  EXPECT_EQ(G::GreenBasho, 12);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(G::Hanmer, 2);
  // The strip still stands where the fixture put it, although HanmerX says -1440: the solved view
  // doesn't write the position at all.
  EXPECT_EQ(Pos("RectHanmer"), green_fixture::kAuthored);
  EXPECT_EQ(G::HanmerHasiraInput, "H7T2H6H5T3H4T4H5T3T2");
}

// ---------------------------------------------------------------- the path

TEST_F(Code, ThePathOfTenMovesOpensOnceTheBoardIsFitted) {
  ItemScript::TanaTukeru = 1;
  EnterTheAnswer();
  EXPECT_EQ(G::HanmerHasiraInput, "T1H7T2H6H5T3H4T4H5T3T2");
  Ok();
  ExpectAccepted();
  // A second OK repeats the success: the record still ends in the answer.
  game.Node("/g/GreenObject02").active = false;
  Ok();
  EXPECT_TRUE(game.Active("/g/GreenObject02"));
  EXPECT_EQ(game.TakeLogs(), Lines{"OK!!!!!GoodJob!!!"});
}

// The extra press takes the hammer from 2 to 3 and appends T3. The last ten moves then begin at T2
// and the leading H7 falls out of the window.
TEST_F(Code, OneExtraMoveBreaksIt) {
  ItemScript::TanaTukeru = 1;
  EnterTheAnswer();
  green().HammerRightButton();
  Ok();
  ExpectRefused();
}

TEST_F(Code, RightCodeRefusedBeforeTheBoardIsFittedAndAcceptedAfter) {
  EnterTheAnswer();
  Ok();
  ExpectRefused();
  EXPECT_EQ(G::HanmerHasiraInput, "T1H7T2H6H5T3H4T4H5T3T2") << "a refusal keeps the record";
  ItemScript::TanaTukeru = 1;
  Ok();
  ExpectAccepted();
}

TEST_F(Code, ShortOrWrongRecordsAreRefused) {
  ItemScript::TanaTukeru = 1;
  // In order: no moves, the answer without its first move, one letter in the wrong case, the
  // answer pushed along by a later move, and ten wrong pairs of the full length.
  for (const char* record : {"", "T2H6H5T3H4T4H5T3T2", "h7T2H6H5T3H4T4H5T3T2", "H7T2H6H5T3H4T4H5T3T2H5",
                             "G2V8Y1C6U0X7G3X9E9H1"}) {
    SCOPED_TRACE(record);
    G::HanmerHasiraInput = record;
    Ok();
    ExpectRefused();
  }
  G::HanmerHasiraInput = "T0T1H0H7T2H6H5T3H4T4H5T3T2";  // any moves before the last ten
  Ok();
  ExpectAccepted();
}

TEST_F(Code, AnswerIsTheClassInitialValue) {
  // ToString gives a string value in quotes, hence the escaped ones here.
  EXPECT_EQ(G::Info().FindVar("HanmerHasiraAnser")->ToString(), "\"H7T2H6H5T3H4T4H5T3T2\"");
}

// ---------------------------------------------------------------- the hammer

TEST_F(Code, EndGreenHandsTheHammerOverEveryTime) {
  // Shown beforehand, so that finding GreenObject02 alone afterwards proves that this one was
  // hidden.
  game.Node("/g/GreenObject01").active = true;
  // Starting from 2 shows that the handler sets the counter to 1 whatever it held, rather than
  // adding to it or skipping a value already set.
  for (std::int32_t before : {0, 2}) {
    SCOPED_TRACE(before);
    ItemScript::HanmerToru = before;
    green().EndGreen();
    EXPECT_EQ(ItemScript::HanmerToru, 1);
    EXPECT_EQ(Pos("GreemItem01"), (Vector3{-125, 500, 0}));
    EXPECT_EQ(Shown(), (Names{"GreenObject02"}));
    EXPECT_EQ(game.prefs.Entries(), (Store{{"HanmerToruSave", 1}}));
  }
}

}  // namespace
