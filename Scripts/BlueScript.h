#pragma once

#include <cstdint>
#include <string>

#include "platform/Controller.h"

// The blue room: the drum code, the letter dial, the memo and the hammer.
class BlueScript : public Controller {
 public:
  // The drum waiting to be placed on the next frame: 0 none, 1 to 4 a drum.
  static inline std::int32_t OnOff864 = 0;
  static inline std::int32_t OnOff864Owari = 0;
  static inline std::int32_t BlueBasho = 0;
  static inline std::int32_t BlueOwari = 0;
  // The memo's face (0 front, 1 turned), and whether it has ever been read.
  static inline std::int32_t BlueMemo = 0;
  static inline std::int32_t BlueMemo02 = 0;
  // Letter dial: positions 0 to 15 and the strips' x offsets.
  static inline std::int32_t Alfa00 = 0;
  static inline std::int32_t Alfa01 = 0;
  static inline std::int32_t Alfa02 = 0;
  static inline std::int32_t Alfa03 = 0;
  static inline std::int32_t Alfa04 = 0;
  static inline std::int32_t Alfa05 = 0;
  static inline std::int32_t Alfa06 = 0;
  static inline std::int32_t Alfa07 = 0;
  static inline std::int32_t Alfa08 = 0;
  static inline std::int32_t Alfa09 = 0;
  static inline std::int32_t AlfaX00 = 0;
  static inline std::int32_t AlfaX01 = 0;
  static inline std::int32_t AlfaX02 = 0;
  static inline std::int32_t AlfaX03 = 0;
  static inline std::int32_t AlfaX04 = 0;
  static inline std::int32_t AlfaX05 = 0;
  static inline std::int32_t AlfaX06 = 0;
  static inline std::int32_t AlfaX07 = 0;
  static inline std::int32_t AlfaX08 = 0;
  static inline std::int32_t AlfaX09 = 0;
  static inline std::int32_t HanmerAkeru = 0;
  static inline std::int32_t SoutiCountDown = 0;
  // Drum symbols tapped since the last clear, and the code they must match.
  static inline std::string Tontonton;
  static inline std::string TontontonAnser = "84D846D86";

  static std::int32_t GetOnOff864Owari();
  static std::int32_t GetBlueOwari();
  // Whether the memo has been read: BlueMemo02, not the face in BlueMemo.
  static std::int32_t GetBlueMemo();
  static std::int32_t GetHanmerAkeru();
  static std::int32_t GetSoutiCountDown();

  static const ClassInfo& Info();
};
