/*
 * Drives the red room: RedBasho records the view in front, the click handlers show its objects,
 * and RedBackButtonClick uses the number to decide what to hide and where to return. The eight
 * dials share StepDial, and RedOKButton compares their positions with the one right combination.
 * Solving it sets RedKaidanOwari, which changes what the second and third stair views show.
 * ItemScript's flags decide which further objects appear there.
 */
#include "Scripts/RedScript.h"

#include <string>

#include "Scripts/ItemScript.h"
#include "platform/Debug.h"
#include "platform/PrefsStore.h"

namespace {

using R = RedScript;

std::string N(std::int32_t v) { return std::to_string(v); }

void LogRedBasho() { Debug::Log("RedBasho----" + N(R::RedBasho)); }

// One step of a dial: positions 0 to 4, the strip at x = -step * position,
// wrapping from 4 back to 0.
void StepDial(std::int32_t& position, std::int32_t& x, UiRect& strip, std::int32_t step) {
  // Position and offset wrap together. With a step of 230 the clicks give -230, -460, -690 and
  // -920, and the fifth returns both to 0.
  if (position == 4) {
    position = 0;
    x = 0;
    strip.SetLocalPosition({0, 0, 0});
    return;
  }
  ++position;
  // The offset is accumulated, not computed from the position, so x and position must always be
  // changed as a pair.
  x -= step;
  strip.SetLocalPosition({static_cast<float>(x), 0, 0});
}

}  // namespace

std::int32_t RedScript::GetRedKaidanOwari() { return RedKaidanOwari; }

void RedScript::KaidanClick01() {
  RedBasho = 1;
  Red10Object.SetActive(true);
  RedBackButton.SetActive(true);
  LogRedBasho();
}

// Before the dials are solved this level shows Red11Object; afterwards it shows Red13Object, with
// Red14Object added while MusimeganeToru is 0. Red15Object depends on TanaTukeru alone.
void RedScript::KaidanClick02() {
  RedBasho = 2;
  if (RedKaidanOwari == 1) {
    Red13Object.SetActive(true);
    if (ItemScript::MusimeganeToru == 0) Red14Object.SetActive(true);
    Debug::Log("MusimeganeToru" + N(ItemScript::MusimeganeToru));
  } else if (RedKaidanOwari == 0) {
    Red11Object.SetActive(true);
  }
  if (ItemScript::TanaTukeru == 1) Red15Object.SetActive(true);
  LogRedBasho();
}

// Once the dials are solved TanaTukeru picks one of two objects: Red15Object when it is 1,
// Red14Object when it is 0.
void RedScript::KaidanClick03() {
  RedBasho = 3;
  if (RedKaidanOwari == 1) {
    if (ItemScript::TanaTukeru == 1) Red15Object.SetActive(true);
    else if (ItemScript::TanaTukeru == 0) Red14Object.SetActive(true);
  } else if (RedKaidanOwari == 0) {
    Red12Object.SetActive(true);
  }
  LogRedBasho();
}

// The stair views unwind one level per press: from 3, three presses give 2, 1 and 0. Views 20 and
// 30 lie outside that chain and close in a single press.
void RedScript::RedBackButtonClick() {
  switch (RedBasho) {
    case 1:
      Red10Object.SetActive(false);
      // One back button serves all the levels, so it goes away only when the outermost view
      // closes.
      RedBackButton.SetActive(false);
      RedBasho = 0;
      break;
    case 2:
      // KaidanClick02 may have shown either object, so both are hidden without asking which.
      Red11Object.SetActive(false);
      Red13Object.SetActive(false);
      RedBasho = 1;
      break;
    case 3:
      Red12Object.SetActive(false);
      Red14Object.SetActive(false);
      Red17Object.SetActive(false);
      RedBasho = 2;
      break;
    case 20:
      WhiteFerd02.SetActive(true);
      Red15Object.SetActive(false);
      RedBackButton.SetActive(false);
      break;
    case 30:
      Red16Object.SetActive(false);
      RedBackButton.SetActive(false);
      break;
    default:
      break;
  }
  LogRedBasho();
}

// The number 20 makes the back button take its own branch instead of the stair chain, although
// Red10Object is shown here too.
void RedScript::RedOpenClick() {
  RedBasho = 20;
  WhiteFerd02.SetActive(true);
  Red10Object.SetActive(true);
  RedBackButton.SetActive(true);
  Debug::Log("RedBasho" + N(RedBasho));
}

void RedScript::RedBackThank() {
  RedBasho = 30;
  Red10Object.SetActive(true);
  RedBackButton.SetActive(true);
}

void RedScript::WhiteTrue() {
  WhiteFerd02.SetActive(true);
  Red10Object.SetActive(false);
  Red11Object.SetActive(false);
  Red12Object.SetActive(false);
}

// The last argument is the distance between two positions of that strip, so at position 4 the
// offsets are -920, -400 and -600 for steps of 230, 100 and 150.
void RedScript::NCButtonClick() { StepDial(NCNo, NCx, NCButton, 230); }
void RedScript::ECButtonClick() { StepDial(ECNo, ECx, ECButton, 100); }
void RedScript::SCButtonClick() { StepDial(SCNo, SCx, SCButton, 230); }
void RedScript::WCButtonClick() { StepDial(WCNo, WCx, WCButton, 100); }
void RedScript::NIconButtonClick() { StepDial(NIconNo, NIconx, NIconButton, 150); }
void RedScript::EIconButtonClick() { StepDial(EIconNo, EIconx, EIconButton, 150); }
void RedScript::SIconButtonClick() { StepDial(SIconNo, SIconx, SIconButton, 150); }
void RedScript::WIconButtonClick() { StepDial(WIconNo, WIconx, WIconButton, 150); }

void RedScript::RedOKButton() {
  // All eight positions must match at once. The right compass offsets are then -230, -200, -690
  // and -400 for N, E, S and W, and the icon offsets -450, -600, -150 and -300. A wrong
  // combination leaves the dials as they are and only writes the log.
  if (NCNo == 1 && ECNo == 2 && SCNo == 3 && WCNo == 4 && NIconNo == 3 && EIconNo == 4 && SIconNo == 1 &&
      WIconNo == 2) {
    RedCaverObject.SetActive(true);
    Red10Object.SetActive(true);
    RedBackButton.SetActive(false);
    // From here on KaidanClick02 and KaidanClick03 take their solved branches, and the menu's hint
    // ladder moves past its second step.
    RedKaidanOwari = 1;
    PrefsStore::SetInt("RedKaidanOwariSave", 1);
    RedBasho = 0;
  }
  Debug::Log("RedKaidanOwari----" + N(RedKaidanOwari) + "WIconNo----" + N(WIconNo) + "SIconNo----" + N(SIconNo) +
             "EIconNo----" + N(EIconNo) + "NIconNo----" + N(NIconNo) + "WCNo----" + N(WCNo) + "SCNo----" +
             N(SCNo) + "ECNo----" + N(ECNo) + "NCNo----" + N(NCNo));
}

// Takes down the cover that RedOKButton put up.
void RedScript::RedOwariAniFalse() {
  WhiteFerd02.SetActive(true);
  Red14Object.SetActive(false);
  RedCaverObject.SetActive(false);
}

const ClassInfo& RedScript::Info() {
  using Self = RedScript;
  // Built on the first call and shared afterwards. Of the variables listed, RedKaidanOwari is the
  // one that MenuScript::CallWhite leaves alone; a new dial needs its position and offset added
  // there too.
  static const ClassInfo info = ClassTable<Self>("RedScript")
      VAR(RedBasho)
      VAR(NCx) VAR(ECx) VAR(SCx) VAR(WCx)
      VAR(NCNo) VAR(ECNo) VAR(SCNo) VAR(WCNo)
      VAR(NIconx) VAR(EIconx) VAR(SIconx) VAR(WIconx)
      VAR(NIconNo) VAR(EIconNo) VAR(SIconNo) VAR(WIconNo)
      VAR(RedKaidanOwari)
      FIELD(Red10Object)
      FIELD(Red11Object)
      FIELD(Red12Object)
      FIELD(Red13Object)
      FIELD(Red14Object)
      FIELD(Red15Object)
      FIELD(Red16Object)
      FIELD(Red17Object)
      FIELD(RedBackButton)
      FIELD(WhiteFerd02)
      FIELD(RedCaverObject)
      FIELD(NCButton) FIELD(ECButton) FIELD(SCButton) FIELD(WCButton)
      FIELD(NIconButton) FIELD(EIconButton) FIELD(SIconButton) FIELD(WIconButton)
      HANDLER(KaidanClick01)
      HANDLER(KaidanClick02)
      HANDLER(KaidanClick03)
      HANDLER(RedBackButtonClick)
      HANDLER(RedOpenClick)
      HANDLER(RedBackThank)
      HANDLER(WhiteTrue)
      HANDLER(NCButtonClick) HANDLER(ECButtonClick) HANDLER(SCButtonClick) HANDLER(WCButtonClick)
      HANDLER(NIconButtonClick) HANDLER(EIconButtonClick) HANDLER(SIconButtonClick) HANDLER(WIconButtonClick)
      HANDLER(RedOKButton)
      HANDLER(RedOwariAniFalse)
      .Build();
  return info;
}
