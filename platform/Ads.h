#pragma once
// The two advertising services as the controllers see them: a banner and a
// rewarded video. Every event of either service reaches the game on the main
// thread, in a later frame than the request that caused it, never inside the
// call. Behind them stands the local test network (docs/ads.md).

#include <cstdint>
#include <string>
#include <vector>

// ---- Banner ----

enum class AdPosition { Bottom };

// A banner's size in canvas units.
struct AdSize {
  int width = 0;
  int height = 0;
  // The anchored adaptive size for a portrait screen at its full width.
  static AdSize AnchoredAdaptivePortraitFullWidth();
};

// A default request: no targeting, no extras.
struct AdRequest {};

namespace MobileAds {
// Asks the banner service to raise its events on the main thread.
void RaiseAdEventsOnMainThread(bool onMainThread);
using InitializationCallback = void (*)();
void Initialize(InitializationCallback onComplete);
}  // namespace MobileAds

// The handle of one banner. Dropping the handle leaves the banner on screen;
// only Destroy() takes it away.
class BannerView {
 public:
  using LoadedHandler = void (*)();
  using LoadFailedHandler = void (*)(const std::string& error);

  // Creates the banner, hidden until Show().
  BannerView(const std::string& adUnitId, AdSize size, AdPosition position);
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  // Registers an event handler; a handler registered already stays registered once.
  void OnBannerAdLoaded(LoadedHandler handler);
  void OnBannerAdLoadFailed(LoadFailedHandler handler);

  void LoadAd(const AdRequest& request);
  void Show();
  void Hide();
  void Destroy();

 private:
  int id_ = 0;
};

// ---- Rewarded video ----

enum class AdsInitializationError { Unknown, InternalError, InvalidArgument };
enum class AdsLoadError { Unknown, Internal, NoFill, Timeout };
enum class AdsShowError { Unknown, NotInitialized, NotReady, AlreadyShowing, InternalError };
enum class AdsShowCompletionState { Unknown, Completed, Skipped };

// The names the service gives them ("INTERNAL_ERROR", "NO_FILL", "NOT_READY", "COMPLETED", ...).
const char* NameOf(AdsInitializationError e);
const char* NameOf(AdsLoadError e);
const char* NameOf(AdsShowError e);
const char* NameOf(AdsShowCompletionState s);

// Listener of the rewarded-video service's initialisation, load and show
// events. A listener that is destroyed before an event reaches it misses it.
class RewardedAdsListener {
 public:
  RewardedAdsListener();
  virtual ~RewardedAdsListener();
  RewardedAdsListener(const RewardedAdsListener&) = delete;
  RewardedAdsListener& operator=(const RewardedAdsListener&) = delete;

  virtual void OnInitializationComplete() = 0;
  virtual void OnInitializationFailed(AdsInitializationError error, const std::string& message) = 0;
  virtual void OnAdLoaded(const std::string& placementId) = 0;
  virtual void OnAdFailedToLoad(const std::string& placementId, AdsLoadError error, const std::string& message) = 0;
  virtual void OnAdShowFailure(const std::string& placementId, AdsShowError error, const std::string& message) = 0;
  virtual void OnAdShowStart(const std::string& placementId) = 0;
  virtual void OnAdShowClick(const std::string& placementId) = 0;
  virtual void OnAdShowComplete(const std::string& placementId, AdsShowCompletionState state) = 0;

  std::uint64_t listenerId() const { return id_; }

 private:
  std::uint64_t id_;
};

namespace Advertisement {
// Whether the rewarded-video service runs on this platform.
bool isSupported();
void Initialize(const std::string& gameId, bool testMode, RewardedAdsListener* listener);
void Load(const std::string& placementId, RewardedAdsListener* listener);
void Show(const std::string& placementId, RewardedAdsListener* listener);
}  // namespace Advertisement
