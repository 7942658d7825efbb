#pragma once
// The window's small notice area, at the top of the canvas: a damaged store
// (once, at the start), a save that failed (until a later flush succeeds),
// and the sound's state for a second after M, + or -. Also runs the
// window's autosave, which the notices report on.

#include <SDL2/SDL.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Settings.h"
#include "platform/prefs/Autosave.h"
#include "platform/prefs/FilePrefsStore.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/View.h"

namespace sdl {

class Notices {
 public:
  static constexpr double kSoundSeconds = 1.0;
  static constexpr double kOpenSeconds = 8.0;

  Notices() = default;
  ~Notices();
  Notices(const Notices&) = delete;
  Notices& operator=(const Notices&) = delete;

  // The store to report on (asked anew each time: a script's restart makes
  // a new one). With `autosave`, this also flushes it as "autosave_seconds"
  // says (1 s when unset).
  void Attach(std::function<engine::FilePrefsStore*()> store, const engine::Settings& settings, bool autosave, double now);
  // A scene was loaded: pending writes go now.
  void SceneStarted();
  void SoundChanged(bool muted, float volume, double now);
  // Runs the autosave; true when what the area shows has changed.
  bool Update(double now, bool hold = false);
  // When Update next has something to do while the window sleeps.
  std::optional<double> NextWake(double now) const;

  // The lines shown now, most important first.
  std::vector<std::string> Lines(double now) const;
  void Draw(SDL_Renderer* renderer, Fonts& fonts, const View& view, double now);

  engine::Autosave* autosave() { return autosave_.get(); }

 private:
  std::function<engine::FilePrefsStore*()> store_;
  std::unique_ptr<engine::Autosave> autosave_;
  std::string opened_;
  double openedUntil_ = 0;
  std::string sound_;
  double soundUntil_ = 0;
  std::vector<std::string> shown_;
  SDL_Texture* texture_ = nullptr;
  std::string textureKey_;
  int textureW_ = 0, textureH_ = 0;
};

}  // namespace sdl
