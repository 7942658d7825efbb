#pragma once
// The services with ads turned off (the setting ads=off): no banner ever
// loads, the rewarded service is unsupported, every request is refused with
// the test network's own answer, as late as the network would give it, and
// nothing is drawn over the game.

#include "platform/core/Internal.h"

#include <set>

#include "platform/ads/AdNetwork.h"

namespace engine {

class AdsOff : public BannerService, public RewardedService, public AdOverlay {
 public:
  explicit AdsOff(AdClock clock) : clock_(std::move(clock)) {}
  AdsOff(const AdsOff&) = delete;
  AdsOff& operator=(const AdsOff&) = delete;

  // BannerService
  void RaiseEventsOnMainThread(bool) override {}
  void Initialize(std::function<void()> complete) override;
  AdSize AdaptivePortraitFullWidth() const override { return {720, 100}; }
  int Create(const std::string& adUnitId, AdSize size, AdPosition position) override;
  void Load(int banner, std::function<void()> loaded, std::function<void(const std::string&)> failed) override;
  void Show(int) override {}
  void Hide(int) override {}
  void Destroy(int banner) override;

  // RewardedService
  bool Supported() const override { return false; }
  void Initialize(const std::string& gameId, bool testMode, InitReply reply) override;
  void Load(const std::string& placement, LoadReply reply) override;
  void Show(const std::string& placement, ShowReply reply) override;

  // AdOverlay: nothing on screen, only answers still owed.
  bool TakeTap(Vec2) override { return false; }
  bool TakeBack() override { return false; }
  void Advance() override { timers_.Advance(); }
  std::optional<double> NextDue() const override { return timers_.NextDue(); }
  bool Busy() const override { return !timers_.empty(); }

 private:
  AdClock clock_;
  AdTimers timers_{clock_};
  std::set<int> banners_;
};

}  // namespace engine
