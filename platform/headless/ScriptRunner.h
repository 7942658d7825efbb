#pragma once
// Plays a script (docs/script.md) against the game: the tool for tests,
// for reproducing a bug and for replaying a recorded session.

#include "platform/core/Internal.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/prefs/Autosave.h"
#include "platform/prefs/FilePrefsStore.h"

namespace engine {

class ScriptRunner {
 public:
  // Runs one frame; the headless front end advances 1/60 s, a window may
  // also draw and present.
  using FrameDriver = std::function<void(Engine&, const FrameInput&)>;

  // `forward` (optional) also receives everything the game does, e.g. the
  // desktop front end to play the sounds.
  ScriptRunner(Settings settings, std::string prefsPath, std::ostream& out, Observer* forward = nullptr);
  ~ScriptRunner();

  void SetFrameDriver(FrameDriver driver) { driver_ = std::move(driver); }

  // Runs every line. Returns 0 when all expectations held, 1 when one
  // failed, 2 on a script or scene error.
  int Run(std::istream& script);
  // One line as line `number` of a script: 0, 1 when an expectation
  // failed, 2 on an error (printed as "script:NUMBER: error: ..."). The
  // process goes on: nothing is flushed.
  int RunLine(std::string line, int number);

  // The current process's engine; null after a quit until `restart`.
  Engine* engine() const { return engine_.get(); }
  FilePrefsStore& prefs() { return *prefs_; }
  // Off unless the setting "autosave_seconds" turns it on, on the runner's clock.
  Autosave& autosave() { return *autosave_; }

  // Starts the process: the store read from its file, a new engine, no scene.
  void Boot();
  // The normal end of the process: pending store writes reach the file.
  void Shutdown();

 private:
  struct Printer;
  void Frames(int n, FrameInput first = {});

  Settings settings_;
  std::string prefsPath_;
  std::ostream& out_;
  std::unique_ptr<Printer> printer_;
  std::unique_ptr<FilePrefsStore> prefs_;
  std::unique_ptr<Autosave> autosave_;
  std::unique_ptr<Engine> engine_;
  FrameDriver driver_;
  Vec2 pointer_{kCanvasWidth / 2, kCanvasHeight / 2};
  std::vector<std::string> adsFailures_;  // "ads fail ..." and "ads unsupported" given so far
  friend class ScriptLine;
};

}  // namespace engine
