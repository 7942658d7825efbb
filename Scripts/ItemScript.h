#pragma once

#include <cstdint>
#include <span>

#include "platform/Controller.h"

// The inventory: fourteen item counters in five slot strips, the selection,
// the close-up view, and what items do when used or combined. The game scene
// holds several objects of this class, one per place; they share the
// class-level counters and each acts on its own references.
class ItemScript : public Controller {
 public:
  // Item counters: 0 not found, 1 held, 2 selected, 3 just shown in the
  // close-up, 4 gone. The six flags among them are 0 or 1 (TanaUraOmote:
  // which face of the shelf board is held).
  static inline std::int32_t HasamiToru = 0;
  static inline std::int32_t RedKagiToru = 0;
  static inline std::int32_t BlueAmiToru = 0;
  static inline std::int32_t HanmerToru = 0;
  static inline std::int32_t SaltToru = 0;
  static inline std::int32_t TomatoToru = 0;
  static inline std::int32_t TomatoMemoToru = 0;
  static inline std::int32_t TomatoSaltKakeru = 0;
  static inline std::int32_t Tana01Toru = 0;
  static inline std::int32_t Tana02Toru = 0;
  static inline std::int32_t TanaUraOmote = 0;
  static inline std::int32_t TanaTukeru = 0;
  static inline std::int32_t MusimeganeToru = 0;
  static inline std::int32_t MeganeDeMiru01 = 0;
  static inline std::int32_t MeganeDeMiru02 = 0;
  static inline std::int32_t Musi01Toru = 0;
  static inline std::int32_t Musi02Toru = 0;
  static inline std::int32_t HitodeToru = 0;
  static inline std::int32_t HitodeKagiToru = 0;
  static inline std::int32_t BlueDentiOwari = 0;

  static std::int32_t GetHasamiToru();
  static std::int32_t GetRedKagiToru();
  static std::int32_t GetBlueAmiToru();
  static std::int32_t GetHanmerToru();
  static std::int32_t GetSaltToru();
  static std::int32_t GetTomatoToru();
  static std::int32_t GetTomatoMemoToru();
  static std::int32_t GetTomatoSaltKakeru();
  static std::int32_t GetTana01Toru();
  static std::int32_t GetTana02Toru();
  static std::int32_t GetTanaUraOmote();
  static std::int32_t GetTanaTukeru();
  static std::int32_t GetMusimeganeToru();
  static std::int32_t GetMeganeDeMiru01();
  static std::int32_t GetMeganeDeMiru02();
  static std::int32_t GetMusi01Toru();
  static std::int32_t GetMusi02Toru();
  static std::int32_t GetHitodeToru();
  static std::int32_t GetHitodeKagiToru();
  static std::int32_t GetBlueDentiOwari();

  // The strips of slots 1 to 5.
  UiRect ItemBox01;
  UiRect ItemBox02;
  UiRect ItemBox03;
  UiRect ItemBox04;
  UiRect ItemBox05;
  SceneObject ItemUpCanvas;
  // Close-up pictures.
  SceneObject UpRedKagi;
  SceneObject UpMegane;
  SceneObject UpSalt;
  SceneObject UpHitode;
  SceneObject UpHitodeKagi;
  SceneObject UpTonnkati;
  SceneObject UpAmi;
  SceneObject UpTomato;
  SceneObject UpMusi01;
  SceneObject UpMusi02;
  SceneObject UpTana01;
  SceneObject UpTana02;
  SceneObject UpTomatoMemo;
  SceneObject UpHasami;
  // Objects of this instance's place.
  SceneObject AniObject01;  // the animation of a change
  SceneObject AniObject02;  // the salt animation
  SceneObject CaverItemOject;
  SceneObject Item01Object;
  SceneObject Item02Object;
  SceneObject Item03Object;
  SceneObject ItemBackButton;
  // Clip 0: slot taps and most places; clip 1: the stairs collapsing.
  SoundSet audioClip;

  void Start();

  // Re-layout and pick-ups.
  void ItemTotteruKa();
  void HasamiGet();
  void RedKadanOwari();
  void BlueAmitoruButton02();
  void Musimegane();
  void TomatoButton();
  void TANAButton();
  void SaltButton();

  // Selection and close-up.
  void OnClickItem01();
  void OnClickItem02();
  void OnClickItem03();
  void OnClickItem04();
  void OnClickItem05();
  void ItemBox2karaModosu();
  void ItemUpFalse();
  void ItemCloseButton();

  // Uses and combinations.
  void KakeruSaltButton();
  void Musi02TrueMusi01False();
  void HitodeToreru();
  void ToretaAniFalse();
  void TomatoKajiru();
  void KajiruAniFalse();
  void SioTadaTadakakeru();
  void SioTadaTadakakeruFalse();
  void TANAUpUraOmote();
  void SideDentiButton();
  void DentiAkeru();
  void DentiIreru();
  void BlueDentikaraBackButton();
  void HikidasiSimaru();
  void GreenSotiOpen();
  void TanaTukeruButoon();
  void RedKagiFalse();
  void AniFalse();
  void WhteTrue();
  void SEtrue();
  void SEfalse();
  void KaidanKuzureru();

  static const ClassInfo& Info();

  // One item on the slot bar: its slot (0 for ItemBox01 ... 4 for
  // ItemBox05), its counter, its row's y on the strip and its close-up
  // picture. Rows of a slot are in the order its tap visits them, which is
  // also the order in which a re-layout decides where a strip ends.
  struct SlotRow {
    int slot;
    std::int32_t* counter;
    float y;
    SceneObject ItemScript::*picture;
  };
  static std::span<const SlotRow> Slots();
  // A strip's x with a held item's row in view, and with a selected one.
  static constexpr float kHeldX = -125;
  static constexpr float kSelectedX = -250;

 private:
  UiRect& Strip(int slot);
  void TapSlot(int slot);
  void HideCloseUps();
};
