#pragma once
// Draws what the local test ad network shows over the game: the banner in
// the strip at the bottom of the canvas, and the rewarded test video over
// everything, with its countdown and its controls. Its texts are made once
// and kept while they are shown.

#include <SDL2/SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "platform/ads/AdNetwork.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/View.h"

namespace sdl {

class AdsOverlay {
 public:
  AdsOverlay(SDL_Renderer* renderer, Fonts& fonts) : r_(renderer), fonts_(fonts) {}
  ~AdsOverlay();
  AdsOverlay(const AdsOverlay&) = delete;
  AdsOverlay& operator=(const AdsOverlay&) = delete;

  // Nothing with no network (ads off).
  void Draw(const View& view, const engine::TestAdNetwork* network);
  // True when Draw would show other than it last did.
  bool Stale(const engine::TestAdNetwork* network) const { return Shows(network) != drawn_; }

 private:
  struct TextEntry {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    std::uint64_t used = 0;
  };
  using TextKey = std::tuple<std::string, int, bool, std::uint32_t>;  // text, px, bold, colour

  // What the overlay shows, as a number that changes whenever its picture does.
  static int Shows(const engine::TestAdNetwork* network);
  void Text(const View& v, const engine::Rect& rect, const std::string& text, float size, bool bold, SDL_Color c);
  void DrawBanner(const View& v);
  void DrawVideo(const View& v, const engine::TestAdNetwork& ads);

  SDL_Renderer* r_;
  Fonts& fonts_;
  int drawn_ = 0;
  std::uint64_t frame_ = 0;
  std::map<TextKey, TextEntry> texts_;
};

}  // namespace sdl
