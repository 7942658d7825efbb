#pragma once
// The advertising services behind platform/Ads.h: two narrow interfaces
// (banner, rewarded video), and the local test network that implements both.
// A service never calls the game directly: it hands each event to the
// engine's main-thread queue, which runs it in step 5 of a frame.

#include "platform/core/Internal.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Ads.h"
#include "platform/core/Scene.h"

namespace engine {

// What a service needs of the engine.
struct AdHost {
  std::function<double()> now;                      // engine time, seconds
  std::function<std::uint64_t()> frame;             // the frame being run
  std::function<void(std::function<void()>)> post;  // to the main thread (any thread may post)
  std::function<void(const std::string&)> say;      // what the network shows: "banner shown", ...
};

class BannerService {
 public:
  virtual ~BannerService() = default;
  virtual void RaiseEventsOnMainThread(bool onMainThread) = 0;
  virtual void Initialize(std::function<void()> complete) = 0;
  virtual AdSize AdaptivePortraitFullWidth() const = 0;
  // Returns the new banner's id (never 0).
  virtual int Create(const std::string& adUnitId, AdSize size, AdPosition position) = 0;
  virtual void Load(int banner, std::function<void()> loaded, std::function<void(const std::string&)> failed) = 0;
  virtual void Show(int banner) = 0;
  virtual void Hide(int banner) = 0;
  virtual void Destroy(int banner) = 0;
};

struct InitReply {
  std::function<void()> complete;
  std::function<void(AdsInitializationError, const std::string&)> failed;
};
struct LoadReply {
  std::function<void(const std::string&)> loaded;
  std::function<void(const std::string&, AdsLoadError, const std::string&)> failed;
};
struct ShowReply {
  std::function<void(const std::string&, AdsShowError, const std::string&)> failure;
  std::function<void(const std::string&)> start;
  std::function<void(const std::string&)> click;
  std::function<void(const std::string&, AdsShowCompletionState)> complete;
};

class RewardedService {
 public:
  virtual ~RewardedService() = default;
  virtual bool Supported() const = 0;
  virtual void Initialize(const std::string& gameId, bool testMode, InitReply reply) = 0;
  virtual void Load(const std::string& placement, LoadReply reply) = 0;
  virtual void Show(const std::string& placement, ShowReply reply) = 0;
};

// Where the test network draws, in canvas units.
namespace ad_layout {
inline constexpr Rect kBanner{-360, -640, 360, -540};
inline constexpr Rect kSkip{40, -560, 320, -440};
inline constexpr Rect kLearnMore{-320, -560, -40, -440};
}  // namespace ad_layout

// The local test network. Initialisation and loads answer 0.1 s after the
// request, a show starts its video in the next frame, a video plays 3 s.
class TestAdNetwork : public BannerService, public RewardedService {
 public:
  static constexpr double kAnswerDelay = 0.1;
  static constexpr double kVideoLength = 3.0;

  // `enabled` false is the setting ads=off: no video is ever supported and
  // no banner ever loads.
  TestAdNetwork(AdHost host, bool enabled);

  // Script and test controls: a request kind ("init", "load", "show",
  // "banner") fails from now on; the rewarded service reports the platform
  // unsupported; everything succeeds again. Unknown kind: false.
  bool Fail(const std::string& what);
  void Unsupported();
  void Ok();
  // The playing video: skipped now, clicked, finished now. False when none plays.
  bool Skip();
  bool Click();
  bool Finish();

  // Step 5 of a frame: hands the answers now due to the main-thread queue.
  void Advance();
  // Seconds until something the network shows or answers changes.
  std::optional<double> NextDue() const;
  bool Busy() const { return !timers_.empty() || video_.has_value(); }

  // Input while the video covers the screen: a tap (canvas units) on its
  // controls, or the Back key, which skips. True when the network took it.
  bool TakeTap(Vec2 canvasPoint);
  bool TakeBack();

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
  bool Supported() const override { return enabled_ && !unsupported_; }
  void Initialize(const std::string& gameId, bool testMode, InitReply reply) override;
  void Load(const std::string& placement, LoadReply reply) override;
  void Show(const std::string& placement, ShowReply reply) override;

 private:
  struct Timer {
    double due;
    std::uint64_t madeIn;  // runs only in a later frame than this
    std::function<void()> run;
  };
  struct Banner {
    bool visible = false;
    bool loaded = false;
  };
  struct Video {
    std::string placement;
    ShowReply reply;
    double endsAt;
  };

  void After(double seconds, std::function<void()> run);
  void SetBanner(int id, bool visible, bool loaded);
  void EndVideo(AdsShowCompletionState state);

  AdHost host_;
  bool enabled_;
  bool failInit_ = false, failLoad_ = false, failShow_ = false, failBanner_ = false, unsupported_ = false;
  bool mainThreadEvents_ = false;
  std::vector<Timer> timers_;
  std::map<int, Banner> banners_;
  int nextBanner_ = 1;
  std::map<std::string, bool> ready_;  // placement -> a video is loaded
  std::optional<Video> video_;
};

}  // namespace engine
