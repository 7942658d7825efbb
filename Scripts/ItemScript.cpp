/*
 * Runs the inventory as a small state machine per item: a pick-up sets a class-level counter to 1,
 * a slot tap moves it to 2, and most uses test for 2 before they act. The strips are moved by
 * separate calls, so a counter and its strip have to be kept in step by hand. Longer changes come
 * in pairs: one handler shows the cover and an animation, and a second one hides them and hands
 * out the result. PrefsStore receives held and gone states, while a selection lives in the
 * counters alone.
 */
#include "Scripts/ItemScript.h"

#include <string>

#include "platform/Debug.h"
#include "platform/PrefsStore.h"

namespace {

using S = ItemScript;

constexpr float kHeldX = S::kHeldX;
constexpr float kSelectedX = S::kSelectedX;
using SlotRow = S::SlotRow;

// Indexed by SlotRow::slot, so the order has to stay ItemBox01 to ItemBox05.
constexpr UiRect S::*kStrips[] = {&S::ItemBox01, &S::ItemBox02, &S::ItemBox03, &S::ItemBox04, &S::ItemBox05};

// Rows with the same slot number share one strip, which therefore shows one of them at a time. The
// y values are multiples of 125 and no two rows share one. A new item needs a row here and an
// entry in the three order tables below, or the pass that walks the table will skip it.
constexpr SlotRow kSlots[] = {
    {0, &S::HasamiToru, 1625, &S::UpHasami},
    {0, &S::RedKagiToru, 0, &S::UpRedKagi},
    {0, &S::SaltToru, 1250, &S::UpSalt},
    {1, &S::MusimeganeToru, 875, &S::UpMegane},
    {1, &S::TomatoToru, 1000, &S::UpTomato},
    {1, &S::TomatoMemoToru, 1500, &S::UpTomatoMemo},
    {2, &S::Musi01Toru, 125, &S::UpMusi01},
    {2, &S::Musi02Toru, 1375, &S::UpMusi02},
    {3, &S::BlueAmiToru, 625, &S::UpAmi},
    {3, &S::HitodeToru, 250, &S::UpHitode},
    {3, &S::HitodeKagiToru, 375, &S::UpHitodeKagi},
    {3, &S::HanmerToru, 500, &S::UpTonnkati},
    {4, &S::Tana01Toru, 750, &S::UpTana01},
    {4, &S::Tana02Toru, 1750, &S::UpTana02},
};

// The re-layout and the clearing of the selection visit the items in orders
// of their own; within one slot both keep the slot table's row order.
constexpr std::int32_t* kRelayoutOrder[] = {
    &S::HasamiToru, &S::RedKagiToru, &S::BlueAmiToru, &S::MusimeganeToru, &S::SaltToru,
    &S::Musi01Toru, &S::Musi02Toru, &S::HitodeToru, &S::HitodeKagiToru, &S::Tana01Toru,
    &S::Tana02Toru, &S::HanmerToru, &S::TomatoToru, &S::TomatoMemoToru,
};

constexpr std::int32_t* kClearOrder[] = {
    &S::HasamiToru, &S::RedKagiToru, &S::SaltToru, &S::MusimeganeToru, &S::BlueAmiToru,
    &S::TomatoToru, &S::TomatoMemoToru, &S::Musi01Toru, &S::Musi02Toru, &S::HitodeToru,
    &S::HitodeKagiToru, &S::HanmerToru, &S::Tana01Toru, &S::Tana02Toru,
};

constexpr SceneObject S::*kCloseUpHideOrder[] = {
    &S::UpHasami, &S::UpRedKagi, &S::UpMegane, &S::UpSalt, &S::UpHitode,
    &S::UpHitodeKagi, &S::UpTonnkati, &S::UpAmi, &S::UpTomato, &S::UpMusi01,
    &S::UpMusi02, &S::UpTana01, &S::UpTana02, &S::UpTomatoMemo,
};

// Matches by the counter's address, not its value, since several counters can hold the same
// number.
const SlotRow& RowOf(const std::int32_t* counter) {
  for (const auto& row : kSlots)
    if (row.counter == counter) return row;
  return kSlots[0];  // unreachable: every order table lists slot-table counters only
}

// 3 counts as held, because an item just handed out in a close-up already belongs to the player. 0
// and 4 do not, so such an item never claims its strip.
bool IsHeld(std::int32_t v) { return v == 1 || v == 2 || v == 3; }

void Place(UiRect& strip, float x, float y) { strip.SetLocalPosition({x, y, 0}); }

std::string N(std::int32_t v) { return std::to_string(v); }

}  // namespace

std::int32_t ItemScript::GetHasamiToru() { return HasamiToru; }
std::int32_t ItemScript::GetRedKagiToru() { return RedKagiToru; }
std::int32_t ItemScript::GetBlueAmiToru() { return BlueAmiToru; }
std::int32_t ItemScript::GetHanmerToru() { return HanmerToru; }
std::int32_t ItemScript::GetSaltToru() { return SaltToru; }
std::int32_t ItemScript::GetTomatoToru() { return TomatoToru; }
std::int32_t ItemScript::GetTomatoMemoToru() { return TomatoMemoToru; }
std::int32_t ItemScript::GetTomatoSaltKakeru() { return TomatoSaltKakeru; }
std::int32_t ItemScript::GetTana01Toru() { return Tana01Toru; }
std::int32_t ItemScript::GetTana02Toru() { return Tana02Toru; }
std::int32_t ItemScript::GetTanaUraOmote() { return TanaUraOmote; }
std::int32_t ItemScript::GetTanaTukeru() { return TanaTukeru; }
std::int32_t ItemScript::GetMusimeganeToru() { return MusimeganeToru; }
std::int32_t ItemScript::GetMeganeDeMiru01() { return MeganeDeMiru01; }
std::int32_t ItemScript::GetMeganeDeMiru02() { return MeganeDeMiru02; }
std::int32_t ItemScript::GetMusi01Toru() { return Musi01Toru; }
std::int32_t ItemScript::GetMusi02Toru() { return Musi02Toru; }
std::int32_t ItemScript::GetHitodeToru() { return HitodeToru; }
std::int32_t ItemScript::GetHitodeKagiToru() { return HitodeKagiToru; }
std::int32_t ItemScript::GetBlueDentiOwari() { return BlueDentiOwari; }

void ItemScript::Start() { audioClip.Attach(); }

std::span<const ItemScript::SlotRow> ItemScript::Slots() { return kSlots; }

// slot must be 0 to 4; the index is not checked.
UiRect& ItemScript::Strip(int slot) { return this->*kStrips[slot]; }

// ---- Re-layout and pick-ups ----

void ItemScript::ItemTotteruKa() {
  // Selected and just-shown items fall back to 1 here, so this pass also ends a selection. Where a
  // slot holds several items, the last one visited decides the strip: with RedKagiToru and
  // SaltToru both 1, ItemBox01 goes to y 0 and then to 1250, where it stays.
  for (std::int32_t* counter : kRelayoutOrder) {
    if (!IsHeld(*counter)) continue;
    const SlotRow& row = RowOf(counter);
    *counter = 1;
    Place(Strip(row.slot), kHeldX, row.y);
  }
  Debug::Log("Tana01Toru--------------" + N(Tana01Toru) + "-----------Tana02Toru-------------" +
             N(Tana02Toru) + "TanaUraOmote------------ - " + N(TanaUraOmote));
}

// The pick-ups share a pattern: counter to 1, the same value to the store, then the strip straight
// to the item's row. The new item is thus in view even if another item of the slot would win the
// next re-layout. The y has to equal the item's row in kSlots, or that re-layout would move the
// strip elsewhere.
void ItemScript::HasamiGet() {
  HasamiToru = 1;
  PrefsStore::SetInt("HasamiToruSave", 1);
  Item01Object.SetActive(false);
  Item02Object.SetActive(true);
  Place(ItemBox01, kHeldX, 1625);
  Debug::Log("HasamiToru" + N(HasamiToru));
}

void ItemScript::RedKadanOwari() {
  audioClip.Play(0);
  RedKagiToru = 1;
  PrefsStore::SetInt("RedKagiToruSave", 1);
  Place(ItemBox01, kHeldX, 0);
  Debug::Log("RedKagiToru" + N(RedKagiToru));
}

void ItemScript::BlueAmitoruButton02() {
  BlueAmiToru = 1;
  PrefsStore::SetInt("BlueAmiToruSave", 1);
  Place(ItemBox04, kHeldX, 625);
  AniObject01.SetActive(false);
  AniObject02.SetActive(false);
  // Hides Item01Object, so the place loses that object along with both animations.
  SEfalse();
  CaverItemOject.SetActive(false);
}

void ItemScript::Musimegane() {
  MusimeganeToru = 1;
  PrefsStore::SetInt("MusimeganeToruSave", 1);
  Item01Object.SetActive(false);
  Place(ItemBox02, kHeldX, 875);
  Debug::Log("MusimeganeToru" + N(MusimeganeToru));
}

void ItemScript::TomatoButton() {
  TomatoToru = 1;
  PrefsStore::SetInt("TomatoToruSave", 1);
  Item01Object.SetActive(false);
  Item02Object.SetActive(true);
  // Slot 2 now belongs to the tomato, whatever became of the glass.
  MusimeganeToru = 4;
  // With 4 the glass fails IsHeld and matches neither branch of TapSlot, so re-layouts and taps
  // pass over it.
  PrefsStore::SetInt("MusimeganeToruSave", 4);
  Place(ItemBox02, kHeldX, 1000);
}

void ItemScript::TANAButton() {
  Tana01Toru = 1;
  PrefsStore::SetInt("Tana01ToruSave", 1);
  Item01Object.SetActive(false);
  Item02Object.SetActive(true);
  Place(ItemBox05, kHeldX, 750);
}

void ItemScript::SaltButton() {
  SaltToru = 1;
  PrefsStore::SetInt("SaltToruSave", 1);
  Item01Object.SetActive(false);
  Place(ItemBox01, kHeldX, 1250);
}

// ---- Selection and close-up ----

// Each item of the slot sees the counters as the items before it left them,
// so one tap may open one item's close-up and then select the next.
void ItemScript::TapSlot(int slot) {
  UiRect& strip = Strip(slot);
  // The loop goes on after a match. With HasamiToru and RedKagiToru both 1, the first is selected,
  // then the second clears it and takes the selection, and ItemBox01 ends at (-250, 0). A counter
  // of 3 matches neither branch, so that item ignores taps until a re-layout makes it 1.
  for (const SlotRow& row : kSlots) {
    if (row.slot != slot) continue;
    // ItemUpFalse has to come before the picture is shown, because it hides every close-up
    // picture. Its re-layout also turns this counter from 2 back to 1, so opening a close-up ends
    // the selection.
    if (*row.counter == 2) {
      audioClip.Play(0);
      Place(strip, kHeldX, row.y);
      ItemUpFalse();
      (this->*row.picture).SetActive(true);
    } else if (*row.counter == 1) {
      audioClip.Play(0);
      // Has to run before the counter becomes 2; afterwards it would reset this item as well.
      ItemBox2karaModosu();
      *row.counter = 2;
      Place(strip, kSelectedX, row.y);
    }
  }
}

void ItemScript::OnClickItem01() { TapSlot(0); }
void ItemScript::OnClickItem02() { TapSlot(1); }
void ItemScript::OnClickItem03() { TapSlot(2); }
void ItemScript::OnClickItem04() { TapSlot(3); }
void ItemScript::OnClickItem05() { TapSlot(4); }

// TapSlot calls this before it selects, which keeps the selection to one item across all five
// slots. Unlike ItemTotteruKa, it leaves items at 3 alone and moves only the strips of selected
// items. It does not touch the canvas either, so an item can be selected while another one's
// close-up stays open.
void ItemScript::ItemBox2karaModosu() {
  for (std::int32_t* counter : kClearOrder) {
    if (*counter != 2) continue;
    const SlotRow& row = RowOf(counter);
    Place(Strip(row.slot), kHeldX, row.y);
    *counter = 1;
  }
  Debug::Log("RedKagiToru--" + N(RedKagiToru) + "---Tana01Toru-" + N(Tana01Toru) +
             "--Tana02Toru-" + N(Tana02Toru) + "--SaltToru--" + N(SaltToru) +
             "---MusimeganeToru--" + N(MusimeganeToru) + "---BlueAmiToru--" + N(BlueAmiToru) +
             "---TomatoToru--" + N(TomatoToru) + "----TomatoMemoToru--" + N(TomatoMemoToru) +
             "---Musi01Toru--" + N(Musi01Toru) + "---Musi02Toru--" + N(Musi02Toru) +
             "---HitodeToru--" + N(HitodeToru) + "----HitodeKagiToru--" + N(HitodeKagiToru) +
             "---HanmerToru--" + N(HanmerToru) + "----Tana01Toru--" + N(Tana01Toru) +
             "---Tana02Toru--" + N(Tana02Toru));
}

void ItemScript::HideCloseUps() {
  for (SceneObject S::*picture : kCloseUpHideOrder) (this->*picture).SetActive(false);
}

// Opens the canvas with no picture on it; TapSlot adds the right one afterwards. Since the
// re-layout drops the selection, an item to be used on the one in the close-up has to be selected
// after the close-up opens.
void ItemScript::ItemUpFalse() {
  ItemUpCanvas.SetActive(true);
  HideCloseUps();
  ItemTotteruKa();
  Debug::Log("Tana01Toru--------------" + N(Tana01Toru) + "-----------Tana02Toru-------------" +
             N(Tana02Toru));
}

// The re-layout turns an item handed out as 3 into an ordinary held 1, which slot taps answer.
void ItemScript::ItemCloseButton() {
  ItemUpCanvas.SetActive(false);
  HideCloseUps();
  ItemTotteruKa();
}

// ---- Uses and combinations ----

void ItemScript::KakeruSaltButton() {
  // The salt has to be selected, and it is not used up: it returns to 1, not 4. Musi01Toru becomes
  // 4 at once, but ItemBox03 keeps its row until Musi02TrueMusi01False hands out Musi02Toru.
  if (SaltToru != 2) return;
  CaverItemOject.SetActive(true);
  UpMusi01.SetActive(false);
  AniObject01.SetActive(true);
  Musi01Toru = 4;
  PrefsStore::SetInt("Musi01ToruSave", 4);
  SaltToru = 1;
  PrefsStore::SetInt("SaltToruSave", 1);
  Place(ItemBox01, kHeldX, 1250);
}

void ItemScript::Musi02TrueMusi01False() {
  AniObject01.SetActive(false);
  CaverItemOject.SetActive(false);
  UpMusi02.SetActive(true);
  // The counter gets 3 while the store gets 1, because 3 has a meaning only while the close-up is
  // up.
  Musi02Toru = 3;
  PrefsStore::SetInt("Musi02ToruSave", 1);
  Place(ItemBox03, kHeldX, 1375);
  SEfalse();
}

void ItemScript::HitodeToreru() {
  CaverItemOject.SetActive(true);
  if (SaltToru == 2) {
    // Only the salt animation; SioTadaTadakakeruFalse ends it.
    AniObject02.SetActive(true);
    return;
  }
  UpHitode.SetActive(false);
  UpHitodeKagi.SetActive(true);
  AniObject01.SetActive(true);
  // The strip already moves to the HitodeKagiToru row here, though that counter becomes 3 only in
  // ToretaAniFalse.
  Place(ItemBox04, kHeldX, 375);
  HitodeToru = 4;
  PrefsStore::SetInt("HitodeToruSave", 4);
}

void ItemScript::ToretaAniFalse() {
  AniObject01.SetActive(false);
  CaverItemOject.SetActive(false);
  // No strip move is needed, since HitodeToreru has already placed ItemBox04.
  HitodeKagiToru = 3;
  PrefsStore::SetInt("HitodeKagiToruSave", 1);
}

void ItemScript::TomatoKajiru() {
  // This takes two calls. The first, with SaltToru at 2, moves TomatoSaltKakeru from 0 to 1 and
  // leaves the tomato held; a later one finds 1 and sets TomatoToru to 4, whether or not the salt
  // is selected. An unsalted tomato without selected salt gives no reaction.
  if (TomatoSaltKakeru == 1) {
    CaverItemOject.SetActive(true);
    UpTomato.SetActive(false);
    AniObject01.SetActive(true);
    TomatoToru = 4;
    PrefsStore::SetInt("TomatoToruSave", 4);
  } else if (TomatoSaltKakeru == 0 && SaltToru == 2) {
    CaverItemOject.SetActive(true);
    AniObject02.SetActive(true);
    // SaltToru stays 2 here; SioTadaTadakakeruFalse hides AniObject02 and puts it back to 1.
    TomatoSaltKakeru = 1;
    PrefsStore::SetInt("TomatoSaltKakeruSave", 1);
  }
}

void ItemScript::KajiruAniFalse() {
  // Completes the salted branch of TomatoKajiru. TomatoToru is 4 by then, so ItemBox02 can pass to
  // the TomatoMemoToru row.
  AniObject01.SetActive(false);
  CaverItemOject.SetActive(false);
  UpTomatoMemo.SetActive(true);
  TomatoMemoToru = 3;
  PrefsStore::SetInt("TomatoMemoToruSave", 1);
  Debug::Log("TomatoMemoToru" + N(TomatoMemoToru));
  Place(ItemBox02, kHeldX, 1500);
  SEfalse();
}

// Plays the salt animation without changing a counter. TANAUpUraOmote uses it when the salt is
// selected, so that the board reacts but does not turn.
void ItemScript::SioTadaTadakakeru() {
  if (SaltToru != 2) return;
  CaverItemOject.SetActive(true);
  AniObject02.SetActive(true);
}

void ItemScript::SioTadaTadakakeruFalse() {
  CaverItemOject.SetActive(false);
  AniObject02.SetActive(false);
  // Back to held, so the salt can be selected again for another use.
  SaltToru = 1;
  PrefsStore::SetInt("SaltToruSave", 1);
  Place(ItemBox01, kHeldX, 1250);
}

void ItemScript::TANAUpUraOmote() {
  // The face turned to becomes 3 (shown in the close-up, stored as held),
  // the other face 4; TanaUraOmote names the face now held.
  struct Face {
    std::int32_t* counter;
    const char* key;
    float y;
    SceneObject ItemScript::*picture;
  };
  // The two y values repeat the board's rows in kSlots and have to change together with them.
  const Face first{&Tana01Toru, "Tana01ToruSave", 750, &ItemScript::UpTana01};
  const Face second{&Tana02Toru, "Tana02ToruSave", 1750, &ItemScript::UpTana02};
  auto turnTo = [this](const Face& to, const Face& from, std::int32_t side) {
    *to.counter = 3;
    PrefsStore::SetInt(to.key, 1);
    Place(ItemBox05, kHeldX, to.y);
    (this->*to.picture).SetActive(true);
    (this->*from.picture).SetActive(false);
    *from.counter = 4;
    PrefsStore::SetInt(from.key, 4);
    TanaUraOmote = side;
    PrefsStore::SetInt("TanaUraOmoteSave", side);
  };
  // Selected salt takes precedence over turning. Otherwise, starting from TanaUraOmote 0, a call
  // sets Tana02Toru to 3 (stored as 1), Tana01Toru to 4, ItemBox05 to y 1750 and TanaUraOmote to
  // 1. The next call reverses this, with y 750 and TanaUraOmote 0.
  if (SaltToru == 2) {
    SioTadaTadakakeru();
  } else if (TanaUraOmote == 1) {
    turnTo(first, second, 0);
  } else if (TanaUraOmote == 0) {
    turnTo(second, first, 1);
  }
  Debug::Log("Tana01Toru----" + N(Tana01Toru) + "Tana02Toru----" + N(Tana02Toru));
}

void ItemScript::SideDentiButton() {
  // Answers only until DentiIreru sets BlueDentiOwari to 1. The back button hidden here is shown
  // again by BlueDentikaraBackButton or AniFalse.
  if (BlueDentiOwari != 0) return;
  Item01Object.SetActive(true);
  ItemBackButton.SetActive(false);
}

void ItemScript::DentiAkeru() {
  if (BlueDentiOwari != 0) return;
  Item01Object.SetActive(true);
}

void ItemScript::DentiIreru() {
  // Musi02Toru is handed out as 3, so it needs a re-layout to reach 1 and then a tap to reach 2
  // before it can be used here.
  if (Musi02Toru != 2) return;
  CaverItemOject.SetActive(true);
  Item01Object.SetActive(true);
  Item02Object.SetActive(false);
  BlueDentiOwari = 1;
  PrefsStore::SetInt("BlueDentiOwariSave", 1);
  Musi02Toru = 4;
  PrefsStore::SetInt("Musi02ToruSave", 4);
  // x 0 is neither kHeldX nor kSelectedX; this is the position a strip gets when its item has been
  // used up.
  Place(ItemBox03, 0, 0);
}

void ItemScript::BlueDentikaraBackButton() {
  Item01Object.SetActive(false);
  Item02Object.SetActive(false);
  ItemBackButton.SetActive(true);
}

void ItemScript::HikidasiSimaru() { audioClip.Play(0); }

void ItemScript::GreenSotiOpen() {
  if (HitodeKagiToru != 2) return;
  // Spent before the animation is shown, so a repeated call fails the test above.
  HitodeKagiToru = 4;
  PrefsStore::SetInt("HitodeKagiToruSave", 4);
  Place(ItemBox04, 0, 0);
  CaverItemOject.SetActive(true);
  AniObject01.SetActive(true);
}

void ItemScript::TanaTukeruButoon() {
  // Only the second face is accepted: a board held with Tana01Toru up has to be turned by
  // TANAUpUraOmote and then selected. Both counters end at 4, so neither a re-layout nor a tap can
  // bring ItemBox05 back to a board row.
  if (Tana02Toru != 2) return;
  audioClip.Play(0);
  TanaTukeru = 1;
  PrefsStore::SetInt("TanaTukeruSave", 1);
  Item02Object.SetActive(true);
  Item03Object.SetActive(true);
  Item01Object.SetActive(false);
  Place(ItemBox05, 0, 0);
  Tana01Toru = 4;
  Tana02Toru = 4;
  PrefsStore::SetInt("Tana01ToruSave", 4);
  PrefsStore::SetInt("Tana02ToruSave", 4);
}

void ItemScript::RedKagiFalse() {
  RedKagiToru = 4;
  PrefsStore::SetInt("RedKagiToruSave", 4);
  // The RedKagiToru row has y 0 too, so it is x 0 instead of -125 that marks the slot as emptied.
  Place(ItemBox01, 0, 0);
  Debug::Log("RedKagiToru" + N(RedKagiToru));
}

// Resets a place whichever of its objects were showing, and brings back the button that
// SideDentiButton hides.
void ItemScript::AniFalse() {
  AniObject01.SetActive(false);
  Item02Object.SetActive(false);
  Item01Object.SetActive(false);
  Item03Object.SetActive(false);
  CaverItemOject.SetActive(false);
  ItemBackButton.SetActive(true);
}

void ItemScript::WhteTrue() { Item01Object.SetActive(true); }
void ItemScript::SEtrue() { Item01Object.SetActive(true); }
// Other handlers call this as their last step, so a change here also affects BlueAmitoruButton02,
// Musi02TrueMusi01False and KajiruAniFalse.
void ItemScript::SEfalse() { Item01Object.SetActive(false); }
void ItemScript::KaidanKuzureru() { audioClip.Play(1); }

const ClassInfo& ItemScript::Info() {
  using Self = ItemScript;
  // A function-local static is initialised once, on the first call, and later calls return the
  // same object. The clip count of 2 covers the indices 0 and 1 played above.
  static const ClassInfo info = ClassTable<Self>("ItemScript")
      VAR(HasamiToru)
      VAR(RedKagiToru)
      VAR(BlueAmiToru)
      VAR(HanmerToru)
      VAR(SaltToru)
      VAR(TomatoToru)
      VAR(TomatoMemoToru)
      VAR(TomatoSaltKakeru)
      VAR(Tana01Toru)
      VAR(Tana02Toru)
      VAR(TanaUraOmote)
      VAR(TanaTukeru)
      VAR(MusimeganeToru)
      VAR(MeganeDeMiru01)
      VAR(MeganeDeMiru02)
      VAR(Musi01Toru)
      VAR(Musi02Toru)
      VAR(HitodeToru)
      VAR(HitodeKagiToru)
      VAR(BlueDentiOwari)
      FIELD(ItemBox01)
      FIELD(ItemBox02)
      FIELD(ItemBox03)
      FIELD(ItemBox04)
      FIELD(ItemBox05)
      FIELD(ItemUpCanvas)
      FIELD(UpRedKagi)
      FIELD(UpMegane)
      FIELD(UpSalt)
      FIELD(UpHitode)
      FIELD(UpHitodeKagi)
      FIELD(UpTonnkati)
      FIELD(UpAmi)
      FIELD(UpTomato)
      FIELD(UpMusi01)
      FIELD(UpMusi02)
      FIELD(UpTana01)
      FIELD(UpTana02)
      FIELD(UpTomatoMemo)
      FIELD(UpHasami)
      FIELD(AniObject01)
      FIELD(AniObject02)
      FIELD(CaverItemOject)
      FIELD(Item01Object)
      FIELD(Item02Object)
      FIELD(Item03Object)
      FIELD(ItemBackButton)
      CLIPS(audioClip, 2)
      HANDLER(ItemTotteruKa)
      HANDLER(HasamiGet)
      HANDLER(RedKadanOwari)
      HANDLER(BlueAmitoruButton02)
      HANDLER(Musimegane)
      HANDLER(TomatoButton)
      HANDLER(TANAButton)
      HANDLER(SaltButton)
      HANDLER(OnClickItem01)
      HANDLER(OnClickItem02)
      HANDLER(OnClickItem03)
      HANDLER(OnClickItem04)
      HANDLER(OnClickItem05)
      HANDLER(ItemBox2karaModosu)
      HANDLER(ItemUpFalse)
      HANDLER(ItemCloseButton)
      HANDLER(KakeruSaltButton)
      HANDLER(Musi02TrueMusi01False)
      HANDLER(HitodeToreru)
      HANDLER(ToretaAniFalse)
      HANDLER(TomatoKajiru)
      HANDLER(KajiruAniFalse)
      HANDLER(SioTadaTadakakeru)
      HANDLER(SioTadaTadakakeruFalse)
      HANDLER(TANAUpUraOmote)
      HANDLER(SideDentiButton)
      HANDLER(DentiAkeru)
      HANDLER(DentiIreru)
      HANDLER(BlueDentikaraBackButton)
      HANDLER(HikidasiSimaru)
      HANDLER(GreenSotiOpen)
      HANDLER(TanaTukeruButoon)
      HANDLER(RedKagiFalse)
      HANDLER(AniFalse)
      HANDLER(WhteTrue)
      HANDLER(SEtrue)
      HANDLER(SEfalse)
      HANDLER(KaidanKuzureru)
      .OnCreate(&Self::Start)
      .Build();
  return info;
}
