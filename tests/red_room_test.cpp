// The red room: stair views, the back control, the eight dials and OK.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Scripts/ItemScript.h"
#include "Scripts/RedScript.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::TestGame;
using Names = std::set<std::string>;
using Lines = std::vector<std::string>;
using Store = std::map<std::string, std::int32_t>;
using R = RedScript;
using I = ItemScript;

// These names serve three times: as field names of RedScript, as node names under /red, and as the
// set compared before and after a handler. An object left out here would go unchecked.
const std::vector<std::string> kObjects = {"Red10Object", "Red11Object", "Red12Object",   "Red13Object",
                                           "Red14Object", "Red15Object", "Red16Object",   "Red17Object",
                                           "RedBackButton", "WhiteFerd02", "RedCaverObject"};
const std::vector<std::string> kStrips = {"NCButton",    "ECButton",    "SCButton",    "WCButton",
                                          "NIconButton", "EIconButton", "SIconButton", "WIconButton"};

// Off every place a handler sets, so an untouched strip shows.
constexpr Vector3 kAuthored{7, 7, 0};

// Each field on an object of its own name under /red.
std::string Fixture() {
  // The helper's text is appended below children, so the red object becomes a child of the root
  // and its nodes are reached as /red/ plus the field name.
  return "scene: Red\nroot:\n  children:\n" +
         testing_support::ObjectWithFields({.name = "red", .cls = "RedScript", .objects = kObjects, .rects = kStrips});
}

// Finds the handler by name in the class table and runs it on the scene's RedScript through the
// engine. A failed ASSERT returns from this function alone: the test is marked failed, but its
// caller carries on.
void Call(TestGame& game, const std::string& handler) {
  const HandlerInfo* h = R::Info().FindHandler(handler);
  ASSERT_NE(h, nullptr) << handler;
  game.engine->Call(*game.engine->scene()->FindHost("RedScript"), *h);
}

// What a handler changed. An object that ends as it began is in neither set; logs come from the
// run that starts shown, while written and pending are left by the run that starts hidden.
struct Effect {
  Names shown, hidden;
  Lines logs;
  Store written;
  bool pending = false;
};

// Runs a handler twice on a fresh scene, once with every object shown and
// once with every one hidden, so both what it shows and what it hides come out.
Effect RunHandler(const std::string& handler, const std::function<void()>& setup) {
  Effect e;
  for (bool startShown : {true, false}) {
    testing_support::ResetRegistry();
    // Setup has to follow the reset, which would wipe its values, and to come before the handler
    // that reads them.
    setup();
    TestGame game;
    game.Load(Fixture());
    for (const auto& o : kObjects) game.Node("/red/" + o).active = startShown;
    // Throws away what the load logged, so the lines taken later are the handler's own.
    game.TakeLogs();
    Call(game, handler);
    // A change shows up just in the run that starts from the opposite state. KaidanClick01 shows
    // Red10Object: starting shown nothing differs, starting hidden it goes from false to true and
    // lands in shown.
    for (const auto& o : kObjects)
      if (game.Active("/red/" + o) != startShown) (startShown ? e.hidden : e.shown).insert(o);
    Lines logs = game.TakeLogs();
    if (startShown) e.logs = logs;
    else EXPECT_EQ(logs, e.logs) << "the log must not depend on what is shown";
    e.written = game.prefs.Entries();
    e.pending = game.prefs.HasPending();
  }
  return e;
}

// ---- Views and the back control ----

struct ViewCase {
  const char* name;
  // The value of RedBasho before the handler runs; the field named to is its value afterwards.
  std::int32_t from;
  const char* handler;
  std::int32_t to;
  // Both sets are exact: an object the handler changes without being listed here fails the case
  // just as a listed one that stays put.
  Names shown;
  Names hidden;
  Lines logs;
  // This and the two fields after it default to 0, so a row names them just when the branch under
  // test depends on them.
  std::int32_t solved = 0;
  std::int32_t glass = 0;  // MusimeganeToru
  std::int32_t shelf = 0;  // TanaTukeru
};

// GoogleTest picks this up by argument type and prints the case name in place of the raw bytes of
// the struct.
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class Views : public ::testing::TestWithParam<ViewCase> {};

TEST_P(Views, Act) {
  const ViewCase& c = GetParam();
  Effect e = RunHandler(c.handler, [&] {
    R::RedBasho = c.from;
    R::RedKaidanOwari = c.solved;
    I::MusimeganeToru = c.glass;
    I::TanaTukeru = c.shelf;
  });
  // The counters are class-level and outlive the game inside RunHandler, so this reads what the
  // second run left.
  EXPECT_EQ(R::RedBasho, c.to);
  EXPECT_EQ(e.shown, c.shown);
  EXPECT_EQ(e.hidden, c.hidden);
  EXPECT_EQ(e.logs, c.logs);
  EXPECT_TRUE(e.written.empty());
}

// Trailing numbers are solved, glass, shelf. For KaidanClick02 with 1, 4, 1 the solved view
// Red13Object appears, Red14Object does not because glass is not 0, and Red15Object does because
// shelf is 1. On KaidanClick03 the shelf counts once solved is 1: unsolved with shelf 1 still
// gives Red12Object. A state no branch knows, such as solved 7, shows nothing, yet RedBasho moves
// on and is logged.
INSTANTIATE_TEST_SUITE_P(
    Stairs, Views,
    ::testing::Values(
        ViewCase{"First", 0, "KaidanClick01", 1, {"Red10Object", "RedBackButton"}, {}, {"RedBasho----1"}},
        ViewCase{"SecondUnsolved", 1, "KaidanClick02", 2, {"Red11Object"}, {}, {"RedBasho----2"}},
        ViewCase{"SecondUnsolvedShelfFitted", 1, "KaidanClick02", 2, {"Red11Object", "Red15Object"}, {},
                 {"RedBasho----2"}, 0, 0, 1},
        ViewCase{"SecondSolvedGlassLying", 1, "KaidanClick02", 2, {"Red13Object", "Red14Object"}, {},
                 {"MusimeganeToru0", "RedBasho----2"}, 1, 0},
        ViewCase{"SecondSolvedGlassTaken", 1, "KaidanClick02", 2, {"Red13Object"}, {},
                 {"MusimeganeToru1", "RedBasho----2"}, 1, 1},
        ViewCase{"SecondSolvedGlassGoneShelfFitted", 1, "KaidanClick02", 2, {"Red13Object", "Red15Object"}, {},
                 {"MusimeganeToru4", "RedBasho----2"}, 1, 4, 1},
        ViewCase{"SecondUnknownSolvedState", 1, "KaidanClick02", 2, {}, {}, {"RedBasho----2"}, 7},
        ViewCase{"ThirdUnsolved", 2, "KaidanClick03", 3, {"Red12Object"}, {}, {"RedBasho----3"}, 0, 0, 1},
        ViewCase{"ThirdSolvedNoShelf", 2, "KaidanClick03", 3, {"Red14Object"}, {}, {"RedBasho----3"}, 1},
        ViewCase{"ThirdSolvedShelf", 2, "KaidanClick03", 3, {"Red15Object"}, {}, {"RedBasho----3"}, 1, 0, 1},
        ViewCase{"ThirdSolvedUnknownShelfState", 2, "KaidanClick03", 3, {}, {}, {"RedBasho----3"}, 1, 0, 5},
        ViewCase{"Open", 3, "RedOpenClick", 20, {"WhiteFerd02", "Red10Object", "RedBackButton"}, {},
                 {"RedBasho20"}},
        ViewCase{"BackThank", 0, "RedBackThank", 30, {"Red10Object", "RedBackButton"}, {}, {}},
        ViewCase{"White", 2, "WhiteTrue", 2, {"WhiteFerd02"}, {"Red10Object", "Red11Object", "Red12Object"}, {}},
        ViewCase{"AnimationEnd", 0, "RedOwariAniFalse", 0, {"WhiteFerd02"}, {"Red14Object", "RedCaverObject"}, {},
                 1}),
    [](const auto& p) { return std::string(p.param.name); });

// From 1, 2 and 3 the place drops by one; 20 and 30 hide their view but keep their number. Leaving
// 2 hides both Red11Object and Red13Object, so the unsolved and the solved view are closed alike.
// Places 0 and 4 change nothing and are still logged.
INSTANTIATE_TEST_SUITE_P(
    BackControl, Views,
    ::testing::Values(
        ViewCase{"FromFirst", 1, "RedBackButtonClick", 0, {}, {"Red10Object", "RedBackButton"}, {"RedBasho----0"}},
        ViewCase{"FromSecond", 2, "RedBackButtonClick", 1, {}, {"Red11Object", "Red13Object"}, {"RedBasho----1"}},
        ViewCase{"FromThird", 3, "RedBackButtonClick", 2, {}, {"Red12Object", "Red14Object", "Red17Object"},
                 {"RedBasho----2"}},
        ViewCase{"FromOpenView", 20, "RedBackButtonClick", 20, {"WhiteFerd02"}, {"Red15Object", "RedBackButton"},
                 {"RedBasho----20"}},
        ViewCase{"FromThankView", 30, "RedBackButtonClick", 30, {}, {"Red16Object", "RedBackButton"},
                 {"RedBasho----30"}},
        ViewCase{"FromNowhere", 0, "RedBackButtonClick", 0, {}, {}, {"RedBasho----0"}},
        ViewCase{"FromUnknownPlace", 4, "RedBackButtonClick", 4, {}, {}, {"RedBasho----4"}}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Dials ----

struct Dial {
  const char* handler;
  // Points at the class-level counter, so a row reads and sets the very variable its handler works
  // on; x below is the strip's coordinate counter in the same way.
  std::int32_t* position;
  std::int32_t* x;
  const char* strip;
  // Distance the strip moves per position. The coordinate is minus step times position, so a step
  // of 230 at position 3 gives -690.
  std::int32_t step;
};

void PrintTo(const Dial& d, std::ostream* os) { *os << d.handler; }

const Dial kDials[] = {
    {"NCButtonClick", &R::NCNo, &R::NCx, "NCButton", 230},
    {"ECButtonClick", &R::ECNo, &R::ECx, "ECButton", 100},
    {"SCButtonClick", &R::SCNo, &R::SCx, "SCButton", 230},
    {"WCButtonClick", &R::WCNo, &R::WCx, "WCButton", 100},
    {"NIconButtonClick", &R::NIconNo, &R::NIconx, "NIconButton", 150},
    {"EIconButtonClick", &R::EIconNo, &R::EIconx, "EIconButton", 150},
    {"SIconButtonClick", &R::SIconNo, &R::SIconx, "SIconButton", 150},
    {"WIconButtonClick", &R::WIconNo, &R::WIconx, "WIconButton", 150},
};

class Dials : public ::testing::TestWithParam<Dial> {};

// Six taps: through every position, the wrap from 4 to 0, and on again.
TEST_P(Dials, StepAndWrap) {
  const Dial& d = GetParam();
  testing_support::ResetRegistry();
  TestGame game;
  game.Load(Fixture());
  game.TakeLogs();
  // Five positions, 0 to 4: the fifth tap wraps and the sixth shows that the dial counts on from
  // 0.
  const std::int32_t expected[] = {1, 2, 3, 4, 0, 1};
  for (std::int32_t want : expected) {
    Call(game, d.handler);
    EXPECT_EQ(*d.position, want);
    EXPECT_EQ(*d.x, -d.step * want);
    // The handler sets the whole position: y goes from the authored 7 to 0 as well, not x alone.
    EXPECT_EQ(game.Pos(std::string("/red/") + d.strip), (Vector3{static_cast<float>(-d.step * want), 0, 0}))
        << "after reaching position " << want;
  }
  // A handler wired to a neighbour's counter or strip would show here, since the seven other dials
  // must still be at 0 and their strips at the authored place.
  for (const Dial& other : kDials) {
    if (other.position == d.position) continue;
    EXPECT_EQ(*other.position, 0) << other.handler;
    EXPECT_EQ(*other.x, 0) << other.handler;
    EXPECT_EQ(game.Pos(std::string("/red/") + other.strip), kAuthored) << other.strip;
  }
  EXPECT_TRUE(game.TakeLogs().empty());
  EXPECT_TRUE(game.seen.sounds.empty());
}

// A dial found at 4 wraps to 0 whatever its coordinate counter held.
TEST_P(Dials, WrapResetsTheCoordinate) {
  const Dial& d = GetParam();
  testing_support::ResetRegistry();
  *d.position = 4;
  *d.x = -12345;
  TestGame game;
  game.Load(Fixture());
  // The coordinate has to be set to 0, not stepped back: adding 4 times 230 to -12345 would leave
  // -11425.
  Call(game, d.handler);
  EXPECT_EQ(*d.position, 0);
  EXPECT_EQ(*d.x, 0);
  EXPECT_EQ(game.Pos(std::string("/red/") + d.strip), (Vector3{0, 0, 0}));
}

// The handler name becomes the test name, so it has to be unique among the rows and hold nothing
// but letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Eight, Dials, ::testing::ValuesIn(kDials),
                         [](const auto& p) { return std::string(p.param.handler); });

// ---- OK ----

// The solution as taps from a fresh state.
const std::vector<std::pair<const char*, int>> kSolution = {
    {"NCButtonClick", 1},    {"ECButtonClick", 2},    {"SCButtonClick", 3},    {"WCButtonClick", 4},
    {"NIconButtonClick", 3}, {"EIconButtonClick", 4}, {"SIconButtonClick", 1}, {"WIconButtonClick", 2},
};

// Builds the line from the dials as they stand at the call, so call it after the taps. The parts
// follow each other with no separator, from WIconNo back to NCNo.
std::string OkLine(std::int32_t solved) {
  return "RedKaidanOwari----" + std::to_string(solved) + "WIconNo----" + std::to_string(R::WIconNo) +
         "SIconNo----" + std::to_string(R::SIconNo) + "EIconNo----" + std::to_string(R::EIconNo) + "NIconNo----" +
         std::to_string(R::NIconNo) + "WCNo----" + std::to_string(R::WCNo) + "SCNo----" + std::to_string(R::SCNo) +
         "ECNo----" + std::to_string(R::ECNo) + "NCNo----" + std::to_string(R::NCNo);
}

class Ok : public ::testing::Test {
 protected:
  // Starts at the third place with just the back control shown, the state ExpectUnsolved compares
  // against. The reset comes first, as it would undo RedBasho; the logs are emptied last, after
  // the load.
  void SetUp() override {
    testing_support::ResetRegistry();
    R::RedBasho = 3;
    game.Load(Fixture());
    for (const auto& o : kObjects) game.Node("/red/" + o).active = false;
    game.Node("/red/RedBackButton").active = true;
    game.TakeLogs();
  }
  void Taps(const std::vector<std::pair<const char*, int>>& taps) {
    for (const auto& [handler, n] : taps)
      for (int i = 0; i < n; ++i) Call(game, handler);
  }
  // Holds just for a game still as SetUp left it: place 3, an empty store and one object shown.
  void ExpectUnsolved() {
    EXPECT_EQ(R::RedKaidanOwari, 0);
    EXPECT_EQ(R::RedBasho, 3);
    EXPECT_TRUE(game.prefs.Entries().empty());
    for (const auto& o : kObjects) EXPECT_EQ(game.Active("/red/" + o), o == "RedBackButton") << o;
  }
  TestGame game;
};

TEST_F(Ok, RightSettingsSolve) {
  Taps(kSolution);
  Call(game, "RedOKButton");
  EXPECT_EQ(R::RedKaidanOwari, 1);
  EXPECT_EQ(R::RedBasho, 0);
  EXPECT_EQ(game.prefs.Entries(), (Store{{"RedKaidanOwariSave", 1}}));
  EXPECT_TRUE(game.prefs.HasPending()) << "the store is not flushed here";
  EXPECT_TRUE(game.Active("/red/RedCaverObject"));
  EXPECT_TRUE(game.Active("/red/Red10Object"));
  EXPECT_FALSE(game.Active("/red/RedBackButton"));
  // Spelled out in full instead of built with OkLine, so the format is checked against something
  // other than the test's own helper.
  EXPECT_EQ(game.TakeLogs(), Lines{"RedKaidanOwari----1WIconNo----2SIconNo----1EIconNo----4NIconNo----3"
                                   "WCNo----4SCNo----3ECNo----2NCNo----1"});
}

TEST_F(Ok, OrderOfTapsDoesNotMatter) {
  std::vector<std::pair<const char*, int>> reversed(kSolution.rbegin(), kSolution.rend());
  // Two full turns of the west compass on top: back where it was.
  reversed.push_back({"WCButtonClick", 5});
  // The west compass gets 5 extra taps on top of its 4; with five positions, 9 taps end at 4
  // again.
  Taps(reversed);
  Call(game, "RedOKButton");
  EXPECT_EQ(R::RedKaidanOwari, 1);
}

TEST_F(Ok, LaterOkAtTheSolutionRepeatsTheSolve) {
  Taps(kSolution);
  Call(game, "RedOKButton");
  // Undoes two results of the first solve by hand, so they can come back just by the second OK
  // running the solve again.
  game.Node("/red/RedCaverObject").active = false;
  R::RedBasho = 2;
  Call(game, "RedOKButton");
  EXPECT_TRUE(game.Active("/red/RedCaverObject"));
  EXPECT_EQ(R::RedBasho, 0);
}

// Each dial one step past its place in the solution, the others right.
TEST_F(Ok, AnyDialOffChangesNothing) {
  for (std::size_t off = 0; off < kSolution.size(); ++off) {
    SCOPED_TRACE(kSolution[off].first);
    // Called by hand to start each dial from a fresh state; without it the taps of one round would
    // add to those of the round before.
    SetUp();
    Taps(kSolution);
    // For a dial whose place is 4, the extra tap wraps it to 0 instead of taking it past the end.
    Call(game, kSolution[off].first);
    Call(game, "RedOKButton");
    ExpectUnsolved();
    EXPECT_EQ(game.TakeLogs(), Lines{OkLine(0)});
  }
}

TEST_F(Ok, FreshDialsChangeNothing) {
  // No dial has 0 in the solution, so in this state all eight are wrong at once.
  Call(game, "RedOKButton");
  ExpectUnsolved();
  EXPECT_EQ(game.TakeLogs(), Lines{"RedKaidanOwari----0WIconNo----0SIconNo----0EIconNo----0NIconNo----0"
                                   "WCNo----0SCNo----0ECNo----0NCNo----0"});
}

}  // namespace
