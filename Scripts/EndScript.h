#pragma once

#include <cstdint>

#include "platform/Controller.h"

// The title and ending screens. Each screen holds several objects of this
// class, one per group of controls; they share the class-level counters.
class EndScript : public Controller {
 public:
  // 1 once Detekuru has shown EndItem01.
  static inline std::int32_t DeruTori = 0;
  // How many times Detekuru has run, up to 4.
  static inline std::int32_t MojiDeru = 0;
  // 0 the title's open panel is closed, 1 it is open.
  static inline std::int32_t OpenOrClose = 0;

  SceneObject EndItem01;
  SceneObject EndItem02;
  SceneObject EndItem03;
  SceneObject OpenItem01;
  SceneObject OpenItem02;
  SceneObject OpenItem03;  // no handler uses it
  SoundSet audioClip;

  void Start();

  // The ending screen.
  void EndWhiteFalse();
  void EndWhiteTrue();
  void EndWhiteFalse02();
  void MojiNomi();
  void OctpasDeru();
  void OctpasFalse();
  void EndAniOto01();
  void EndAniOto02();
  void EndAniOto03();
  void Detekuru();
  void ReHomeButton();
  void QuillionReviewButton();

  // The title screen.
  void OpenButton();
  void CloseButton();
  void OpenPanelButton();
  void ClearButton();
  void LoadingImage();
  void NoButton();
  void ClearNoButton();
  void ClearYesButton();
  void NextScene();
  void QuitYesButton();
  void PrivacyButton();

  // Erases the stored game: the store emptied, the registry back to its
  // class initial values, the store flushed.
  void AllClearButton();

  static const ClassInfo& Info();
};
