#pragma once

#include <cstdint>

#include "platform/Controller.h"

// The yellow room: the panel's five digit wheels, and the pond with the net.
// The scene holds several objects of this class (one per wheel, one for the
// pond); they share the class-level counters.
class YellowScript : public Controller {
 public:
  static inline std::int32_t YellowBasho = 0;
  // Wheel digits 0 to 9 and the strips' x offsets.
  static inline std::int32_t Yellow01 = 0;
  static inline std::int32_t Yellow02 = 0;
  static inline std::int32_t Yellow03 = 0;
  static inline std::int32_t Yellow04 = 0;
  static inline std::int32_t Yellow05 = 0;
  static inline std::int32_t Yellow01X = 0;
  static inline std::int32_t Yellow02X = 0;
  static inline std::int32_t Yellow03X = 0;
  static inline std::int32_t Yellow04X = 0;
  static inline std::int32_t Yellow05X = 0;
  static inline std::int32_t YellowPaneOwari = 0;
  // The pond's own ripple request; HamonScript has a separate one.
  static inline std::int32_t OnOffHamon = 0;
  static inline std::int32_t AmiKaisuu = 0;

  static std::int32_t GetYellowPaneOwari();
  static std::int32_t GetAmiKaisuu();

  static const ClassInfo& Info();
};
