#include "platform/session/Session.h"

#include "platform/ads/AdNetwork.h"
#include "platform/ads/AdsOff.h"
#include "platform/core/ClassRegistry.h"

namespace engine {

void Session::Relay::OnSceneStart(const std::string& name) {
  to.OnSceneStart(name);
  if (session.autosave_) session.autosave_->SceneLoaded();
}

Session::Session(Settings settings, std::string prefsPath, Observer& observer, double autosaveSeconds)
    : settings_(std::move(settings)), prefsPath_(std::move(prefsPath)), autosaveSeconds_(autosaveSeconds),
      relay_(observer, *this) {
  // The services run on the engine's clock and queue; they live no longer than it.
  clock_.now = [this] { return engine_ ? engine_->time() : 0.0; };
  clock_.frame = [this] { return engine_ ? engine_->frameNumber() : 0; };
  clock_.post = [this](std::function<void()> f) {
    if (engine_) engine_->Post(std::move(f));
  };
  clock_.say = [this](const std::string& line) { relay_.OnAds(line); };
  Boot();
}

Session::~Session() { End(); }

void Session::End() {
  // The scene's controllers may still reach the services as they go.
  engine_.reset();
  host_.reset();
  testAds_.reset();
  adsOff_.reset();
  autosave_.reset();
}

void Session::Boot() {
  End();
  store_ = std::make_unique<FilePrefsStore>(prefsPath_);
  if (saved_) store_->SetOnWritten(saved_);
  opened_ = store_->Open();
  ++boots_;
  shutAtWrites_.reset();
  autosave_ = std::make_unique<Autosave>(*store_, Autosave::Seconds(settings_, autosaveSeconds_),
                                         [this](const std::string& error) { relay_.OnWarning(SavingFailed(error)); });
  if (refused()) {
    // Said once, on the terminal; the front end presents it and ends.
    relay_.OnWarning("escape-room: " + opened_);
    return;
  }
  BannerService* banners = nullptr;
  RewardedService* rewarded = nullptr;
  AdOverlay* overlay = nullptr;
  if (settings_.GetBool("ads", true)) {
    testAds_ = std::make_unique<TestAdNetwork>(clock_);
    banners = testAds_.get(), rewarded = testAds_.get(), overlay = testAds_.get();
  } else {
    adsOff_ = std::make_unique<AdsOff>(clock_);
    banners = adsOff_.get(), rewarded = adsOff_.get(), overlay = adsOff_.get();
  }
  host_ = std::make_unique<Host>(Host{*store_, relay_, *banners, *rewarded, *overlay});
  engine_ = std::make_unique<Engine>(settings_, *host_);
  engine_->MakeCurrent();
  if (wake_) engine_->SetWake(wake_);
  // The player is told on the terminal; the game's own log stays the game's.
  if (!opened_.empty()) relay_.OnWarning("escape-room: " + opened_);
}

void Session::Restart() {
  End();
  ClassRegistry::Instance().ResetAllVars();
  Boot();
}

void Session::Frame(const FrameInput& input, float dt) {
  if (engine_) engine_->Frame(input, dt);
}

void Session::Tick(double now) {
  if (!engine_) return;
  const bool changing = engine_ && engine_->scene() && engine_->scene()->ScreenCovered();
  autosave_->Tick(now, changing);
  engine_->ShowSaveState();
}

std::optional<double> Session::NextWake() const { return autosave_->Due(); }

std::string Session::FlushNow() {
  std::string error = store_->Flush();
  if (engine_) engine_->ShowSaveState();
  return error;
}

std::string Session::EraseAll() {
  store_->DeleteAll();
  return store_->Flush();
}

void Session::ShutDown() {
  if (engine_) engine_->FinishChanges();
  // A second shut-down (the window closing after a script's end) with
  // nothing written since neither tries nor tells again.
  if (!store_->HasPending() || shutAtWrites_ == store_->writes()) return;
  shutAtWrites_ = store_->writes();
  if (std::string error = store_->Flush(); !error.empty()) relay_.OnWarning(SavingFailed(error));
}

void Session::SetOnSaved(std::function<void()> saved) {
  saved_ = std::move(saved);
  if (store_) store_->SetOnWritten(saved_);
}

void Session::SetWake(std::function<void()> wake) {
  wake_ = std::move(wake);
  if (engine_) engine_->SetWake(wake_);
}

}  // namespace engine
