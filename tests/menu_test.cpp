// The menu on the shipped game scene: the hint ladder, unlocking a page with
// or without a video, the menu's two animations and their cover, and the
// return to the title.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Scripts/AdmobScript.h"
#include "Scripts/BlueScript.h"
#include "Scripts/EndScript.h"
#include "Scripts/GreenScript.h"
#include "Scripts/ItemScript.h"
#include "Scripts/MainScript.h"
#include "Scripts/MenuScript.h"
#include "Scripts/RedScript.h"
#include "Scripts/RewardedAdsScript.h"
#include "Scripts/YellowScript.h"
#include "platform/ads/AdNetwork.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::TestGame;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// The process id keeps test processes that run side by side from sharing a file, and the name
// keeps the games within one process apart. Removing a leftover file makes every game start
// without saved progress; removing one that does not exist is no error.
std::string TempPrefs(const std::string& name) {
  fs::path p = fs::path(::testing::TempDir()) / ("menu-" + std::to_string(::getpid()) + "-" + name);
  fs::remove(p);
  return p.string();
}

// Matches whole lines only, so "HasamiDeKitta.0" is not found inside a longer line.
bool Contains(const Lines& lines, const std::string& line) {
  for (auto& l : lines)
    if (l == line) return true;
  return false;
}

// The game scene with its services answered (the video loaded).
struct Game : TestGame {
  // The old settings file is gone before the base opens it, because TempPrefs runs first as the
  // base's argument. Thirty frames give the services time to answer, and the logs are then dropped
  // so that a test sees only the lines its own actions cause.
  explicit Game(const std::string& prefsName) : TestGame(TempPrefs(prefsName)) {
    testing_support::ResetRegistry();
    LoadShipped("Maine01");
    Frames(30);
    TakeLogs();
  }
  MenuScript& menu() { return Get<MenuScript>(); }
  // Reads the file itself, not the values in memory, so a write that was never flushed shows up. A
  // missing file or key gives -1, which tells "never stored" from a stored 0.
  std::int32_t Disk(const std::string& key) {
    auto disk = prefs.ReadDisk();
    if (!disk || !disk->count(key)) return -1;
    return disk->at(key);
  }
  // The page of step n (12 the last page) is the only page shown.
  void ExpectOnlyPage(int n) {
    // All twelve pages are checked, so a page left over from an earlier hint fails too. Page n
    // sits at index n - 1. HintObject00 must be shown along with whichever page is up.
    MenuScript& m = menu();
    SceneObject* pages[] = {&m.HintObject01, &m.HintObject02, &m.HintObject03, &m.HintObject04,
                            &m.HintObject05, &m.HintObject06, &m.HintObject07, &m.HintObject08,
                            &m.HintObject09, &m.HintObject10, &m.HintObject11, &m.HintObject12};
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(pages[i - 1]->activeSelf(), i == n) << "page " << i;
    EXPECT_TRUE(m.HintObject00.activeSelf());
  }
};

// Every step up to (not including) `step` done; step 12 means all done.
void ReachStep(int step) {
  // The counters in the order of the steps, entry 0 being step 1. A new step must be put at its
  // place here, since ReachStep marks everything before an index as done.
  std::int32_t* done[] = {&MainScript::HasamiDeKitta,   &RedScript::RedKaidanOwari,       &BlueScript::OnOff864Owari,
                          &ItemScript::HitodeToru,      &YellowScript::YellowPaneOwari,   &MainScript::GeenKazaOwari,
                          &ItemScript::TanaTukeru,      &GreenScript::HanmerHasiraOwari,  &ItemScript::Musi02Toru,
                          &BlueScript::HanmerAkeru,     &BlueScript::SoutiCountDown};
  // ReachStep(5) sets entries 0 to 3, the first four steps, and leaves step 5 as the current one.
  // ReachStep(12) sets all eleven.
  for (int i = 0; i < step - 1 && i < 11; ++i) *done[i] = 1;
  // Step 9 needs two things, Musi02Toru from the table and this memo. Without it the ladder would
  // stay on page 9 however far the later counters are set.
  if (step > 9) ItemScript::TomatoMemoToru = 1;
}

// The name serves twice, as the test's name and as part of its settings file, so it must be unique
// and hold only letters, digits and underscores.
struct LadderCase {
  const char* name;
  std::function<void()> setup;
  int page;
};

void PrintTo(const LadderCase& c, std::ostream* os) { *os << c.name; }

// Each case builds its own Game, so no counter or file carries over from one rung to the next.
class Ladder : public ::testing::TestWithParam<LadderCase> {};

// With no video to be had, the page of the current step comes at once and
// its step is stored and flushed.
TEST_P(Ladder, NoVideoGivesThePageOfTheFirstStepNotDoneAtOnce) {
  const LadderCase& c = GetParam();
  Game game(std::string("ladder-") + c.name);
  // Cleared only after the game is built, since the frames run there let a video load and would
  // set it again.
  RewardedAdsScript::loadSita = false;
  // No page counts as unlocked yet, so the page shown follows from the step alone.
  MenuScript::HintoMita = 0;
  c.setup();
  game.menu().HintYesButton();
  game.ExpectOnlyPage(c.page);
  EXPECT_FALSE(game.menu().CaverObject02.activeSelf());
  // The last page never stores its own number. For page 12 the count stays at the 0 set above,
  // while page 5 stores 5.
  std::int32_t stored = c.page == 12 ? 0 : c.page;
  EXPECT_EQ(MenuScript::HintoMita, stored);
  // Even for the last page the file must hold 0 and not lack the key, for which Disk would give
  // -1.
  EXPECT_EQ(game.Disk("HintoMitaSave"), stored) << "the unlock is flushed";
  EXPECT_FALSE(Contains(game.TakeLogs(), "隠れる")) << "no video was asked for";
}

// Step 9 has four cases because it takes both items: the insect or the memo alone stays on page 9,
// and both together give page 10. An item at 4 counts as much as one at 1, so the ladder must not
// test for exactly 1.
INSTANTIATE_TEST_SUITE_P(
    Steps, Ladder,
    ::testing::Values(
        LadderCase{"new_game", [] { ReachStep(1); }, 1}, LadderCase{"memo_cut", [] { ReachStep(2); }, 2},
        LadderCase{"red_done", [] { ReachStep(3); }, 3}, LadderCase{"drums_done", [] { ReachStep(4); }, 4},
        LadderCase{"starfish", [] { ReachStep(5); }, 5}, LadderCase{"panel_open", [] { ReachStep(6); }, 6},
        LadderCase{"wind", [] { ReachStep(7); }, 7}, LadderCase{"shelf", [] { ReachStep(8); }, 8},
        LadderCase{"step9_neither", [] { ReachStep(9); }, 9},
        LadderCase{"step9_insect_only", [] { ReachStep(9); ItemScript::Musi02Toru = 1; }, 9},
        LadderCase{"step9_memo_only", [] { ReachStep(9); ItemScript::TomatoMemoToru = 4; }, 9},
        LadderCase{"step9_both", [] { ReachStep(9); ItemScript::Musi02Toru = 4; ItemScript::TomatoMemoToru = 1; }, 10},
        LadderCase{"front_open", [] { ReachStep(11); }, 11}, LadderCase{"all_done", [] { ReachStep(12); }, 12},
        // A later step done out of order does not move the ladder past an earlier one.
        LadderCase{"later_step_first", [] { ReachStep(1); GreenScript::HanmerHasiraOwari = 1; }, 1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Hints, ANewPageGoesThroughTheVideoAndComesHalfASecondLater) {
  Game game("video");
  // Without a loaded video the page would come at once, and the waiting checked below would never
  // happen.
  ASSERT_TRUE(RewardedAdsScript::loadSita);
  game.menu().HintYesButton();
  Lines logs = game.TakeLogs();
  EXPECT_TRUE(Contains(logs, "隠れる"));
  EXPECT_TRUE(Contains(logs, "HasamiDeKitta.0"));
  EXPECT_TRUE(game.menu().CaverObject02.activeSelf()) << "the cover holds taps while the hint is awaited";
  EXPECT_FALSE(game.testAds()->BannerOnScreen()) << "the menu hides the banner";
  // The page is due about thirty frames after the press. It must still be hidden after 29 and
  // shown after 31, which leaves one frame of play on either side.
  game.Frames(29);
  EXPECT_FALSE(game.menu().HintObject01.activeSelf());
  // The unlock is counted when the page comes, not when the video is asked for.
  EXPECT_EQ(MenuScript::HintoMita, 0);
  game.Frames(2);
  game.ExpectOnlyPage(1);
  EXPECT_FALSE(game.menu().CaverObject02.activeSelf());
  EXPECT_EQ(MenuScript::HintoMita, 1);
  EXPECT_EQ(game.Disk("HintoMitaSave"), 1);
  EXPECT_TRUE(game.testAds()->VideoPlaying()) << "the video plays over the page";
  // Long enough for the test network's video to run out, which is what brings the banner back.
  game.Frames(180);
  EXPECT_FALSE(game.testAds()->VideoPlaying());
  EXPECT_TRUE(game.testAds()->BannerOnScreen()) << "the banner returns after the video";
}

TEST(Hints, TheUnlockedPageOfTheCurrentStepComesAgainWithoutAVideo) {
  Game game("again");
  // Equal to the current step, so this page counts as already unlocked.
  MenuScript::HintoMita = 1;
  game.menu().HintYesButton();
  game.ExpectOnlyPage(1);
  EXPECT_FALSE(Contains(game.TakeLogs(), "隠れる"));
  EXPECT_FALSE(game.menu().CaverObject02.activeSelf());
  // A video started a frame or two late would show here, though the log was clean right after the
  // press.
  game.Frames(2);
  EXPECT_FALSE(game.testAds()->VideoPlaying());
  // Once the step is done, the next page needs a video again.
  game.menu().HintsBack();
  // The current step is now 2 while the unlocked page is still 1. That mismatch is what calls for
  // a new video.
  MainScript::HasamiDeKitta = 1;
  game.menu().HintYesButton();
  EXPECT_TRUE(Contains(game.TakeLogs(), "隠れる"));
  game.Frames(31);
  game.ExpectOnlyPage(2);
  EXPECT_EQ(MenuScript::HintoMita, 2);
}

TEST(Hints, TheLastPageAlwaysGoesThroughAVideoAndKeepsTheStep) {
  Game game("last");
  ReachStep(12);
  // The highest number that is ever stored, page 11's. If the last page stored 12, the second
  // round would find it unlocked and skip the video.
  MenuScript::HintoMita = 11;
  for (int round = 0; round < 2; ++round) {
    game.menu().HintYesButton();
    EXPECT_TRUE(Contains(game.TakeLogs(), "隠れる")) << "round " << round;
    game.Frames(31);
    game.ExpectOnlyPage(12);
    EXPECT_EQ(MenuScript::HintoMita, 11);
    EXPECT_EQ(game.Disk("HintoMitaSave"), 11);
    // Lets this round's video end and the next one load; the second round would otherwise get its
    // page at once, with no request in the log.
    game.Frames(200);
    game.menu().HintsBack();
  }
}

// The two ways out differ: No only takes the question away and keeps MenuNo at 1, while HintsBack
// clears the pages, sets MenuNo to 0 and brings the icon back.
TEST(Hints, BackFromAPageClosesTheMenuAndNoLeavesItOpen) {
  Game game("back");
  MenuScript& m = game.menu();
  // Set by hand in place of a tap on the icon, so no opening animation or cover gets in the way.
  MenuScript::MenuNo = 1;
  m.HintYesnoImage();
  EXPECT_TRUE(m.HintYesNoObject13.activeSelf());
  m.HintNoButton();
  EXPECT_FALSE(m.HintYesNoObject13.activeSelf());
  EXPECT_EQ(MenuScript::MenuNo, 1);
  m.HowtoImageTrue();
  EXPECT_TRUE(m.HowToObject.activeSelf());
  EXPECT_TRUE(m.HintObject00.activeSelf());
  EXPECT_FALSE(m.MenuPanePict.activeSelf());
  // The menu was not opened through its icon, so the icon is still showing. Hiding it here makes
  // its return below a real effect of HintsBack.
  m.Menuicon.SetActive(false);
  m.HintsBack();
  // The whole log is compared, so none of the calls before it may have logged anything either.
  EXPECT_EQ(game.TakeLogs(), Lines{"TBack."});
  EXPECT_EQ(MenuScript::MenuNo, 0);
  EXPECT_FALSE(m.HowToObject.activeSelf());
  EXPECT_FALSE(m.HintObject00.activeSelf());
  EXPECT_TRUE(m.Menuicon.activeSelf());
}

// MenuNo changes at the tap itself, while the panel and the icon wait for the animation to end. In
// between, the cover must take every tap, or a second one could start the other animation over the
// first.
TEST(Menu, OpensAndClosesBehindTheCoverThatItsAnimationsLift) {
  Game game("animations");
  MenuScript& m = game.menu();
  game.Tap("/menu/icon");
  EXPECT_EQ(MenuScript::MenuNo, 1);
  EXPECT_TRUE(m.CaverObject02.activeSelf());
  EXPECT_TRUE(m.MenuPaneIN.activeSelf());
  EXPECT_FALSE(m.Menuicon.activeSelf());
  game.Tap("/menu/icon");  // under the cover: nothing
  EXPECT_EQ(MenuScript::MenuNo, 1);
  // Enough frames for the animation to finish; its end lifts the cover and swaps the moving panel
  // for the still one.
  game.Frames(20);
  EXPECT_FALSE(m.CaverObject02.activeSelf());
  EXPECT_FALSE(m.MenuPaneIN.activeSelf());
  EXPECT_TRUE(m.MenuPanePict.activeSelf());

  game.Tap("/menu/panel/card/close");
  EXPECT_EQ(MenuScript::MenuNo, 0);
  EXPECT_TRUE(m.CaverObject02.activeSelf());
  EXPECT_TRUE(m.MenuPaneOUT.activeSelf());
  EXPECT_FALSE(m.MenuPanePict.activeSelf());
  // Closing ends the same way, but with the icon in place of the still panel.
  game.Frames(20);
  EXPECT_FALSE(m.CaverObject02.activeSelf());
  EXPECT_FALSE(m.MenuPaneOUT.activeSelf());
  EXPECT_TRUE(m.Menuicon.activeSelf());
}

// MenuButtonClick acts on 0 to open and 1 to close. With 2 it must start neither animation, or the
// cover would go up.
TEST(Menu, AnyOtherMenuNoLeavesTheMenuAlone) {
  Game game("other");
  MenuScript::MenuNo = 2;
  game.menu().MenuButtonClick();
  EXPECT_FALSE(game.menu().CaverObject02.activeSelf());
  EXPECT_TRUE(game.menu().Menuicon.activeSelf());
  EXPECT_EQ(MenuScript::MenuNo, 2);
}

TEST(ReturnToTitle, ResetsTheRoomsTransientCountersSavesEverythingAndLoadsTheTitle) {
  // Everything set below is nonzero, so a 0 afterwards proves a reset and an unchanged value
  // proves that the counter was left alone.
  Game game("title");
  // In the green room's switch view, with the green lock open and the code solved.
  MainScript::Basho = 400;
  MainScript::MemoBasho = 2;
  MainScript::YellowOpenCloseNo = 2;
  MainScript::HasamiDeKitta = 1;
  GreenScript::GreenBasho = 3;
  GreenScript::SwtchNo03 = 2;
  GreenScript::SwtchX03 = -130;
  GreenScript::Hasira = 5;
  GreenScript::GreenKagiOpen = 1;
  GreenScript::HanmerHasiraOwari = 1;
  GreenScript::HanmerHasiraInput = "H7";
  RedScript::RedBasho = 2;
  RedScript::NCNo = 3;
  RedScript::RedKaidanOwari = 1;
  YellowScript::Yellow04 = 6;
  YellowScript::Yellow04X = -1200;
  YellowScript::AmiKaisuu = 1;
  BlueScript::Alfa05 = 9;
  BlueScript::AlfaX05 = -990;
  BlueScript::BlueMemo = 1;
  EndScript::MojiDeru = 4;
  EndScript::OpenOrClose = 1;
  MenuScript::MenuNo = 1;
  MenuScript::HintoMita = 3;
  // Checked only through the file below, to show that an item's count is saved along with the
  // rooms' progress.
  ItemScript::BlueAmiToru = 2;

  // Resets and saves before it returns: no frame runs until all counters and keys have been
  // checked. Only the change of scene takes frames.
  game.menu().CallWhite();

  // The list copies the values, so it has to stand after the call; built earlier, it would hold
  // the old numbers.
  for (std::int32_t v : {MainScript::MemoBasho, MainScript::YellowOpenCloseNo, GreenScript::GreenBasho,
                         GreenScript::SwtchNo03, GreenScript::SwtchX03, GreenScript::Hasira, RedScript::RedBasho,
                         RedScript::NCNo, YellowScript::Yellow04, YellowScript::Yellow04X, BlueScript::Alfa05,
                         BlueScript::AlfaX05, EndScript::MojiDeru, EndScript::OpenOrClose, MenuScript::MenuNo})
    EXPECT_EQ(v, 0);
  // The place goes back to 1, not to 0 like the others, so it cannot join the loop above.
  EXPECT_EQ(MainScript::Basho, 1);
  // Progress stays, and so does what the reset does not name.
  EXPECT_EQ(GreenScript::GreenKagiOpen, 1);
  // A reset that cleared these would lose the player's solved puzzles. HanmerHasiraInput stays
  // too, although Hasira beside it is cleared.
  EXPECT_EQ(GreenScript::HanmerHasiraOwari, 1);
  EXPECT_EQ(GreenScript::HanmerHasiraInput, "H7");
  EXPECT_EQ(RedScript::RedKaidanOwari, 1);
  EXPECT_EQ(YellowScript::AmiKaisuu, 1);
  EXPECT_EQ(BlueScript::BlueMemo, 1);
  EXPECT_EQ(MenuScript::HintoMita, 3);
  // Everything is on disk.
  EXPECT_EQ(game.Disk("GreenKagiOpenSave"), 1);
  // The counters were assigned directly, without a handler to store them, so these values can have
  // reached the file only through the save made by CallWhite.
  EXPECT_EQ(game.Disk("HanmerHasiraOwariSave"), 1);
  EXPECT_EQ(game.Disk("RedKaidanOwariSave"), 1);
  EXPECT_EQ(game.Disk("HasamiDeKittaSave"), 1);
  EXPECT_EQ(game.Disk("HintoMitaSave"), 3);
  EXPECT_EQ(game.Disk("BlueAmiToruSave"), 2);
  EXPECT_TRUE(game.menu().MenuObject01.activeSelf());
  game.Frames(40);
  // Stops the test here if no scene was loaded, since back() on an empty list is undefined.
  ASSERT_FALSE(game.seen.scenes.empty());
  EXPECT_EQ(game.seen.scenes.back(), "Opening");
}

}  // namespace
