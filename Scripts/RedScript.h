#pragma once

#include <cstdint>

#include "platform/Controller.h"

// The red room: three nested stair views, two further views, and the
// compass and icon dials that open the stairs.
class RedScript : public Controller {
 public:
  // 0 none, 1 to 3 the stair views, 20 and 30 the two further views.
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

  SceneObject Red10Object;
  SceneObject Red11Object;
  SceneObject Red12Object;
  SceneObject Red13Object;
  SceneObject Red14Object;
  SceneObject Red15Object;
  SceneObject Red16Object;
  SceneObject Red17Object;
  SceneObject RedBackButton;
  SceneObject WhiteFerd02;
  SceneObject RedCaverObject;
  UiRect NCButton;
  UiRect ECButton;
  UiRect SCButton;
  UiRect WCButton;
  UiRect NIconButton;
  UiRect EIconButton;
  UiRect SIconButton;
  UiRect WIconButton;

  // Stair views and the two further views.
  void KaidanClick01();
  void KaidanClick02();
  void KaidanClick03();
  void RedBackButtonClick();
  void RedOpenClick();
  void RedBackThank();
  void WhiteTrue();

  // Dials.
  void NCButtonClick();
  void ECButtonClick();
  void SCButtonClick();
  void WCButtonClick();
  void NIconButtonClick();
  void EIconButtonClick();
  void SIconButtonClick();
  void WIconButtonClick();

  void RedOKButton();
  void RedOwariAniFalse();

  static const ClassInfo& Info();
};
