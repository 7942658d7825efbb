// The Back key: the quit question on Android, and on the desktop the press
// of the topmost back control, else the menu.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Scripts/ItemScript.h"
#include "Scripts/MenuScript.h"
#include "Scripts/QuitingScript.h"
#include "platform/ads/AdNetwork.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Settings.h"
#include "tests/support/Probe.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::TestGame;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// The process id keeps parallel runs apart, and a leftover file is deleted here. Call it once per
// test: a second call with the same name would delete what the first game saved.
std::string TempPrefs(const std::string& name) {
  fs::path p = fs::path(::testing::TempDir()) / ("quit-" + std::to_string(::getpid()) + "-" + name);
  fs::remove(p);
  return p.string();
}

engine::Settings On(const char* platform) {
  engine::Settings s;
  s.Set("content", ESCAPE_CONTENT_DIR);
  s.Set("preload", "false");
  s.Set("platform", platform);
  return s;
}

// Back is down for one frame of a sixtieth of a second, sent in as engine input rather than by
// calling a handler.
void Back(TestGame& game) {
  engine::FrameInput in;
  in.back = true;
  game.engine->Frame(in, 1.0f / 60.0f);
}

TEST(Quit, BackOnAndroidAsksAndAsksAgainElsewhereNothing) {
  testing_support::ResetRegistry();
  // Android goes first: MenuNo is a class-level counter, reset once before the loop, and the
  // desktop pass opens the menu.
  for (const char* platform : {"android", "desktop"}) {
    TestGame game("", On(platform));
    game.LoadShipped("Maine01");
    game.Frames(30);
    auto& quit = game.Get<QuitingScript>();
    Back(game);
    bool android = std::string(platform) == "android";
    EXPECT_EQ(quit.QuitPanel.activeSelf(), android) << platform;
    // A second press must not toggle the panel: on Android it stays open, on the desktop it stays
    // shut.
    Back(game);
    EXPECT_EQ(quit.QuitPanel.activeSelf(), android) << platform;
    EXPECT_EQ(game.seen.quits, 0);
    if (android) {
      EXPECT_EQ(MenuScript::MenuNo, 0) << "on Android Back does not open the menu";
      quit.OnClickNoB();
      EXPECT_FALSE(quit.QuitPanel.activeSelf());
    }
  }
}

TEST(Quit, TheAnswerSavesASelectedItemAsTwoAndTheNextStartShowsItHeld) {
  std::string path = TempPrefs("answer");
  {
    TestGame game(path, On("android"));
    game.LoadShipped("Maine01");
    game.Frames(30);
    // Set after the load, because the restore would turn a 2 into a 1.
    ItemScript::BlueAmiToru = 2;
    Back(game);
    game.Tap("/menu/quit/card/yes");
    EXPECT_EQ(game.seen.quits, 1);
    // Reads the file itself, so a value still waiting in memory would not pass.
    auto disk = game.prefs.ReadDisk();
    ASSERT_TRUE(disk.has_value());
    EXPECT_EQ(disk->at("BlueAmiToruSave"), 2) << "flushed before the end";
  }
  // Clears the counters as a new process would, so the 1 below has to come from the stored 2.
  testing_support::ResetRegistry();
  TestGame next(path, On("android"));
  next.LoadShipped("Maine01");
  EXPECT_EQ(ItemScript::BlueAmiToru, 1) << "held, not selected";
}

// Two back controls, the one on top partly under a cover, and a plain control.
const char* kBackScene = R"(
scene: Back
root:
  children:
    - name: probe
      controllers: [ { class: Probe } ]
    - { name: low, pos: [0, 300], size: [200, 100], back: true, tap: [Probe.A] }
    - { name: high, pos: [0, -300], size: [200, 100], back: true, tap: [Probe.B] }
    - { name: plain, pos: [200, 0], size: [100, 100], tap: [Probe.Load] }
    - { name: cover, pos: [0, -300], size: [720, 200], cover: true, active: false }
)";

// With both reachable, high wins and records B; covering or hiding high passes the press on to
// low, which records A. With high covered and low hidden nothing is called, not even the tap of
// plain, which is in reach but is no back control.
TEST(DesktopBack, PressesTheTopmostUncoveredBackControlThroughTheTapPath) {
  testing_support::ResetRegistry();
  engine::ClassRegistry::Instance().Add(Probe::Info());
  struct Case {
    const char* name;
    bool coverHigh, hideLow, hideHigh;
    Lines calls;
  };
  for (const Case& c : std::vector<Case>{{"topmost", false, false, false, {"B"}},
                                         {"covered_is_skipped", true, false, false, {"A"}},
                                         {"hidden_is_skipped", false, false, true, {"A"}},
                                         {"none_reachable", true, true, false, {}}}) {
    TestGame game("", On("desktop"));
    game.Load(kBackScene);
    game.Node("/cover").active = c.coverHigh;
    game.Node("/low").active = !c.hideLow;
    game.Node("/high").active = !c.hideHigh;
    // The list is shared by all games in the process, so it is emptied after the load to leave
    // what the press causes.
    Probe::calls.clear();
    Back(game);
    Lines calls;
    // Update and Start come from the engine's own running and not from a tap, so they are dropped
    // before the comparison.
    for (auto& call : Probe::calls)
      if (call != "Update" && call != "Start") calls.push_back(call);
    EXPECT_EQ(calls, c.calls) << c.name;
  }
}

TEST(DesktopBack, AndroidBackPressesNoBackControl) {
  testing_support::ResetRegistry();
  engine::ClassRegistry::Instance().Add(Probe::Info());
  TestGame game("", On("android"));
  game.Load(kBackScene);
  Probe::calls.clear();
  Back(game);
  for (auto& call : Probe::calls) EXPECT_TRUE(call == "Update") << call;
}

TEST(DesktopBack, WithNothingToCloseItOpensAndClosesTheMenu) {
  testing_support::ResetRegistry();
  TestGame game("", On("desktop"));
  game.LoadShipped("Maine01");
  game.Frames(30);
  Back(game);
  EXPECT_EQ(MenuScript::MenuNo, 1);
  // These frames let the opening animation and its cover finish; otherwise the next Back would be
  // held, as the last one below is.
  game.Frames(20);
  EXPECT_TRUE(game.Get<MenuScript>().MenuPanePict.activeSelf());
  Back(game);  // the panel's close is a back control
  EXPECT_EQ(MenuScript::MenuNo, 0);
  game.Frames(20);
  EXPECT_TRUE(game.Get<MenuScript>().Menuicon.activeSelf());
  // Reopens the menu. The next press follows with no frames between, so the counter stays 1; had
  // it reached the panel's close, it would be 0.
  Back(game);
  Back(game);  // under the opening animation's cover: held
  EXPECT_EQ(MenuScript::MenuNo, 1);
  EXPECT_TRUE(game.Get<MenuScript>().CaverObject02.activeSelf());
}

TEST(DesktopBack, APlayingVideoTakesBackAndIsSkipped) {
  testing_support::ResetRegistry();
  TestGame game("", On("desktop"));
  game.LoadShipped("Maine01");
  game.Frames(30);
  game.Get<MenuScript>().HintYesButton();
  game.Frames(2);
  // The streamed TakeLogs runs just when the check fails, so on success the logs are still there
  // for the search below.
  ASSERT_TRUE(game.testAds()->VideoPlaying()) << testing::PrintToString(game.TakeLogs());
  Back(game);
  EXPECT_FALSE(game.testAds()->VideoPlaying());
  Lines logs = game.TakeLogs();
  EXPECT_NE(std::find(logs.begin(), logs.end(), "OnAdShowComplete: [SKIPPED]: rewardedVideo"), logs.end());
}

}  // namespace
