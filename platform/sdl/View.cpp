/*
 * Works out where the canvas lies in the output, and turns window points into canvas pixels by
 * undoing that placement.
 */
#include "platform/sdl/View.h"

#include <algorithm>

namespace sdl {

View View::Fit(int outW, int outH, int winW, int winH) {
  View v;
  // At least 1, as ToScreen divides by the scale made from it.
  v.outW = std::max(outW, 1);
  v.outH = std::max(outH, 1);
  v.pointScale = winW > 0 ? static_cast<float>(v.outW) / static_cast<float>(winW) : 1.0f;
  // The tighter side decides: 1440 x 1280 gives min(2, 1) = 1 and side bars of 360.
  v.scale = std::min(static_cast<float>(v.outW) / engine::kCanvasWidth, static_cast<float>(v.outH) / engine::kCanvasHeight);
  v.left = (static_cast<float>(v.outW) - engine::kCanvasWidth * v.scale) / 2;
  v.top = (static_cast<float>(v.outH) - engine::kCanvasHeight * v.scale) / 2;
  (void)winH;
  return v;
}

engine::Vec2 View::ToScreen(float wx, float wy) const {
  return {(wx * pointScale - left) / scale, (wy * pointScale - top) / scale};
}

std::optional<engine::Vec2> View::TapToScreen(float wx, float wy) const {
  engine::Vec2 s = ToScreen(wx, wy);
  if (s.x < 0 || s.y < 0 || s.x >= engine::kCanvasWidth || s.y >= engine::kCanvasHeight) return std::nullopt;
  return s;
}

}  // namespace sdl
