#pragma once
// A player for tests and searches: the game in this process, driven only by
// what a person can do (taps, the Back key, waiting, quitting and starting
// again), with every action written down as a line of the script runner's
// grammar so that any run can be replayed with escape-room --headless.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/session/Session.h"
#include "tests/support/TestSupport.h"

namespace testing_support {

class Player {
 public:
  // The store lives in `prefsPath`, which is removed first: a fresh install.
  explicit Player(std::string prefsPath);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Starts a scene as launching the game does (scene Opening).
  void Launch(const std::string& scene = "Opening");
  // Taps the topmost reachable control that calls CLASS.HANDLER at its
  // centre (`press`), or where it still shows when its centre is covered
  // (`tapxy`); false (and nothing happens) when none can be reached.
  bool Press(const std::string& classDotHandler);
  bool CanPress(const std::string& classDotHandler) const;
  // Taps the centre of the object at PATH (a cover on top takes it).
  void Tap(const std::string& path);
  // Taps a screen point (720 x 1280, origin top-left).
  void TapXY(float x, float y);
  void Pointer(float x, float y);
  void Back();
  void Wait(double seconds);
  // Runs frames until nothing that ends is still playing or due (at most
  // `seconds`),
  // written down as `frames N`.
  void Settle(double seconds = 10);
  // Each time a screen cover was still up once everything had settled: an
  // animation whose end never hid its cover.
  const std::vector<std::string>& coversLeftUp() const { return coversLeftUp_; }
  // The process is killed and started again: pending store writes are lost,
  // the registry returns to its initial values, no scene is loaded.
  void Restart();

  // Every control a finger could reach now, in drawing order.
  std::vector<engine::Node*> Reachable() const;

  engine::Engine* engine() const { return session_->engine(); }
  engine::Scene* scene() const { return engine() ? engine()->scene() : nullptr; }
  std::string sceneName() const;
  bool quit() const { return !engine() || engine()->quitRequested(); }
  // The scenes started so far, in order.
  const std::vector<std::string>& scenes() const { return seen_.scenes; }
  const std::vector<std::string>& logs() const { return seen_.logs; }
  const std::vector<std::string>& sounds() const { return seen_.sounds; }
  // Errors the runner would report (a scene that failed to start).
  const std::vector<std::string>& errors() const { return errors_; }

  // Every control that a finger could reach after some action so far, as
  // "SCENE:/path" (collected once `TrackReachable` is called).
  void TrackReachable() { tracking_ = true; }
  const std::set<std::string>& everReachable() const { return everReachable_; }

  // What was done, as a script; `Note` adds a comment line.
  const std::string& script() const { return script_; }
  void Note(const std::string& comment);
  void Expect(const std::string& line);  // writes an `expect ...` line only

 private:
  void Frames(int n, engine::FrameInput first);
  void Line(const std::string& line);
  engine::Node* Find(const std::string& classDotHandler) const;
  // A canvas point where a control calling it takes the tap, its centre covered.
  std::optional<engine::Vec2> Uncovered(const std::string& classDotHandler) const;

  std::string prefsPath_;
  Recorded seen_;
  std::unique_ptr<engine::Session> session_;
  engine::Vec2 pointer_{360, 640};
  std::vector<std::string> errors_;
  std::string script_;
  bool tracking_ = false;
  std::vector<std::string> coversLeftUp_;
  int lines_ = 0;
  std::set<std::string> everReachable_;
};

}  // namespace testing_support
