// The title and ending handlers: the reveal, the title's panels, the web
// pages, quitting from the title and erasing the stored game.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Scripts/AdmobScript.h"
#include "Scripts/BlueScript.h"
#include "Scripts/Controllers.h"
#include "Scripts/EndScript.h"
#include "Scripts/GreenScript.h"
#include "Scripts/HamonScript.h"
#include "Scripts/MainScript.h"
#include "Scripts/RewardedAdsScript.h"
#include "platform/core/Settings.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::TestGame;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// Drives EndScript on a small inline scene whose fields point at plain named nodes, then checks
// which nodes are shown, the class-level counters, and the sounds, logs, scenes, addresses and
// quits that TestGame gathers. Handlers are called directly, not through taps. The counters are
// static and outlive a game, so the End fixture resets the registry before it loads. Tests that
// look at the stored game pass a path from TempPrefs, which carries the process id and is cleared
// of any old file, and then compare memory with what ReadDisk returns.
std::string TempPrefs(const std::string& name) {
  fs::path p = fs::path(::testing::TempDir()) / ("end-" + std::to_string(::getpid()) + "-" + name);
  fs::remove(p);
  return p.string();
}

// The five target nodes start hidden, so one that is found active was shown by the handler under
// test. The order of the clips matters, since the recorded sounds name them by index: click is 0,
// chime 1, fanfare 2.
const char* kScene = R"(
scene: End
root:
  children:
    - { name: one, active: false }
    - { name: two, active: false }
    - { name: three, active: false }
    - { name: panel, active: false }
    - { name: again, active: false }
    - name: ctl
      controllers:
        - class: EndScript
          fields: { EndItem01: /one, EndItem02: /two, EndItem03: /three, OpenItem01: /panel, OpenItem02: /again }
          clips: [click, chime, fanfare]
)";

struct End : TestGame {
  explicit End(std::string path = "") : TestGame(std::move(path)) {
    testing_support::ResetRegistry();
    Load(kScene);
    // Drops whatever loading logged, so that a test compares only the lines its own calls produce.
    TakeLogs();
  }
  EndScript& ctl() { return Get<EndScript>(); }
};

TEST(Ending, DetekuruShowsTheTitleFirstAndTheRestOnItsFourthRun) {
  End game;
  std::vector<std::pair<bool, bool>> shown;
  // Five runs go one past the fourth, to show that the counter stops there: the last log line
  // repeats 4 and /two stays shown.
  for (int i = 0; i < 5; ++i) {
    game.ctl().Detekuru();
    shown.emplace_back(game.Active("/one"), game.Active("/two"));
    if (i == 0) game.Node("/one").active = false;  // a later run does not show it again
  }
  EXPECT_EQ(game.TakeLogs(), (Lines{"MojiDeru----1", "MojiDeru----2", "MojiDeru----3", "MojiDeru----4", "MojiDeru----4"}));
  EXPECT_EQ(shown, (std::vector<std::pair<bool, bool>>{{true, false}, {false, false}, {false, false}, {false, true}, {false, true}}));
  EXPECT_EQ(EndScript::DeruTori, 1);
  EXPECT_EQ(EndScript::MojiDeru, 4);
}

TEST(Ending, TheSequenceHandlersAndTheirClips) {
  End game;
  game.ctl().EndWhiteTrue();
  EXPECT_TRUE(game.Active("/one"));
  // No handler has shown /two so far. Without setting it by hand, the check that EndWhiteFalse
  // hides it would pass even if the handler did nothing.
  game.Node("/two").active = true;
  game.ctl().EndWhiteFalse();
  EXPECT_FALSE(game.Active("/one"));
  EXPECT_FALSE(game.Active("/two"));
  EXPECT_TRUE(game.Active("/three"));
  game.Node("/two").active = true;
  game.ctl().MojiNomi();
  EXPECT_TRUE(game.Active("/one"));
  EXPECT_FALSE(game.Active("/two"));
  game.ctl().OctpasFalse();
  EXPECT_FALSE(game.Active("/one"));
  game.ctl().OctpasDeru();
  EXPECT_TRUE(game.Active("/one"));
  game.ctl().EndAniOto01();
  game.ctl().EndAniOto02();
  game.ctl().EndAniOto03();
  EXPECT_EQ(game.seen.sounds, (Lines{"EndScript@/ctl clip 0", "EndScript@/ctl clip 1", "EndScript@/ctl clip 2"}));
}

// OpenOrClose picks what OpenButton does: at 0 it shows the panel with a sound and moves to 1, at
// 1 it shows /again silently. CloseButton puts it back to 0.
TEST(Title, OpenTwiceShowsThePointerWithoutASoundAndCloseStartsOver) {
  End game;
  game.ctl().OpenButton();
  EXPECT_TRUE(game.Active("/panel"));
  EXPECT_EQ(EndScript::OpenOrClose, 1);
  EXPECT_EQ(game.seen.sounds.size(), 1u);
  game.ctl().OpenButton();
  EXPECT_TRUE(game.Active("/again"));
  EXPECT_EQ(game.seen.sounds.size(), 1u);
  game.ctl().CloseButton();
  EXPECT_FALSE(game.Active("/panel"));
  EXPECT_EQ(EndScript::OpenOrClose, 0);
  game.ctl().OpenButton();
  EXPECT_TRUE(game.Active("/panel"));
  // Two sounds for three presses of OpenButton and one of CloseButton: the first opening and the
  // reopening.
  EXPECT_EQ(game.seen.sounds, (Lines{"EndScript@/ctl clip 0", "EndScript@/ctl clip 0"}));
  // A value that is neither 0 nor 1 matches no step, so the panel stays hidden.
  EndScript::OpenOrClose = 5;
  game.Node("/panel").active = false;
  game.ctl().OpenButton();
  EXPECT_FALSE(game.Active("/panel"));
}

TEST(Title, ConfirmationsOpenAndClose) {
  End game;
  using H = void (EndScript::*)();
  // Each handler starts from the opposite state, so the result is its own and not left over from
  // the one before.
  for (H open : {&EndScript::OpenPanelButton, &EndScript::ClearButton, &EndScript::LoadingImage}) {
    game.Node("/panel").active = false;
    (game.ctl().*open)();
    EXPECT_TRUE(game.Active("/panel"));
  }
  for (H close : {&EndScript::NoButton, &EndScript::ClearNoButton}) {
    game.Node("/panel").active = true;
    (game.ctl().*close)();
    EXPECT_FALSE(game.Active("/panel"));
  }
}

TEST(Title, StartLoadsTheGameAndQuitEndsWithoutSaving) {
  std::string path = TempPrefs("quit");
  End game(path);
  game.ctl().NextScene();
  // The scene change takes effect at the end of a frame, so one frame has to pass before it is
  // recorded.
  game.Frames(1);
  ASSERT_FALSE(game.seen.scenes.empty());
  EXPECT_EQ(game.seen.scenes.back(), "Maine01");
  // NextScene replaced the test scene, so it is loaded again to have its EndScript back before
  // quitting.
  game.Load(kScene);
  game.prefs.Set("HasamiToruSave", 1);
  game.ctl().QuitYesButton();
  game.Frames(1);
  EXPECT_EQ(game.seen.quits, 1);
  // The entry set above lives only in memory. TempPrefs removed any older file, so a file found
  // here could only have been written by this run.
  EXPECT_FALSE(fs::exists(path)) << "nothing is flushed on the way out";
}

TEST(Pages, TheReviewAndPrivacyPagesComeFromTheSettings) {
  struct Case {
    const char* package;
    const char* privacy;
    Lines urls;
  };
  const std::vector<Case> cases = {
      {"com.example.escaperoom", "https://example.com/privacy",
       {"https://store.example/store/apps/details?id=com.example.escaperoom", "https://example.com/privacy"}},
      // A package setting cannot add to the address; a page that is not https is not opened.
      {"a&b=c d", "http://example.com/privacy", {"https://store.example/store/apps/details?id=a%26b%3Dc%20d"}},
  };
  for (const Case& c : cases) {
    // Each case needs its own settings, which End does not take, so it builds a TestGame directly
    // and starts with an empty list of addresses.
    engine::Settings s;
    s.Set("content", ESCAPE_CONTENT_DIR);
    s.Set("store_page", "https://store.example/store/apps/details");
    s.Set("package_id", c.package);
    s.Set("privacy_page", c.privacy);
    TestGame game("", s);
    game.Load(kScene);
    game.Get<EndScript>().QuillionReviewButton();
    game.Get<EndScript>().PrivacyButton();
    EXPECT_EQ(game.seen.urls, c.urls) << c.package;
  }
}

// Every class-level variable of the eight game classes, by name.
std::vector<std::string> EightClasses() {
  // The names must match ClassInfo::name exactly. A registered class that is not listed, such as
  // HamonScript, is expected to keep its values.
  return {"MainScript", "YellowScript", "BlueScript", "RedScript", "GreenScript", "EndScript", "MenuScript", "ItemScript"};
}

TEST(Erase, AllClearEmptiesTheStoreResetsTheEightClassesAndFlushes) {
  std::string path = TempPrefs("erase");
  End game(path);
  for (const char* key : {"HasamiToruSave", "HintoMitaSave", "RedKaidanOwariSave", "Other"}) game.prefs.Set(key, 3);
  // Writes the four entries out first, so that an empty file later proves the erase was written
  // and not that nothing had ever been stored.
  ASSERT_EQ(game.prefs.Flush(), "");
  // Every counter and text of every class away from its initial value.
  for (const ClassInfo* c : ControllerClasses())
    for (const VarInfo& v : c->vars) {
      // The address carries no type, so the cast has to follow the kind. Opaque variables match
      // none of these lines and are skipped again in the check below.
      if (v.kind == VarKind::Int) *static_cast<std::int32_t*>(v.address) = 7;
      if (v.kind == VarKind::Text) *static_cast<std::string*>(v.address) = "changed";
      if (v.kind == VarKind::Bool) *static_cast<bool*>(v.address) = true;
    }

  game.ctl().ClearYesButton();

  EXPECT_FALSE(game.Active("/panel"));
  auto disk = game.prefs.ReadDisk();
  ASSERT_TRUE(disk.has_value());
  EXPECT_TRUE(disk->empty()) << "the erase reaches the file";
  EXPECT_TRUE(game.prefs.Entries().empty());
  for (const ClassInfo* c : ControllerClasses()) {
    bool erased = false;
    for (auto& n : EightClasses()) erased = erased || n == c->name;
    for (const VarInfo& v : c->vars) {
      std::string name = c->name + "." + v.name;
      // These two variables keep their values through the erase even when their class is one of
      // the eight.
      bool answer = v.name == "TontontonAnser" || v.name == "HanmerHasiraAnser";
      if (v.kind == VarKind::Opaque) continue;
      std::string disturbed = v.kind == VarKind::Int ? "7" : v.kind == VarKind::Text ? "\"changed\"" : "true";
      // MainScript.Basho goes back to 1, where the other counters go back to 0.
      std::string initial = v.kind == VarKind::Text ? "\"\"" : name == "MainScript.Basho" ? "1" : "0";
      if (!erased || answer) EXPECT_EQ(v.ToString(), disturbed) << name << " is left alone";
      else EXPECT_EQ(v.ToString(), initial) << name;
    }
  }
  EXPECT_EQ(HamonScript::OnOffHamon, 7);
}

TEST(Erase, ReturningHomeFromTheEndingShowsItsPictureAndErases) {
  std::string path = TempPrefs("rehome");
  End game(path);
  game.prefs.Set("HasamiToruSave", 1);
  // Moves the counters off their starting values, so that finding them reset is the work of
  // ReHomeButton.
  EndScript::DeruTori = 1;
  EndScript::MojiDeru = 4;
  MainScript::Basho = 21;
  game.ctl().ReHomeButton();
  EXPECT_TRUE(game.Active("/one"));
  EXPECT_EQ(EndScript::DeruTori, 0);
  EXPECT_EQ(EndScript::MojiDeru, 0);
  EXPECT_EQ(MainScript::Basho, 1);
  // The test never calls Flush, so whatever reaches the file is written by the handler.
  auto disk = game.prefs.ReadDisk();
  ASSERT_TRUE(disk.has_value());
  EXPECT_TRUE(disk->empty());
}

}  // namespace
