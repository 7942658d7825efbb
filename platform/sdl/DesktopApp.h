#pragma once
// The pieces of the desktop front end, one object per window: the loop
// (RunDesktop) and the tests drive the same object.

#include <SDL2/SDL.h>

#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Engine.h"
#include "platform/headless/ScriptRunner.h"
#include "platform/prefs/FilePrefsStore.h"
#include "platform/session/Session.h"
#include "platform/session/Transcript.h"
#include "platform/sdl/Audio.h"
#include "platform/sdl/Desktop.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/Notices.h"
#include "platform/sdl/Recorder.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/View.h"

namespace sdl {

// The engine advances in the headless runner's fixed steps, so that a
// recorded session replays frame for frame; the real clock decides how many
// steps each displayed frame takes.
inline constexpr float kStep = engine::kFrameStep;

class DesktopApp : public engine::Observer {
 public:
  explicit DesktopApp(DesktopOptions options);
  ~DesktopApp() override;
  DesktopApp(const DesktopApp&) = delete;
  DesktopApp& operator=(const DesktopApp&) = delete;

  // Opens the window, the renderer, the fonts, the audio and the session.
  // 0, or the exit status to give up with (2 when there is no display).
  int Init();
  // Starts the first scene and the recording. 0, or 2 on scene errors.
  int Start();
  // The same with a scene from YAML text (tests).
  int StartText(const std::string& yaml);
  // Runs until the game ends: the loop, or the script. The exit status.
  int Run();
#ifdef __EMSCRIPTEN__
  // The loop handed to the browser, one pass a frame; returns at once.
  void RunInBrowser();
#endif

  // One step of input handling: queues taps and Back presses, follows the
  // pointer, handles the window and the keyboard shortcuts.
  void HandleEvent(const SDL_Event& event);
  // One engine frame with the next queued tap or Back press (one per frame).
  void RunFrame();
  // Draws the current scene and presents it.
  void Draw();
  // The two halves of Draw: drawing into the back buffer (ends with the
  // renderer's queue flushed), and showing it.
  void Render();
  void Present();
  // The current drawing, as an ARGB surface the caller frees.
  SDL_Surface* Capture();
  bool SaveScreenshot(const std::string& path);

  // Ends the session: the recording, the store and the remembered settings
  // are written. Returns `status`.
  int Finish(int status);

  engine::Engine* engine() const { return session_ ? session_->engine() : nullptr; }
  bool ended() const { return ended_; }
  std::size_t queued() const { return queue_.size(); }
  const View& view() const { return view_; }
  SDL_Window* window() const { return window_; }
  Audio& audio() { return *audio_; }
  Renderer& drawer() { return *renderer_; }
  engine::FilePrefsStore& prefs() { return session_->store(); }
  Notices& notices() { return notices_; }

  // engine::Observer: what the window does beyond the transcript.
  void OnSound(const std::string& owner, int clip, const std::string& clipName) override;
  void OnSceneStart(const std::string& name) override;
  void OnUrl(const std::string& address) override;
  void OnAds(const std::string& line) override;

 private:
  struct Queued {
    bool back = false;
    engine::Vec2 at;
    std::optional<engine::KeyName> key;  // keyboard play
  };
  // The parts of Init: 0, or the exit status to give up with.
  int OpenWindow();
  void OpenSound();
  void OpenSoundDevice();
  void UpdateView();
  bool Animating() const;
  void Pace(double period);
  int RunLoop(std::optional<double> screenshotAt);
  // One pass of the loop: input, the frames the clock asks for, autosave,
  // the drawing. False when the game ended (status_ says how). `idle` is
  // how long nothing is due in ms (-1: until input), or kBusy while
  // something moves.
  static constexpr int kBusy = -2;
  bool Step(int& idle);

  int RunScript();
  void RememberSound();
  // Writes the remembered settings: the sound's and the text size.
  void Remember();
  // The renderer draws at the engine's text size; a change is remembered.
  void FollowTextScale(const engine::Engine& e);

  DesktopOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  bool sdlStarted_ = false;
  std::unique_ptr<Fonts> fonts_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<Audio> audio_;
  std::unique_ptr<engine::Transcript> transcript_;
  std::unique_ptr<engine::Session> session_;
  std::unique_ptr<engine::ScriptRunner> runner_;
  std::unique_ptr<Recorder> recorder_;
  std::string desktopPrefsPath_;
  float textScale_ = 1;  // what the renderer draws at: the engine's, followed each frame
  Notices notices_;
  View view_;
  std::deque<Queued> queue_;
  engine::Vec2 pointer_{engine::kCanvasWidth / 2, engine::kCanvasHeight / 2};
  int settle_ = 0;  // frames still to run after input, for flags polled by per-frame handlers
  bool scriptRunning_ = false;  // a script's input, not a person's, plays the game
  bool dirty_ = true;
  int status_ = 0;
  bool ended_ = false;
  bool finished_ = false;
  bool presented_ = false;
  double refreshPeriod_ = 1.0 / 60.0;
  struct Loop {
    std::optional<double> shotAt;  // when the screenshot is due
    double last = 0, acc = 0;      // the clock at the last pass; game time owed
  } loop_;
  std::uint64_t lastPresent_ = 0;
};

}  // namespace sdl
