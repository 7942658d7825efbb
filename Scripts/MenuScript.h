#pragma once

#include <cstdint>

#include "platform/Controller.h"

// The in-game menu: how to play, the hint ladder and the return to the title.
class MenuScript : public Controller {
 public:
  // 0 the menu is closed, 1 it is open.
  static inline std::int32_t MenuNo = 0;
  // The step of the hint page last unlocked, 0 to 11.
  static inline std::int32_t HintoMita = 0;

  static std::int32_t GetHintoMita();

  static const ClassInfo& Info();
};
