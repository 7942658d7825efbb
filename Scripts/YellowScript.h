#pragma once

#include <cstdint>

#include "platform/Controller.h"

// The yellow room: its close-up views, the panel's five digit wheels and
// lock, the compartment behind the panel, and the pond with the net.
// The scene holds several objects of this class (one per wheel, one for the
// pond, others for the views); they share the class-level counters, and the
// same field name stands for a different scene object on each of them.
class YellowScript : public Controller {
 public:
  // The close-up in front: 0 main view, 1 side or top view, 2 a second-level
  // side view, 3 the panel, 4 the compartment behind it.
  static inline std::int32_t YellowBasho = 0;
  // Wheel digits 0 to 9 and the strips' x offsets (always -200 * digit).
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
  // Catches with the net: 0 none, 1 the insect, 2 the insect and the starfish.
  static inline std::int32_t AmiKaisuu = 0;

  static std::int32_t GetYellowPaneOwari();
  static std::int32_t GetAmiKaisuu();

  SceneObject yellowObject01;
  SceneObject yellowObject02;
  SceneObject yellowObject03;
  SceneObject yellowObject04;
  SceneObject yellowObject05;
  SceneObject yellowObject06;
  SceneObject yellowObject07;
  SceneObject yellowObject08;
  SceneObject yellowObject09;
  SceneObject yellowObject10;
  SceneObject yellowObject11;
  SceneObject yellowObject12;
  SceneObject yellowObject13;
  SceneObject yellowObject14;
  SceneObject BackObject04;
  SceneObject CaverObject;
  SceneObject WhiteImage02;
  SceneObject HamonObject;
  UiRect NoObject;
  UiRect HamonRect;
  UiRect YellowItemBox01;
  UiRect YellowItemBox02;
  // Clip 0 is the only clip played.
  SoundSet audioClip;

  void Start();
  void Update();

  // Views.
  void YellowSide();
  void YellowSide02();
  void YellowSide03();
  void YellowTop04();
  void YellowPanelButton();
  void YellowPanelButton02();
  void YellowBackButton();

  // Wheels.
  void YellowNo01();
  void YellowNo02();
  void YellowNo03();
  void YellowNo04();
  void YellowNo05();

  // The lock and its animations.
  void YellowKagiTry();
  void KagiAniFalse();
  void White01000();
  void KagiAniFalse02();

  void YellowGacha2();
  void SaltTrue();
  void MusiAniFalse();

  // Shortcuts for trying things out: no shipped control reaches them.
  void SC1();
  void SC2();
  void SC3();

  // The pond.
  void OnClickHamon();
  void HamonFalse();
  void HamonMusiFalse();
  void HamonHitideFalse();
  void HamonKaraFalse();
  void AmiZabunOto();
  void YellowSEtrue();

  static const ClassInfo& Info();
};
