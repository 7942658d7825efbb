#pragma once

#include <cstdint>

#include "platform/Controller.h"

// The hub: four walls with their doors and side views, the memo puzzle and
// the green wall's wind.
class MainScript : public Controller {
 public:
  // The view in front: 1 to 4 a wall with its door closed (red, blue, yellow,
  // green), 11 to 41 the same wall with its door open, 100 to 400 its side view.
  static inline std::int32_t Basho = 1;
  static inline std::int32_t HasamiDeKitta = 0;
  static inline std::int32_t MemoButtonOwari = 0;
  // Depth of the memo view: 0 closed, 1 open, 2 the second level.
  static inline std::int32_t MemoBasho = 0;
  static inline std::int32_t GeenKazaOwari = 0;
  // Openings of the yellow door since the last reset; the net catches at 3.
  static inline std::int32_t YellowOpenCloseNo = 0;

  static std::int32_t GetHasamiDeKitta();
  static std::int32_t GetMemoButtonOwari();
  static std::int32_t GetGeenKazaOwari();

  SceneObject RedToObject;
  SceneObject BlueToObject;
  SceneObject YellowToObject;
  SceneObject GreenToObject;
  SceneObject CloseButton;
  SceneObject LRButtonObject;
  SceneObject DownButtonObject;
  SceneObject CaverObject;
  SceneObject WhiteObject;
  SceneObject Memo01Object;
  SceneObject Memo02Object;
  SceneObject Memo03Object;
  SceneObject Memo04Object;
  SceneObject RedCloseObject;
  SceneObject BlueCloseObject;
  SceneObject YellowCloseObject;
  SceneObject GreenCloseObject;
  SceneObject RedOpenObject;
  SceneObject BlueOpenObject;
  SceneObject YellowOpenObject;
  SceneObject GreenOpenObject;
  SceneObject GreenOpenObject02;
  SceneObject CloseObject;
  SceneObject OpenObject;
  SceneObject BackObject;
  SceneObject Anime01Object;
  SceneObject Anime02Object;
  SceneObject AntenObject;
  SceneObject Red01Object;
  SceneObject Red02Object;
  SceneObject Red03Object;
  SceneObject Blue01Object;
  SceneObject Blue02Object;
  SceneObject Blue03Object;
  SceneObject Yellow01Object;
  SceneObject Yellow02Object;
  SceneObject Yellow03Object;
  SceneObject HamonObject;
  SceneObject Green01Object;
  SceneObject Green02Object;
  SceneObject Green03Object;
  SceneObject Green04Obect;
  SceneObject KaitenButtonObject;
  UiRect MeinDeItem01;
  // Clip 0: the memo cut and the wind's door; clip 1: the wind.
  SoundSet audioClip;

  void Start();

  // Navigation.
  void ToRedButtonClick();
  void ToBlueButtonClick();
  void ToYellowButtonClick();
  void ToGreenButtonClick();
  void RightButton();
  void LeftButton();
  void CloseButtonClick();
  void DoorsOpen();
  void CaverFalse();
  void CaverFalseBackImage();
  void CaverFalseBackToDoorImage();
  void AntenFalse();

  // The memo.
  void Memo01Button();
  void MemoUp04Button();
  void Memo02Button();
  void Memo03Button();
  void DownButton();
  void MusimeganeLook();
  void MemoUpAniFalse();
  void MemoKiruAnimeFalse();
  void MemoOwari();
  void WhiteFalse();

  // The green wall's wind.
  void KazeDoorOpen();
  void KazeNoOto();
  void GreenKazaOwariAni();

  static const ClassInfo& Info();
};
