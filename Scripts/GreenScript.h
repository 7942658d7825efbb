#pragma once

#include <cstdint>
#include <string>

#include "platform/Controller.h"

// The green room: seven switches and a pull string, a lock, the smoke view
// and the hammer-and-pillar code. The scene holds several objects of this
// class (one per switch, one per view); they share the class-level counters.
class GreenScript : public Controller {
 public:
  // The view: 0 main, 1 and 2 close-ups (2 the lock), 11 smoke, 12 hammer and pillar.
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
  // Dial moves since the view was entered ("T" hammer, "H" pillar, then the
  // new value), and the last ten moves that open the pillar.
  static inline std::string HanmerHasiraInput;
  static inline std::string HanmerHasiraAnser = "H7T2H6H5T3H4T4H5T3T2";

  static std::int32_t GetGreenKagiOpen();
  static std::int32_t GetHanmerHasiraOwari();

  SceneObject GreenObject01;
  SceneObject GreenObject02;
  SceneObject GreenObject03;
  SceneObject GreenObject04;
  SceneObject GreenObject05;
  SceneObject GreenObject06;
  SceneObject GreenObject07;
  SceneObject GreenWhite;
  SceneObject GreenBackButton;
  SceneObject GreenCaver;
  UiRect Swtch00;
  UiRect RectHanmer;
  UiRect RectHasira;
  UiRect GreemItem01;
  // Clip 0: the lock and the smoke view's click.
  SoundSet audioClip;

  void Start();

  // Views.
  void GreenUpClick01();
  void GreenUpClick02();
  void GreenInKemuri();
  void GreenInKemuriOwari();
  void GreenBack();
  void GreenIn02();

  // Switches and the string.
  void GreenSwtch00();
  void GreenSwtch01();
  void GreenSwtch02();
  void GreenSwtch03();
  void GreenSwtch04();
  void GreenSwtch05();
  void GreenSwtch06();
  void HimoClick();

  // The lock, the white pictures, sounds.
  void GreenKagiAkeEnd();
  void WhiteCall();
  void GreenGacha2();
  void EndWhite();
  void EndWhite02();

  // The hammer-and-pillar code and the hammer.
  void HammerRightButton();
  void HammerLeftButton();
  void HashiraRightButton();
  void HashiraLeftButton();
  void HanmerHashiraOkButton();
  void EndGreen();

  static const ClassInfo& Info();
};
