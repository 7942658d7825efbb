// The blue room's drum panel: taps handed to the next frame, marks under the
// finger, the drum code and the clue counters, and the solved panel.

#include <gtest/gtest.h>

#include <cstdint>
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

// Entries of this form turn up in `game.seen.sounds` when the script plays a clip. In these tests
// clip 1 belongs to the numbered drums before the code is solved, clip 0 to the same drums
// afterwards.
const char kSound0[] = "BlueScript@/blue clip 0";
const char kSound1[] = "BlueScript@/blue clip 1";

class Drums : public BlueTest {
 protected:
  // One drum beat as a finger plays it: the tap, the frame after it, then
  // the end of the mark's animation. `sym` is 8, 6, 4 or D.
  void Beat(char sym) {
    // The order matters: the tap only leaves a request in `OnOff864`, the frame turns it into a
    // symbol and a mark, and the last call hides the mark and the cover so that the next beat
    // starts from an open panel.
    game.Tap(std::string("/blue/") + Control(sym));
    game.Frames(1);
    Call("HatiRokuYonFalse");
  }
  void Play(const std::string& symbols) {
    for (char c : symbols) Beat(c);
  }
  // D has no case of its own: any symbol but 8, 6 and 4 lands on the big drum.
  static const char* Control(char sym) {
    switch (sym) {
      case '8': return "drum8";
      case '6': return "drum6";
      case '4': return "drum4";
      default: return "drumDon";
    }
  }
  static void Clues(std::int32_t first, std::int32_t second) {
    ItemScript::MeganeDeMiru01 = first;
    ItemScript::MeganeDeMiru02 = second;
  }
};

// `taps` is both the input and the expected `Tontonton` text. `solved` is 0 or 1, and serves as
// the expected flag and as the number of stored keys.
struct CodeCase {
  const char* name;
  std::int32_t clue1, clue2;
  const char* taps;
  std::int32_t solved;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of its raw bytes.
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class DrumCode : public Drums, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(DrumCode, SolvesOnlyOnASixEndingTheCodeWithBothCluesSeen) {
  const CodeCase& c = GetParam();
  Clues(c.clue1, c.clue2);
  Play(c.taps);
  EXPECT_EQ(BlueScript::OnOff864Owari, c.solved);
  EXPECT_EQ(BlueScript::Tontonton, c.taps) << "every unsolved beat is recorded";
  // A map's `count` is 0 or 1, so this also proves that an unsolved case stores no key at all, not
  // even a 0.
  EXPECT_EQ(game.prefs.Entries().count("OnOff864OwariSave"), static_cast<std::size_t>(c.solved));
}

// The code is nine symbols, matched at the end of the text: in 6D44884D846D86 the first five are
// ignored and the last nine are 84D846D86. Each clue counter must equal 1, so 2 fails just as 0
// does.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrumCode,
    ::testing::Values(
        CodeCase{"TheCode", 1, 1, "84D846D86", 1},
        CodeCase{"OtherTapsBeforeTheCode", 1, 1, "6D44884D846D86", 1},
        CodeCase{"EightSymbolsOnly", 1, 1, "4D846D86", 0},
        CodeCase{"OneSymbolWrong", 1, 1, "84D846D46", 0},
        CodeCase{"FirstClueNotSeen", 0, 1, "84D846D86", 0},
        CodeCase{"SecondClueNotSeen", 1, 0, "84D846D86", 0},
        CodeCase{"ClueCounterNotExactlyOne", 1, 2, "84D846D86", 0}),
    [](const auto& p) { return std::string(p.param.name); });

// The eighth beat is an 8 and leaves the flag at 0; the 6 after it completes the nine symbols and
// solves the panel within the same beat.
TEST_F(Drums, NotYetSolvedAfterTheEighthBeat) {
  Clues(1, 1);
  Play("84D846D8");
  EXPECT_EQ(BlueScript::OnOff864Owari, 0);
  Beat('6');
  EXPECT_EQ(BlueScript::OnOff864Owari, 1);
  EXPECT_EQ(game.prefs.Entries().at("OnOff864OwariSave"), 1);
  EXPECT_TRUE(game.prefs.HasPending()) << "solving writes the key without flushing";
}

TEST_F(Drums, ACodeCompletedBeforeTheCluesMustBePlayedAgain) {
  Clues(0, 1);
  Play("84D846D86");
  Clues(1, 1);
  // Idle frames with both clues now seen must not solve the panel, although the text already ends
  // in the code.
  game.Frames(5);
  Play("4D8");
  EXPECT_EQ(BlueScript::OnOff864Owari, 0) << "only an appended 6 runs the test";
  // The text is now 84D846D864D8D86. This 6 does run the test, but the old code has moved out of
  // the last nine symbols.
  Play("D86");
  EXPECT_EQ(BlueScript::OnOff864Owari, 0) << "the last nine symbols are D864D8D86";
  Play("84D846D86");
  EXPECT_EQ(BlueScript::OnOff864Owari, 1);
}

// The 6 played without both clues is silent but still recorded: the later log reads 866, which
// holds the 8, the silent 6 and the new 6.
TEST_F(Drums, WithoutBothCluesASixWritesNoLogAndTheOthersDo) {
  Clues(1, 0);
  game.TakeLogs();
  Play("86");
  EXPECT_EQ(game.TakeLogs(), (Lines{"Tontonton8"}));
  Clues(1, 1);
  Play("6");
  EXPECT_EQ(game.TakeLogs(), (Lines{"Tontonton866"}));
}

// Each tap is checked on both sides of the frame that consumes it: `OnOff864` is non-zero before
// and 0 after. Positions are compared after the loop, since hiding a mark leaves its transform
// where the tap put it.
TEST_F(Drums, ATapCoversThePanelAndTheNextFramePlacesItsMarkUnderTheFinger) {
  for (const auto& d : blue_fixture::kDrums) {
    game.Tap(std::string("/blue/") + d.name);
    EXPECT_TRUE(Active("CaverObject")) << d.name;
    EXPECT_NE(BlueScript::OnOff864, 0) << d.name << ": the tap waits for the next frame";
    game.Frames(1);
    EXPECT_EQ(BlueScript::OnOff864, 0);
    Call("HatiRokuYonFalse");
  }
  // The fixture's root is at the world origin, so a world point is a local one.
  const auto center = [&](const char* control) {
    auto c = game.engine->scene()->WorldRect(game.Node(std::string("/blue/") + control)).Center();
    return Vector3{c.x, c.y, 0};
  };
  EXPECT_EQ(Pos("HatiTransform"), center("drum8"));
  EXPECT_EQ(Pos("RokuTransform"), center("drum6"));
  EXPECT_EQ(Pos("YonTransform"), center("drum4"));
  EXPECT_EQ(Pos("DonTransform"), center("drumDon"));
  EXPECT_EQ(BlueScript::Tontonton, "864D");
}

TEST_F(Drums, EachDrumShowsItsOwnMarkAndTheMarksEndHidesAllAndTheCover) {
  const std::pair<char, const char*> marks[] = {{'8', "HatiObject"}, {'6', "RokuObject"}, {'4', "YonObject"}, {'D', "DonObject"}};
  for (const auto& [sym, mark] : marks) {
    game.Tap(std::string("/blue/") + Control(sym));
    game.Frames(1);
    // All four marks are looked at for every drum, so a drum that also showed another's mark would
    // fail here.
    for (const auto& [s2, other] : marks) EXPECT_EQ(Active(other), s2 == sym) << sym << " shows " << other;
    Call("HatiRokuYonFalse");
    for (const auto& [s2, other] : marks) EXPECT_FALSE(Active(other));
    EXPECT_FALSE(Active("CaverObject"));
  }
}

// Four beats give three sounds; the D adds no entry.
TEST_F(Drums, TheNumberedDrumsSoundClipOneAndTheBigDrumNone) {
  Play("864D");
  EXPECT_EQ(game.seen.sounds, (Lines{kSound1, kSound1, kSound1}));
}

TEST_F(Drums, NoTapWaitingDoesNothingEachFrame) {
  // 0 means no tap is waiting, while 5 and -1 match no drum. The frame must leave such values as
  // they are rather than reset them to 0.
  for (std::int32_t v : {0, 5, -1}) {
    BlueScript::OnOff864 = v;
    game.Frames(1);
    EXPECT_EQ(BlueScript::OnOff864, v);
    EXPECT_EQ(BlueScript::Tontonton, "");
    EXPECT_FALSE(Active("HatiObject"));
  }
}

// ---- the solved panel ----

struct PanelCase {
  const char* name;
  const char* handler;
  std::int32_t owari;      // OnOff864Owari
  std::int32_t blueOwari;  // BlueOwari
  Names shown, hidden;
  Lines sounds;
  // Empty by default, so only the cases whose handler logs need to name a line.
  Lines logs = {};
};

void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }

class SolvedPanel : public ::testing::TestWithParam<PanelCase> {};

TEST_P(SolvedPanel, Switches) {
  const PanelCase& c = GetParam();
  auto e = RunBothWays(c.handler, [&] {
    BlueScript::OnOff864Owari = c.owari;
    BlueScript::BlueOwari = c.blueOwari;
    // A preset text shows two things: the drum handlers append nothing to it once the panel is
    // solved, and the `UeButton` and `SitaButton` handlers log it as Tontonton84.
    BlueScript::Tontonton = "84";
  });
  EXPECT_EQ(e.shown, c.shown);
  EXPECT_EQ(e.hidden, c.hidden);
  EXPECT_EQ(e.sounds, c.sounds);
  EXPECT_EQ(e.logs, c.logs);
  EXPECT_EQ(BlueScript::OnOff864, 0) << "a solved panel hands nothing to the next frame";
  EXPECT_EQ(BlueScript::Tontonton, "84");
}

// Only `OnOff864Owari` equal to 1 makes the drums act as switches; 2 and -1 give no change and no
// sound. For `OnClick6Button` and `SitaButton`, `BlueOwari` then picks the view: 0 shows
// `SitaObject` or `NakaObject`, 1 shows `BlueUra01Object`, and other values show nothing, though
// the 6 still sounds.
INSTANTIATE_TEST_SUITE_P(
    Cases, SolvedPanel,
    ::testing::Values(
        PanelCase{"Eight", "OnClick8Button", 1, 0, {"UeObject"}, {"SitaObject"}, {kSound0}},
        PanelCase{"SixNetThere", "OnClick6Button", 1, 0, {"SitaObject"}, {"UeObject"}, {kSound0}},
        PanelCase{"SixNetTaken", "OnClick6Button", 1, 1, {"BlueUra01Object"}, {}, {kSound0}},
        PanelCase{"SixOtherBlueOwari", "OnClick6Button", 1, 2, {}, {}, {kSound0}},
        PanelCase{"Four", "OnClick4Button", 1, 0, {"NakaObject"}, {"SitaObject"}, {kSound0}},
        PanelCase{"BigDrum", "OnClickDonButton", 1, 0, {}, {}, {}},
        PanelCase{"EightOtherOwari", "OnClick8Button", 2, 0, {}, {}, {}},
        PanelCase{"SixOtherOwari", "OnClick6Button", 2, 1, {}, {}, {}},
        PanelCase{"FourOtherOwari", "OnClick4Button", -1, 0, {}, {}, {}},
        PanelCase{"DonOtherOwari", "OnClickDonButton", 2, 0, {}, {}, {}},
        PanelCase{"Ue", "UeButton", 1, 0, {"NakaObject"}, {"SitaObject", "BlueUra01Object"}, {}, {"Tontonton84"}},
        PanelCase{"SitaNetThere", "SitaButton", 1, 0, {"NakaObject"}, {"SitaObject"}, {}, {"Tontonton84"}},
        PanelCase{"SitaNetTaken", "SitaButton", 1, 1, {"BlueUra01Object"}, {"SitaObject"}, {}, {"Tontonton84"}},
        PanelCase{"SitaOtherBlueOwari", "SitaButton", 1, 3, {}, {}, {}, {"Tontonton84"}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
