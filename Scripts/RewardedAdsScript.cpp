/*
 * Carries one rewarded video placement through the ads service, which gets this object as the
 * listener of its initialise, load and show calls. Start initialises the service once per process;
 * its success callback asks for a load, and a show that ends or fails asks for the next. The
 * callbacks report through DebugLog, which calls the subscribers first and then writes to the
 * debug log. The start guard, the load flag and the subscriber list are static, so they outlive a
 * single object.
 */
#include "Scripts/RewardedAdsScript.h"

#include "Scripts/AdmobScript.h"
#include "platform/Application.h"
#include "platform/Debug.h"
#include "platform/GameSettings.h"

namespace {
// The objects alive, most recent last; one scene holds one.
std::vector<RewardedAdsScript*>& Objects() {
  // Built on the first call, so the list exists before the first constructor pushes to it,
  // whatever the order of static initialisation.
  static std::vector<RewardedAdsScript*> all;
  return all;
}
}  // namespace

RewardedAdsScript::RewardedAdsScript() : gameID(GameSettings::Get("rewarded_game_id")) { Objects().push_back(this); }

// Removes by value, so objects may go in any order; Live then falls back to the newest one left,
// or to null.
RewardedAdsScript::~RewardedAdsScript() { std::erase(Objects(), this); }

RewardedAdsScript* RewardedAdsScript::Live() { return Objects().empty() ? nullptr : Objects().back(); }

std::shared_ptr<const RewardedAdsScript::Subscribers> RewardedAdsScript::DebugLogList() {
  std::lock_guard lock(OnDebugLogMutex);
  return OnDebugLog;
}

// The list keeps the pointer, not a copy of the function, so a handler must outlive its
// subscription. Subscribed twice, it is called twice for each message.
void RewardedAdsScript::SubscribeDebugLog(const DebugEvent* handler) {
  std::lock_guard lock(OnDebugLogMutex);
  auto list = OnDebugLog ? std::make_shared<Subscribers>(*OnDebugLog) : std::make_shared<Subscribers>();
  list->push_back(handler);
  OnDebugLog = std::move(list);
}

void RewardedAdsScript::UnsubscribeDebugLog(const DebugEvent* handler) {
  std::lock_guard lock(OnDebugLogMutex);
  if (!OnDebugLog) return;
  auto list = std::make_shared<Subscribers>(*OnDebugLog);
  // Like an event: the last subscription of that handler goes.
  for (auto it = list->rbegin(); it != list->rend(); ++it)
    if (*it == handler) {
      // The base of a reverse iterator lies one past its element, so the step by next is what hits
      // the match itself. From A, B, A, removing A leaves A, B.
      list->erase(std::next(it).base());
      break;
    }
  OnDebugLog = list->empty() ? nullptr : std::shared_ptr<const Subscribers>(std::move(list));
}

std::size_t RewardedAdsScript::DebugLogSubscribers() {
  auto list = DebugLogList();
  return list ? list->size() : 0;
}

void RewardedAdsScript::LogSupported() {
  if (!Advertisement::isSupported()) return;
  const char* platform = Application::platform() == RuntimePlatform::Android ? "Android" : "Desktop";
  Debug::Log(std::string(platform) + " is supported by the rewarded video service");
}

void RewardedAdsScript::Start() {
  if (VideoAdrequNo != 0) return;
  LogSupported();
  // Raised before the call and not on its success, so a later Start does not repeat an
  // initialisation that failed.
  VideoAdrequNo = 1;
  Initialize();
  Debug::Log("広告の初期化 広告関連のイベントが発生するように登録");
}

void RewardedAdsScript::Initialize() {
  LogSupported();
  Advertisement::Initialize(gameID, false, this);
}

void RewardedAdsScript::LoadRewardedAd() {
  Advertisement::Load(REWARDED_VIDEO_PLACEMENT, this);
  loadSita = true;
  Debug::Log("loadSita = true にした");
}

void RewardedAdsScript::ShowRewardedAd() { Advertisement::Show(REWARDED_VIDEO_PLACEMENT, this); }

void RewardedAdsScript::DebugLog(const std::string& msg) {
  // The loop runs over a snapshot: a handler added during it is first called for the next message,
  // and one removed during it may still be called for this one.
  if (auto list = DebugLogList())
    for (const DebugEvent* handler : *list)
      if (handler && *handler) (*handler)(msg);
  Debug::Log(msg);
}

void RewardedAdsScript::OnGameIDFieldChanged(const std::string& newInput) { gameID = newInput; }

void RewardedAdsScript::ToggleTestMode(bool isOn) { testMode = isOn; }

void RewardedAdsScript::OnInitializationComplete() {
  DebugLog("Init Success");
  LoadRewardedAd();
}

void RewardedAdsScript::OnInitializationFailed(AdsInitializationError error, const std::string& message) {
  DebugLog(std::string("Init Failed: [") + NameOf(error) + "]: " + message);
  loadSita = false;
}

void RewardedAdsScript::OnAdLoaded(const std::string& placementId) { DebugLog("Load Success: " + placementId); }

void RewardedAdsScript::OnAdFailedToLoad(const std::string& placementId, AdsLoadError error,
                                         const std::string& message) {
  DebugLog(std::string("Load Failed: [") + NameOf(error) + ":" + placementId + "] " + message);
  loadSita = false;
}

void RewardedAdsScript::OnAdShowFailure(const std::string&, AdsShowError error, const std::string& message) {
  DebugLog(std::string("OnAdShowFailure: [") + NameOf(error) + "]: " + message);
  // A failed show takes the same way out as a finished one: ask for the next video, then bring
  // back the banner if there is one.
  LoadRewardedAd();
  if (AdmobScript::_bannerView) AdmobScript::_bannerView->Show();
}

void RewardedAdsScript::OnAdShowStart(const std::string& placementId) { DebugLog("OnAdShowStart: " + placementId); }

void RewardedAdsScript::OnAdShowClick(const std::string& placementId) { DebugLog("OnAdShowClick: " + placementId); }

void RewardedAdsScript::OnAdShowComplete(const std::string& placementId, AdsShowCompletionState state) {
  // A skipped video counts like a watched one.
  DebugLog(std::string("OnAdShowComplete: [") + NameOf(state) + "]: " + placementId);
  LoadRewardedAd();
  if (AdmobScript::_bannerView) AdmobScript::_bannerView->Show();
}

const ClassInfo& RewardedAdsScript::Info() {
  using Self = RewardedAdsScript;
  static const ClassInfo info = ClassTable<Self>("RewardedAdsScript")
      HANDLER(Initialize)
      HANDLER(LoadRewardedAd)
      HANDLER(ShowRewardedAd)
      .OnCreate(&Self::Start)
      VAR(VideoAdrequNo)
      VAR(loadSita)
      .Opaque("OnDebugLog",
              [] { return std::to_string(DebugLogSubscribers()); },
              [] {
                // Takes the same lock as the subscriptions; a message being raised keeps its own
                // list alive and finishes with it.
                std::lock_guard lock(OnDebugLogMutex);
                OnDebugLog = nullptr;
              })
      .Build();
  return info;
}
