// Autosave: pending writes reach the disk a quiet period after the last
// write and at every scene load, on the runner's clock; off unless set.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/ClassRegistry.h"
#include "platform/headless/ScriptRunner.h"
#include "tests/support/Probe.h"

namespace fs = std::filesystem;

namespace {

class Autosave : public testing::Test {
 protected:
  void SetUp() override {
    engine::ClassRegistry::Instance().Add(Probe::Info());
    dir_ = fs::path(testing::TempDir()) / ("autosave-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "scenes");
    std::ofstream(dir_ / "scenes" / "T.yaml") << "scene: T\nroot:\n  children:\n    - { name: box }\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the script; `disk` lines print what the file holds at that moment.
  std::string Run(const std::string& script, const std::string& seconds, fs::path prefs = {}) {
    engine::Settings s;
    s.Set("content", dir_.string());
    if (!seconds.empty()) s.Set("autosave_seconds", seconds);
    if (prefs.empty()) prefs = dir_ / "prefs.txt";
    runner_ = std::make_unique<engine::ScriptRunner>(s, prefs.string(), out_);
    std::istringstream in(script);
    status_ = runner_->Run(in);
    return out_.str();
  }

  fs::path dir_;
  std::ostringstream out_;
  std::unique_ptr<engine::ScriptRunner> runner_;
  int status_ = -1;
};

TEST_F(Autosave, OffByDefaultInTheRunner) {
  std::string out = Run("scene T\nprefs set A 1\nwait 5\nprefs disk\nscene T\nprefs disk\n", "");
  EXPECT_EQ(status_, 0) << out;
  EXPECT_EQ(out, "scene: T\nscene: T\n") << "only the game's own flushes write the file";
  EXPECT_EQ(runner_->autosave().flushes(), 0);
}

TEST_F(Autosave, OneFlushPerQuietPeriodAfterTheLastWrite) {
  const std::string script =
      "scene T\n"
      "prefs set A 1\nwait 0.5\nprefs set A 2\nwait 0.5\nprefs set B 3\n"  // each write restarts the period
      "wait 0.95\nprefs disk\n"
      "wait 0.1\nprefs disk\n"
      "wait 3\n";
  std::string out = Run(script, "1");
  EXPECT_EQ(status_, 0) << out;
  EXPECT_EQ(out, "scene: T\nA=2\nB=3\n");
  EXPECT_EQ(runner_->autosave().flushes(), 1);
}

TEST_F(Autosave, EverySceneLoadFlushes) {
  std::string out = Run("scene T\nprefs set A 1\nscene T\nprefs disk\nscene T\n", "30");
  EXPECT_EQ(status_, 0) << out;
  EXPECT_EQ(out, "scene: T\nscene: T\nA=1\nscene: T\n");
  EXPECT_EQ(runner_->autosave().flushes(), 1) << "nothing was pending at the last load";
}

// A failed flush is retried at the next write, not every frame, and what is
// on disk is never lost.
TEST_F(Autosave, AFailedFlushIsRetriedAtTheNextWrite) {
  std::ofstream(dir_ / "blocked") << "a file where the folder should be";
  const fs::path prefs = dir_ / "blocked" / "prefs.txt";
  engine::Settings s;
  s.Set("content", dir_.string());
  s.Set("autosave_seconds", "1");
  engine::ScriptRunner runner(s, prefs.string(), out_);
  std::string errorSeen;
  // Once the first flush has failed, the cause goes away.
  runner.SetFrameDriver([&](engine::Engine& e, const engine::FrameInput& in) {
    e.Frame(in, 1.0f / 60.0f);
    if (runner.autosave().flushes() == 1 && fs::is_regular_file(dir_ / "blocked")) {
      errorSeen = runner.prefs().flushError();
      fs::remove(dir_ / "blocked");
    }
  });
  std::istringstream in(
      "scene T\nprefs set A 1\nwait 1.1\n"
      "wait 3\nprefs disk\n"  // nothing written: no write came since the failure
      "prefs set B 2\nwait 1.1\nprefs disk\n");
  EXPECT_EQ(runner.Run(in), 0) << out_.str();
  EXPECT_NE(errorSeen.find("Not a directory"), std::string::npos) << errorSeen;
  EXPECT_EQ(out_.str(), "scene: T\nA=1\nB=2\n");
  EXPECT_EQ(runner.autosave().flushes(), 2);
  EXPECT_EQ(runner.prefs().flushError(), "");
}

}  // namespace
