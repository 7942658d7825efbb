#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Ads.h"
#include "platform/Controller.h"

// The rewarded video that unlocks a hint page. The object is itself the
// listener of the service's initialisation, load and show events.
class RewardedAdsScript : public Controller, public RewardedAdsListener {
 public:
  using DebugEvent = std::function<void(const std::string&)>;

  static constexpr const char* REWARDED_VIDEO_PLACEMENT = "rewardedVideo";

  RewardedAdsScript();
  ~RewardedAdsScript() override;

  // The service's game identifier (a setting).
  std::string gameID;
  // Kept for the service; initialisation always runs with test mode off.
  bool testMode = true;

  // Once-per-process guard: 1 after the first object has started the service.
  static inline std::int32_t VideoAdrequNo = 0;
  // True from a load request until the service reports a failure.
  static inline bool loadSita = false;

  // Raised with every message that goes through DebugLog. Subscribing and
  // unsubscribing may happen on any thread, and from inside a handler.
  static void SubscribeDebugLog(const DebugEvent* handler);
  static void UnsubscribeDebugLog(const DebugEvent* handler);
  static std::size_t DebugLogSubscribers();

  // The object of the current scene, if any (the menu's reference to it).
  static RewardedAdsScript* Live();

  void Start();
  void Initialize();
  void LoadRewardedAd();
  void ShowRewardedAd();
  void DebugLog(const std::string& msg);
  void OnGameIDFieldChanged(const std::string& newInput);
  void ToggleTestMode(bool isOn);

  void OnInitializationComplete() override;
  void OnInitializationFailed(AdsInitializationError error, const std::string& message) override;
  void OnAdLoaded(const std::string& placementId) override;
  void OnAdFailedToLoad(const std::string& placementId, AdsLoadError error, const std::string& message) override;
  void OnAdShowFailure(const std::string& placementId, AdsShowError error, const std::string& message) override;
  void OnAdShowStart(const std::string& placementId) override;
  void OnAdShowClick(const std::string& placementId) override;
  void OnAdShowComplete(const std::string& placementId, AdsShowCompletionState state) override;

  static const ClassInfo& Info();

 private:
  using Subscribers = std::vector<const DebugEvent*>;
  // The event: an immutable list, replaced whole under the lock. Raising it
  // calls a copy of the pointer taken under the lock, outside it.
  static inline std::mutex OnDebugLogMutex;
  static inline std::shared_ptr<const Subscribers> OnDebugLog;
  static std::shared_ptr<const Subscribers> DebugLogList();
  static void LogSupported();
};
