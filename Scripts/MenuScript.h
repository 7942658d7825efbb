#pragma once

#include <cstdint>

#include "platform/Controller.h"

class RewardedAdsScript;

// The in-game menu: how to play, the hint ladder and the return to the title.
class MenuScript : public Controller {
 public:
  // 0 the menu is closed, 1 it is open.
  static inline std::int32_t MenuNo = 0;
  // The step of the hint page last unlocked, 0 to 11.
  static inline std::int32_t HintoMita = 0;

  static std::int32_t GetHintoMita();

  // The scene's rewarded-video controller; found when first needed.
  RewardedAdsScript* rewardedAdsScript = nullptr;
  SceneObject MenuPanePict;
  SceneObject MenuPaneIN;
  SceneObject MenuPaneOUT;
  SceneObject Menuicon;
  SceneObject MenuButton;
  SceneObject MenuObject01;
  SceneObject HintObject00;
  SceneObject HintObject01;
  SceneObject HintObject02;
  SceneObject HintObject03;
  SceneObject HintObject04;
  SceneObject HintObject05;
  SceneObject HintObject06;
  SceneObject HintObject07;
  SceneObject HintObject08;
  SceneObject HintObject09;
  SceneObject HintObject10;
  SceneObject HintObject11;
  SceneObject HintObject12;
  SceneObject HintYesNoObject13;
  SceneObject HowToObject;
  SceneObject CaverObject02;

  void MenuButtonClick();
  void CaverFalse02();
  void MenuiconVisivle();
  void HintYesnoImage();
  void HintNoButton();
  void HintYesButton();
  void YesButtonClick();
  void ShowRewardedAd();
  void HintImageTrue();
  void HowtoImageTrue();
  void HintsBack();
  void CallWhite();
  void HomeScene();

  // The step of the hint ladder the player is at: 1 to 11, or 0 when every
  // step is done.
  static std::int32_t CurrentStep();

  static const ClassInfo& Info();

 private:
  void HidePages();
};
