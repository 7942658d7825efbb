/*
 * Runs the blue room's puzzles: a drum code, ten letter dials, a memo and a hammer blow. Button
 * handlers change class-level counters, switch scene objects to match and store solved steps in
 * PrefsStore. A drum tap takes two stages: the handler leaves a number in OnOff864, then Update
 * places the mark and extends Tontonton. BlueBasho holds the current view, from which
 * BlueBackButtonClick finds the way back. The dials turn only while ItemScript's battery state is
 * 1, and BlueStartButton compares them with the solution.
 */
#include "Scripts/BlueScript.h"

#include <string>

#include "Scripts/ItemScript.h"
#include "platform/Camera.h"
#include "platform/Debug.h"
#include "platform/Input.h"
#include "platform/PrefsStore.h"
#include "platform/SceneManager.h"

namespace {

using B = BlueScript;

std::string N(std::int32_t v) { return std::to_string(v); }

void LogTontonton() { Debug::Log("Tontonton" + B::Tontonton); }
void LogBlueBasho() { Debug::Log("BlueBasho" + N(B::BlueBasho)); }

// A waiting drum tap (OnOff864 1 to 4): its symbol, where its mark goes and the mark.
struct Drum {
  char symbol;
  UiRect B::*place;
  SceneObject B::*mark;
};

// Row order is tied to the click handlers: OnOff864 minus one is the index, so 8, 6, 4 and the big
// drum must stay in rows 0 to 3.
constexpr Drum kDrums[] = {
    {'8', &B::HatiTransform, &B::HatiObject},
    {'6', &B::RokuTransform, &B::RokuObject},
    {'4', &B::YonTransform, &B::YonObject},
    {'D', &B::DonTransform, &B::DonObject},
};

// The letter dial's solution, Alfa00 to Alfa09.
constexpr std::int32_t kAlfaAnswer[10] = {2, 8, 11, 7, 10, 3, 8, 12, 7, 15};

// Same order as kAlfaAnswer, since BlueStartButton pairs the two by index.
std::int32_t* const kAlfa[10] = {&B::Alfa00, &B::Alfa01, &B::Alfa02, &B::Alfa03, &B::Alfa04,
                                 &B::Alfa05, &B::Alfa06, &B::Alfa07, &B::Alfa08, &B::Alfa09};

}  // namespace

std::int32_t BlueScript::GetOnOff864Owari() { return OnOff864Owari; }
std::int32_t BlueScript::GetBlueOwari() { return BlueOwari; }
std::int32_t BlueScript::GetBlueMemo() { return BlueMemo02; }
std::int32_t BlueScript::GetHanmerAkeru() { return HanmerAkeru; }
std::int32_t BlueScript::GetSoutiCountDown() { return SoutiCountDown; }

void BlueScript::Start() { audioClip.Attach(); }

// Completes a drum tap in the frame after it, where the pointer now is.
void BlueScript::Update() {
  // One comparison: 1 to 4 are the only values that wait.
  if (static_cast<std::uint32_t>(OnOff864) - 1u > 3u) return;
  // A value of 0 wraps to the largest unsigned number in the test above and leaves there. A
  // waiting 2 picks row 1, the 6 drum.
  const Drum& drum = kDrums[OnOff864 - 1];
  // Cleared before anything below can return, so one tap adds one symbol.
  OnOff864 = 0;
  const Vector3 world = Camera::ScreenToWorldPoint(Input::mousePosition());
  (this->*drum.place).SetLocalPosition({world.x, world.y, 0});
  (this->*drum.mark).SetActive(true);
  Tontonton += drum.symbol;
  // The code ends in 6, so only that drum can complete it. Without both MeganeDeMiru flags the
  // symbol is kept but not checked, and the log line is skipped.
  if (drum.symbol == '6') {
    if (ItemScript::MeganeDeMiru01 != 1 || ItemScript::MeganeDeMiru02 != 1) return;
    const std::size_t n = TontontonAnser.size();
    // Only the tail is compared: a stray 4 followed by 84D846D86 makes ten symbols, and the last
    // nine still match. The size test comes first because the unsigned subtraction would wrap on a
    // shorter string.
    if (Tontonton.size() >= n && Tontonton.compare(Tontonton.size() - n, n, TontontonAnser) == 0) {
      OnOff864Owari = 1;
      PrefsStore::SetInt("OnOff864OwariSave", 1);
    }
  }
  LogTontonton();
}

// The drum has two roles: until the code is solved it queues a tap for Update, afterwards it
// switches panels and Tontonton no longer grows.
void BlueScript::OnClick8Button() {
  if (OnOff864Owari == 0) {
    audioClip.Play(1);
    OnOff864 = 1;
    CaverObject.SetActive(true);
  } else if (OnOff864Owari == 1) {
    audioClip.Play(0);
    UeObject.SetActive(true);
    SitaObject.SetActive(false);
  }
}

void BlueScript::OnClick6Button() {
  if (OnOff864Owari == 0) {
    audioClip.Play(1);
    OnOff864 = 2;
    CaverObject.SetActive(true);
  } else if (OnOff864Owari == 1) {
    audioClip.Play(0);
    // Before the net is taken SitaObject replaces UeObject; afterwards BlueUra01Object is shown
    // and those two are left alone.
    if (BlueOwari == 0) {
      SitaObject.SetActive(true);
      UeObject.SetActive(false);
    } else if (BlueOwari == 1) {
      BlueUra01Object.SetActive(true);
    }
  }
}

void BlueScript::OnClick4Button() {
  if (OnOff864Owari == 0) {
    audioClip.Play(1);
    OnOff864 = 3;
    CaverObject.SetActive(true);
  } else if (OnOff864Owari == 1) {
    audioClip.Play(0);
    NakaObject.SetActive(true);
    SitaObject.SetActive(false);
  }
}

// The big drum has no sound of its own, and nothing to do once solved.
void BlueScript::OnClickDonButton() {
  if (OnOff864Owari != 0) return;
  OnOff864 = 4;
  CaverObject.SetActive(true);
}

// Ends what a tap began. Update has already zeroed OnOff864, so the drum that was hit is not known
// and the four marks are hidden together. Tontonton is kept, so the code can build up over many
// taps.
void BlueScript::HatiRokuYonFalse() {
  HatiObject.SetActive(false);
  RokuObject.SetActive(false);
  YonObject.SetActive(false);
  DonObject.SetActive(false);
  CaverObject.SetActive(false);
}

void BlueScript::UeButton() {
  NakaObject.SetActive(true);
  SitaObject.SetActive(false);
  BlueUra01Object.SetActive(false);
  LogTontonton();
}

void BlueScript::SitaButton() {
  if (BlueOwari == 0) {
    NakaObject.SetActive(true);
    SitaObject.SetActive(false);
  } else if (BlueOwari == 1) {
    BlueUra01Object.SetActive(true);
    SitaObject.SetActive(false);
  }
  LogTontonton();
}

void BlueScript::BlueOpenClick() {
  BlueBasho = 20;
  BlueWhiteObject.SetActive(true);
  BlueOmote01Object.SetActive(true);
  BlueBackButton.SetActive(true);
  LogBlueBasho();
}

void BlueScript::SoutiUp() {
  // The battery state picks the object shown: 0 gives BlueUra01Object, above 0 gives
  // BlueUra02Object in its place.
  if (ItemScript::BlueDentiOwari == 0) {
    BlueUra01Object.SetActive(true);
  } else if (ItemScript::BlueDentiOwari > 0) {
    BlueUra01Object.SetActive(false);
    BlueUra02Object.SetActive(true);
  }
  BlueOmote01Object.SetActive(true);
  BlueBasho = 21;
}

void BlueScript::BlueUraOnClick() {
  BlueBasho = 1;
  BlueUra01Object.SetActive(true);
  BlueBackButton.SetActive(true);
}

void BlueScript::MemoUpButton() {
  BlueBasho = 2;
  BlueUra01Object.SetActive(true);
  Debug::Log("OOOOOOOOOOOOO" + Tontonton);
}

// Goes back one level by BlueBasho: 21 returns to 20, 20 to 0, 2 to 1 and 1 to 0. Other values, 0
// included, do nothing, so a new view needs its own number and case here.
void BlueScript::BlueBackButtonClick() {
  switch (BlueBasho) {
    case 1:
      BlueBasho = 0;
      // Leaving this view drops a half-tapped code; it has to be started again.
      Tontonton.clear();
      BlueUra01Object.SetActive(false);
      BlueUra02Object.SetActive(false);
      BlueUra03Object.SetActive(false);
      BlueUra04Object.SetActive(false);
      BlueBackButton.SetActive(false);
      LogTontonton();
      break;
    case 2:
      BlueBasho = 1;
      // The face returns to the front, so the next MemoMekuri turns it over first; BlueMemo02
      // still records that it was read.
      BlueMemo = 0;
      BlueUra05Object.SetActive(false);
      BlueUra06Object.SetActive(false);
      break;
    case 20:
      BlueWhiteObject.SetActive(true);
      BlueBasho = 0;
      BlueOmote01Object.SetActive(false);
      BlueOmote02Object.SetActive(false);
      BlueBackButton.SetActive(false);
      LogBlueBasho();
      break;
    case 21:
      BlueOmote03Object.SetActive(false);
      BlueBasho = 20;
      LogBlueBasho();
      break;
    default:
      break;
  }
}

// Whether the front was opened before is not asked: a second blow plays again.
void BlueScript::BlueOpenClick02() {
  // EndGreen in GreenScript sets HanmerToru to 1, which is not enough here: the blow needs 2.
  if (ItemScript::HanmerToru != 2) return;
  CaverObject.SetActive(true);
  BlueOmote01Object.SetActive(true);
  HanmerAkeru = 1;
  PrefsStore::SetInt("HanmerAkeruSave", 1);
}

void BlueScript::HanmerTatakuOto() { audioClip.Play(0); }

void BlueScript::BlueSoutiAniFalse() {
  CaverObject.SetActive(false);
  BlueOmote01Object.SetActive(false);
  BlueOmote02Object.SetActive(true);
}

void BlueScript::MemoMekuri() {
  if (BlueMemo == 0) {
    BlueMemo = 1;
    BlueUra02Object.SetActive(true);
    BlueUra01Object.SetActive(false);
    // Not taken back when the memo is turned again. The key BlueMemoSave holds this read flag, not
    // the face in BlueMemo.
    BlueMemo02 = 1;
    PrefsStore::SetInt("BlueMemoSave", 1);
    Debug::Log("BlueMemo02 MemoMita" + N(BlueMemo02));
  } else if (BlueMemo == 1) {
    BlueMemo = 0;
    BlueUra01Object.SetActive(true);
    BlueUra02Object.SetActive(false);
  }
}

// Taking the net ends the magnifying glass's turn in slot 2, whether or not
// it was ever found.
void BlueScript::AmiToruAniButton() {
  BlueUra01Object.SetActive(true);
  BlueUra02Object.SetActive(false);
  BlueUra03Object.SetActive(true);
  CaverObject.SetActive(true);
  // From here on OnClick6Button and SitaButton lead to BlueUra01Object.
  BlueOwari = 1;
  PrefsStore::SetInt("BlueOwariSave", 1);
  // The strip is moved only if the glass had not yet reached 4; the 4 itself is written either
  // way.
  if (ItemScript::MusimeganeToru <= 3) BlueItemBox01.SetLocalPosition({0, 0, 0});
  ItemScript::MusimeganeToru = 4;
  PrefsStore::SetInt("MusimeganeToruSave", 4);
}

// One letter dial: 16 positions, the strip 110 further left each step,
// turning only while the battery is in.
void BlueScript::TurnDial(std::int32_t& position, std::int32_t& x, UiRect& strip) {
  // Position and offset move together, x being -110 times position: 7 at -770 becomes 8 at -880,
  // and 15 at -1650 wraps to 0 at 0. Callers must pass the position, offset and strip of the same
  // dial.
  audioClip.Play(0);
  if (position == 15) {
    position = 0;
    x = 0;
    strip.SetLocalPosition({0, 0, 0});
    return;
  }
  ++position;
  x -= 110;
  strip.SetLocalPosition({static_cast<float>(x), 0, 0});
}

void BlueScript::AlfaButton00() {
  // Exactly 1 is required, where SoutiUp accepts anything above 0. The same condition guards the
  // other nine dials.
  if (ItemScript::BlueDentiOwari != 1) return;
  TurnDial(Alfa00, AlfaX00, AlfaImage00);
  Debug::Log("Alfa00" + N(Alfa00));
}

void BlueScript::AlfaButton01() {
  if (ItemScript::BlueDentiOwari == 1) TurnDial(Alfa01, AlfaX01, AlfaImage01);
}

void BlueScript::AlfaButton02() {
  if (ItemScript::BlueDentiOwari == 1) TurnDial(Alfa02, AlfaX02, AlfaImage02);
}

void BlueScript::AlfaButton03() {
  if (ItemScript::BlueDentiOwari == 1) TurnDial(Alfa03, AlfaX03, AlfaImage03);
}

void BlueScript::AlfaButton04() {
  if (ItemScript::BlueDentiOwari == 1) TurnDial(Alfa04, AlfaX04, AlfaImage04);
}

void BlueScript::AlfaButton05() {
  if (ItemScript::BlueDentiOwari == 1) TurnDial(Alfa05, AlfaX05, AlfaImage05);
}

void BlueScript::AlfaButton06() {
  if (ItemScript::BlueDentiOwari == 1) TurnDial(Alfa06, AlfaX06, AlfaImage06);
}

void BlueScript::AlfaButton07() {
  if (ItemScript::BlueDentiOwari == 1) TurnDial(Alfa07, AlfaX07, AlfaImage07);
}

void BlueScript::AlfaButton08() {
  if (ItemScript::BlueDentiOwari == 1) TurnDial(Alfa08, AlfaX08, AlfaImage08);
}

void BlueScript::AlfaButton09() {
  if (ItemScript::BlueDentiOwari == 1) TurnDial(Alfa09, AlfaX09, AlfaImage09);
}

void BlueScript::BlueStartButton() {
  bool right = true;
  // The ten dials must all match at once; a wrong set changes no state and is only logged.
  for (int i = 0; i < 10; ++i) right = right && *kAlfa[i] == kAlfaAnswer[i];
  if (right) {
    CaverObject.SetActive(true);
    BlueOmote01Object.SetActive(true);
    SoutiCountDown = 1;
    PrefsStore::SetInt("SoutiCountDownSave", 1);
  }
  // The first dial is not in this line.
  std::string line;
  // Label and position run together: dial 1 at position 8 prints as Alfa018.
  for (int i = 1; i < 10; ++i) line += "Alfa0" + N(i) + N(*kAlfa[i]);
  Debug::Log(line);
}

void BlueScript::MainSaigoAni() { SceneManager::LoadScene("Ending"); }

const ClassInfo& BlueScript::Info() {
  using Self = BlueScript;
  // Built on the first call and shared afterwards. Update must stay registered with OnFrame, since
  // the drum handlers only queue a tap. The clip count of 2 covers indices 0 and 1.
  static const ClassInfo info = ClassTable<Self>("BlueScript")
      VAR(OnOff864)
      VAR(OnOff864Owari)
      VAR(BlueBasho)
      VAR(BlueOwari)
      VAR(BlueMemo)
      VAR(BlueMemo02)
      VAR(Alfa00) VAR(Alfa01) VAR(Alfa02) VAR(Alfa03) VAR(Alfa04)
      VAR(Alfa05) VAR(Alfa06) VAR(Alfa07) VAR(Alfa08) VAR(Alfa09)
      VAR(AlfaX00) VAR(AlfaX01) VAR(AlfaX02) VAR(AlfaX03) VAR(AlfaX04)
      VAR(AlfaX05) VAR(AlfaX06) VAR(AlfaX07) VAR(AlfaX08) VAR(AlfaX09)
      VAR(HanmerAkeru)
      VAR(SoutiCountDown)
      VAR(Tontonton)
      VAR(TontontonAnser)
      FIELD(HatiObject) FIELD(RokuObject) FIELD(YonObject) FIELD(DonObject)
      FIELD(CaverObject)
      FIELD(UeObject) FIELD(NakaObject) FIELD(SitaObject)
      FIELD(BlueOmote01Object) FIELD(BlueOmote02Object) FIELD(BlueOmote03Object)
      FIELD(BlueUra01Object) FIELD(BlueUra02Object) FIELD(BlueUra03Object)
      FIELD(BlueUra04Object) FIELD(BlueUra05Object) FIELD(BlueUra06Object)
      FIELD(BlueBackButton)
      FIELD(BlueWhiteObject)
      FIELD(HatiTransform) FIELD(RokuTransform) FIELD(YonTransform) FIELD(DonTransform)
      FIELD(BlueItemBox01)
      FIELD(AlfaImage00) FIELD(AlfaImage01) FIELD(AlfaImage02) FIELD(AlfaImage03) FIELD(AlfaImage04)
      FIELD(AlfaImage05) FIELD(AlfaImage06) FIELD(AlfaImage07) FIELD(AlfaImage08) FIELD(AlfaImage09)
      CLIPS(audioClip, 2)
      HANDLER(OnClick8Button)
      HANDLER(OnClick6Button)
      HANDLER(OnClick4Button)
      HANDLER(OnClickDonButton)
      HANDLER(HatiRokuYonFalse)
      HANDLER(UeButton)
      HANDLER(SitaButton)
      HANDLER(BlueOpenClick)
      HANDLER(SoutiUp)
      HANDLER(BlueUraOnClick)
      HANDLER(MemoUpButton)
      HANDLER(BlueBackButtonClick)
      HANDLER(BlueOpenClick02)
      HANDLER(HanmerTatakuOto)
      HANDLER(BlueSoutiAniFalse)
      HANDLER(MemoMekuri)
      HANDLER(AmiToruAniButton)
      HANDLER(AlfaButton00) HANDLER(AlfaButton01) HANDLER(AlfaButton02) HANDLER(AlfaButton03)
      HANDLER(AlfaButton04) HANDLER(AlfaButton05) HANDLER(AlfaButton06) HANDLER(AlfaButton07)
      HANDLER(AlfaButton08) HANDLER(AlfaButton09)
      HANDLER(BlueStartButton)
      HANDLER(MainSaigoAni)
      .OnCreate(&Self::Start)
      .OnFrame(&Self::Update)
      .Build();
  return info;
}
