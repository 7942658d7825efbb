#pragma once
// Plays a script (docs/script.md) against the game: the tool for tests,
// for reproducing a bug and for replaying a recorded session. The runner
// is only the grammar; the session runs the process and the transcript
// prints what the game does.

#include "platform/core/Internal.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/prefs/Autosave.h"
#include "platform/prefs/FilePrefsStore.h"
#include "platform/session/Session.h"
#include "platform/session/Transcript.h"

namespace engine {

class ScriptRunner {
 public:
  // Runs one frame; the headless front end advances 1/60 s, a window may
  // also draw and present.
  using FrameDriver = std::function<void(Engine&, const FrameInput&)>;

  // A session of its own, its transcript on `out`; `forward` (optional)
  // also receives everything the game does.
  ScriptRunner(Settings settings, std::string prefsPath, std::ostream& out, Observer* forward = nullptr);
  // A front end's session, printing through its transcript.
  ScriptRunner(Session& session, Transcript& transcript);
  ~ScriptRunner();

  void SetFrameDriver(FrameDriver driver) { driver_ = std::move(driver); }
  // Asked before each line and each frame: once it says true, the run stops
  // there and the session shuts down as at the script's end.
  void StopWhen(std::function<bool()> stop) { stop_ = std::move(stop); }

  // Runs every line (until StopWhen's test says stop), then shuts the
  // session down. Returns 0 when all expectations held, 1 when one failed,
  // 2 on a script or scene error.
  int Run(std::istream& script);
  // One line as line `number` of a script: 0, 1 when an expectation
  // failed, 2 on an error (printed as "script:NUMBER: error: ..."). The
  // process goes on: nothing is flushed.
  int RunLine(std::string line, int number);

  // The current process's engine.
  Engine* engine() const { return session_.engine(); }
  FilePrefsStore& prefs() { return session_.store(); }
  // Off unless the setting "autosave_seconds" turns it on, on the runner's clock.
  Autosave& autosave() { return session_.autosave(); }
  Session& session() { return session_; }

 private:
  void Frames(int n, FrameInput first = {});
  void Restart();

  std::unique_ptr<Transcript> ownTranscript_;
  std::unique_ptr<Session> ownSession_;
  Session& session_;
  Transcript& transcript_;
  FrameDriver driver_ = [](Engine& e, const FrameInput& in) { e.Frame(in, kFrameStep); };
  std::function<bool()> stop_;
  Vec2 pointer_{kCanvasWidth / 2, kCanvasHeight / 2};
  std::vector<std::string> adsFailures_;  // "ads fail ..." and "ads unsupported" given so far
  std::size_t logMark_ = 0;               // log lines an `expect log` has looked at
  friend class ScriptLine;
};

}  // namespace engine
