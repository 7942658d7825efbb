/*
 * Handles the clicks and animation ends of the yellow room. View handlers record the close-up in
 * YellowBasho, and the back control reads it to choose what to hide. The wheel handlers turn
 * shared digits, which the lock compares with a fixed code once the red key is selected. At the
 * pond a click picks the animation, and a separate handler at its end hands over the catch and
 * stores it.
 */
#include "Scripts/YellowScript.h"

#include <iterator>
#include <string>

#include "Scripts/BlueScript.h"
#include "Scripts/HamonScript.h"
#include "Scripts/ItemScript.h"
#include "Scripts/MainScript.h"
#include "platform/Debug.h"
#include "platform/PrefsStore.h"

namespace {

using Y = YellowScript;
using Obj = SceneObject Y::*;

std::string N(std::int32_t v) { return std::to_string(v); }

// What the back control hides from each close-up, and where it lands.
constexpr std::int32_t kNoPlace = -1;
// A row with a single starting view fills the second place with kNoPlace, a value no handler here
// gives YellowBasho. Places left out of hides become null member pointers, which the back control
// skips.
struct BackStep {
  std::int32_t from[2];
  std::int32_t to;
  Obj hides[7];
};

// Views 3, 4 and 1 lead straight to the main view, but 2 leads to 1, so leaving it takes two
// presses. Its row leaves BackObject04 shown for the second press.
const BackStep kBack[] = {
    {{3, 4}, 0, {&Y::yellowObject03, &Y::yellowObject04, &Y::yellowObject05, &Y::yellowObject06, &Y::yellowObject07,
                 &Y::yellowObject09, &Y::BackObject04}},
    {{1, kNoPlace}, 0, {&Y::yellowObject11, &Y::yellowObject13, &Y::yellowObject14, &Y::BackObject04}},
    {{2, kNoPlace}, 1, {&Y::yellowObject08, &Y::yellowObject10, &Y::yellowObject12}},
};

// One digit wheel: its digit and its strip's x offset.
struct Wheel {
  // Points at the class-level counters, so every object of the class sees the same digits.
  std::int32_t* digit;
  std::int32_t* x;
};

constexpr Wheel kWheels[] = {
    {&Y::Yellow01, &Y::Yellow01X}, {&Y::Yellow02, &Y::Yellow02X}, {&Y::Yellow03, &Y::Yellow03X},
    {&Y::Yellow04, &Y::Yellow04X}, {&Y::Yellow05, &Y::Yellow05X},
};

constexpr std::int32_t kWheelStep = 200;
// One digit per wheel, in the order of kWheels. CodeIsSet indexes both tables by the number of
// wheels, so a wheel added there needs a digit here.
constexpr std::int32_t kCode[] = {2, 5, 4, 6, 3};

void Turn(Y& y, const Wheel& w) {
  // Digit and offset must move together: 3 at -600 becomes 4 at -800, and 9 at -1800 goes back to
  // 0 at 0, not on to -2000.
  if (*w.digit == 9) {
    *w.digit = 0;
    *w.x = 0;
  } else {
    ++*w.digit;
    *w.x -= kWheelStep;
  }
  // Moves the strip of the object that received the click, so each wheel's control has to call its
  // own object.
  y.NoObject.SetLocalPosition({static_cast<float>(*w.x), 0, 0});
}

bool CodeIsSet() {
  for (std::size_t i = 0; i < std::size(kWheels); ++i)
    if (*kWheels[i].digit != kCode[i]) return false;
  return true;
}

void ResetDoorCount(const std::string& more = "") {
  MainScript::YellowOpenCloseNo = 0;
  Debug::Log("YellowOpenCloseNo----" + N(MainScript::YellowOpenCloseNo) + more);
}

}  // namespace

std::int32_t YellowScript::GetYellowPaneOwari() { return YellowPaneOwari; }
std::int32_t YellowScript::GetAmiKaisuu() { return AmiKaisuu; }

void YellowScript::Start() { audioClip.Attach(); }

void YellowScript::Update() { HamonScript::PlaceRequestedRipple(OnOffHamon, HamonRect, HamonObject); }

void YellowScript::YellowSide() {
  YellowBasho = 1;
  yellowObject01.SetActive(true);
  yellowObject03.SetActive(false);
  BackObject04.SetActive(true);
}

void YellowScript::YellowTop04() {
  YellowBasho = 1;
  // The picture with the scissors only while they still lie there.
  (ItemScript::HasamiToru == 0 ? yellowObject01 : yellowObject02).SetActive(true);
  yellowObject03.SetActive(false);
  BackObject04.SetActive(true);
}

void YellowScript::YellowSide02() {
  YellowBasho = 2;
  yellowObject01.SetActive(true);
}

void YellowScript::YellowSide03() {
  YellowBasho = 2;
  // The look counts as soon as the view opens, and goes to the store here without waiting for a
  // save-all.
  ItemScript::MeganeDeMiru02 = 1;
  PrefsStore::SetInt("MeganeDeMiruSave02", ItemScript::MeganeDeMiru02);
  yellowObject01.SetActive(true);
  Debug::Log("MeganeDeMiru02" + N(ItemScript::MeganeDeMiru02));
}

void YellowScript::YellowPanelButton() {
  YellowBasho = 3;
  yellowObject01.SetActive(true);
  BackObject04.SetActive(true);
}

void YellowScript::YellowPanelButton02() {
  YellowBasho = 4;
  if (YellowPaneOwari == 0) {
    yellowObject01.SetActive(true);
    return;
  }
  // TomatoToru is tested before Tana01Toru: while it is 0 the picture is yellowObject02, whatever
  // the board's state. With TomatoToru 1 and Tana01Toru 0 it is yellowObject03, and with both
  // nonzero yellowObject04.
  if (YellowPaneOwari != 1) return;
  // The compartment as the items already taken have left it.
  SceneObject& picture = ItemScript::TomatoToru == 0   ? yellowObject02
                         : ItemScript::Tana01Toru == 0 ? yellowObject03
                                                       : yellowObject04;
  audioClip.Play(0);
  picture.SetActive(true);
  // The salt is laid over whichever picture was chosen, so it needs no picture of its own.
  if (ItemScript::SaltToru == 0) yellowObject05.SetActive(true);
}

void YellowScript::YellowBackButton() {
  for (const BackStep& step : kBack) {
    // In the main view no row matches, and the press only writes the log line.
    if (YellowBasho != step.from[0] && YellowBasho != step.from[1]) continue;
    YellowBasho = step.to;
    for (Obj o : step.hides)
      if (o) (this->*o).SetActive(false);
    // Keeps one press to one step. With the row for 2 placed above the row for 1, going on would
    // run from 2 through 1 to 0.
    break;
  }
  Debug::Log("YellowBasho" + N(YellowBasho));
}

void YellowScript::YellowNo01() { Turn(*this, kWheels[0]); }
void YellowScript::YellowNo02() { Turn(*this, kWheels[1]); }
void YellowScript::YellowNo03() { Turn(*this, kWheels[2]); }
void YellowScript::YellowNo04() { Turn(*this, kWheels[3]); }
void YellowScript::YellowNo05() { Turn(*this, kWheels[4]); }

void YellowScript::YellowKagiTry() {
  // 2 means the key is selected in the inventory; merely held, it does nothing here. Both outcomes
  // switch on CaverObject, and the handler that ends the animation switches it off.
  if (ItemScript::RedKagiToru == 2) {
    CaverObject.SetActive(true);
    // The right digits are not enough: with 2, 5, 4, 6, 3 set but the blue memo unread, the
    // failing animation plays.
    if (CodeIsSet() && BlueScript::BlueMemo02 == 1) {
      yellowObject02.SetActive(true);
      // Solved and stored at once, so the result does not depend on the animation reaching its
      // end.
      YellowPaneOwari = 1;
      PrefsStore::SetInt("YellowPaneOwariSave", YellowPaneOwari);
      // The key's slot shows nothing; the key's counter is left to ItemScript.
      YellowItemBox01.SetLocalPosition({0, 0, 0});
    } else {
      yellowObject01.SetActive(true);
    }
  }
  Debug::Log("Yellow01" + N(Yellow01) + "Yellow02" + N(Yellow02) + "Yellow03" + N(Yellow03) + "Yellow04" +
             N(Yellow04) + "Yellow05" + N(Yellow05) + "BlueMemo02" + N(BlueScript::BlueMemo02));
}

// Ends the failed try; KagiAniFalse02 is its counterpart for the successful one.
void YellowScript::KagiAniFalse() {
  yellowObject01.SetActive(false);
  CaverObject.SetActive(false);
}

void YellowScript::White01000() { WhiteImage02.SetActive(true); }

void YellowScript::KagiAniFalse02() {
  yellowObject01.SetActive(true);
  yellowObject03.SetActive(true);
  yellowObject02.SetActive(false);
  WhiteImage02.SetActive(false);
  CaverObject.SetActive(false);
}

void YellowScript::YellowGacha2() { audioClip.Play(0); }

void YellowScript::SaltTrue() { yellowObject03.SetActive(true); }

void YellowScript::MusiAniFalse() {
  CaverObject.SetActive(false);
  yellowObject01.SetActive(true);
  yellowObject02.SetActive(false);
}

// Changes memory only: the store keeps its old values until something saves these counters.
void YellowScript::SC1() {
  ItemScript::Tana01Toru = 1;
  ItemScript::SaltToru = 1;
  ItemScript::TomatoToru = 1;
}

// Clears the store but not the counters in memory, so a later save-all writes the present progress
// back.
void YellowScript::SC2() { PrefsStore::DeleteAll(); }

void YellowScript::SC3() {
  MainScript::GeenKazaOwari = 1;
  ItemScript::TanaTukeru = 1;
}

void YellowScript::OnClickHamon() {
  // Without the net selected, a click only asks for a ripple, which Update passes on. With it,
  // YellowOpenCloseNo must be exactly 3 for a catch; at 2 or 4 the dip comes up empty.
  if (ItemScript::BlueAmiToru != 2) {
    OnOffHamon = 1;
  } else if (MainScript::YellowOpenCloseNo == 3) {
    CaverObject.SetActive(true);
    if (AmiKaisuu == 0) {
      yellowObject01.SetActive(true);
    } else if (AmiKaisuu == 1) {
      yellowObject02.SetActive(true);
      // Counted at once; stored only when the dip ends.
      AmiKaisuu = 2;
    } else {
      yellowObject03.SetActive(true);
    }
  } else {
    CaverObject.SetActive(true);
    yellowObject03.SetActive(true);
  }
  // Every click uses up the count, even one without the net, so it has to be brought to 3 again
  // for the next catch.
  ResetDoorCount();
}

void YellowScript::HamonFalse() { HamonObject.SetActive(false); }

// Count and insect are stored together. A count of 1 without the insect would lose it, since the
// next good dip goes for the starfish.
void YellowScript::HamonMusiFalse() {
  CaverObject.SetActive(false);
  yellowObject01.SetActive(false);
  yellowObject14.SetActive(false);
  YellowItemBox01.SetLocalPosition({-125, 125, 0});
  AmiKaisuu = 1;
  PrefsStore::SetInt("AmiKaisuuSave", AmiKaisuu);
  ItemScript::Musi01Toru = 1;
  PrefsStore::SetInt("Musi01ToruSave", ItemScript::Musi01Toru);
  ResetDoorCount();
}

void YellowScript::HamonHitideFalse() {
  CaverObject.SetActive(false);
  yellowObject02.SetActive(false);
  yellowObject14.SetActive(false);
  YellowItemBox02.SetLocalPosition({-125, 250, 0});
  AmiKaisuu = 2;
  PrefsStore::SetInt("AmiKaisuuSave", AmiKaisuu);
  ItemScript::HitodeToru = 1;
  PrefsStore::SetInt("HitodeToruSave", ItemScript::HitodeToru);
  // 4 marks the net as gone: the second catch uses it up, and later clicks take the ripple branch.
  ItemScript::BlueAmiToru = 4;
  PrefsStore::SetInt("BlueAmiToruSave", ItemScript::BlueAmiToru);
  ResetDoorCount("BlueAmiToru----" + N(ItemScript::BlueAmiToru));
}

// An empty dip changes no item and stores nothing.
void YellowScript::HamonKaraFalse() {
  CaverObject.SetActive(false);
  yellowObject03.SetActive(false);
  ResetDoorCount();
}

void YellowScript::AmiZabunOto() { audioClip.Play(0); }

void YellowScript::YellowSEtrue() { yellowObject14.SetActive(true); }

const ClassInfo& YellowScript::Info() {
  using Self = YellowScript;
  // Handlers such as White01000 and HamonFalse have no caller in this class, so their entries here
  // must stay.
  static const ClassInfo info = ClassTable<Self>("YellowScript")
      VAR(YellowBasho)
      VAR(Yellow01) VAR(Yellow02) VAR(Yellow03) VAR(Yellow04) VAR(Yellow05)
      VAR(Yellow01X) VAR(Yellow02X) VAR(Yellow03X) VAR(Yellow04X) VAR(Yellow05X)
      VAR(YellowPaneOwari)
      VAR(OnOffHamon)
      VAR(AmiKaisuu)
      FIELD(yellowObject01) FIELD(yellowObject02) FIELD(yellowObject03) FIELD(yellowObject04)
      FIELD(yellowObject05) FIELD(yellowObject06) FIELD(yellowObject07) FIELD(yellowObject08)
      FIELD(yellowObject09) FIELD(yellowObject10) FIELD(yellowObject11) FIELD(yellowObject12)
      FIELD(yellowObject13) FIELD(yellowObject14)
      FIELD(BackObject04)
      FIELD(CaverObject)
      FIELD(WhiteImage02)
      FIELD(HamonObject)
      FIELD(NoObject)
      FIELD(HamonRect)
      FIELD(YellowItemBox01)
      FIELD(YellowItemBox02)
      CLIPS(audioClip, 1)
      HANDLER(YellowSide) HANDLER(YellowSide02) HANDLER(YellowSide03) HANDLER(YellowTop04)
      HANDLER(YellowPanelButton) HANDLER(YellowPanelButton02) HANDLER(YellowBackButton)
      HANDLER(YellowNo01) HANDLER(YellowNo02) HANDLER(YellowNo03) HANDLER(YellowNo04) HANDLER(YellowNo05)
      HANDLER(YellowKagiTry) HANDLER(KagiAniFalse) HANDLER(White01000) HANDLER(KagiAniFalse02)
      HANDLER(YellowGacha2) HANDLER(SaltTrue) HANDLER(MusiAniFalse)
      HANDLER(SC1) HANDLER(SC2) HANDLER(SC3)
      HANDLER(OnClickHamon) HANDLER(HamonFalse) HANDLER(HamonMusiFalse) HANDLER(HamonHitideFalse)
      HANDLER(HamonKaraFalse) HANDLER(AmiZabunOto) HANDLER(YellowSEtrue)
      .OnCreate(&Self::Start)
      .OnFrame(&Self::Update)
      .Build();
  return info;
}
