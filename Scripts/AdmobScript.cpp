/*
 * Puts up one advertising banner at the bottom of the screen. Start initialises the service once
 * and goes straight to LoadAd, which creates the view if there is none, registers the callbacks
 * and sends the request; BannerLoaded shows the view when the ad arrives. The view is class-level,
 * which is how the free callback functions reach it.
 */
#include "Scripts/AdmobScript.h"

#include "platform/Debug.h"
#include "platform/GameSettings.h"

namespace {

// The service's callbacks hold no state: made once, registered by address.
void InitializationComplete() {}

void BannerLoaded() {
  Debug::Log("ロードされました - 表示します");
  // The answer can arrive after DestroyAd has emptied the pointer, so it is tested first.
  if (AdmobScript::_bannerView) AdmobScript::_bannerView->Show();
}

void BannerLoadFailed(const std::string&) { Debug::Log("ロード失敗しました"); }

}  // namespace

AdmobScript::AdmobScript() : _adUnitId(GameSettings::Get("banner_unit_id")) {}

void AdmobScript::Start() {
  // The counter is class-level, so a later controller returns here and sends no second request.
  if (requNo != 0) return;
  requNo = 1;
  MobileAds::RaiseAdEventsOnMainThread(true);
  MobileAds::Initialize(&InitializationComplete);
  // The banner is asked for at once, without waiting for the initialisation.
  LoadAd();
}

void AdmobScript::LoadAd() {
  if (!_bannerView) CreateBannerView();
  _bannerView->OnBannerAdLoaded(&BannerLoaded);
  _bannerView->OnBannerAdLoadFailed(&BannerLoadFailed);
  AdRequest request;
  Debug::Log("Loading banner ad.");
  _bannerView->LoadAd(request);
}

void AdmobScript::CreateBannerView() {
  Debug::Log("Creating banner view");
  // LoadAd comes here with no view; a direct call may find one, which is destroyed before its
  // replacement is made.
  if (_bannerView) DestroyAd();
  AdSize size = AdSize::AnchoredAdaptivePortraitFullWidth();
  _bannerView = std::make_unique<BannerView>(_adUnitId, size, AdPosition::Bottom);
}

void AdmobScript::DestroyAd() {
  if (!_bannerView) return;
  Debug::Log("Destroying banner ad.");
  _bannerView->Destroy();
  _bannerView.reset();
}

const ClassInfo& AdmobScript::Info() {
  using Self = AdmobScript;
  static const ClassInfo info = ClassTable<Self>("AdmobScript")
      HANDLER(LoadAd)
      HANDLER(CreateBannerView)
      HANDLER(DestroyAd)
      .OnCreate(&Self::Start)
      .Opaque("_bannerView",
              [] { return std::string(_bannerView ? "banner" : "none"); },
              [] { _bannerView.reset(); })
      VAR(requNo)
      .Build();
  return info;
}
