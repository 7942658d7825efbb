#pragma once

#include <cstdint>

#include "platform/Controller.h"

// The ripple placed where the pond is tapped.
class HamonScript : public Controller {
 public:
  // 1 while a ripple waits for the next frame; not YellowScript::OnOffHamon.
  static inline std::int32_t OnOffHamon = 0;

  static const ClassInfo& Info();
};
