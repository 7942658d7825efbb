/*
 * Simulates banner and rewarded ads with timers. Initialise, load and video-show requests queue a
 * closure in AdTimers, while banner Show, Hide and Destroy act at once. Advance() runs the
 * closures that have fallen due; they read the failure flags, change the banner, ready or video
 * state and hand the caller's callback to clock_.post. A rewarded placement needs a successful
 * Load before each Show, and one video plays at a time until EndVideo clears it.
 */
#include "platform/ads/AdNetwork.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Tolerance in seconds: a time up to a microsecond ahead already counts as reached, so rounding
// cannot hold an answer back a frame.
constexpr double kEpsilon = 1e-6;
}

int NextBannerId() {
  // Banners are made on the game's one thread.
  static int next = 0;
  // Counts from 1, so 0, the initial id in BannerView, never names a banner.
  return ++next;
}

void AdTimers::After(double seconds, std::function<void()> run) {
  timers_.push_back({clock_.now() + seconds, clock_.frame(), std::move(run)});
}

void AdTimers::Advance() {
  const double now = clock_.now();
  const std::uint64_t frame = clock_.frame();
  // Answers go out in the order they became due; a timer made while these
  // run waits for a later frame.
  std::vector<Timer> due;
  // Timers to keep go to the front and due ones to the back, both still in request order. The
  // madeIn test holds back a timer made this frame even when its delay is 0.
  auto split = std::stable_partition(timers_.begin(), timers_.end(), [&](const Timer& t) {
    return t.due > now + kEpsilon || t.madeIn >= frame;
  });
  due.assign(std::make_move_iterator(split), std::make_move_iterator(timers_.end()));
  // Removed before any runs, because a closure may call After() and grow timers_.
  timers_.erase(split, timers_.end());
  // Stable, so equal due times keep request order.
  std::stable_sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) { return a.due < b.due; });
  for (Timer& t : due) t.run();
}

std::optional<double> AdTimers::NextDue() const {
  std::optional<double> best;
  for (const Timer& t : timers_) {
    double in = std::max(0.0, t.due - clock_.now());
    if (!best || in < *best) best = in;
  }
  return best;
}

TestAdNetwork::TestAdNetwork(AdClock clock) : clock_(std::move(clock)) {}

bool TestAdNetwork::Fail(const std::string& what) {
  if (!IsFailure(what)) return false;
  // The flags are read when an answer falls due, so setting one also affects requests already
  // waiting. The last branch can only mean "banner", since IsFailure has turned other texts away.
  if (what == "init") failInit_ = true;
  else if (what == "load") failLoad_ = true;
  else if (what == "show") failShow_ = true;
  else failBanner_ = true;
  return true;
}

void TestAdNetwork::Unsupported() { unsupported_ = true; }

void TestAdNetwork::Ok() { failInit_ = failLoad_ = failShow_ = failBanner_ = unsupported_ = false; }

void TestAdNetwork::Advance() {
  const double now = clock_.now();
  timers_.Advance();
  if (video_ && video_->endsAt <= now + kEpsilon) EndVideo(AdsShowCompletionState::Completed);
}

std::optional<double> TestAdNetwork::NextDue() const {
  const double now = clock_.now();
  std::optional<double> best = timers_.NextDue();
  auto consider = [&](double at) {
    double in = std::max(0.0, at - now);
    if (!best || in < *best) best = in;
  };
  if (video_) {
    // The countdown changes every whole second.
    double left = video_->endsAt - now;
    // With 2.4 s left, floor gives 2 and the wait is 0.4 s. With exactly 2 s left, the tolerance
    // makes floor give 1, so the wait is a full second, not 0.
    consider(now + (left - std::floor(left - kEpsilon)));
    consider(video_->endsAt);
  }
  return best;
}

bool TestAdNetwork::TakeTap(Vec2 p) {
  // Tested before the banner because the areas overlap: a tap at (100, -550) lies in both kSkip
  // and kBanner.
  if (video_) {
    if (ad_layout::kSkip.Contains(p)) Skip();
    else if (ad_layout::kLearnMore.Contains(p)) Click();
    return true;  // the video covers the whole screen
  }
  // A tap on the banner lands on the advertisement, not on the game.
  return BannerOnScreen() && ad_layout::kBanner.Contains(p);
}

bool TestAdNetwork::TakeBack() { return Skip(); }

bool TestAdNetwork::BannerOnScreen() const {
  for (const auto& [id, b] : banners_)
    if (b.visible && b.loaded) return true;
  return false;
}

int TestAdNetwork::VideoSecondsLeft() const {
  if (!video_) return 0;
  // 2.4 s left gives 3; exactly 2 s gives 2, thanks to the tolerance.
  return std::max(0, static_cast<int>(std::ceil(video_->endsAt - clock_.now() - kEpsilon)));
}

// ---- Banner ----

void TestAdNetwork::Initialize(std::function<void()> complete) {
  timers_.After(kAnswerDelay, [this, complete = std::move(complete)] {
    if (complete) clock_.post(complete);
  });
}

int TestAdNetwork::Create(const std::string&, AdSize, AdPosition) {
  int id = NextBannerId();
  banners_[id] = Banner{};
  clock_.say("banner created");
  return id;
}

void TestAdNetwork::SetBanner(int id, bool visible, bool loaded) {
  auto it = banners_.find(id);
  if (it == banners_.end()) return;
  // Only a change in visible and loaded taken together is reported: Show() before the load answers
  // says nothing, and "banner shown" follows once it succeeds.
  bool was = it->second.visible && it->second.loaded;
  it->second.visible = visible;
  it->second.loaded = loaded;
  bool is = visible && loaded;
  if (is != was) clock_.say(is ? "banner shown" : "banner hidden");
}

void TestAdNetwork::Load(int banner, std::function<void()> loaded, std::function<void(const std::string&)> failed) {
  if (!banners_.count(banner)) return;
  timers_.After(kAnswerDelay, [this, banner, loaded = std::move(loaded), failed = std::move(failed)] {
    auto it = banners_.find(banner);
    if (it == banners_.end()) return;  // destroyed while it loaded
    if (failBanner_) {
      if (failed) clock_.post([failed] { failed("test network has no banner"); });
      return;
    }
    // Passes on the current visibility, so a Show() or Hide() made during the load holds.
    SetBanner(banner, it->second.visible, true);
    if (loaded) clock_.post(loaded);
  });
}

void TestAdNetwork::Show(int banner) {
  if (auto it = banners_.find(banner); it != banners_.end()) SetBanner(banner, true, it->second.loaded);
}

void TestAdNetwork::Hide(int banner) {
  if (auto it = banners_.find(banner); it != banners_.end()) SetBanner(banner, false, it->second.loaded);
}

void TestAdNetwork::Destroy(int banner) {
  auto it = banners_.find(banner);
  if (it == banners_.end()) return;
  // Reports "banner hidden" first if the banner was on screen.
  SetBanner(banner, false, it->second.loaded);
  banners_.erase(it);
  clock_.say("banner destroyed");
}

// ---- Rewarded video ----

void TestAdNetwork::Initialize(const std::string&, bool, InitReply reply) {
  timers_.After(kAnswerDelay, [this, reply = std::move(reply)] {
    if (failInit_) {
      if (reply.failed)
        clock_.post([f = reply.failed] { f(AdsInitializationError::InternalError, "test network refused initialisation"); });
    } else if (reply.complete) {
      clock_.post(reply.complete);
    }
  });
}

void TestAdNetwork::Load(const std::string& placement, LoadReply reply) {
  timers_.After(kAnswerDelay, [this, placement, reply = std::move(reply)] {
    if (failLoad_) {
      if (reply.failed)
        clock_.post([f = reply.failed, placement] { f(placement, AdsLoadError::NoFill, "test network has no video"); });
      return;
    }
    ready_[placement] = true;
    if (reply.loaded) clock_.post([f = reply.loaded, placement] { f(placement); });
  });
}

void TestAdNetwork::Show(const std::string& placement, ShowReply reply) {
  // Due at once, run in the next frame.
  timers_.After(0, [this, placement, reply = std::move(reply)] {
    // The lookup adds false for a placement never loaded, which then fails here.
    if (failShow_ || video_ || !ready_[placement]) {
      if (reply.failure)
        clock_.post([f = reply.failure, placement] { f(placement, AdsShowError::NotReady, "test network video not ready"); });
      return;
    }
    // One load covers one show; the next Show needs another Load.
    ready_[placement] = false;
    video_ = Video{placement, reply, clock_.now() + kVideoLength};
    clock_.say("video started");
    if (reply.start) clock_.post([f = reply.start, placement] { f(placement); });
  });
}

bool TestAdNetwork::Skip() {
  if (!video_) return false;
  EndVideo(AdsShowCompletionState::Skipped);
  return true;
}

bool TestAdNetwork::Finish() {
  if (!video_) return false;
  EndVideo(AdsShowCompletionState::Completed);
  return true;
}

bool TestAdNetwork::Click() {
  if (!video_) return false;
  if (video_->reply.click) clock_.post([f = video_->reply.click, p = video_->placement] { f(p); });
  return true;
}

void TestAdNetwork::EndVideo(AdsShowCompletionState state) {
  // Callers check that a video is playing. It is moved out and cleared before the callback is
  // posted, so a handler finds none playing.
  Video v = std::move(*video_);
  video_.reset();
  clock_.say(std::string("video ended ") + NameOf(state));
  if (v.reply.complete) clock_.post([f = v.reply.complete, p = v.placement, state] { f(p, state); });
}

}  // namespace engine
