#pragma once

#include "platform/Vector3.h"

enum class KeyCode { Escape };

namespace Input {
// True in the frame in which the key went down. The Back key reports as Escape.
bool GetKeyDown(KeyCode key);
// The pointer's position in screen pixels, origin bottom-left, depth 0.
Vector3 mousePosition();
}  // namespace Input
