// A change under way (an animation behind a screen cover, whose end gives the
// result of what its start used up) is never cut short: nothing can be tapped
// meanwhile, not even what is drawn above the cover, and what reaches the disk
// is never half of it: autosave waits, and the end of the game plays it out.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/ClassRegistry.h"
#include "platform/headless/ScriptRunner.h"
#include "tests/support/Probe.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// `go` starts the change: it stores the start at once; 2 s later the end
// stores the result and drops the cover. `menu`, drawn above the cover,
// would store a third value.
const char* kScene = R"(scene: T
root:
  children:
    - name: game
      controllers:
        - { class: Probe, fields: { Target: /cover } }
    - { name: go, pos: [0, 300], size: [200, 200], tap: [Probe.Store, { show: /cover }] }
    - name: cover
      active: false
      size: [720, 1280]
      cover: screen
      anim:
        length: 2
        events:
          - { at: 2, do: [Probe.Say, Probe.HideTarget] }
    - { name: menu, pos: [300, 600], size: [100, 80], tap: [Probe.A] }
)";

class ChangeUnderWay : public testing::Test {
 protected:
  void SetUp() override {
    engine::ClassRegistry::Instance().Add(Probe::Info());
    engine::ClassRegistry::Instance().ResetAllVars();
    Probe::calls.clear();
    dir_ = fs::path(testing::TempDir()) / ("change-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "scenes");
    std::ofstream(dir_ / "scenes" / "T.yaml") << kScene;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Run(const std::string& script, const std::string& autosave = "") {
    engine::Settings s;
    s.Set("content", dir_.string());
    if (!autosave.empty()) s.Set("autosave_seconds", autosave);
    engine::ScriptRunner runner(s, (dir_ / "prefs.txt").string(), out_);
    std::istringstream in(script);
    status_ = runner.Run(in);
    return out_.str();
  }
  std::string Disk() { return testing_support::ReadFile((dir_ / "prefs.txt").string()); }

  fs::path dir_;
  std::ostringstream out_;
  int status_ = -1;
};

TEST_F(ChangeUnderWay, AScreenCoverTakesEveryTapEvenAboveIt) {
  std::string out = Run("scene T\ntap /go\ntap /menu\nwait 2.1\ntap /menu\n");
  EXPECT_EQ(status_, 0) << out;
  EXPECT_EQ(std::count(Probe::calls.begin(), Probe::calls.end(), "A"), 1)
      << "only the tap after the change ended reached the control above the cover";
}

TEST_F(ChangeUnderWay, AutosaveWaitsForTheChangeToEnd) {
  std::string out = Run("scene T\ntap /go\nwait 1.5\nprefs disk\nwait 1\nprefs disk\n", "1");
  EXPECT_EQ(status_, 0) << out;
  // Nothing at 1.5 s although a second had passed since the write; all at 2.5 s.
  EXPECT_EQ(out, "scene: T\nlog: Counter----7\nCounterSave=7\n");
}

TEST_F(ChangeUnderWay, TheEndOfTheGamePlaysTheChangeOutBeforeSaving) {
  std::string out = Run("scene T\ntap /go\nwait 0.5\n");
  EXPECT_EQ(status_, 0) << out;
  EXPECT_NE(out.find("log: Counter----7"), std::string::npos) << "the change's end ran before the process ended\n" << out;
  EXPECT_NE(Disk().find("CounterSave=7"), std::string::npos) << Disk();
}

}  // namespace
