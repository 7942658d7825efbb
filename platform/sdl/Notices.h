#pragma once
// The window's small notice area, at the top of the canvas: what the store
// tells (a damaged store at the start, a rejected value at the restore, a
// copy aside kept at last: each for a while, when it comes), a missing sound
// device (at the start), a save that failed (until a later flush succeeds),
// and the sound's state for a second after M, + or -. It only shows: the
// session saves, and the area reads its store's notice and save state.

#include <SDL2/SDL.h>

#include <cstdint>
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

  // The session to report on; what its store tells shows for a while, from
  // now and whenever it tells something new (read at Update and Draw).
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

  // Where the area may draw, in canvas units (y up): the band at the top
  // between the rooms' Back buttons (top left) and the menu icon (top
  // right), above every control. Lines that do not fit are cut.
  static constexpr float kLeft = -160, kRight = 240, kTop = 640, kBottom = 520;

 private:
  // Takes up what the store told since the last look.
  void Hear(double now);

  const engine::Session* session_ = nullptr;
  std::uint64_t heardBoot_ = 0;
  std::string heard_;
  std::vector<std::pair<std::string, double>> told_;  // line, shown until
  std::string sound_;
  double soundUntil_ = 0;
  std::vector<std::string> shown_;
  SDL_Texture* texture_ = nullptr;
  std::string textureKey_;
  int textureW_ = 0, textureH_ = 0;
};

}  // namespace sdl
