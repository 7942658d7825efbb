#pragma once

#include <cstdint>

#include "platform/Controller.h"

// The title and ending screens. Each screen holds several objects of this
// class; they share the class-level counters.
class EndScript : public Controller {
 public:
  static inline std::int32_t DeruTori = 0;
  static inline std::int32_t MojiDeru = 0;
  // 0 the title's open panel is closed, 1 it is open.
  static inline std::int32_t OpenOrClose = 0;

  // Starts the game from the title.
  void NextScene();

  static const ClassInfo& Info();
};
