#pragma once

#include <cstdint>
#include <string>

#include "platform/Controller.h"

// The green room: seven switches and a pull string, then the hammer-and-pillar
// code. The scene holds several objects of this class (one per switch, one
// per view); they share the class-level counters.
class GreenScript : public Controller {
 public:
  static inline std::int32_t GreenBasho = 0;
  static inline std::int32_t GreenKagiOpen = 0;
  // Switch positions 0 to 2 and the strips' x offsets.
  static inline std::int32_t SwtchNo00 = 0;
  static inline std::int32_t SwtchNo01 = 0;
  static inline std::int32_t SwtchNo02 = 0;
  static inline std::int32_t SwtchNo03 = 0;
  static inline std::int32_t SwtchNo04 = 0;
  static inline std::int32_t SwtchNo05 = 0;
  static inline std::int32_t SwtchNo06 = 0;
  static inline std::int32_t SwtchX00 = 0;
  static inline std::int32_t SwtchX01 = 0;
  static inline std::int32_t SwtchX02 = 0;
  static inline std::int32_t SwtchX03 = 0;
  static inline std::int32_t SwtchX04 = 0;
  static inline std::int32_t SwtchX05 = 0;
  static inline std::int32_t SwtchX06 = 0;
  // Hammer and pillar dials: values 0 to 7 and the strips' x offsets.
  static inline std::int32_t Hanmer = 0;
  static inline std::int32_t Hasira = 0;
  static inline std::int32_t HanmerX = 0;
  static inline std::int32_t HasiraX = 0;
  static inline std::int32_t HanmerHasiraOwari = 0;
  // Dial moves since the view was entered, and the path they must match.
  static inline std::string HanmerHasiraInput;
  static inline std::string HanmerHasiraAnser = "G2V8Y1C6U0X7G3X9E9H1";

  static std::int32_t GetGreenKagiOpen();
  static std::int32_t GetHanmerHasiraOwari();

  static const ClassInfo& Info();
};
