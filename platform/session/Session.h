#pragma once
// The process's life, the same for every front end: the store opened from
// its file, the ad services the "ads" setting asks for, the engine made
// current, autosave; restart, frames, a flush now, and the shut-down. A
// front end makes one session and drives it; it never opens the store or
// makes an engine itself.

#include "platform/core/Internal.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Host.h"
#include "platform/prefs/Autosave.h"
#include "platform/prefs/FilePrefsStore.h"

namespace engine {

class TestAdNetwork;
class AdsOff;

class Session {
 public:
  // `prefsPath` empty keeps the store in memory. `autosaveSeconds` is
  // autosave's delay when the setting "autosave_seconds" is unset (0: off).
  // Boots at once.
  Session(Settings settings, std::string prefsPath, Observer& observer, double autosaveSeconds);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Starts the process: the store read from its file, fresh ad services, a
  // new engine made current, no scene. A store that must not be played
  // (refused()) gets no engine: nothing runs and nothing is written.
  void Boot();
  // The process killed and started again: pending store writes are lost,
  // the registry returns to its initial values, then Boot.
  void Restart();
  // One engine frame.
  void Frame(const FrameInput& input, float dt);
  // Autosave on the front end's clock (seconds), held while a change is under way.
  void Tick(double now);
  // When Tick next has something to do, on the same clock.
  std::optional<double> NextWake() const;
  // Pending writes reach the file now; the error, empty on success.
  std::string FlushNow();
  // The normal end: a change under way plays to its end, pending writes
  // reach the file; a failure is reported once through the observer.
  // Called again with nothing written since, it does nothing.
  void ShutDown();

  // Null only between the end of one engine and the next Boot.
  Engine* engine() const { return engine_.get(); }
  FilePrefsStore& store() { return *store_; }
  const FilePrefsStore& store() const { return *store_; }
  Autosave& autosave() { return *autosave_; }
  // The test network when ads are on; null with ads off.
  TestAdNetwork* testAds() const { return testAds_.get(); }
  const Settings& settings() const { return settings_; }
  // What reading the store said at the last Boot; empty when all went well.
  const std::string& opened() const { return opened_; }
  // Whether the store refused this game at the last Boot (another game holds
  // it, or it cannot be read): the front end says opened() and exits with
  // status 2, touching nothing.
  bool refused() const { return store_->refusal() != FilePrefsStore::Refusal::none; }
  // Empties the store and writes that now, under the store's lock (the
  // front end's --fresh-prefs); the error, empty on success.
  std::string EraseAll();
  // Counts the Boots, so that an observer of the store can tell a new one.
  std::uint64_t boots() const { return boots_; }
  // Why the last save failed; empty once one succeeds.
  const std::string& saveError() const { return store_->flushError(); }
  // Called after a post from another thread, so that an idle loop wakes;
  // kept across restarts.
  void SetWake(std::function<void()> wake);
  // Called after every flush that wrote the store's file, whoever asked for
  // it (autosave, the game, a shut-down); kept across restarts.
  void SetOnSaved(std::function<void()> saved);

 private:
  // Hears the game before the front end does: a scene start flushes.
  struct Relay : Observer {
    Observer& to;
    Session& session;
    Relay(Observer& o, Session& s) : to(o), session(s) {}
    void OnLog(const std::string& l) override { to.OnLog(l); }
    void OnWarning(const std::string& l) override { to.OnWarning(l); }
    void OnSound(const std::string& o, int c, const std::string& n) override { to.OnSound(o, c, n); }
    void OnSceneStart(const std::string& n) override;
    void OnUrl(const std::string& a) override { to.OnUrl(a); }
    void OnQuit() override { to.OnQuit(); }
    void OnAds(const std::string& l) override { to.OnAds(l); }
  };
  void End();

  Settings settings_;
  std::string prefsPath_;
  double autosaveSeconds_;
  Relay relay_;
  AdClock clock_;
  std::function<void()> wake_;
  std::function<void()> saved_;
  std::string opened_;
  std::uint64_t boots_ = 0;
  std::optional<std::uint64_t> shutAtWrites_;  // the store's writes at the last shut-down
  std::unique_ptr<FilePrefsStore> store_;
  std::unique_ptr<Autosave> autosave_;
  std::unique_ptr<TestAdNetwork> testAds_;
  std::unique_ptr<AdsOff> adsOff_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace engine
