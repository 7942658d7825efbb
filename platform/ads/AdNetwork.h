#pragma once
// The local test network behind the advertising services of
// platform/core/Host.h (banner, rewarded video, and the overlay it draws).

#include "platform/core/Internal.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Ads.h"
#include "platform/core/Host.h"
#include "platform/core/Scene.h"

namespace engine {

// The answers a network owes, each due at a time: an answer runs in a
// later frame than the request that made it, in the order it fell due.
class AdTimers {
 public:
  explicit AdTimers(const AdClock& clock) : clock_(clock) {}
  void After(double seconds, std::function<void()> run);
  // Runs the answers now due.
  void Advance();
  // Seconds until the next answer, if one is owed.
  std::optional<double> NextDue() const;
  bool empty() const { return timers_.empty(); }

 private:
  struct Timer {
    double due;
    std::uint64_t madeIn;  // runs only in a later frame than this
    std::function<void()> run;
  };
  const AdClock& clock_;
  std::vector<Timer> timers_;
};

// A banner's id, never reused in the process (see BannerService).
int NextBannerId();

// Where the test network draws, in canvas units.
namespace ad_layout {
inline constexpr Rect kBanner{-360, -640, 360, -540};
inline constexpr Rect kSkip{40, -560, 320, -440};
inline constexpr Rect kLearnMore{-320, -560, -40, -440};
}  // namespace ad_layout

// The local test network. Initialisation and loads answer 0.1 s after the
// request, a show starts its video in the next frame, a video plays 3 s.
class TestAdNetwork : public BannerService, public RewardedService, public AdOverlay {
 public:
  static constexpr double kAnswerDelay = 0.1;
  static constexpr double kVideoLength = 3.0;

  explicit TestAdNetwork(AdClock clock);
  TestAdNetwork(const TestAdNetwork&) = delete;
  TestAdNetwork& operator=(const TestAdNetwork&) = delete;

  // Script and test controls: a request kind ("init", "load", "show",
  // "banner") fails from now on; the rewarded service reports the platform
  // unsupported; everything succeeds again. Unknown kind: false.
  bool Fail(const std::string& what);
  static bool IsFailure(const std::string& what) {
    return what == "init" || what == "load" || what == "show" || what == "banner";
  }
  void Unsupported();
  void Ok();
  // The playing video: skipped now, clicked, finished now. False when none plays.
  bool Skip();
  bool Click();
  bool Finish();

  // AdOverlay. While the video covers the screen it takes every tap (its
  // controls act) and the Back key (which skips); the banner takes the taps on it.
  void Advance() override;
  std::optional<double> NextDue() const override;
  bool Busy() const override { return !timers_.empty() || video_.has_value(); }
  bool TakeTap(Vec2 canvasPoint) override;
  bool TakeBack() override;

  // What to draw.
  bool BannerOnScreen() const;
  bool VideoPlaying() const { return video_.has_value(); }
  // Whole seconds left of the playing video, rounded up.
  int VideoSecondsLeft() const;

  // BannerService
  // The test network raises every event on the main thread either way.
  void RaiseEventsOnMainThread(bool onMainThread) override { mainThreadEvents_ = onMainThread; }
  void Initialize(std::function<void()> complete) override;
  AdSize AdaptivePortraitFullWidth() const override { return {720, 100}; }
  int Create(const std::string& adUnitId, AdSize size, AdPosition position) override;
  void Load(int banner, std::function<void()> loaded, std::function<void(const std::string&)> failed) override;
  void Show(int banner) override;
  void Hide(int banner) override;
  void Destroy(int banner) override;

  // RewardedService
  bool Supported() const override { return !unsupported_; }
  void Initialize(const std::string& gameId, bool testMode, InitReply reply) override;
  void Load(const std::string& placement, LoadReply reply) override;
  void Show(const std::string& placement, ShowReply reply) override;

 private:
  struct Banner {
    bool visible = false;
    bool loaded = false;
  };
  struct Video {
    std::string placement;
    ShowReply reply;
    double endsAt;
  };

  void SetBanner(int id, bool visible, bool loaded);
  void EndVideo(AdsShowCompletionState state);

  AdClock clock_;
  AdTimers timers_{clock_};
  bool failInit_ = false, failLoad_ = false, failShow_ = false, failBanner_ = false, unsupported_ = false;
  bool mainThreadEvents_ = false;
  std::map<int, Banner> banners_;
  std::map<std::string, bool> ready_;  // placement -> a video is loaded
  std::optional<Video> video_;
};

}  // namespace engine
