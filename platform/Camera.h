#pragma once

#include "platform/Vector3.h"

namespace Camera {
// Converts a screen point (pixels, origin bottom-left) to world coordinates
// through the scene's main camera: canvas units, origin at the centre, y up.
Vector3 ScreenToWorldPoint(Vector3 screen);
}  // namespace Camera
