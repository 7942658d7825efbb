#include "Scripts/RewardedAdsScript.h"

const ClassInfo& RewardedAdsScript::Info() {
  using Self = RewardedAdsScript;
  static const ClassInfo info = ClassTable<Self>("RewardedAdsScript")
      VAR(VideoAdrequNo)
      VAR(loadSita)
      .Opaque("OnDebugLog",
              [] { return std::to_string(OnDebugLog.size()); },
              [] { OnDebugLog.clear(); })
      .Build();
  return info;
}

BUILD_TABLE_AT_STARTUP(RewardedAdsScript)
