/*
 * Plays the game through by pressing controls on a Player, and judges progress by the controllers'
 * static counters rather than by what is on screen. Each round of Play goes back to the game's
 * start, lets CurrentStep name the first step not yet done, has Step do it and ExpectDone write
 * the check into the script. The helpers return false on failure, so chains of || stop at the
 * first press that does not work, and why_ keeps the reason. A step relies on starting at place 1,
 * which ToGameStart makes sure of.
 */
#include "tests/support/Solver.h"

#include "Scripts/BlueScript.h"
#include "Scripts/GreenScript.h"
#include "Scripts/ItemScript.h"
#include "Scripts/MainScript.h"
#include "Scripts/MenuScript.h"
#include "Scripts/RedScript.h"
#include "Scripts/YellowScript.h"

namespace testing_support {

namespace {

using I = ItemScript;

// The red room's dials: the clue on the hub's memo card.
struct Dial {
  // Points at the controller's own counter, so each read gives the dial's present value.
  const std::int32_t* counter;
  // The value at which Turn stops pressing.
  int value;
  // The CLASS.HANDLER text that Player::Press looks for.
  const char* handler;
};
const Dial kRedDials[] = {
    {&RedScript::NCNo, 1, "RedScript.NCButtonClick"},       {&RedScript::ECNo, 2, "RedScript.ECButtonClick"},
    {&RedScript::SCNo, 3, "RedScript.SCButtonClick"},       {&RedScript::WCNo, 4, "RedScript.WCButtonClick"},
    {&RedScript::NIconNo, 3, "RedScript.NIconButtonClick"}, {&RedScript::EIconNo, 4, "RedScript.EIconButtonClick"},
    {&RedScript::SIconNo, 1, "RedScript.SIconButtonClick"}, {&RedScript::WIconNo, 2, "RedScript.WIconButtonClick"},
};
// The wheels on the yellow panel, set in step 5 before the key is tried.
const Dial kWheels[] = {
    {&YellowScript::Yellow01, 2, "YellowScript.YellowNo01"}, {&YellowScript::Yellow02, 5, "YellowScript.YellowNo02"},
    {&YellowScript::Yellow03, 4, "YellowScript.YellowNo03"}, {&YellowScript::Yellow04, 6, "YellowScript.YellowNo04"},
    {&YellowScript::Yellow05, 3, "YellowScript.YellowNo05"},
};
// The green room's switches, set in step 6 before the string is pulled. Those wanted at 0 are
// listed too, as they may have been moved before.
const Dial kSwitches[] = {
    {&GreenScript::SwtchNo00, 0, "GreenScript.GreenSwtch00"}, {&GreenScript::SwtchNo01, 1, "GreenScript.GreenSwtch01"},
    {&GreenScript::SwtchNo02, 2, "GreenScript.GreenSwtch02"}, {&GreenScript::SwtchNo03, 0, "GreenScript.GreenSwtch03"},
    {&GreenScript::SwtchNo04, 1, "GreenScript.GreenSwtch04"}, {&GreenScript::SwtchNo05, 2, "GreenScript.GreenSwtch05"},
    {&GreenScript::SwtchNo06, 1, "GreenScript.GreenSwtch06"},
};
// The letter dial: the tomato's memo.
const std::int32_t* const kLetters[] = {&BlueScript::Alfa00, &BlueScript::Alfa01, &BlueScript::Alfa02,
                                        &BlueScript::Alfa03, &BlueScript::Alfa04, &BlueScript::Alfa05,
                                        &BlueScript::Alfa06, &BlueScript::Alfa07, &BlueScript::Alfa08,
                                        &BlueScript::Alfa09};
// Goes by index with kLetters and with the number in the handler's name: entry 1 turns Alfa01 to 8
// with AlfaButton01.
const int kLetterAnswer[10] = {2, 8, 11, 7, 10, 3, 8, 12, 7, 15};

// Two digits, as the handler and page names have them: 3 gives 03, 12 stays 12.
std::string Two(int i) { return (i < 10 ? "0" : "") + std::to_string(i); }

}  // namespace

// Worked out afresh from the counters, so the solver can take up a game at any point. The order
// matters, since later steps use what earlier ones bring: step 8 needs the starfish of step 4,
// step 11 the insect changed in step 9. Any value but 0 counts as done; 0 is returned when no step
// is left.
int Solver::CurrentStep() {
  if (MainScript::HasamiDeKitta == 0) return 1;
  if (RedScript::RedKaidanOwari == 0) return 2;
  if (BlueScript::OnOff864Owari == 0) return 3;
  if (I::HitodeToru == 0) return 4;
  if (YellowScript::YellowPaneOwari == 0) return 5;
  if (MainScript::GeenKazaOwari == 0) return 6;
  if (I::TanaTukeru == 0) return 7;
  if (GreenScript::HanmerHasiraOwari == 0) return 8;
  if (I::Musi02Toru == 0 || I::TomatoMemoToru == 0) return 9;
  if (BlueScript::HanmerAkeru == 0) return 10;
  if (BlueScript::SoutiCountDown == 0) return 11;
  return 0;
}

// Keeps the first reason, the one nearest the cause, and drops later ones. The result is false
// every time, so callers can write `return Fail(...)` or `ok || Fail(...)`.
bool Solver::Fail(const std::string& why) {
  if (why_.empty()) why_ = why;
  return false;
}

bool Solver::Press(const std::string& what) {
  if (p_.Press(what)) return true;
  return Fail("no reachable control calls " + what);
}

// `counter` refers to the live variable and is read again after each press. A dial already at its
// value is not touched, and `most` ends the presses on a dial that never gets there.
bool Solver::Turn(const int& counter, int value, const std::string& what, int most) {
  for (int i = 0; i < most && counter != value; ++i)
    if (!Press(what)) return false;
  return counter == value || Fail(what + " never reached " + std::to_string(value));
}

// No close-up to close is no failure, so nothing is returned and no reason is recorded.
void Solver::CloseCloseUp() {
  if (p_.CanPress("ItemScript.ItemCloseButton")) p_.Press("ItemScript.ItemCloseButton");
}

// Taps a slot until its item's counter is 2, which means in hand; 3 means shown in the close-up.
// Four rounds are the limit, so an item stuck at another value ends in a failure. `slot` must be a
// single digit, as the name is built with one leading 0. Slots are used again by other items: 4
// holds the net in step 4, the starfish in step 8 and the hammer in step 10.
bool Solver::Select(const int& counter, int slot) {
  const std::string tap = "ItemScript.OnClickItem0" + std::to_string(slot);
  for (int i = 0; i < 4 && counter != 2; ++i) {
    // Just shown in the close-up: its slot leaves it alone until the close-up closes.
    if (counter == 3) CloseCloseUp();
    else if (!Press(tap)) return false;
  }
  return counter == 2 || Fail(tap + " did not put the item in hand");
}

// One more tap on the slot of an item already in hand brings up its close-up. Whether it opened is
// not checked here; the caller's next press on the close-up tells.
bool Solver::LookAt(const int& counter, int slot) {
  if (!Select(counter, slot)) return false;
  return Press("ItemScript.OnClickItem0" + std::to_string(slot));
}

// Goes to the start by way of the title, even from inside the game, so that each step sets out
// from the same place. One attempt covers one stretch: from a room the first returns to the title,
// the second starts the game, and the third is to spare.
bool Solver::ToGameStart() {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (p_.quit()) {
      p_.Restart();
      p_.Launch("Opening");
    } else if (p_.sceneName().empty()) {
      p_.Launch("Opening");
    }
    p_.Settle();  // whatever plays ends
    const std::string scene = p_.sceneName();
    if (scene == "Maine01") {
      // Close whatever of the menu is open on top, open the menu, return to the title.
      for (int i = 0; i < 6 && !p_.CanPress("MenuScript.CallWhite"); ++i) {
        bool pressed = false;
        // Tried from the top layer down, with the menu button last because it also opens the menu
        // when nothing covers it. One press a round, since each press changes what can be reached.
        for (const char* close : {"QuitingScript.OnClickNoB", "MenuScript.HintNoButton", "MenuScript.HintsBack",
                                  "MenuScript.MenuButtonClick"})
          if (!pressed && p_.CanPress(close)) pressed = p_.Press(close);
        // Nothing left to press: the Press after the loop then records the reason.
        if (!pressed) break;
        p_.Settle();
      }
      if (!Press("MenuScript.CallWhite")) return false;
      p_.Settle();
      continue;
    }
    if (scene == "Opening") {
      // Whatever panel is open closes with Back.
      for (int i = 0; i < 3 && !p_.CanPress("EndScript.NextScene"); ++i) p_.Back();
      if (!Press("EndScript.NextScene")) return false;
      p_.Settle();
      // The right scene is not enough; the steps count on facing place 1.
      if (p_.sceneName() == "Maine01" && MainScript::Basho == 1) return true;
      continue;
    }
    return Fail("no way back to the game from scene '" + scene + "'");
  }
  return Fail("the game did not start again from the title");
}

// Presses nothing when already at the wall, so it can be called without knowing where the last
// move ended.
bool Solver::AtWall(int basho, const std::string& wallControl) {
  if (MainScript::Basho == basho) return true;
  if (!Press(wallControl)) return false;
  p_.Settle();
  return MainScript::Basho == basho || Fail(wallControl + " did not turn to place " + std::to_string(basho));
}

bool Solver::OpenDoor(int basho, const std::string& wallControl) {
  if (!AtWall(basho, wallControl)) return false;
  if (!Press("MainScript.DoorsOpen")) return false;
  p_.Settle();
  // An open door has its own place number, ten times the wall's plus 1: wall 3 opens to place 31.
  return MainScript::Basho == basho * 10 + 1 || Fail("the door at place " + std::to_string(basho) + " did not open");
}

// Climbs one flight per level, from 1 to 3, and each flight needs the one before. Step 3 stops at
// level 2 for the magnifying glass; steps 2 and 7 go up to 3.
bool Solver::IntoRedStairs(int level) {
  if (!OpenDoor(1, "MainScript.ToRedButtonClick") || !Press("RedScript.KaidanClick01")) return false;
  p_.Settle();
  if (level >= 2 && !Press("RedScript.KaidanClick02")) return false;
  p_.Settle();
  if (level >= 3 && !Press("RedScript.KaidanClick03")) return false;
  p_.Settle();
  return true;
}

// OpenDoor has already settled when its part of the condition is true, so the second press meets
// an open door.
bool Solver::IntoBlueBack() {
  if (!OpenDoor(2, "MainScript.ToBlueButtonClick") || !Press("BlueScript.BlueUraOnClick")) return false;
  p_.Settle();
  return true;
}

bool Solver::IntoYellowPanel() {
  if (!OpenDoor(3, "MainScript.ToYellowButtonClick") || !Press("YellowScript.YellowPanelButton")) return false;
  p_.Settle();
  return true;
}

// Steps 6 and 8 both come through here and then part ways with GreenUpClick01 and GreenUpClick02.
bool Solver::IntoGreen() {
  if (!OpenDoor(4, "MainScript.ToGreenButtonClick") || !Press("GreenScript.WhiteCall")) return false;
  p_.Settle();
  return true;
}

// Takes whatever of the three is within reach. A missing item is no failure here, since it may
// have been taken before; the caller's Select finds out if it is needed and absent. Ends at the
// game's start because the callers go on to other rooms or to the item slots.
bool Solver::TakeFromCompartment() {
  // The tomato lies on the board; the salt stands beside them.
  if (!IntoYellowPanel()) return false;
  for (const char* item : {"ItemScript.TomatoButton", "ItemScript.TANAButton", "ItemScript.SaltButton"})
    if (p_.CanPress(item)) p_.Press(item);
  return ToGameStart();
}

// Asks for the hint as a player would and checks that the page shown belongs to `step`. Step 0,
// with everything done, has page 12; steps 1 to 11 have the page of their own number.
bool Solver::AskHint(int step) {
  if (!Press("MenuScript.MenuButtonClick")) return false;
  p_.Wait(1);
  if (!Press("MenuScript.HintYesnoImage") || !Press("MenuScript.HintYesButton")) return false;
  p_.Wait(4);  // the test video plays 3 s; the page comes half a second after asking
  const std::string page = step == 0 ? "MenuScript.HintObject12" : "MenuScript.HintObject" + Two(step);
  auto& menu = static_cast<MenuScript&>(*p_.scene()->FindHost("MenuScript")->controller);
  // Page 12 comes first so that the step can be used as the index: pages[0] is HintObject12,
  // pages[1] is HintObject01.
  const SceneObject* pages[] = {&menu.HintObject12, &menu.HintObject01, &menu.HintObject02, &menu.HintObject03,
                                &menu.HintObject04, &menu.HintObject05, &menu.HintObject06, &menu.HintObject07,
                                &menu.HintObject08, &menu.HintObject09, &menu.HintObject10, &menu.HintObject11};
  p_.Expect("active " + page);
  if (!pages[step]->activeSelf()) return Fail("the hint for step " + std::to_string(step) + " is not " + page);
  // Play goes straight on to the step after this, so the page has to be closed here.
  return Press("MenuScript.HintsBack");
}

// Expects to be called at the game's start. Parts whose counter shows them done are skipped, so a
// step left half finished can be taken up again, and an errand to another room ends with
// ToGameStart because the next part finds its way from there. Each case ends by reading the
// counter that CurrentStep tests, since a press that landed does not prove that the game accepted
// it.
bool Solver::Step(int step) {
  switch (step) {
    case 1:  // the scissors from the yellow room's top view cut the hub's memo
      if (I::HasamiToru == 0) {
        if (!OpenDoor(3, "MainScript.ToYellowButtonClick") || !Press("YellowScript.YellowTop04") ||
            !Press("ItemScript.HasamiGet"))
          return false;
        if (!ToGameStart()) return false;
      }
      // The memo is reached from place 1, hence the return to the start after fetching the
      // scissors.
      if (!Press("MainScript.RightButton")) return false;
      p_.Settle();
      if (!Select(I::HasamiToru, 1) || !Press("MainScript.Memo01Button")) return false;
      p_.Settle();
      // Opening the memo with the scissors in hand may cut it at once.
      if (MainScript::HasamiDeKitta == 0 && !Press("MainScript.Memo02Button")) return false;
      p_.Settle();
      return MainScript::HasamiDeKitta == 1 || Fail("the memo was not cut");

    case 2:  // the red room's dials
      if (!IntoRedStairs(3)) return false;
      for (const Dial& d : kRedDials)
        if (!Turn(*d.counter, d.value, d.handler)) return false;
      // Pressed after the last dial is right, as this is what submits the code.
      if (!Press("RedScript.RedOKButton")) return false;
      p_.Settle();
      return RedScript::RedKaidanOwari == 1 || Fail("the red dials were not taken");

    case 3:  // both halves of the drum code, then the drums
      // Works backwards from what is missing: without this half of the code the glass is needed,
      // and without the glass it is fetched from the stairs first.
      if (I::MeganeDeMiru01 == 0) {
        if (I::MusimeganeToru == 0) {
          if (!IntoRedStairs(2) || !Press("ItemScript.Musimegane")) return false;
          if (!ToGameStart()) return false;
        }
        if (!Press("MainScript.RightButton")) return false;
        p_.Settle();
        if (!Select(I::MusimeganeToru, 2) || !Press("MainScript.Memo01Button")) return false;
        p_.Settle();
        // Opening the memo with the glass in hand may already have counted, just as with the
        // scissors in step 1.
        if (I::MeganeDeMiru01 == 0 && !Press("MainScript.MusimeganeLook")) return false;
        p_.Settle();
        if (I::MeganeDeMiru01 != 1) return Fail("the glass showed nothing on the memo");
        if (!ToGameStart()) return false;
      }
      if (I::MeganeDeMiru02 == 0) {
        if (!OpenDoor(3, "MainScript.ToYellowButtonClick") || !Press("YellowScript.YellowSide") ||
            !Press("YellowScript.YellowSide03"))
          return false;
        if (I::MeganeDeMiru02 != 1) return Fail("the yellow room's half of the code was not seen");
        if (!ToGameStart()) return false;
      }
      if (!IntoBlueBack()) return false;
      // The code is read from the controller, so the presses follow its text. Characters other
      // than 8, 6 and 4 go to the Don button.
      for (char c : BlueScript::TontontonAnser) {
        const char* drum = c == '8' ? "BlueScript.OnClick8Button" : c == '6' ? "BlueScript.OnClick6Button"
                           : c == '4' ? "BlueScript.OnClick4Button" : "BlueScript.OnClickDonButton";
        if (!Press(drum)) return false;
        // Lets each drum finish before the next is struck.
        p_.Settle();
      }
      p_.Settle();
      return BlueScript::OnOff864Owari == 1 || Fail("the drums did not open");

    case 4:  // the net from the drum panel, dipped after three openings of the yellow door
      if (I::BlueAmiToru == 0) {
        if (!IntoBlueBack() || !Press("BlueScript.OnClick6Button") || !Press("BlueScript.AmiToruAniButton"))
          return false;
        p_.Settle();
        if (!ToGameStart()) return false;
      }
      // The three openings are done anew for each dip, and three dips are the limit.
      for (int dip = 0; dip < 3 && I::HitodeToru == 0; ++dip) {
        if (!AtWall(3, "MainScript.ToYellowButtonClick") || !Press("MainScript.ToYellowButtonClick")) return false;
        p_.Settle();
        for (int i = 0; i < 3; ++i) {
          // From a shut door the rounds run open, close and open, close and open, which leaves the
          // door open for the dip.
          if (MainScript::Basho == 31 && !Press("MainScript.CloseButtonClick")) return false;
          if (!Press("MainScript.DoorsOpen")) return false;
          p_.Settle();
        }
        if (!Select(I::BlueAmiToru, 4) || !Press("YellowScript.OnClickHamon")) return false;
        p_.Settle();
      }
      // Compared with 0 and not with 1, because an item's counter goes on to other values once it
      // is picked up or looked at.
      return I::HitodeToru != 0 || Fail("the net caught no starfish");

    case 5:  // the blue memo's back gives the wheels; the red key opens the lock
      if (BlueScript::BlueMemo02 == 0) {
        if (!IntoBlueBack() || !Press("BlueScript.OnClick8Button") || !Press("BlueScript.MemoUpButton") ||
            !Press("BlueScript.MemoMekuri"))
          return false;
        if (!ToGameStart()) return false;
      }
      // The wheels are set before the key is taken in hand and tried.
      if (!IntoYellowPanel()) return false;
      for (const Dial& d : kWheels)
        if (!Turn(*d.counter, d.value, d.handler)) return false;
      if (!Select(I::RedKagiToru, 1) || !Press("YellowScript.YellowKagiTry")) return false;
      p_.Settle();
      return YellowScript::YellowPaneOwari == 1 || Fail("the yellow lock did not open");

    case 6:  // the seven switches and the string
      if (!IntoGreen() || !Press("GreenScript.GreenUpClick01")) return false;
      for (const Dial& d : kSwitches)
        if (!Turn(*d.counter, d.value, d.handler)) return false;
      if (!Press("GreenScript.HimoClick")) return false;
      p_.Settle();
      return MainScript::GeenKazaOwari == 1 || Fail("no wind after the string");

    case 7:  // the shelf board, turned to its second face and fitted at the top of the stairs
      // The board has two counters, one for each face, and either one shows that it has been
      // taken.
      if (I::Tana01Toru == 0 && I::Tana02Toru == 0 && !TakeFromCompartment()) return false;
      if (I::TanaUraOmote == 0) {
        // Turned over in the close-up under Tana01Toru; from then on it is selected under
        // Tana02Toru, still in slot 5.
        if (!LookAt(I::Tana01Toru, 5) || !Press("ItemScript.TANAUpUraOmote")) return false;
        CloseCloseUp();
      }
      if (!IntoRedStairs(3) || !Select(I::Tana02Toru, 5) || !Press("ItemScript.TanaTukeruButoon")) return false;
      p_.Settle();
      return I::TanaTukeru == 1 || Fail("the board was not fitted");

    case 8: {  // the starfish's key opens the green cabinet; the path of ten moves
      if (GreenScript::GreenKagiOpen == 0) {
        // The key comes out of the starfish's close-up and then lies in the same slot 4.
        if (I::HitodeKagiToru == 0) {
          if (!LookAt(I::HitodeToru, 4) || !Press("ItemScript.HitodeToreru")) return false;
          p_.Settle();
          CloseCloseUp();
        }
        if (!IntoGreen() || !Press("GreenScript.GreenUpClick02") || !Select(I::HitodeKagiToru, 4) ||
            !Press("ItemScript.GreenSotiOpen"))
          return false;
        p_.Settle();
        // The path begins from the room's entrance again, so the cabinet is left by way of the
        // start.
        if (!ToGameStart()) return false;
      }
      if (!IntoGreen() || !Press("GreenScript.GreenUpClick02") || !Press("GreenScript.GreenInKemuri")) return false;
      p_.Settle();
      if (!Press("GreenScript.GreenIn02")) return false;
      // Each move records the dial and where it stops; the last ten moves count.
      if (!Turn(GreenScript::Hasira, 0, "GreenScript.HashiraRightButton", 8) ||
          !Turn(GreenScript::Hanmer, 1, "GreenScript.HammerRightButton", 8))
        return false;
      const std::string& path = GreenScript::HanmerHasiraAnser;
      // The path is a row of pairs, a letter for the dial and a digit for where it stops. Testing
      // i + 1 keeps a lone last character, or an empty text, from being read as a pair.
      for (std::size_t i = 0; i + 1 < path.size(); i += 2) {
        const bool pillar = path[i] == 'H';
        const int to = path[i + 1] - '0';
        const int from = pillar ? GreenScript::Hasira : GreenScript::Hanmer;
        const char* dial = pillar ? "GreenScript.Hashira" : "GreenScript.Hammer";
        // One notch either way on a ring of 0 to 7: from 7 to 0 is right, as (7 + 1) % 8 is 0, and
        // from 0 to 7 is left, as (0 + 7) % 8 is 7. A longer move cannot be made with one press
        // and fails.
        const std::string dir = (from + 1) % 8 == to ? "RightButton" : (from + 7) % 8 == to ? "LeftButton" : "";
        if (dir.empty()) return Fail("the path cannot be made from " + std::to_string(from));
        if (!Press(dial + dir)) return false;
      }
      if (!Press("GreenScript.HanmerHashiraOkButton")) return false;
      p_.Settle();
      return GreenScript::HanmerHasiraOwari == 1 || Fail("the path code was refused");
    }

    case 9:  // salt on the insect; the tomato salted and bitten
      // The tomato is no longer needed once its memo has been taken, so its absence counts just
      // while the memo is missing too.
      if ((I::SaltToru == 0 || (I::TomatoToru == 0 && I::TomatoMemoToru == 0)) && !TakeFromCompartment())
        return false;
      if (I::Musi02Toru == 0) {
        // The close-up of the insect stays open while the salt is taken in hand, and the salt goes
        // on what it shows. Select would close it if the salt itself were the item on show.
        if (!LookAt(I::Musi01Toru, 3) || !Select(I::SaltToru, 1) || !Press("ItemScript.KakeruSaltButton")) return false;
        p_.Settle();
        CloseCloseUp();
      }
      if (I::TomatoMemoToru == 0) {
        // The same control serves twice: pressed with the salt in hand it salts the tomato,
        // pressed again with the tomato in hand it is the bite. TomatoSaltKakeru tells whether the
        // first half is behind us.
        if (I::TomatoSaltKakeru == 0) {
          if (!LookAt(I::TomatoToru, 2) || !Select(I::SaltToru, 1) || !Press("ItemScript.TomatoKajiru")) return false;
          p_.Settle();
          CloseCloseUp();
        }
        if (!LookAt(I::TomatoToru, 2) || !Press("ItemScript.TomatoKajiru")) return false;
        p_.Settle();
        CloseCloseUp();
      }
      return (I::Musi02Toru != 0 && I::TomatoMemoToru != 0) || Fail("the insect or the tomato did not change");

    case 10:  // the hammer on the blue front
      if (!OpenDoor(2, "MainScript.ToBlueButtonClick") || !Press("BlueScript.BlueOpenClick")) return false;
      p_.Settle();
      if (!Select(I::HanmerToru, 4) || !Press("BlueScript.BlueOpenClick02")) return false;
      p_.Settle();
      return BlueScript::HanmerAkeru == 1 || Fail("the front did not open");

    case 11:  // the insect's second form powers the letter dial; the tomato's memo spells it
      if (!OpenDoor(2, "MainScript.ToBlueButtonClick") || !Press("BlueScript.BlueOpenClick")) return false;
      p_.Settle();
      // The front drawn sealed again: the hammer breaks it once more.
      if (!p_.CanPress("BlueScript.SoutiUp") && I::HanmerToru != 0 && I::HanmerToru != 4) {
        if (!Select(I::HanmerToru, 4) || !Press("BlueScript.BlueOpenClick02")) return false;
        p_.Settle();
      }
      if (!Press("BlueScript.SoutiUp")) return false;
      p_.Settle();
      // Skipped when the battery is already in, so a second try goes straight to the letters.
      if (I::BlueDentiOwari == 0) {
        if (!Press("ItemScript.SideDentiButton") || !Press("ItemScript.DentiAkeru") || !Select(I::Musi02Toru, 3) ||
            !Press("ItemScript.DentiIreru"))
          return false;
        p_.Settle();
        if (I::BlueDentiOwari != 1) return Fail("the battery is not in");
        // The way back from the battery is pressed if it is offered; otherwise the letters are
        // already in reach.
        if (p_.CanPress("ItemScript.BlueDentikaraBackButton")) p_.Press("ItemScript.BlueDentikaraBackButton");
      }
      for (int i = 0; i < 10; ++i)
        if (!Turn(*kLetters[i], kLetterAnswer[i], "BlueScript.AlfaButton" + Two(i))) return false;
      if (!Press("BlueScript.BlueStartButton")) return false;
      p_.Settle();
      return BlueScript::SoutiCountDown == 1 || Fail("the letter dial was refused");
  }
  // Reached for a number without a case, such as 0 or 12.
  return Fail("no step " + std::to_string(step));
}

// `step` must be 1 to 11, as it indexes the table from step - 1; Play leaves its loop before this
// when the step is 0.
void Solver::ExpectDone(int step) {
  // The counter that says the step is done, as the walkthrough checks it.
  static const std::pair<const char*, const std::int32_t*> kDone[] = {
      {"MainScript.HasamiDeKitta", &MainScript::HasamiDeKitta}, {"RedScript.RedKaidanOwari", &RedScript::RedKaidanOwari},
      {"BlueScript.OnOff864Owari", &BlueScript::OnOff864Owari}, {"ItemScript.HitodeToru", &I::HitodeToru},
      {"YellowScript.YellowPaneOwari", &YellowScript::YellowPaneOwari}, {"MainScript.GeenKazaOwari", &MainScript::GeenKazaOwari},
      {"ItemScript.TanaTukeru", &I::TanaTukeru}, {"GreenScript.HanmerHasiraOwari", &GreenScript::HanmerHasiraOwari},
      {"ItemScript.TomatoMemoToru", &I::TomatoMemoToru}, {"BlueScript.HanmerAkeru", &BlueScript::HanmerAkeru},
      {"BlueScript.SoutiCountDown", &BlueScript::SoutiCountDown}};
  const auto& [name, counter] = kDone[step - 1];
  // Writes the value the counter has now rather than a fixed 1, so that a replay is held to the
  // same state.
  p_.Expect(std::string(name) + " == " + std::to_string(*counter));
  // Step 9 is done when two counters have changed, and the table has room for one.
  if (step == 9) p_.Expect("ItemScript.Musi02Toru == " + std::to_string(I::Musi02Toru));
}

// Plays `steps` steps, or with a negative number goes on until the ending; 0 succeeds at once.
// Coming to the ending counts as success even if fewer steps were played. `why` may be null; on
// success it is set to an empty text.
bool Solver::Play(int steps, std::string* why) {
  why_.clear();
  bool ok = false;
  // Forty rounds for eleven steps leave room for steps that have to be done again, yet end a game
  // that keeps undoing them.
  for (int guard = 0; guard < 40 && steps != 0; ++guard) {
    const auto& scenes = p_.scenes();
    // Looked at before ToGameStart, which knows no way back from the scene Ending and would report
    // a failure.
    if (!scenes.empty() && scenes.back() == "Ending") {
      ok = true;
      break;
    }
    if (!p_.errors().empty()) {
      Fail("the game reported " + p_.errors().front());
      break;
    }
    if (!ToGameStart()) break;
    int step = CurrentStep();
    if (beforeStep_) {
      beforeStep_(step);
      // The hook may have moved about or changed the game, so both the place and the step are
      // worked out again.
      if (!ToGameStart()) break;
      step = CurrentStep();
    }
    p_.Note(step ? "step " + std::to_string(step) : "every step is done");
    if (askHints_ && !AskHint(step)) break;
    if (step == 0) {
      Fail("every step is done, yet the ending never came");
      break;
    }
    if (!Step(step)) break;
    ExpectDone(step);
    // A negative number is left as it is, so it never reaches the 0 that ends the loop.
    if (steps > 0) --steps;
  }
  // Running out of steps leaves the loop without a break, and this is where that becomes a
  // success.
  if (steps == 0) ok = true;
  if (!ok && why_.empty()) why_ = "gave up after 40 rounds";
  if (why) *why = why_;
  return ok;
}

bool Solver::PlayToEnding(std::string* why) {
  // With -1 the loop ends by the ending, by a failure or after 40 rounds, not by a count of steps.
  if (!Play(-1, why)) return false;
  const auto& scenes = p_.scenes();
  if (!scenes.empty() && scenes.back() == "Ending") return true;
  if (why) *why = "the ending never came";
  return false;
}

}  // namespace testing_support
