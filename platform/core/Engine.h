#pragma once
// The engine core: the current scene, the frame, delayed calls, requests made
// by handlers (scene load, quit), and the services behind the narrow interface.

#include "platform/core/Internal.h"

#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/core/Focus.h"
#include "platform/core/Host.h"
#include "platform/core/Scene.h"
#include "platform/core/Settings.h"
#include "platform/core/Store.h"

namespace engine {

// The fixed step of scripted play and of the window's engine: 1/60 s.
inline constexpr float kFrameStep = 1.0f / 60.0f;
// The whole frames of that step that cover `seconds`, rounded up.
inline double FramesIn(double seconds) { return std::ceil(seconds * 60.0 - 1e-6); }

struct FrameInput {
  std::vector<Vec2> taps;        // screen pixels, origin top-left
  std::optional<Vec2> pointer;   // screen pixels, origin top-left
  bool back = false;             // the Back key went down
  std::vector<KeyName> keys;     // keyboard play, in the order they went down (after the taps)
};

struct DelayedCall {
  ControllerHost* target = nullptr;
  const HandlerInfo* handler = nullptr;
  double due = 0;
};

class Engine {
 public:
  // The host's parts must outlive the engine.
  Engine(Settings settings, Host& host);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine the narrow interface talks to. The game runs on one thread,
  // and one engine at a time is the game: whoever makes an engine to play
  // it (the session, a test) makes it current, once; it stops being
  // current when it ends or another is made current. None before.
  static Engine* Current();
  void MakeCurrent();

  // Loads content/scenes/NAME.yaml now: construction, then creation handlers.
  // On errors the current scene stays and the errors are returned.
  std::vector<std::string> LoadScene(const std::string& name);
  // The same from YAML text (tests); `file` names it in errors.
  std::vector<std::string> LoadSceneText(const std::string& yaml, const std::string& file = "<text>");

  // One frame: input, per-frame handlers, taps, animations, delayed calls,
  // then a requested scene load or quit, then the `shown_while` objects.
  void Frame(const FrameInput& input, float dt);
  // Plays on, with no input, until no change is under way (at most
  // `maxSeconds`): what is saved as the game ends is then never half a change.
  void FinishChanges(double maxSeconds = 10);

  Scene* scene() const { return scene_.get(); }
  const Settings& settings() const { return settings_; }
  Store& prefs() const { return prefs_; }
  double time() const { return time_; }
  std::uint64_t frameNumber() const { return frame_; }
  bool quitRequested() const { return quit_; }
  // Errors of a scene requested by a handler that could not be started.
  const std::vector<std::string>& fatalErrors() const { return fatal_; }

  // Whether anything will change without input: a playing animation, a
  // delayed call, a pending request. The desktop loop sleeps when not.
  bool Busy() const;
  // Seconds until the next delayed call is due, if any.
  std::optional<double> NextDue() const;

  // Runs a handler as a control would, keeping the engine consistent.
  void Call(ControllerHost& host, const HandlerInfo& handler);
  void RunActions(const std::vector<Action>& actions);
  // Delivers one tap at a screen point, as in step 3 of a frame.
  void DeliverTap(Vec2 screen);

  // A key of keyboard play now: Tab and Shift+Tab move the focus, Enter and
  // Space tap the focused control at its centre, H starts the reveal,
  // Escape is Back.
  void PressKey(KeyName key);
  // Outlines every reachable control for kRevealSeconds; while they show, takes them away.
  void Reveal();
  const Focus& focus() const { return focus_; }

  // Carries out a requested scene load or quit now (the end of a frame).
  void ProcessRequests();

  // Services behind the narrow interface.
  void Log(const std::string& line);
  void Warn(const std::string& line);
  void SetActive(Node& node, bool active);
  void RequestScene(const std::string& name);
  void RequestQuit();
  void OpenUrl(const std::string& address);
  void PlaySound(const std::string& owner, int clip, const std::string& clipName);
  void Invoke(ControllerHost& host, const std::string& handler, float seconds);
  bool BackDown() const { return back_; }
  Vec2 PointerScreen() const { return pointer_; }  // origin top-left
  void SetPointer(Vec2 screen) { pointer_ = screen; }
  RuntimePlatform platform() const { return platform_; }
  std::string contentDir() const { return contentDir_; }

  // The advertising services the host gave.
  BannerService& banners() { return host_.banners; }
  RewardedService& rewarded() { return host_.rewarded; }
  // Runs `callback` on the main thread in step 5 of a frame; any thread may post.
  void Post(std::function<void()> callback);
  // Called after a post from another thread, so that an idle loop wakes.
  void SetWake(std::function<void()> wake) { wake_ = std::move(wake); }
  // Texts that tell the save state ("{saved}" in the content) say what the
  // store says now; the engine does it at each scene start and frame, a
  // front end after a flush of its own.
  void ShowSaveState();
  // How much larger every text is drawn, one of kTextScales: the text_scale
  // setting at first, then what a `text_scale: next` action chose. A front
  // end draws at it; "{text_scale}" in a text names it.
  float textScale() const { return textScale_; }
  void SetTextScale(float scale);

 private:
  std::vector<std::string> Start(std::unique_ptr<Scene> scene, std::vector<std::string> errors);
  void AdvanceAnimations(float dt);
  void RunDelayedCalls();
  void Restart(Node& n);
  // Sets the own flag of every `shown_while` object from its counter.
  void Follow();
  void RunPosted();
  // The desktop Back key: the topmost shown, uncovered back control, else the `menu:` control.
  void PressBack();
  // Writes into the marked texts what their marks stand for now.
  void FillMarks();

  Settings settings_;
  Focus focus_;
  Host& host_;
  Store& prefs_;
  Observer& observer_;
  std::string contentDir_;
  RuntimePlatform platform_ = RuntimePlatform::Desktop;
  std::unique_ptr<Scene> scene_;
  // The scene's texts with a mark ("{saved}", "{text_scale}"), with the text
  // as written, and what the save state's marks say now (0 saved, 1 not, -1
  // not yet filled).
  std::vector<std::pair<Node*, std::string>> markedTexts_;
  int saveShown_ = -1;
  float textScale_ = 1;
  std::vector<DelayedCall> delayed_;
  std::optional<std::string> pendingScene_;
  std::vector<std::string> fatal_;
  bool quit_ = false;
  bool back_ = false;
  bool preloaded_ = false;
  Vec2 pointer_{kCanvasWidth / 2, kCanvasHeight / 2};
  double time_ = 0;
  std::uint64_t frame_ = 0;
  mutable std::mutex postedMutex_;
  std::vector<std::function<void()>> posted_;
  std::function<void()> wake_;
};

}  // namespace engine
