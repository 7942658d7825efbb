#pragma once

#include <cstdint>

#include "platform/Controller.h"

// The red room: compass and icon dials that open the stairs.
class RedScript : public Controller {
 public:
  static inline std::int32_t RedBasho = 0;
  // Compass strips: x offsets and dial positions.
  static inline std::int32_t NCx = 0;
  static inline std::int32_t ECx = 0;
  static inline std::int32_t SCx = 0;
  static inline std::int32_t WCx = 0;
  static inline std::int32_t NCNo = 0;
  static inline std::int32_t ECNo = 0;
  static inline std::int32_t SCNo = 0;
  static inline std::int32_t WCNo = 0;
  // Icon strips: x offsets and dial positions.
  static inline std::int32_t NIconx = 0;
  static inline std::int32_t EIconx = 0;
  static inline std::int32_t SIconx = 0;
  static inline std::int32_t WIconx = 0;
  static inline std::int32_t NIconNo = 0;
  static inline std::int32_t EIconNo = 0;
  static inline std::int32_t SIconNo = 0;
  static inline std::int32_t WIconNo = 0;
  static inline std::int32_t RedKaidanOwari = 0;

  static std::int32_t GetRedKaidanOwari();

  static const ClassInfo& Info();
};
