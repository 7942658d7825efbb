/*
 * Answers ad requests with no network behind them: a request puts a timer in timers_, Advance lets
 * it fall due, and the reply then goes through clock_.post instead of being called on the spot.
 * Only plain banner initialisation reports success; loads and rewarded requests get a fixed
 * failure. banners_ holds the ids that are still alive.
 */
#include "platform/ads/AdsOff.h"

namespace engine {

void AdsOff::Initialize(std::function<void()> complete) {
  timers_.After(TestAdNetwork::kAnswerDelay, [this, complete = std::move(complete)] {
    if (complete) clock_.post(complete);
  });
}

int AdsOff::Create(const std::string&, AdSize, AdPosition) {
  int id = NextBannerId();
  banners_.insert(id);
  clock_.say("banner created");
  return id;
}

void AdsOff::Load(int banner, std::function<void()>, std::function<void(const std::string&)> failed) {
  // An unknown or destroyed id gets no answer, not even a failure.
  if (!banners_.count(banner)) return;
  timers_.After(TestAdNetwork::kAnswerDelay, [this, banner, failed = std::move(failed)] {
    if (!banners_.count(banner)) return;  // destroyed while it loaded
    // The posted closure holds its own copy of the callback and does not touch this object.
    if (failed) clock_.post([failed] { failed("test network has no banner"); });
  });
}

void AdsOff::Destroy(int banner) {
  if (banners_.erase(banner)) clock_.say("banner destroyed");
}

void AdsOff::Initialize(const std::string&, bool, InitReply reply) {
  timers_.After(TestAdNetwork::kAnswerDelay, [this, failed = std::move(reply.failed)] {
    if (failed) clock_.post([failed] { failed(AdsInitializationError::InternalError, "test network refused initialisation"); });
  });
}

void AdsOff::Load(const std::string& placement, LoadReply reply) {
  timers_.After(TestAdNetwork::kAnswerDelay, [this, placement, failed = std::move(reply.failed)] {
    if (failed) clock_.post([failed, placement] { failed(placement, AdsLoadError::NoFill, "test network has no video"); });
  });
}

void AdsOff::Show(const std::string& placement, ShowReply reply) {
  // Zero delay, yet still through the timer, so the failure cannot arrive inside the caller's
  // Show.
  timers_.After(0, [this, placement, failure = std::move(reply.failure)] {
    if (failure) clock_.post([failure, placement] { failure(placement, AdsShowError::NotReady, "test network video not ready"); });
  });
}

}  // namespace engine
