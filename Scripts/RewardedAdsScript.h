#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Controller.h"

// The rewarded video that unlocks a hint page.
class RewardedAdsScript : public Controller {
 public:
  // Once-per-process guard: 1 after the first object has started the service.
  static inline std::int32_t VideoAdrequNo = 0;
  // True from a load request until the service reports a failure.
  static inline bool loadSita = false;
  // Raised with every message the controller logs.
  static inline std::vector<std::function<void(const std::string&)>> OnDebugLog;

  static const ClassInfo& Info();
};
