// The rewarded-video and banner controllers against the local test network:
// every callback with each failure, the once-per-process guards, the banner's
// life, and the debug-log event.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Scripts/AdmobScript.h"
#include "Scripts/MenuScript.h"
#include "Scripts/RewardedAdsScript.h"
#include "platform/ads/AdNetwork.h"
#include "platform/core/Settings.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::TestGame;
using Lines = std::vector<std::string>;

const char* kScene = R"(
scene: Ads
root:
  children:
    - name: ads
      controllers:
        - class: AdmobScript
        - class: RewardedAdsScript
)";

engine::Settings AdSettings(bool on) {
  engine::Settings s;
  s.Set("content", ESCAPE_CONTENT_DIR);
  s.Set("preload", "false");
  s.Set("rewarded_game_id", "1234567");
  s.Set("banner_unit_id", "unit-1");
  s.Set("ads", on ? "on" : "off");
  return s;
}

// One game with its own test network. The registry is reset after the base TestGame is built and
// before a scene is loaded. Each test, and each turn of the loops below, builds a new Ads and
// expects class-level state such as _bannerView and the request counters to start afresh.
struct Ads : TestGame {
  explicit Ads(bool on = true) : TestGame("", AdSettings(on)) { testing_support::ResetRegistry(); }
  engine::TestAdNetwork& net() { return *testAds(); }
  RewardedAdsScript& video() { return Get<RewardedAdsScript>(); }
};

const std::string kSupported = "Desktop is supported by the rewarded video service";
const std::string kStart = "広告の初期化 広告関連のイベントが発生するように登録";

struct StartCase {
  const char* name;
  const char* fail;  // network failure set before the start, or ""
  bool adsOn;
  Lines logs;  // the rewarded controller's lines, in order, once everything has answered
  bool loadSita;
};

class Start : public ::testing::TestWithParam<StartCase> {};

TEST_P(Start, LogsEachAnswerAndKeepsLoadSita) {
  const StartCase& c = GetParam();
  Ads game(c.adsOn);
  // Lacking support is a separate switch of the network, not a failure name, so it is sorted out
  // before *c.fail, which is false only for the empty string.
  if (std::string(c.fail) == "unsupported") game.net().Unsupported();
  else if (*c.fail) game.net().Fail(c.fail);
  game.Load(kScene);
  // Thirty frames are half a second at 60 a second. Initialisation answers at 0.1 s and the load
  // 0.1 s after it, so both are in by then.
  game.Frames(30);
  Lines logs;
  // Drops the banner controller's lines, known by the word banner or ロード, and keeps the rest in
  // order.
  for (auto& l : game.TakeLogs())
    if (l.find("banner") == std::string::npos && l.find("ロード") == std::string::npos) logs.push_back(l);
  EXPECT_EQ(logs, c.logs);
  // In load_fails the log says loadSita became true, yet it ends false: the request sets it and
  // the failed load takes it back.
  EXPECT_EQ(RewardedAdsScript::loadSita, c.loadSita);
  EXPECT_EQ(RewardedAdsScript::VideoAdrequNo, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Start,
    ::testing::Values(
        StartCase{"answered", "", true,
                  {kSupported, kSupported, kStart, "Init Success", "loadSita = true にした", "Load Success: rewardedVideo"},
                  true},
        StartCase{"init_fails", "init", true,
                  {kSupported, kSupported, kStart, "Init Failed: [INTERNAL_ERROR]: test network refused initialisation"},
                  false},
        StartCase{"load_fails", "load", true,
                  {kSupported, kSupported, kStart, "Init Success", "loadSita = true にした",
                   "Load Failed: [NO_FILL:rewardedVideo] test network has no video"},
                  false},
        StartCase{"unsupported", "unsupported", true,
                  {kStart, "Init Success", "loadSita = true にした", "Load Success: rewardedVideo"}, true},
        StartCase{"ads_off", "", false,
                  {kStart, "Init Failed: [INTERNAL_ERROR]: test network refused initialisation"}, false}),
    [](const auto& p) { return std::string(p.param.name); });

// At 60 frames a second 0.1 s is six frames. Five frames bring no line, the sixth brings the
// banner's and the initialisation's answers together, and the load requested there needs six more,
// so Load Success is in by frame 12.
TEST(Rewarded, AnswersComeInALaterFrameNeverInsideTheCall) {
  Ads game;
  game.Load(kScene);
  EXPECT_EQ(game.TakeLogs(), (Lines{"Creating banner view", "Loading banner ad.", kSupported, kSupported, kStart}));
  game.Frames(5);  // 0.083 s
  EXPECT_TRUE(game.TakeLogs().empty());
  game.Frames(1);  // 0.1 s
  EXPECT_EQ(game.TakeLogs(), (Lines{"ロードされました - 表示します", "Init Success", "loadSita = true にした"}));
  EXPECT_TRUE(RewardedAdsScript::loadSita) << "true at the request, before the load answers";
  game.Frames(6);
  EXPECT_EQ(game.TakeLogs(), Lines{"Load Success: rewardedVideo"});
}

struct ShowCase {
  const char* name;
  std::function<void(engine::TestAdNetwork&)> during;  // what happens once the video plays
  int frames;                                          // then this many frames
  Lines logs;
};

class Show : public ::testing::TestWithParam<ShowCase> {};

// The load is in after 30 frames, so the show can succeed. One frame delivers OnAdShowStart, then
// during acts on the playing video, then c.frames run until the reload has answered. The logs are
// taken once, so a case lists every line from start to reload.
TEST_P(Show, EveryEndLoadsAgainAndBringsTheBannerBack) {
  const ShowCase& c = GetParam();
  Ads game;
  game.Load(kScene);
  game.Frames(30);
  game.TakeLogs();
  // Without hiding it first, the final BannerOnScreen check would hold whether or not the end of
  // the video brought the banner back.
  AdmobScript::_bannerView->Hide();  // as the menu does
  game.video().ShowRewardedAd();
  EXPECT_TRUE(game.TakeLogs().empty()) << "a show answers in the next frame";
  game.Frames(1);
  c.during(game.net());
  game.Frames(c.frames);
  Lines logs = game.TakeLogs();
  EXPECT_EQ(logs, c.logs);
  EXPECT_TRUE(RewardedAdsScript::loadSita);
  EXPECT_TRUE(game.net().BannerOnScreen());
  EXPECT_FALSE(game.net().VideoPlaying());
}

const Lines kReload = {"loadSita = true にした", "Load Success: rewardedVideo"};

Lines Then(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The video runs 3 s, which is 180 frames, and the new load takes 6 more, hence 186. Skipping and
// finishing end it by hand, so 7 frames cover the delivery of the end and the 6 of the load.
INSTANTIATE_TEST_SUITE_P(
    Cases, Show,
    ::testing::Values(
        ShowCase{"completed", [](engine::TestAdNetwork&) {}, 180 + 6,
                 Then({"OnAdShowStart: rewardedVideo", "OnAdShowComplete: [COMPLETED]: rewardedVideo"}, kReload)},
        ShowCase{"skipped", [](engine::TestAdNetwork& n) { EXPECT_TRUE(n.Skip()); }, 7,
                 Then({"OnAdShowStart: rewardedVideo", "OnAdShowComplete: [SKIPPED]: rewardedVideo"}, kReload)},
        ShowCase{"clicked_then_finished", [](engine::TestAdNetwork& n) { n.Click(); n.Finish(); }, 7,
                 Then({"OnAdShowStart: rewardedVideo", "OnAdShowClick: rewardedVideo",
                       "OnAdShowComplete: [COMPLETED]: rewardedVideo"},
                      kReload)}),
    [](const auto& p) { return std::string(p.param.name); });

// NOT_READY is reached in two ways: with Fail("show") after a finished load, and by asking at
// frame 6, when initialisation has answered and loadSita is already true but the load is still
// under way.
TEST(Rewarded, AShowThatFailsLoadsAgainAndBringsTheBannerBack) {
  for (bool beforeLoad : {false, true}) {
    Ads game;
    if (!beforeLoad) game.net().Fail("show");
    game.Load(kScene);
    // Before the load has answered the video is not ready yet.
    game.Frames(beforeLoad ? 6 : 30);
    game.TakeLogs();
    if (AdmobScript::_bannerView) AdmobScript::_bannerView->Hide();
    game.video().ShowRewardedAd();
    game.Frames(1);
    Lines logs = game.TakeLogs();
    ASSERT_FALSE(logs.empty()) << beforeLoad;
    EXPECT_EQ(logs[0], "OnAdShowFailure: [NOT_READY]: test network video not ready");
    EXPECT_TRUE(game.net().BannerOnScreen() || beforeLoad) << "the banner is shown again";
    EXPECT_FALSE(game.net().VideoPlaying());
    EXPECT_TRUE(RewardedAdsScript::loadSita);
  }
}

TEST(Rewarded, TheGameIdGivenLaterHasNoEffectOnTheRunningService) {
  Ads game;
  game.Load(kScene);
  EXPECT_EQ(game.video().gameID, "1234567");
  game.video().OnGameIDFieldChanged("999");
  game.video().ToggleTestMode(false);
  EXPECT_EQ(game.video().gameID, "999");
  EXPECT_FALSE(game.video().testMode);
  game.Frames(30);
  EXPECT_TRUE(RewardedAdsScript::loadSita);
}

// The guards are class-level, so the second Load finds the counters at 1 and the banner in place,
// and logs nothing. Comparing pointers shows that the banner is the same object and not a rebuilt
// one.
TEST(Guards, ASecondGameSceneStartsNeitherServiceAgain) {
  Ads game;
  game.Load(kScene);
  game.Frames(30);
  game.TakeLogs();
  BannerView* banner = AdmobScript::_bannerView.get();
  game.Load(kScene);
  game.Frames(30);
  EXPECT_TRUE(game.TakeLogs().empty());
  EXPECT_EQ(AdmobScript::_bannerView.get(), banner);
  EXPECT_TRUE(game.net().BannerOnScreen()) << "the banner outlives the scene";
  EXPECT_EQ(RewardedAdsScript::VideoAdrequNo, 1);
  EXPECT_EQ(AdmobScript::requNo, 1);
  // The new scene's controller is the one the video answers.
  game.video().ShowRewardedAd();
  game.Frames(2);
  EXPECT_EQ(game.TakeLogs(), Lines{"OnAdShowStart: rewardedVideo"});
}

// The second Load replaces the scene before any frame has run, so the initialisation answer due at
// 0.1 s comes when its controller no longer exists. No line with Init may then appear.
TEST(Guards, AnAnswerForAControllerThatHasGoneIsDropped) {
  Ads game;
  game.Load(kScene);
  game.Load(R"(
scene: Other
root: { children: [ { name: x } ] }
)");
  game.Frames(30);
  Lines logs = game.TakeLogs();
  for (auto& l : logs) EXPECT_EQ(l.find("Init"), std::string::npos) << l;
}

// A failed load leaves _bannerView set, only off the screen, so later code can still use the
// pointer.
TEST(Banner, ShownWhenLoadedAndOnlyLoggedWhenItFails) {
  for (bool fails : {false, true}) {
    Ads game;
    if (fails) game.net().Fail("banner");
    game.Load(kScene);
    game.Frames(30);
    Lines logs;
    for (auto& l : game.TakeLogs())
      if (l.find("banner") != std::string::npos || l.find("ロード") != std::string::npos) logs.push_back(l);
    EXPECT_EQ(logs, (Lines{"Creating banner view", "Loading banner ad.",
                           fails ? "ロード失敗しました" : "ロードされました - 表示します"}));
    ASSERT_NE(AdmobScript::_bannerView, nullptr) << "the banner stays the class-level banner";
    EXPECT_EQ(game.net().BannerOnScreen(), !fails);
    EXPECT_EQ(AdmobScript::Info().FindVar("_bannerView")->ToString(), "banner");
  }
}

// The log order shows that CreateBannerView announces itself first and destroys the old banner
// afterwards. DestroyAd leaves the pointer null, so a second call logs nothing, and LoadAd from
// that state builds a view first. Seven frames cover its 0.1 s load.
TEST(Banner, ANewBannerDestroysTheOldOneAndDestroyingNothingDoesNothing) {
  Ads game;
  game.Load(kScene);
  game.Frames(30);
  game.TakeLogs();
  auto& banner = game.Get<AdmobScript>();
  banner.CreateBannerView();
  EXPECT_EQ(game.TakeLogs(), (Lines{"Creating banner view", "Destroying banner ad."}));
  EXPECT_FALSE(game.net().BannerOnScreen()) << "the new banner waits for its own load";
  banner.DestroyAd();
  EXPECT_EQ(game.TakeLogs(), Lines{"Destroying banner ad."});
  EXPECT_EQ(AdmobScript::_bannerView, nullptr);
  EXPECT_EQ(AdmobScript::Info().FindVar("_bannerView")->ToString(), "none");
  banner.DestroyAd();
  EXPECT_TRUE(game.TakeLogs().empty());
  banner.LoadAd();
  game.Frames(7);
  EXPECT_EQ(game.TakeLogs(), (Lines{"Creating banner view", "Loading banner ad.", "ロードされました - 表示します"}));
  EXPECT_TRUE(game.net().BannerOnScreen());
}

// The listener is registered by address, so the same object must be passed to unsubscribe and must
// live until then. Lines such as "loadSita = true にした" are logged without going through DebugLog
// and are not heard.
TEST(DebugLog, SubscribersHearWhatGoesThroughDebugLogOnly) {
  Ads game;
  Lines heard;
  const RewardedAdsScript::DebugEvent listener = [&](const std::string& m) { heard.push_back(m); };
  RewardedAdsScript::SubscribeDebugLog(&listener);
  game.Load(kScene);
  game.Frames(30);
  EXPECT_EQ(heard, (Lines{"Init Success", "Load Success: rewardedVideo"}));
  RewardedAdsScript::UnsubscribeDebugLog(&listener);
  game.video().DebugLog("after");
  EXPECT_EQ(heard.size(), 2u);
  EXPECT_EQ(game.TakeLogs().back(), "after");
}

// A handler may be subscribed more than once, and an unsubscribe takes away one entry. Each thread
// subscribes 500 times and unsubscribes on the 250 odd rounds, leaving 250, so eight threads leave
// 2000. A lost update would change the total.
TEST(DebugLog, SubscribingFromManyThreadsLosesNothing) {
  constexpr int kThreads = 8, kRounds = 500;
  std::vector<RewardedAdsScript::DebugEvent> handlers(kThreads, [](const std::string&) {});
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        RewardedAdsScript::SubscribeDebugLog(&handlers[t]);
        if (i % 2) RewardedAdsScript::UnsubscribeDebugLog(&handlers[t]);
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(RewardedAdsScript::DebugLogSubscribers(), static_cast<std::size_t>(kThreads * kRounds / 2));
}

}  // namespace

namespace {

// The thread is joined before the checks, so reading wakes and ranOn does not race with it. A
// default thread id means that the posted function has not run yet.
TEST(Queue, APostFromAnyThreadRunsOnTheMainThreadInTheNextFrame) {
  Ads game;
  game.Load(kScene);
  game.Frames(30);
  std::thread::id ranOn;
  int wakes = 0;
  game.engine->SetWake([&] { ++wakes; });
  std::thread([&] { game.engine->Post([&] { ranOn = std::this_thread::get_id(); }); }).join();
  EXPECT_EQ(wakes, 1);
  EXPECT_TRUE(game.engine->Busy()) << "a queued event keeps the loop awake";
  EXPECT_EQ(ranOn, std::thread::id());
  game.Frames(1);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_FALSE(game.engine->Busy());
}

// NextDue gives the seconds until the next event and is empty when there is none. The last 200
// frames cover the 180 of the video and the 6 of the reload, after which the loop can sleep again.
TEST(Queue, TheIdleLoopWakesForTheNetworkAndSleepsWhenItIsDone) {
  Ads game;
  game.Load(kScene);
  ASSERT_TRUE(game.engine->NextDue().has_value());
  EXPECT_NEAR(*game.engine->NextDue(), 0.1, 1e-6);
  game.Frames(30);
  EXPECT_FALSE(game.engine->Busy()) << "a shown banner needs no frames";
  EXPECT_FALSE(game.engine->NextDue().has_value());
  game.video().ShowRewardedAd();
  game.Frames(1);
  ASSERT_TRUE(game.net().VideoPlaying());
  // The countdown changes once a second; nothing is due sooner.
  ASSERT_TRUE(game.engine->NextDue().has_value());
  EXPECT_GT(*game.engine->NextDue(), 0.9);
  EXPECT_LE(*game.engine->NextDue(), 1.0 + 1e-6);
  game.Frames(200);
  EXPECT_FALSE(game.engine->Busy());
}

// The same tap on back is sent twice: during the video it leaves hint01 open, and after the skip
// it closes it, so the first result is due to the overlay and not to a dead button.
TEST(Overlay, ThePlayingVideoTakesEveryTapAndItsSkipControlSkips) {
  Ads game;
  game.LoadShipped("Maine01");
  game.Frames(30);
  game.Get<MenuScript>().HintYesButton();
  game.Frames(31);
  ASSERT_TRUE(game.net().VideoPlaying());
  ASSERT_TRUE(game.Active("/menu/hint01"));
  game.Tap("/menu/frame/back");
  EXPECT_TRUE(game.Active("/menu/hint01")) << "the game under the video gets no tap";
  game.TakeLogs();
  engine::FrameInput in;
  // kSkip is laid out in canvas coordinates while FrameInput takes screen ones, hence the
  // conversion.
  in.taps.push_back(engine::CanvasToScreen(engine::ad_layout::kSkip.Center()));
  game.engine->Frame(in, 1.0f / 60.0f);
  EXPECT_FALSE(game.net().VideoPlaying());
  Lines logs = game.TakeLogs();
  ASSERT_FALSE(logs.empty());
  EXPECT_EQ(logs[0], "OnAdShowComplete: [SKIPPED]: rewardedVideo");
  game.Tap("/menu/frame/back");
  EXPECT_FALSE(game.Active("/menu/hint01"));
}

}  // namespace
