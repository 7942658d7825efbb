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

  // Tap marks of the drums 8, 6, 4 and the big drum, each with its animation.
  SceneObject HatiObject;
  SceneObject RokuObject;
  SceneObject YonObject;
  SceneObject DonObject;
  SceneObject CaverObject;
  // Switched by the drums once the code is solved.
  SceneObject UeObject;
  SceneObject NakaObject;
  SceneObject SitaObject;
  SceneObject BlueOmote01Object;
  SceneObject BlueOmote02Object;
  SceneObject BlueOmote03Object;
  SceneObject BlueUra01Object;
  SceneObject BlueUra02Object;
  SceneObject BlueUra03Object;
  SceneObject BlueUra04Object;
  SceneObject BlueUra05Object;
  SceneObject BlueUra06Object;
  SceneObject BlueBackButton;
  SceneObject BlueWhiteObject;
  // Where the tap marks are placed: at the pointer's world position.
  UiRect HatiTransform;
  UiRect RokuTransform;
  UiRect YonTransform;
  UiRect DonTransform;
  // The inventory strip that shows the magnifying glass.
  UiRect BlueItemBox01;
  UiRect AlfaImage00;
  UiRect AlfaImage01;
  UiRect AlfaImage02;
  UiRect AlfaImage03;
  UiRect AlfaImage04;
  UiRect AlfaImage05;
  UiRect AlfaImage06;
  UiRect AlfaImage07;
  UiRect AlfaImage08;
  UiRect AlfaImage09;
  // Clip 0: the solved panel, the letter dials and the hammer; clip 1: a drum.
  SoundSet audioClip;

  void Start();
  void Update();

  // The drum panel.
  void OnClick8Button();
  void OnClick6Button();
  void OnClick4Button();
  void OnClickDonButton();
  void HatiRokuYonFalse();
  void UeButton();
  void SitaButton();

  // Views and the back control.
  void BlueOpenClick();
  void SoutiUp();
  void BlueUraOnClick();
  void MemoUpButton();
  void BlueBackButtonClick();

  // Hammer, memo and net.
  void BlueOpenClick02();
  void HanmerTatakuOto();
  void BlueSoutiAniFalse();
  void MemoMekuri();
  void AmiToruAniButton();

  // The letter dial and the device.
  void AlfaButton00();
  void AlfaButton01();
  void AlfaButton02();
  void AlfaButton03();
  void AlfaButton04();
  void AlfaButton05();
  void AlfaButton06();
  void AlfaButton07();
  void AlfaButton08();
  void AlfaButton09();
  void BlueStartButton();
  void MainSaigoAni();

  static const ClassInfo& Info();

 private:
  void TurnDial(std::int32_t& position, std::int32_t& x, UiRect& strip);
};
