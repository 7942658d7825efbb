#pragma once
// How the 720 x 1280 canvas sits in the window: scaled to fit, centred,
// with bars on the sides that do not fit. Three spaces meet here:
//  - window points (what mouse events report),
//  - output pixels (what the renderer draws; more than points on HiDPI),
//  - reference screen pixels: 720 x 1280, origin top-left (what the engine takes).

#include <optional>

#include "platform/core/Scene.h"

namespace sdl {

struct View {
  int outW = 720, outH = 1280;      // renderer output, pixels
  float pointScale = 1;             // output pixels per window point
  float scale = 1;                  // output pixels per canvas unit
  float left = 0, top = 0;          // the canvas's top-left corner, output pixels

  // `winW` x `winH` window points drawn as `outW` x `outH` pixels.
  static View Fit(int outW, int outH, int winW, int winH);

  // A window point in reference screen pixels, wherever it lies.
  engine::Vec2 ToScreen(float wx, float wy) const;
  // The same for a tap: nothing when it falls in a bar outside the canvas.
  std::optional<engine::Vec2> TapToScreen(float wx, float wy) const;

  // Canvas units (origin centre, y up) to output pixels (origin top-left, y down).
  float PixelX(float canvasX) const { return left + (canvasX + engine::kCanvasWidth / 2) * scale; }
  float PixelY(float canvasY) const { return top + (engine::kCanvasHeight / 2 - canvasY) * scale; }
};

}  // namespace sdl
