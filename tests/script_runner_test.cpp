// The script runner's grammar, output and exit codes.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/core/ClassRegistry.h"
#include "platform/headless/ScriptRunner.h"
#include "tests/support/Probe.h"

namespace {

namespace fs = std::filesystem;

// Runs short scripts against a one-scene content folder and checks the returned exit code and the
// printed text. Exit 0 is a clean run, 1 a run with failed expectations that still went to its
// end, and 2 an error that stopped it. Each Run makes a new ScriptRunner, but the prefs file, the
// collected output and the Probe class's static state outlast it within a test, so the loops clear
// what they are about to check.
class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ClassRegistry::Instance().Add(Probe::Info());
    engine::ClassRegistry::Instance().ResetAllVars();
    // The process id keeps test processes running at the same time out of each other's folders.
    dir_ = fs::path(::testing::TempDir()) / ("runner-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "scenes");
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // script loads it. The object named covered lies wholly under the later cover, which puts
    // Probe.Store out of a tap's reach.
    std::ofstream(dir_ / "scenes" / "T.yaml") << R"(
scene: T
root:
  children:
    - name: box
      controllers: [{ class: Probe, fields: { Target: /button }, clips: [click, drum] }]
    - { name: button, pos: [0, 100], size: [200, 100], tap: [Probe.Say, Probe.Sound] }
    - { name: hidden, active: false, size: [100, 100], tap: [Probe.Quit] }
    - { name: covered, pos: [0, -300], size: [100, 100], tap: [Probe.Store] }
    - { name: cover, pos: [0, -300], size: [300, 300], cover: true }
)";
  }
  void TearDown() override { fs::remove_all(dir_); }

  int Run(const std::string& script) {
    engine::Settings s;
    s.Set("content", dir_.string());
    engine::ScriptRunner runner(s, (dir_ / "prefs.txt").string(), out_);
    std::istringstream in(script);
    return runner.Run(in);
  }
  std::string Out() const { return out_.str(); }

  fs::path dir_;
  std::ostringstream out_;
};

TEST_F(Runner, TapsReachControlsAndEverythingNoticeableIsPrintedInOrder) {
  EXPECT_EQ(Run("scene T\ntap /button\nexpect log \"Counter----7\"\n"), 0) << Out();
  // The whole output is compared, so this also shows that the tap's two actions ran in their
  // listed order and that an expectation that holds prints nothing.
  EXPECT_EQ(Out(), "scene: T\nlog: Counter----7\nsound: Probe@/box clip 1\n");
}

TEST_F(Runner, TapxyUsesScreenPixelsFromTheTopLeft) {
  // The button's centre is canvas (0, 100): screen (360, 540).
  EXPECT_EQ(Run("scene T\ntapxy 360 540\ntapxy 10 10\n"), 0);
  // Pixel (10, 10) is canvas (-350, 630), far outside the button, so the second tap adds no line
  // and is no error.
  EXPECT_EQ(Out(), "scene: T\nlog: Counter----7\nsound: Probe@/box clip 1\n");
}

TEST_F(Runner, PressFindsAReachableControlOrFailsWithExit2) {
  EXPECT_EQ(Run("scene T\npress Probe.Say\npress Probe.Store\n"), 2);
  EXPECT_NE(Out().find("log: Counter----7"), std::string::npos);
  EXPECT_NE(Out().find("script:3: error: no reachable control calls Probe.Store"), std::string::npos) << Out();
}

TEST_F(Runner, FailedExpectationsAreReportedAndTheRunGoesOnToExit1) {
  EXPECT_EQ(Run("scene T\nexpect Probe.Counter == 8\nexpect inactive /button\nset Probe.Counter 8\n"
                "expect Probe.Counter == 8\nexpect log \"nothing\"\n"),
            1);
  EXPECT_NE(Out().find("script:2: expected Probe.Counter == 8, got 7"), std::string::npos) << Out();
  EXPECT_NE(Out().find("script:3: expected /button inactive, got active"), std::string::npos) << Out();
  // This message comes from the last line, after two failures, which shows that neither stopped
  // the run. Nothing was tapped, so there is no log line to compare.
  EXPECT_NE(Out().find("script:6: expected log \"nothing\", got no log line"), std::string::npos) << Out();
}

TEST_F(Runner, BadLinesStopTheRunWithExit2) {
  // The error is only a part of the expected message, looked for after the position prefix.
  struct Case {
    const char* line;
    const char* error;
  } cases[] = {
      {"jump", "unknown command 'jump'"},
      {"get Nope.X", "unknown class Nope"},
      {"get Probe.Nope", "unknown variable Probe.Nope"},
      {"call Probe.Nope", "unknown handler Probe.Nope"},
      {"tap /nowhere", "no object at /nowhere"},
      {"set Probe.Counter abc", "'abc' is not a 32-bit integer"},
      {"set Probe.Counter 99999999999", "is not a 32-bit integer"},
      {"set Probe.Text plain", "takes a \"text\""},
      {"frames x", "is not a 32-bit integer"},
      {"expect log \"unterminated", "unterminated quote"},
      {"tap Probe.Other", "Probe.Other is not bound in the scene"},
  };
  for (auto& c : cases) {
    // Without this, an earlier row's error could satisfy the search for this one.
    out_.str("");
    EXPECT_EQ(Run(std::string("scene T\n") + c.line + "\n"), 2) << c.line;
    auto at = Out().find("script:2: error: ");
    ASSERT_NE(at, std::string::npos) << c.line << "\n" << Out();
    EXPECT_NE(Out().find(c.error, at), std::string::npos) << c.line << "\n" << Out();
  }
}

TEST_F(Runner, CommentLinesAreIgnoredWhateverTheyHold) {
  // A lone quote is an error in a command, as the unterminated row above shows, so comments must
  // be dropped before quotes are read.
  EXPECT_EQ(Run("# a comment with one \" quote\n   # indented\nscene T\n"), 0) << Out();
}

TEST_F(Runner, WaitRunsWholeFramesRoundedUp) {
  struct Case {
    const char* seconds;
    int frames;
  } cases[] = {{"0", 0}, {"0.00001", 1}, {"0.1", 6}, {"1.7", 102}, {"0.8", 48}, {"0.81", 49}};
  // At 60 frames a second, 0.81 s is 48.6 frames and becomes 49, while 1.7 s is exactly 102 and
  // must not gain a frame from binary rounding.
  for (auto& c : cases) {
    out_.str("");
    Probe::calls.clear();
    ASSERT_EQ(Run(std::string("scene T\nwait ") + c.seconds + "\n"), 0) << Out();
    // The Probe on the active box notes one Update in each frame, so the count is the number of
    // frames run.
    long updates = std::count(Probe::calls.begin(), Probe::calls.end(), "Update");
    EXPECT_EQ(updates, c.frames) << "wait " << c.seconds;
  }
  // This would be 2,400,000,000 frames, above the largest 32-bit integer, 2147483647, and it is
  // refused.
  EXPECT_EQ(Run("scene T\nwait 40000000\n"), 2);
}

TEST_F(Runner, ACallThatRequestsASceneThatCannotStartIsASceneError) {
  EXPECT_EQ(Run("scene T\ncall Probe.GoNowhere\nget Probe.Counter\n"), 2) << Out();
  // The error belongs to the call that asked for the scene, not to the get on the line after it.
  EXPECT_NE(Out().find("script:2: error: the requested scene could not be started"), std::string::npos) << Out();
}

TEST_F(Runner, GetSetDumpAndObjectQueries) {
  EXPECT_EQ(Run("scene T\nset Probe.Text \"two words\"\nset Probe.Flag true\nget Probe.Text\n"
                "active /hidden\npos Probe.Target\ndump\n"),
            0);
  EXPECT_NE(Out().find("Probe.Text=\"two words\"\n"), std::string::npos) << Out();
  EXPECT_NE(Out().find("active /hidden=0\n"), std::string::npos);
  // An object can be named by a controller's field: Target is bound to /button, whose position is
  // 0, 100.
  EXPECT_NE(Out().find("pos Probe.Target=0,100,0\n"), std::string::npos) << Out();
  EXPECT_NE(Out().find("Probe.Counter=7\nProbe.Text=\"two words\"\nProbe.Flag=true\n"), std::string::npos) << Out();
}

TEST_F(Runner, RestartLosesPendingWritesAndClassValuesButKeepsFlushedOnes) {
  EXPECT_EQ(Run("scene T\nset Probe.Counter 3\ncall Probe.Store\nprefs set Zeta 5\nprefs flush\n"
                "prefs set Alpha 1\nprefs\nrestart\nexpect Probe.Counter == 7\nprefs\nprefs disk\n"),
            0)
      << Out();
  // Entries are listed by key, not in the order written: Alpha was set last but comes first. It
  // was set after the flush, so the restart loses it.
  EXPECT_NE(Out().find("Alpha=1\nCounterSave=3\nZeta=5\n"), std::string::npos) << Out();
  // After the restart only what was flushed is there, twice: in memory and on disk.
  EXPECT_NE(Out().find("CounterSave=3\nZeta=5\nCounterSave=3\nZeta=5\n"), std::string::npos) << Out();
}

TEST_F(Runner, QuitEndsTheGameOnlyRestartMayFollow) {
  EXPECT_EQ(Run("scene T\ncall Probe.Quit\nrestart\nscene T\ncall Probe.Quit\ntap /button\n"), 2);
  EXPECT_NE(Out().find("quit\n"), std::string::npos);
  EXPECT_NE(Out().find("script:6: error: the game has quit"), std::string::npos) << Out();
}

}  // namespace
