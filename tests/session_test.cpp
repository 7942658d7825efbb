// The session: the process's life for every front end. The "ads" setting
// picks the services, a restart loses what was not saved and makes a new
// engine current, a banner from before a restart is gone after it, and a
// failed save at the end is reported once, in one wording; every save that
// wrote the file is told to the front end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Ads.h"
#include "platform/PrefsStore.h"
#include "platform/ads/AdNetwork.h"
#include "platform/core/ClassRegistry.h"
#include "platform/session/Session.h"
#include "platform/session/Transcript.h"
#include "tests/support/Probe.h"

namespace fs = std::filesystem;

namespace {

struct Heard : engine::Observer {
  std::vector<std::string> ads, warnings;
  void OnAds(const std::string& l) override { ads.push_back(l); }
  void OnWarning(const std::string& l) override { warnings.push_back(l); }
};

engine::Settings Ads(const char* on) {
  engine::Settings s;
  s.Set("preload", "false");
  s.Set("ads", on);
  return s;
}

void RunFrames(engine::Session& s, int n) {
  for (int i = 0; i < n; ++i) s.Frame({}, engine::kFrameStep);
}

struct SessionTest : testing::Test {
  void SetUp() override {
    engine::ClassRegistry::Instance().Add(Probe::Info());
    dir = fs::temp_directory_path() / ("session_test_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  Heard heard;
};

// With ads off a banner is made and never loads; the services say what the
// test network says with ads off, as late as it would.
TEST_F(SessionTest, TheAdsSettingPicksTheServices) {
  struct Case {
    const char* ads;
    bool network, supported;
    std::vector<std::string> lines;
    int loaded, failed;
  };
  static int loaded = 0, failed = 0;
  for (const Case& c : {Case{"on", true, true, {"banner created", "banner shown"}, 1, 0},
                        Case{"off", false, false, {"banner created"}, 0, 1}}) {
    loaded = failed = 0;
    heard.ads.clear();
    engine::Session session(Ads(c.ads), "", heard, 0);
    EXPECT_EQ(session.testAds() != nullptr, c.network) << c.ads;
    EXPECT_EQ(Advertisement::isSupported(), c.supported) << c.ads;
    BannerView banner("unit", AdSize{720, 100}, AdPosition::Bottom);
    banner.OnBannerAdLoaded([] { ++loaded; });
    banner.OnBannerAdLoadFailed([](const std::string& why) {
      ++failed;
      EXPECT_EQ(why, "test network has no banner");
    });
    banner.Show();
    banner.LoadAd(AdRequest{});
    RunFrames(session, 5);
    EXPECT_EQ(loaded + failed, 0) << c.ads << ": answered before 0.1 s";
    RunFrames(session, 2);
    EXPECT_EQ(loaded, c.loaded) << c.ads;
    EXPECT_EQ(failed, c.failed) << c.ads;
    EXPECT_EQ(heard.ads, c.lines) << c.ads;
    banner.Destroy();
  }
}

TEST_F(SessionTest, ARestartLosesUnsavedWritesAndMakesANewEngineCurrent) {
  const std::string path = (dir / "prefs.txt").string();
  engine::Session session(Ads("on"), path, heard, 0);
  PrefsStore::SetInt("Kept", 1);
  ASSERT_EQ(session.FlushNow(), "");
  PrefsStore::SetInt("Lost", 2);
  Probe::Counter = 99;
  session.Restart();
  EXPECT_EQ(engine::Engine::Current(), session.engine());
  EXPECT_NE(session.engine(), nullptr);
  EXPECT_EQ(PrefsStore::GetInt("Kept"), 1);
  EXPECT_FALSE(PrefsStore::HasKey("Lost")) << "never written, so never read back";
  EXPECT_EQ(Probe::Counter, 7) << "the registry is back at its initial values";
}

TEST_F(SessionTest, ABannerFromBeforeARestartIsUnknownAfterIt) {
  engine::Session session(Ads("on"), "", heard, 0);
  BannerView old("unit", AdSize{720, 100}, AdPosition::Bottom);
  session.Restart();
  BannerView fresh("unit", AdSize{720, 100}, AdPosition::Bottom);
  heard.ads.clear();
  old.LoadAd(AdRequest{});
  old.Show();
  RunFrames(session, 10);
  EXPECT_TRUE(heard.ads.empty()) << heard.ads.front();
  EXPECT_FALSE(session.testAds()->BannerOnScreen());
  old.Destroy();
  EXPECT_TRUE(heard.ads.empty()) << "the new network's banner stays";
  fresh.Destroy();
  EXPECT_EQ(heard.ads, std::vector<std::string>{"banner destroyed"});
}

TEST_F(SessionTest, AFailedSaveAtTheEndIsReportedOnceInOneWording) {
  std::ofstream(dir / "blocked") << "a file where the folder should be";
  engine::Session session(Ads("off"), (dir / "blocked" / "prefs.txt").string(), heard, 0);
  PrefsStore::SetInt("A", 1);
  session.ShutDown();
  session.ShutDown();  // nothing new: nothing said again
  ASSERT_EQ(heard.warnings.size(), 1u);
  EXPECT_EQ(heard.warnings[0].rfind("escape-room: warning: saving progress failed: ", 0), 0u) << heard.warnings[0];
  EXPECT_FALSE(session.saveError().empty()) << "the notice area has it to show";
}

TEST_F(SessionTest, AnAutosaveThatFailsIsReportedThroughTheObserver) {
  std::ofstream(dir / "blocked") << "a file where the folder should be";
  engine::Session session(Ads("off"), (dir / "blocked" / "prefs.txt").string(), heard, 1);
  PrefsStore::SetInt("A", 1);
  session.Tick(0);
  EXPECT_EQ(session.NextWake(), 1.0);
  session.Tick(1);
  ASSERT_EQ(heard.warnings.size(), 1u);
  EXPECT_EQ(heard.warnings[0].rfind("escape-room: warning: saving progress failed: ", 0), 0u) << heard.warnings[0];
}

// A text marked "{saved}" says what the last save did: saved while saving
// works, not saved from the failed flush on, saved again after one succeeds.
TEST(SaveState, TheSavedTextSaysWhatTheLastSaveDid) {
  const fs::path dir = fs::temp_directory_path() / ("session-saved-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "blocked") << "a file where the folder should be";
  Heard heard;
  engine::Session session(Ads("off"), (dir / "blocked" / "prefs.txt").string(), heard, 0);
  ASSERT_EQ(session.engine()->LoadSceneText(
                "scene: T\nroot:\n  children:\n"
                "    - { name: menu, size: [520, 50], draw: { shape: text, text: \"{saved}\" } }\n"
                "    - { name: quit, size: [520, 50], draw: { shape: text, text: \"Quit the game? {saved}\" } }\n",
                "T.yaml"),
            std::vector<std::string>{});
  engine::Scene& scene = *session.engine()->scene();
  auto texts = [&] {
    return std::vector<std::string>{scene.Find("/menu")->extra->text, scene.Find("/quit")->extra->text};
  };
  EXPECT_EQ(texts(), (std::vector<std::string>{"Your progress is saved.", "Quit the game? Your progress is saved."}));
  session.store().Set("A", 1);
  EXPECT_NE(session.FlushNow(), "");
  EXPECT_EQ(texts(), (std::vector<std::string>{"Your progress could not be saved.",
                                               "Quit the game? Your progress could not be saved."}))
      << "at once, with no frame between";
  RunFrames(session, 2);
  EXPECT_EQ(texts()[0], "Your progress could not be saved.");
  fs::remove(dir / "blocked");
  EXPECT_EQ(session.FlushNow(), "");
  EXPECT_EQ(texts(), (std::vector<std::string>{"Your progress is saved.", "Quit the game? Your progress is saved."}));
  fs::remove_all(dir);
}

// A store another game plays gets no engine: nothing can run or write.
TEST(Refusal, ARefusedStoreGetsNoEngine) {
  const fs::path dir = fs::temp_directory_path() / ("session-refused-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  engine::FilePrefsStore first((dir / "prefs.txt").string());
  ASSERT_EQ(first.Open(), "");
  Heard heard;
  engine::Session second(Ads("off"), (dir / "prefs.txt").string(), heard, 1);
  EXPECT_TRUE(second.refused());
  EXPECT_EQ(second.engine(), nullptr);
  EXPECT_EQ(heard.warnings, std::vector<std::string>{"escape-room: " + second.opened()});
  second.Tick(5);
  second.ShutDown();
  EXPECT_FALSE(fs::exists(dir / "prefs.txt"));
  fs::remove_all(dir);
}

// On the terminal every warning carries the program's name; a content
// error keeps its FILE:LINE at the start.
TEST(TranscriptTest, WarningsOnStandardErrorCarryTheProgramsName) {
  std::ostringstream out, err;
  std::streambuf* saved = std::cerr.rdbuf(err.rdbuf());
  engine::Transcript t(out);
  t.OnWarning("warning: Invoke(\"X\") on A@/b: A has no such handler");
  t.OnWarning("escape-room: warning: saving progress failed: full");
  t.OnWarning("scenes/T.yaml:3: error: unknown key 'x'");
  std::cerr.rdbuf(saved);
  EXPECT_EQ(err.str(),
            "escape-room: warning: Invoke(\"X\") on A@/b: A has no such handler\n"
            "escape-room: warning: saving progress failed: full\n"
            "scenes/T.yaml:3: error: unknown key 'x'\n");
  EXPECT_EQ(out.str(), "");
}

// Whoever flushes (the game, autosave, the front end, the shut-down), the
// front end hears each write of the file, and only those; the hook
// outlives a restart.
TEST_F(SessionTest, EveryFlushThatWritesTheFileIsToldAcrossRestarts) {
  engine::Session session(Ads("off"), (dir / "prefs.txt").string(), heard, 1);
  int saved = 0;
  session.SetOnSaved([&] { ++saved; });
  PrefsStore::SetInt("A", 1);
  PrefsStore::Save();
  EXPECT_EQ(saved, 1) << "the game's own flush";
  PrefsStore::SetInt("A", 2);
  session.Tick(0);
  session.Tick(1);
  EXPECT_EQ(saved, 2) << "autosave";
  PrefsStore::SetInt("A", 3);
  ASSERT_EQ(session.FlushNow(), "");
  EXPECT_EQ(saved, 3);
  session.Restart();
  PrefsStore::SetInt("A", 4);
  session.ShutDown();
  EXPECT_EQ(saved, 4) << "after a restart, at the shut-down";

  std::ofstream(dir / "blocked") << "a file where the folder should be";
  engine::Session failing(Ads("off"), (dir / "blocked" / "prefs.txt").string(), heard, 0);
  int failedSaves = 0;
  failing.SetOnSaved([&] { ++failedSaves; });
  PrefsStore::SetInt("A", 1);
  EXPECT_NE(failing.FlushNow(), "");
  EXPECT_EQ(failedSaves, 0) << "nothing was written";
}

}  // namespace
