#pragma once
// What a front end gives the engine: where content comes from, the store,
// who hears what the game does, and the two advertising services with the
// overlay their network draws over the game. The engine owns none of them;
// the session (platform/session) makes them and outlives the engine.

#include "platform/core/Internal.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/Ads.h"
#include "platform/core/Content.h"
#include "platform/core/Node.h"
#include "platform/core/Store.h"

namespace engine {

// What the game does that a person would notice. Front ends implement it.
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void OnLog(const std::string& /*line*/) {}
  // A warning or an error line for the person running the game (a terminal's
  // standard error), never part of the game's own output.
  virtual void OnWarning(const std::string& /*line*/) {}
  virtual void OnSound(const std::string& /*owner*/, int /*clip*/, const std::string& /*clipName*/) {}
  virtual void OnSceneStart(const std::string& /*name*/) {}
  virtual void OnUrl(const std::string& /*address*/) {}
  virtual void OnQuit() {}
  // What the advertising network shows: "banner shown", "video started", ...
  virtual void OnAds(const std::string& /*line*/) {}
};

// The one wording of a failed save, wherever it is found out.
inline std::string SavingFailed(const std::string& error) {
  return "escape-room: warning: saving progress failed: " + error;
}

// ---- The advertising services ----
// A service never calls the game directly: it hands each event to the
// engine's main-thread queue, which runs it in step 5 of a frame. Banner ids
// are never reused in a process, so a banner made before a restart is
// unknown to the services after it.

class BannerService {
 public:
  virtual ~BannerService() = default;
  virtual void RaiseEventsOnMainThread(bool onMainThread) = 0;
  virtual void Initialize(std::function<void()> complete) = 0;
  virtual AdSize AdaptivePortraitFullWidth() const = 0;
  // Returns the new banner's id (never 0).
  virtual int Create(const std::string& adUnitId, AdSize size, AdPosition position) = 0;
  virtual void Load(int banner, std::function<void()> loaded, std::function<void(const std::string&)> failed) = 0;
  virtual void Show(int banner) = 0;
  virtual void Hide(int banner) = 0;
  virtual void Destroy(int banner) = 0;
};

struct InitReply {
  std::function<void()> complete;
  std::function<void(AdsInitializationError, const std::string&)> failed;
};
struct LoadReply {
  std::function<void(const std::string&)> loaded;
  std::function<void(const std::string&, AdsLoadError, const std::string&)> failed;
};
struct ShowReply {
  std::function<void(const std::string&, AdsShowError, const std::string&)> failure;
  std::function<void(const std::string&)> start;
  std::function<void(const std::string&)> click;
  std::function<void(const std::string&, AdsShowCompletionState)> complete;
};

class RewardedService {
 public:
  virtual ~RewardedService() = default;
  virtual bool Supported() const = 0;
  virtual void Initialize(const std::string& gameId, bool testMode, InitReply reply) = 0;
  virtual void Load(const std::string& placement, LoadReply reply) = 0;
  virtual void Show(const std::string& placement, ShowReply reply) = 0;
};

// What the ad network draws over the game takes input first and has its own
// clock; the engine asks it in the steps of a frame.
class AdOverlay {
 public:
  virtual ~AdOverlay() = default;
  // A tap (canvas units) on what the network shows; true when it took it.
  virtual bool TakeTap(Vec2 canvasPoint) = 0;
  // The Back key; true when the network took it (a video is skipped).
  virtual bool TakeBack() = 0;
  // Step 5 of a frame: hands the answers now due to the main-thread queue.
  virtual void Advance() = 0;
  // Seconds until something the network shows or answers changes.
  virtual std::optional<double> NextDue() const = 0;
  virtual bool Busy() const = 0;
};

// What the engine needs of a service's side: its clock, the main-thread
// queue, and where the network's lines go.
struct AdClock {
  std::function<double()> now;                      // engine time, seconds
  std::function<std::uint64_t()> frame;             // the frame being run
  std::function<void(std::function<void()>)> post;  // to the main thread (any thread may post)
  std::function<void(const std::string&)> say;      // what the network shows: "banner shown", ...
};

// Everything the engine is given. It keeps references: each must outlive it.
struct Host {
  Store& store;
  Observer& observer;
  BannerService& banners;
  RewardedService& rewarded;
  AdOverlay& overlay;
  // Where scenes and sounds are read; null: the installed source (Content()).
  const ContentSource* content = nullptr;
};

}  // namespace engine
