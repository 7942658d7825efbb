// The advertising interface of the controllers (platform/Ads.h), forwarded
// to the services the current engine was given.

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "platform/Ads.h"
#include "platform/core/Engine.h"

namespace {

using engine::Engine;

// Listeners alive now, by id. Listeners come and go with their scenes on the
// main thread, and events are delivered there, so no lock is needed; an id
// is never reused, so an event meant for a gone listener finds nothing.
std::unordered_map<std::uint64_t, RewardedAdsListener*>& Listeners() {
  // Built on first use, inside the first listener's constructor, so a listener with static storage
  // finds the map ready and is destroyed before it.
  static std::unordered_map<std::uint64_t, RewardedAdsListener*> live;
  return live;
}
// Starts at 1 so that 0 can stand for no listener: the Advertisement calls use 0 for a null
// pointer, and Alive(0) finds nothing.
std::uint64_t g_nextListener = 1;

// Replies carry an id and resolve it here at delivery, because a stored pointer would dangle once
// a scene had destroyed its listener.
RewardedAdsListener* Alive(std::uint64_t id) {
  auto it = Listeners().find(id);
  return it == Listeners().end() ? nullptr : it->second;
}

// The event handlers registered on each banner, by id. An id is never
// reused, so a banner made before a restart is unknown to the services after
// it and its calls do nothing.
struct BannerHandlers {
  std::vector<BannerView::LoadedHandler> loaded;
  std::vector<BannerView::LoadFailedHandler> failed;
};
// An entry appears with a banner's first registered handler and goes in BannerView::Destroy.
std::map<int, BannerHandlers>& Handlers() {
  static std::map<int, BannerHandlers> all;
  return all;
}

// Skips an empty handler and one already in the list, so adding A, B, A leaves A, B and A runs
// once per answer. T must be comparable with == and testable as a bool.
template <class T>
void AddOnce(std::vector<T>& list, T item) {
  if (item && std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

}  // namespace

// There is no default case, so a compiler can warn about an enumerator left out; Unknown and
// values outside the enum both end at the last return.
const char* NameOf(AdsInitializationError e) {
  switch (e) {
    case AdsInitializationError::InternalError: return "INTERNAL_ERROR";
    case AdsInitializationError::InvalidArgument: return "INVALID_ARGUMENT";
    case AdsInitializationError::Unknown: break;
  }
  return "UNKNOWN";
}

const char* NameOf(AdsLoadError e) {
  switch (e) {
    case AdsLoadError::Internal: return "INTERNAL_ERROR";
    case AdsLoadError::NoFill: return "NO_FILL";
    case AdsLoadError::Timeout: return "TIMEOUT";
    case AdsLoadError::Unknown: break;
  }
  return "UNKNOWN";
}

// Follows the same pattern: Unknown, or a number that matches no enumerator, falls through to the
// final return.
const char* NameOf(AdsShowError e) {
  switch (e) {
    case AdsShowError::NotInitialized: return "NOT_INITIALIZED";
    case AdsShowError::NotReady: return "NOT_READY";
    case AdsShowError::AlreadyShowing: return "ALREADY_SHOWING";
    case AdsShowError::InternalError: return "INTERNAL_ERROR";
    case AdsShowError::Unknown: break;
  }
  return "UNKNOWN";
}

const char* NameOf(AdsShowCompletionState s) {
  switch (s) {
    case AdsShowCompletionState::Completed: return "COMPLETED";
    case AdsShowCompletionState::Skipped: return "SKIPPED";
    case AdsShowCompletionState::Unknown: break;
  }
  return "UNKNOWN";
}

// ---- Banner ----

AdSize AdSize::AnchoredAdaptivePortraitFullWidth() {
  // Layout code gets a usable size even without an engine; 720 by 100 is also what AdsOff reports.
  Engine* e = Engine::Current();
  return e ? e->banners().AdaptivePortraitFullWidth() : AdSize{720, 100};
}

namespace MobileAds {
// Without a current engine the choice is dropped, not remembered for a later one.
void RaiseAdEventsOnMainThread(bool onMainThread) {
  if (Engine* e = Engine::Current()) e->banners().RaiseEventsOnMainThread(onMainThread);
}
void Initialize(InitializationCallback onComplete) {
  // The wrapper gives the service a callable even when onComplete is empty. Without an engine
  // onComplete is not called at all.
  if (Engine* e = Engine::Current()) e->banners().Initialize([onComplete] { if (onComplete) onComplete(); });
}
}  // namespace MobileAds

// Without an engine id_ keeps its initial value; the methods below take 0 to mean that no banner
// was made.
BannerView::BannerView(const std::string& adUnitId, AdSize size, AdPosition position) {
  if (Engine* e = Engine::Current()) id_ = e->banners().Create(adUnitId, size, position);
}

// A view without a banner id drops the handler, as there is no key to file it under.
void BannerView::OnBannerAdLoaded(LoadedHandler handler) {
  if (id_) AddOnce(Handlers()[id_].loaded, handler);
}

void BannerView::OnBannerAdLoadFailed(LoadFailedHandler handler) {
  if (id_) AddOnce(Handlers()[id_].failed, handler);
}

void BannerView::LoadAd(const AdRequest&) {
  Engine* e = Engine::Current();
  if (!e || !id_) return;
  // The callbacks capture the id by value and not this, so the view may be gone by the time the
  // answer comes.
  int key = id_;
  // The handlers registered when the answer comes are the ones called.
  e->banners().Load(
      id_,
      [key] {
        auto it = Handlers().find(key);
        if (it == Handlers().end()) return;
        // Runs over a copy: a handler may register another one, which can move the list, or
        // destroy the banner, which erases it. A handler added during the loop is first called at
        // the next answer.
        for (auto h : std::vector(it->second.loaded)) h();
      },
      [key](const std::string& error) {
        auto it = Handlers().find(key);
        if (it == Handlers().end()) return;
        for (auto h : std::vector(it->second.failed)) h(error);
      });
}

void BannerView::Show() {
  if (Engine* e = Engine::Current()) e->banners().Show(id_);
}

void BannerView::Hide() {
  if (Engine* e = Engine::Current()) e->banners().Hide(id_);
}

void BannerView::Destroy() {
  if (Engine* e = Engine::Current()) e->banners().Destroy(id_);
  // An answer still on its way then finds no entry in LoadAd's callbacks and is dropped.
  Handlers().erase(id_);
}

// ---- Rewarded video ----

RewardedAdsListener::RewardedAdsListener() : id_(g_nextListener++) { Listeners()[id_] = this; }

// From here on Alive returns null for this id, so replies still pending for it do nothing.
RewardedAdsListener::~RewardedAdsListener() { Listeners().erase(id_); }

namespace Advertisement {

// Also false when there is no engine, so callers need no separate check.
bool isSupported() {
  Engine* e = Engine::Current();
  return e && e->rewarded().Supported();
}

void Initialize(const std::string& gameId, bool testMode, RewardedAdsListener* listener) {
  Engine* e = Engine::Current();
  if (!e) return;
  // Taken while the listener is known to exist; the replies below hold only this number.
  std::uint64_t id = listener ? listener->listenerId() : 0;
  engine::InitReply reply;
  reply.complete = [id] {
    if (auto* l = Alive(id)) l->OnInitializationComplete();
  };
  reply.failed = [id](AdsInitializationError error, const std::string& message) {
    if (auto* l = Alive(id)) l->OnInitializationFailed(error, message);
  };
  e->rewarded().Initialize(gameId, testMode, std::move(reply));
}

// Without an engine the call returns with no reply, so the listener hears neither success nor
// failure.
void Load(const std::string& placementId, RewardedAdsListener* listener) {
  Engine* e = Engine::Current();
  if (!e) return;
  std::uint64_t id = listener ? listener->listenerId() : 0;
  engine::LoadReply reply;
  reply.loaded = [id](const std::string& p) {
    if (auto* l = Alive(id)) l->OnAdLoaded(p);
  };
  reply.failed = [id](const std::string& p, AdsLoadError error, const std::string& message) {
    if (auto* l = Alive(id)) l->OnAdFailedToLoad(p, error, message);
  };
  e->rewarded().Load(placementId, std::move(reply));
}

void Show(const std::string& placementId, RewardedAdsListener* listener) {
  Engine* e = Engine::Current();
  if (!e) return;
  std::uint64_t id = listener ? listener->listenerId() : 0;
  engine::ShowReply reply;
  // Each stage looks the listener up again: one destroyed between start and complete just misses
  // the later events.
  reply.failure = [id](const std::string& p, AdsShowError error, const std::string& message) {
    if (auto* l = Alive(id)) l->OnAdShowFailure(p, error, message);
  };
  reply.start = [id](const std::string& p) {
    if (auto* l = Alive(id)) l->OnAdShowStart(p);
  };
  reply.click = [id](const std::string& p) {
    if (auto* l = Alive(id)) l->OnAdShowClick(p);
  };
  reply.complete = [id](const std::string& p, AdsShowCompletionState state) {
    if (auto* l = Alive(id)) l->OnAdShowComplete(p, state);
  };
  e->rewarded().Show(placementId, std::move(reply));
}

}  // namespace Advertisement
