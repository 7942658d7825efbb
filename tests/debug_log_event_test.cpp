// The rewarded-video controller's debug-log event: a handler may change the
// subscriptions while the event is being raised.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scripts/RewardedAdsScript.h"

namespace {

TEST(DebugLogEvent, HandlersChangeSubscriptionsWhileRaised) {
  RewardedAdsScript video;
  std::vector<std::string> heard;
  const RewardedAdsScript::DebugEvent later = [&](const std::string& m) { heard.push_back("later " + m); };
  RewardedAdsScript::DebugEvent once;
  once = [&](const std::string& m) {
    heard.push_back("once " + m);
    RewardedAdsScript::UnsubscribeDebugLog(&once);
    RewardedAdsScript::SubscribeDebugLog(&later);
  };
  RewardedAdsScript::SubscribeDebugLog(&once);
  video.DebugLog("first");
  video.DebugLog("second");
  // The message being raised goes to the handlers subscribed when it began.
  EXPECT_EQ(heard, (std::vector<std::string>{"once first", "later second"}));
  EXPECT_EQ(RewardedAdsScript::DebugLogSubscribers(), 1u);
}

}  // namespace
