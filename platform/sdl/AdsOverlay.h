#pragma once
// Draws what the local test ad network shows over the game: the banner in
// the strip at the bottom of the canvas, and the rewarded test video over
// everything, with its countdown and its controls.

#include <SDL2/SDL.h>

#include "platform/ads/AdNetwork.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/View.h"

namespace sdl {

// Nothing with no network (ads off).
void DrawAds(SDL_Renderer* renderer, Fonts& fonts, const View& view, const engine::TestAdNetwork* network);

}  // namespace sdl
