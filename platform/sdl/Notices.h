#pragma once
// The window's small notice area, at the top of the canvas: a damaged store
// or a missing sound device (once, at the start), a save that failed (until
// a later flush succeeds), and the sound's state for a second after M, + or
// -. It only shows: the session saves, and the area reads its save state.

#include <SDL2/SDL.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/session/Session.h"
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

  // The session to report on; what opening its store said shows for a while.
  void Attach(const engine::Session& session, double now);
  // A line shown for a while from `now`, as the store's notice is.
  void Tell(const std::string& line, double now);
  void SoundChanged(bool muted, float volume, double now);
  // True when what the area shows has changed since the last call.
  bool Update(double now);
  // When Update next has something to do while the window sleeps.
  std::optional<double> NextWake(double now) const;

  // The lines shown now, most important first.
  std::vector<std::string> Lines(double now) const;
  void Draw(SDL_Renderer* renderer, Fonts& fonts, const View& view, double now);

 private:
  const engine::Session* session_ = nullptr;
  std::vector<std::pair<std::string, double>> told_;  // line, shown until
  std::string sound_;
  double soundUntil_ = 0;
  std::vector<std::string> shown_;
  SDL_Texture* texture_ = nullptr;
  std::string textureKey_;
  int textureW_ = 0, textureH_ = 0;
};

}  // namespace sdl
