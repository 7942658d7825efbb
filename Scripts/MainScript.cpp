/*
 * Moves the player between four walls, their open doors and their side views, and runs the memo
 * and wind scenes that belong to them. Basho holds the position: a handler looks it up in kWalls,
 * switches the pictures that row names and then writes the new code. Leaving or turning puts up a
 * cover, and one of the CaverFalse handlers later removes it and shows the arrival picture.
 * MemoBasho separately tracks how deep the player is in the memo. Story progress goes to
 * PrefsStore, while the position does not.
 */
#include "Scripts/MainScript.h"

#include <string>

#include "Scripts/ItemScript.h"
#include "platform/Debug.h"
#include "platform/PrefsStore.h"

namespace {

using M = MainScript;
using Obj = SceneObject M::*;

// The pictures of turning from a wall to its side view and back.
struct TurnPictures {
  Obj away = nullptr;  // shown when turning to the side view
  Obj back = nullptr;  // shown when turning back to the wall
  Obj side = nullptr;  // the side view's own picture, hidden when turning back
};

// Everything the hub does with one wall. A null entry is a role the wall
// does not have.
struct Wall {
  std::int32_t front;  // place in front of the wall, door closed
  std::int32_t open;   // the same, door open
  std::int32_t side;   // the wall's side view
  Obj transition;      // shown when a wall control leaves this wall
  Obj closedDoor;
  Obj openDoor;
  Obj openDoorAfterWind = nullptr;  // takes openDoor's place once GeenKazaOwari is 1
  Obj withOpenDoor = nullptr;       // shown while the door is open
  Obj withDoors = nullptr;          // hidden with the door pictures
  Obj pond = nullptr;               // hidden when turning away
  TurnPictures turn;
  TurnPictures turnAfterMemo = {};  // replaces `turn` once MemoButtonOwari is 1
  bool countsOpenings = false;      // YellowOpenCloseNo
};

// Wall n uses the codes n, 10n + 1 and 100n, so no code occurs twice and a lookup matches one row
// at most. Two pictures have double roles: Yellow01Object accompanies the open door and the turn
// away, and Green02Object is both the turn back and the open door after the wind.
const Wall kWalls[] = {
    {.front = 1, .open = 11, .side = 100,
     .transition = &M::RedToObject, .closedDoor = &M::RedCloseObject, .openDoor = &M::RedOpenObject,
     .turn = {&M::Red01Object, &M::Red02Object, &M::Red03Object},
     .turnAfterMemo = {&M::Anime01Object, &M::Anime02Object, &M::BackObject}},
    {.front = 2, .open = 21, .side = 200,
     .transition = &M::BlueToObject, .closedDoor = &M::BlueCloseObject, .openDoor = &M::BlueOpenObject,
     .turn = {&M::Blue01Object, &M::Blue02Object, &M::Blue03Object}},
    {.front = 3, .open = 31, .side = 300,
     .transition = &M::YellowToObject, .closedDoor = &M::YellowCloseObject, .openDoor = &M::YellowOpenObject,
     .withOpenDoor = &M::Yellow01Object, .pond = &M::HamonObject,
     .turn = {&M::Yellow01Object, &M::Yellow02Object, &M::Yellow03Object},
     .countsOpenings = true},
    {.front = 4, .open = 41, .side = 400,
     .transition = &M::GreenToObject, .closedDoor = &M::GreenCloseObject, .openDoor = &M::GreenOpenObject,
     .openDoorAfterWind = &M::Green02Object, .withDoors = &M::GreenOpenObject02,
     .turn = {&M::Green01Object, &M::Green02Object, &M::Green03Object}},
};

template <class Pred>
const Wall* FindWall(Pred pred) {
  // The result points into kWalls itself, which lets LeaveWallFor compare rows by address. Null
  // means that no row matches, and callers have to test for it.
  for (const auto& w : kWalls)
    if (pred(w)) return &w;
  return nullptr;
}

// Side views do not count as being in front: 21 finds the second wall, 200 gives null.
const Wall* WallInFront(std::int32_t basho) {
  return FindWall([&](const Wall& w) { return basho == w.front || basho == w.open; });
}

// A null entry is skipped, so callers can pass any role of a wall without testing it first.
void Set(M& m, Obj o, bool shown) {
  if (o) (m.*o).SetActive(shown);
}

// The turn pictures in use, or none when MemoButtonOwari holds a value that
// picks neither set.
const TurnPictures* TurnPicturesOf(const Wall& w) {
  // A wall without a second set keeps its first one whatever MemoButtonOwari holds.
  if (!w.turnAfterMemo.away || M::MemoButtonOwari == 0) return &w.turn;
  if (M::MemoButtonOwari == 1) return &w.turnAfterMemo;
  return nullptr;
}

void LogBasho() { Debug::Log("Basho----" + std::to_string(M::Basho)); }

void ResetYellowOpenCloseNo() {
  M::YellowOpenCloseNo = 0;
  Debug::Log("YellowOpenCloseNo----" + std::to_string(M::YellowOpenCloseNo));
}

// A wall control: leave the wall in front (if any) and arrive at `target`.
void LeaveWallFor(M& m, std::int32_t target) {
  // From Basho 21 with target 3, the opening count is reset, BlueToObject is shown and the other
  // three transitions are hidden, the blue door pictures go and Basho becomes 3. From a side view
  // such as 200, no wall matches and the door and transition pictures are left as they are.
  Set(m, &M::CaverObject, true);
  Set(m, &M::CloseButton, false);
  if (target == 3) ResetYellowOpenCloseNo();
  if (const Wall* w = WallInFront(M::Basho)) {
    for (const auto& other : kWalls) Set(m, other.transition, &other == w);
    Set(m, w->closedDoor, false);
    Set(m, w->openDoor, false);
    Set(m, w->withOpenDoor, false);
    Set(m, w->withDoors, false);
  }
  // Written last, because WallInFront above needs the code of the wall being left.
  M::Basho = target;
}

// withOpenDoor is not hidden here: the one wall that has it uses the same Yellow01Object as its
// turn-away picture, which has to be showing at the end.
void TurnAway(M& m, const Wall& w) {
  Set(m, &M::KaitenButtonObject, false);
  Set(m, w.closedDoor, false);
  Set(m, w.openDoor, false);
  Set(m, w.withDoors, false);
  Set(m, w.pond, false);
  if (const TurnPictures* p = TurnPicturesOf(w)) Set(m, p->away, true);
  M::Basho = w.side;
}

void TurnBack(M& m, const Wall& w) {
  if (const TurnPictures* p = TurnPicturesOf(w)) {
    Set(m, p->side, false);
    Set(m, p->back, true);
  }
  if (w.countsOpenings) ResetYellowOpenCloseNo();
  // The return leads to the closed-door code even if the player turned away from an open door: 31
  // goes to 300 and then to 3.
  M::Basho = w.front;
}

void Turn(M& m) {
  Set(m, &M::CaverObject, true);
  Set(m, &M::CloseButton, false);
  // The wall codes are tried first and the side codes second, so repeated turns alternate between
  // a wall and its side view.
  if (const Wall* w = WallInFront(M::Basho)) TurnAway(m, *w);
  else if (const Wall* s = FindWall([](const Wall& x) { return M::Basho == x.side; })) TurnBack(m, *s);
}

// The end of a hub transition: the cover goes, and with it the red wall's
// turn-away picture.
void EndTransition(M& m, Obj shown) {
  Set(m, &M::CaverObject, false);
  Set(m, &M::Anime01Object, false);
  Set(m, shown, true);
  LogBasho();
}

}  // namespace

std::int32_t MainScript::GetHasamiDeKitta() { return HasamiDeKitta; }
std::int32_t MainScript::GetMemoButtonOwari() { return MemoButtonOwari; }
std::int32_t MainScript::GetGeenKazaOwari() { return GeenKazaOwari; }

void MainScript::Start() { audioClip.Attach(); }

void MainScript::ToRedButtonClick() { LeaveWallFor(*this, 1); }
void MainScript::ToBlueButtonClick() { LeaveWallFor(*this, 2); }
void MainScript::ToYellowButtonClick() { LeaveWallFor(*this, 3); }
void MainScript::ToGreenButtonClick() { LeaveWallFor(*this, 4); }

// Each wall has a single side view, so both directions do the same thing.
void MainScript::RightButton() { Turn(*this); }
void MainScript::LeftButton() { Turn(*this); }

void MainScript::DoorsOpen() {
  // Matches front codes only, so a call with the door already open, or from a side view, does
  // nothing but log.
  if (const Wall* w = FindWall([](const Wall& x) { return Basho == x.front; })) {
    Set(*this, w->closedDoor, false);
    // Only the fourth wall has a second open picture: GreenOpenObject is used until
    // GreenKazaOwariAni sets GeenKazaOwari to 1, and Green02Object from then on.
    if (!w->openDoorAfterWind || GeenKazaOwari == 0) Set(*this, w->openDoor, true);
    else if (GeenKazaOwari == 1) Set(*this, w->openDoorAfterWind, true);
    CloseButton.SetActive(true);
    Set(*this, w->withOpenDoor, true);
    if (w->countsOpenings) {
      // Closing the door does not reset this, so open, close, open on the third wall gives 2. It
      // returns to 0 on ToYellowButtonClick, on turning back to that wall and on DownButton.
      ++YellowOpenCloseNo;
      Debug::Log("YellowOpenCloseNo----" + std::to_string(YellowOpenCloseNo));
    }
    Basho = w->open;
  }
  LogBasho();
}

void MainScript::CloseButtonClick() {
  CloseButton.SetActive(false);
  const Wall* w = FindWall([](const Wall& x) { return Basho == x.open; });
  if (!w) return;
  Set(*this, w->closedDoor, true);
  Set(*this, w->openDoor, false);
  Set(*this, w->withOpenDoor, false);
  // Hidden together with openDoor without asking GeenKazaOwari, so closing works whichever of the
  // two pictures is up.
  Set(*this, w->openDoorAfterWind, false);
  Basho = w->front;
}

void MainScript::CaverFalse() { EndTransition(*this, &M::CloseObject); }
void MainScript::CaverFalseBackImage() { EndTransition(*this, &M::BackObject); }

void MainScript::CaverFalseBackToDoorImage() {
  // Of the three endings, only this one brings back the turn button that TurnAway hides.
  KaitenButtonObject.SetActive(true);
  EndTransition(*this, &M::BackObject);
}

void MainScript::AntenFalse() { AntenObject.SetActive(false); }

void MainScript::Memo01Button() {
  // Enters memo level 1, where the down button replaces the left and right buttons. The pond is
  // hidden only at 31, the third wall with its door open, and DownButton makes the same test
  // before showing it again.
  LRButtonObject.SetActive(false);
  MemoBasho = 1;
  Memo01Object.SetActive(true);
  DownButtonObject.SetActive(true);
  if (Basho == 31) HamonObject.SetActive(false);
}

void MainScript::MemoUp04Button() {
  MemoBasho = 2;
  Memo01Object.SetActive(true);
}

void MainScript::DownButton() {
  // Goes up one level per call: 2 to 1 closes Memo03Object and Memo04Object, and the next call
  // closes the memo and restores the buttons. The opening count is reset at any level.
  if (MemoBasho == 1) {
    Memo01Object.SetActive(false);
    Memo02Object.SetActive(false);
    DownButtonObject.SetActive(false);
    LRButtonObject.SetActive(true);
    MemoBasho = 0;
    if (Basho == 31) HamonObject.SetActive(true);
  } else if (MemoBasho == 2) {
    MemoBasho = 1;
    Memo03Object.SetActive(false);
    Memo04Object.SetActive(false);
  }
  ResetYellowOpenCloseNo();
}

void MainScript::Memo02Button() {
  // With HasamiToru at 2 this call makes the cut and sets it to 4, so a later call takes the first
  // branch and opens Memo03Object. Held but not selected, at 1, nothing happens.
  if (MemoButtonOwari != 0) return;
  if (ItemScript::HasamiToru == 4) {
    Memo03Object.SetActive(true);
  } else if (ItemScript::HasamiToru == 2) {
    audioClip.Play(0);
    HasamiDeKitta = 1;
    PrefsStore::SetInt("HasamiDeKittaSave", HasamiDeKitta);
    ItemScript::HasamiToru = 4;
    PrefsStore::SetInt("HasamiToruSave", ItemScript::HasamiToru);
    // The same position that ItemScript gives a strip when its item is used up.
    MeinDeItem01.SetLocalPosition({0, 0, 0});
    CaverObject.SetActive(true);
    Memo02Object.SetActive(true);
  }
}

void MainScript::Memo03Button() {
  CaverObject.SetActive(true);
  // From here on Memo02Button no longer reacts, and the first wall turns with its second set of
  // pictures.
  MemoButtonOwari = 1;
  PrefsStore::SetInt("MemoButtonOwariSave", MemoButtonOwari);
  WhiteObject.SetActive(true);
  Red01Object.SetActive(true);
  Memo02Object.SetActive(false);
}

void MainScript::MemoOwari() {
  // Back to level 1, so the next DownButton closes the memo completely.
  MemoBasho = 1;
  Red01Object.SetActive(false);
  CaverObject.SetActive(false);
  LogBasho();
}

void MainScript::MusimeganeLook() {
  // The glass has to be selected, and it stays so: unlike HasamiToru in Memo02Button, its counter
  // is not changed.
  if (ItemScript::MusimeganeToru != 2) return;
  ItemScript::MeganeDeMiru01 = 1;
  // The digits follow Save in this key, unlike in Musi01ToruSave; code that reads the value has to
  // use the same spelling.
  PrefsStore::SetInt("MeganeDeMiruSave01", ItemScript::MeganeDeMiru01);
  CaverObject.SetActive(true);
  Memo01Object.SetActive(true);
  Debug::Log("MeganeDeMiru01----" + std::to_string(ItemScript::MeganeDeMiru01));
}

void MainScript::MemoUpAniFalse() {
  Memo01Object.SetActive(false);
  CaverObject.SetActive(false);
  Memo02Object.SetActive(true);
}

void MainScript::MemoKiruAnimeFalse() { MemoUpAniFalse(); }

void MainScript::WhiteFalse() { WhiteObject.SetActive(false); }

void MainScript::KazeDoorOpen() { audioClip.Play(0); }
void MainScript::KazeNoOto() { audioClip.Play(1); }

void MainScript::GreenKazaOwariAni() {
  // Green02Object is cleared here with the turn pictures, and DoorsOpen shows it again as the open
  // door once the flag below is 1.
  for (Obj o : {&M::CaverObject, &M::Anime01Object, &M::Green01Object, &M::Green02Object,
                &M::Green03Object, &M::BackObject})
    Set(*this, o, false);
  GeenKazaOwari = 1;
  PrefsStore::SetInt("GeenKazaOwariSave", GeenKazaOwari);
}

const ClassInfo& MainScript::Info() {
  using Self = MainScript;
  // Built once, on the first call; the clip count of 2 matches the indices 0 and 1 played above.
  static const ClassInfo info = ClassTable<Self>("MainScript")
      VAR(Basho)
      VAR(HasamiDeKitta)
      VAR(MemoButtonOwari)
      VAR(MemoBasho)
      VAR(GeenKazaOwari)
      VAR(YellowOpenCloseNo)
      FIELD(RedToObject)
      FIELD(BlueToObject)
      FIELD(YellowToObject)
      FIELD(GreenToObject)
      FIELD(CloseButton)
      FIELD(LRButtonObject)
      FIELD(DownButtonObject)
      FIELD(CaverObject)
      FIELD(WhiteObject)
      FIELD(Memo01Object)
      FIELD(Memo02Object)
      FIELD(Memo03Object)
      FIELD(Memo04Object)
      FIELD(RedCloseObject)
      FIELD(BlueCloseObject)
      FIELD(YellowCloseObject)
      FIELD(GreenCloseObject)
      FIELD(RedOpenObject)
      FIELD(BlueOpenObject)
      FIELD(YellowOpenObject)
      FIELD(GreenOpenObject)
      FIELD(GreenOpenObject02)
      FIELD(CloseObject)
      FIELD(OpenObject)
      FIELD(BackObject)
      FIELD(Anime01Object)
      FIELD(Anime02Object)
      FIELD(AntenObject)
      FIELD(Red01Object)
      FIELD(Red02Object)
      FIELD(Red03Object)
      FIELD(Blue01Object)
      FIELD(Blue02Object)
      FIELD(Blue03Object)
      FIELD(Yellow01Object)
      FIELD(Yellow02Object)
      FIELD(Yellow03Object)
      FIELD(HamonObject)
      FIELD(Green01Object)
      FIELD(Green02Object)
      FIELD(Green03Object)
      FIELD(Green04Obect)
      FIELD(KaitenButtonObject)
      FIELD(MeinDeItem01)
      CLIPS(audioClip, 2)
      HANDLER(ToRedButtonClick)
      HANDLER(ToBlueButtonClick)
      HANDLER(ToYellowButtonClick)
      HANDLER(ToGreenButtonClick)
      HANDLER(RightButton)
      HANDLER(LeftButton)
      HANDLER(CloseButtonClick)
      HANDLER(DoorsOpen)
      HANDLER(CaverFalse)
      HANDLER(CaverFalseBackImage)
      HANDLER(CaverFalseBackToDoorImage)
      HANDLER(AntenFalse)
      HANDLER(Memo01Button)
      HANDLER(MemoUp04Button)
      HANDLER(Memo02Button)
      HANDLER(Memo03Button)
      HANDLER(DownButton)
      HANDLER(MusimeganeLook)
      HANDLER(KazeDoorOpen)
      HANDLER(MemoUpAniFalse)
      HANDLER(MemoKiruAnimeFalse)
      HANDLER(MemoOwari)
      HANDLER(WhiteFalse)
      HANDLER(GreenKazaOwariAni)
      HANDLER(KazeNoOto)
      .OnCreate(&Self::Start)
      .Build();
  return info;
}
