#pragma once

#include <cstdint>

#include "platform/Ads.h"
#include "platform/Controller.h"

// The banner advertisement at the bottom of the screen.
class AdmobScript : public Controller {
 public:
  // The one banner of the process; none until it is created.
  static inline BannerView* _bannerView = nullptr;
  // Once-per-process guard: 1 after the first object has started the service.
  static inline std::int32_t requNo = 0;

  static const ClassInfo& Info();
};
