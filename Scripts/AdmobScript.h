#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Ads.h"
#include "platform/Controller.h"

// The banner advertisement at the bottom of the screen.
class AdmobScript : public Controller {
 public:
  AdmobScript();

  // The one banner of the process; none until it is created.
  static inline std::unique_ptr<BannerView> _bannerView;
  // Once-per-process guard: 1 after the first object has started the service.
  static inline std::int32_t requNo = 0;

  // The banner ad unit identifier (a setting).
  std::string _adUnitId;

  void Start();
  void LoadAd();
  void CreateBannerView();
  void DestroyAd();

  static const ClassInfo& Info();
};
