// The whole game by taps alone: from a fresh install to the ending, resumed
// after a kill at every step, and from many states reached by random play.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "tests/support/Player.h"
#include "tests/support/RandomPlay.h"
#include "tests/support/Solver.h"

using testing_support::Player;
using testing_support::Solver;

namespace {

// Drives one Player through the game with a Solver and checks that the ending is reached under
// four conditions: a plain run compared with the stored script, a run that gathers which controls
// were reachable, runs killed before one chosen step, and runs disturbed by random play. Hints,
// tracking and step hooks are set up before the Solver starts playing. A failed run gives its
// reason through a string, which the tests print, mostly with the script played so far.
const std::string kWalkthrough = std::string(ESCAPE_SOURCE_DIR) + "/tests/scripts/walkthrough.script";

// The process id keeps test processes that run at the same time out of each other's stores. Within
// one process the same name gives the same path again.
std::string PrefsFile(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("escape-" + name + "-" + std::to_string(::getpid()) + ".prefs"))
      .string();
}

// The walkthrough: the solver's own run from a fresh store, hints asked at
// every step, and the ending's way home.
std::string PlayWalkthrough(std::string* why) {
  Player p(PrefsFile("walkthrough"));
  Solver solver(p);
  solver.AskHints(true);
  // An empty return means failure, with the reason in `why`. A good run cannot return empty, since
  // the header lines are put before the script.
  if (!solver.PlayToEnding(why)) {
    *why += "\n" + p.script();
    return "";
  }
  p.Wait(3);
  if (!p.Press("EndScript.ReHomeButton")) {
    *why = "no way home from the ending";
    return "";
  }
  p.Wait(1);
  p.Expect("MainScript.HasamiDeKitta == 0");
  if (!p.coversLeftUp().empty()) {
    *why = "a cover stayed up once everything had settled: " + p.coversLeftUp().front();
    return "";
  }
  // These lines are part of the compared text, so a change to their wording also makes the stored
  // script out of date until it is written again.
  return "# The whole game from a fresh store, by taps alone: each step's hint,\n"
         "# then the step, then the counter that says it is done. Made by the\n"
         "# solver of tests/support/Solver.cpp; after a change to the content run\n"
         "#   ESCAPE_WRITE_WALKTHROUGH=1 build/tests/softlock_test --gtest_filter=Walkthrough.*\n"
         "# to write it again.\n" +
         p.script();
}

TEST(Walkthrough, AFreshGameReachesTheEndingByTapsAloneAndTheScriptIsItsRecord) {
  std::string why;
  const std::string script = PlayWalkthrough(&why);
  ASSERT_FALSE(script.empty()) << why;
  // Comes after the assertion, so a failed run cannot overwrite the record. Any value of the
  // variable turns writing on, even 0. The temporary stream closes at the end of the statement, so
  // the comparison below reads the finished file.
  if (std::getenv("ESCAPE_WRITE_WALKTHROUGH")) std::ofstream(kWalkthrough) << script;
  EXPECT_EQ(testing_support::ReadFile(kWalkthrough), script) << "tests/scripts/walkthrough.script is out of date: see its first lines";
}

// Controls that no state of the walkthrough shows uncovered, and why that is
// right: they belong to what a player who never goes astray never opens.
// Each entry names a control, or with a trailing '/' everything under a path.
const std::map<std::string, std::string> kOffThePath = {
    {"Opening:/title/panels/", "the title's More, New game and Quit panels: no step needs them"},
    {"Maine01:/menu/quit/", "the quit question: the phone build's Back key only"},
    {"Maine01:/menu/hint12/", "the page once every step is done: the walkthrough asks no hint after the last"},
    {"Maine01:/hub/walls/sides/red_done/", "the memo pinned up: its last step is no step of the ladder"},
    {"Maine01:/red/stairs/window_view/back", "a view with only a picture to look at"},
    {"Maine01:/red/stairs/sign_view/back", "a view with only a picture to look at"},
    {"Maine01:/blue/back/cabinet/middle/", "the pond's clue: a player who knows the way needs no reminder"},
    {"Maine01:/hub/walls/red/closed/nothing_here/", "an item used on a wall: there only while that item is selected"},
    {"Maine01:/hub/walls/blue/closed/nothing_here/", "an item used on a wall: there only while that item is selected"},
    {"Maine01:/hub/walls/yellow/closed/nothing_here/", "an item used on a wall: there only while that item is selected"},
    {"Maine01:/hub/walls/green/closed/nothing_here/", "an item used on a wall: there only while that item is selected"},
    {"Maine01:/ui/closeup/UpHasami", "close-ups of items that no step changes in the close-up"},
    {"Maine01:/ui/closeup/UpRedKagi", "close-ups of items that no step changes in the close-up"},
    {"Maine01:/ui/closeup/UpSalt", "close-ups of items that no step changes in the close-up"},
    {"Maine01:/ui/closeup/UpMegane", "close-ups of items that no step changes in the close-up"},
    {"Maine01:/ui/closeup/UpAmi", "close-ups of items that no step changes in the close-up"},
    {"Maine01:/ui/closeup/UpTonnkati", "close-ups of items that no step changes in the close-up"},
};

// An entry ending in '/' matches by prefix and leaves out the node itself: "Maine01:/menu/quit/"
// covers a child such as "Maine01:/menu/quit/x" but not "Maine01:/menu/quit". Other entries must
// match the whole key.
bool OffThePath(const std::string& key) {
  for (const auto& [where, why] : kOffThePath)
    if (key == where || (where.back() == '/' && key.rfind(where, 0) == 0)) return true;
  return false;
}

TEST(Walkthrough, EveryControlCanBeReachedInSomeStateOfTheWalkthrough) {
  Player p(PrefsFile("reach"));
  // Switched on before the first step, so that controls which can be reached only early in the
  // game are counted too.
  p.TrackReachable();
  Solver solver(p);
  solver.AskHints(true);
  std::string why;
  ASSERT_TRUE(solver.PlayToEnding(&why)) << why;
  p.Settle();
  std::vector<std::string> never;
  for (const char* scene : {"Opening", "Maine01", "Ending"}) {
    // The full list of controls comes from a separate load of each shipped scene, not from the
    // game just played. Both sides must build keys the same way, scene name, colon, node path, or
    // nothing would match.
    testing_support::TestGame game;
    game.LoadShipped(scene);
    ASSERT_NE(game.engine->scene(), nullptr) << scene;
    game.engine->scene()->ForEach([&](engine::Node& n) {
      const std::string key = std::string(scene) + ":" + n.Path();
      if (n.isControl && !p.everReachable().count(key) && !OffThePath(key)) never.push_back(key);
    });
  }
  // Comparing with an empty list, rather than checking the size, makes a failure print the path of
  // each control left over.
  EXPECT_EQ(never, std::vector<std::string>{}) << "controls no state of the walkthrough lets a finger reach";
}

// Killed and started again before each step: the store holds what was done.
TEST(Walkthrough, ResumedAfterAKillBeforeEveryStepStillReachesTheEnding) {
  // One complete game for each cut from 1 to 11. The checks on the result are not fatal, so one
  // bad cut does not hide the later ones.
  for (int cut = 1; cut <= 11; ++cut) {
    Player p(PrefsFile("resumed"));
    Solver solver(p);
    bool killed = false;
    solver.BeforeStep([&](int step) {
      // The flag limits the kill to once a game, even if the hook is called again for the same
      // step. It also proves afterwards that the step came at all, since a cut that never happened
      // would otherwise pass unnoticed.
      if (step != cut || killed) return;
      killed = true;
      p.Restart();
      p.Launch("Opening");
      p.Settle();
      p.Press("EndScript.NextScene");
      p.Settle();
      EXPECT_EQ(Solver::CurrentStep(), cut) << "the progress of the steps before comes back from the store";
    });
    std::string why;
    EXPECT_TRUE(solver.PlayToEnding(&why)) << "cut before step " << cut << ": " << why << "\n" << p.script();
    EXPECT_TRUE(killed) << "step " << cut << " never came";
  }
}

// The default is 100 states. Text that is not a number reads as 0 and is raised to 1, so each
// shard still gets at least one state.
int StatesToTry() {
  const char* n = std::getenv("ESCAPE_SOFTLOCK_STATES");
  return n ? std::max(1, std::atoi(n)) : 100;
}

// The search runs in shards, side by side under CTest.
constexpr int kShards = 10;
class SoftLock : public ::testing::TestWithParam<int> {};

TEST_P(SoftLock, FromStatesReachedByRandomPlayTheEndingCanStillBeReached) {
  const int shard = GetParam();
  // Rounds up, so no requested state is lost: 100 gives 10 a shard, while 101 gives 11 a shard and
  // 110 in all.
  const int states = (StatesToTry() + kShards - 1) / kShards;
  int reached = 0;
  const auto start = std::chrono::steady_clock::now();
  // Shards take seed ranges that do not overlap: with 10 states each, shard 0 runs 1 to 10 and
  // shard 9 runs 91 to 100. The generator depends on the seed alone.
  for (int seed = shard * states + 1; seed <= (shard + 1) * states; ++seed) {
    std::mt19937 rng(static_cast<unsigned>(seed));
    Player p(PrefsFile("softlock"));
    Solver solver(p);
    // Somewhere along the way: a number of steps done, then random play.
    std::string why;
    // Draws 0 to 11 steps, so play may also start from the very beginning. The order of draws
    // matters: another draw before this one would change the game that each seed stands for.
    const int done = static_cast<int>(rng() % 12);
    ASSERT_TRUE(solver.Play(done, &why)) << "seed " << seed << ": the solver failed before random play: " << why;
    testing_support::RandomPlay(p, rng, static_cast<int>(rng() % 400));
    // The streamed text is evaluated only when the assertion fails, so front() is not called on an
    // empty list. The same holds for the covers below.
    ASSERT_TRUE(p.errors().empty()) << "seed " << seed << ": " << p.errors().front() << "\n" << p.script();
    if (solver.PlayToEnding(&why)) ++reached;
    else {
      // Not fatal, so the remaining seeds of the shard still run. The two assertions above end the
      // shard instead.
      ADD_FAILURE() << "seed " << seed << ": a dead end: " << why << "\nreproduce with this script:\n" << p.script();
      if (const char* dir = std::getenv("ESCAPE_SOFTLOCK_DUMP"))
        std::ofstream(std::string(dir) + "/softlock-" + std::to_string(seed) + ".script") << p.script();
    }
    EXPECT_TRUE(p.coversLeftUp().empty()) << "seed " << seed << ": a cover stayed up once everything had settled: "
                                          << p.coversLeftUp().front() << "\n" << p.script();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "shard " << shard << ": " << states << " states tried, " << reached << " reached the ending, "
            << seconds << " s\n";
}

INSTANTIATE_TEST_SUITE_P(Shards, SoftLock, ::testing::Range(0, kShards));

}  // namespace
