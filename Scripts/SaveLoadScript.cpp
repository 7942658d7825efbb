#include "Scripts/SaveLoadScript.h"

#include <iterator>
#include <string>
#include <string_view>

#include "Scripts/BlueScript.h"
#include "Scripts/GreenScript.h"
#include "Scripts/ItemScript.h"
#include "Scripts/MainScript.h"
#include "Scripts/MenuScript.h"
#include "Scripts/RedScript.h"
#include "Scripts/YellowScript.h"
#include "platform/Debug.h"
#include "platform/PrefsStore.h"

namespace {

using S = SaveLoadScript;
using I = ItemScript;

// Three keys break the name-plus-"Save" rule: the magnifying-glass looks put
// the number last, and "BlueMemoSave" holds whether the memo has been read
// (BlueMemo02), not the face it shows.
constexpr S::SavedCounter kKeys[] = {
    {"HasamiDeKittaSave", &MainScript::HasamiDeKitta},
    {"MemoButtonOwariSave", &MainScript::MemoButtonOwari},
    {"GeenKazaOwariSave", &MainScript::GeenKazaOwari},
    {"HasamiToruSave", &I::HasamiToru},
    {"RedKagiToruSave", &I::RedKagiToru},
    {"BlueAmiToruSave", &I::BlueAmiToru},
    {"HanmerToruSave", &I::HanmerToru},
    {"SaltToruSave", &I::SaltToru},
    {"TomatoToruSave", &I::TomatoToru},
    {"TomatoSaltKakeruSave", &I::TomatoSaltKakeru},
    {"TomatoMemoToruSave", &I::TomatoMemoToru},
    {"Tana01ToruSave", &I::Tana01Toru},
    {"Tana02ToruSave", &I::Tana02Toru},
    {"TanaUraOmoteSave", &I::TanaUraOmote},
    {"TanaTukeruSave", &I::TanaTukeru},
    {"MusimeganeToruSave", &I::MusimeganeToru},
    {"MeganeDeMiruSave01", &I::MeganeDeMiru01},
    {"MeganeDeMiruSave02", &I::MeganeDeMiru02},
    {"Musi01ToruSave", &I::Musi01Toru},
    {"Musi02ToruSave", &I::Musi02Toru},
    {"HitodeToruSave", &I::HitodeToru},
    {"HitodeKagiToruSave", &I::HitodeKagiToru},
    {"BlueDentiOwariSave", &I::BlueDentiOwari},
    {"YellowPaneOwariSave", &YellowScript::YellowPaneOwari},
    {"AmiKaisuuSave", &YellowScript::AmiKaisuu},
    {"GreenKagiOpenSave", &GreenScript::GreenKagiOpen},
    {"HanmerHasiraOwariSave", &GreenScript::HanmerHasiraOwari},
    {"RedKaidanOwariSave", &RedScript::RedKaidanOwari},
    {"OnOff864OwariSave", &BlueScript::OnOff864Owari},
    {"BlueOwariSave", &BlueScript::BlueOwari},
    {"BlueMemoSave", &BlueScript::BlueMemo02},
    {"HanmerAkeruSave", &BlueScript::HanmerAkeru},
    {"SoutiCountDownSave", &BlueScript::SoutiCountDown},
    {"HintoMitaSave", &MenuScript::HintoMita},
};
static_assert(std::size(kKeys) == 34);

// Items: 0 not found, 1 held, 2 selected, 3 just shown, 4 gone (save-all
// writes what is in memory, so 2 and 3 too). Flags: 0 or 1. A value
// outside these reads as the one from which the game can still be
// finished: a step not yet done where it can be done again, a solved flag
// where its puzzle's tools are used up by then (a solved flag opens what it
// opens whether or not the puzzle was played), an item held where it cannot
// be found twice, and for two items that share a slot with earlier ones,
// what the steps around them imply.
constexpr std::int32_t kItem = 4, kFlag = 1;

// Given by the red puzzle, given up at the yellow panel.
std::int32_t RedKeyImplied() {
  if (YellowScript::YellowPaneOwari == 1) return 4;
  return RedScript::RedKaidanOwari == 1 ? 1 : 0;
}
// Caught by the net's second dip, turned into its key with the salt.
std::int32_t StarfishImplied() {
  if (I::HitodeKagiToru != 0) return 4;
  return YellowScript::AmiKaisuu == 2 ? 1 : 0;
}
constexpr S::KnownValues kValues[] = {
    {"HasamiDeKittaSave", 0, kFlag, 1},  // the scissors may be used up
    {"MemoButtonOwariSave", 0, kFlag, 0},
    {"GeenKazaOwariSave", 0, kFlag, 0},
    {"HasamiToruSave", 0, kItem, 0},
    {"RedKagiToruSave", 0, kItem, 0, &RedKeyImplied},
    {"BlueAmiToruSave", 0, kItem, 1},  // the net is found once
    {"HanmerToruSave", 0, kItem, 0},
    {"SaltToruSave", 0, kItem, 0},
    {"TomatoToruSave", 0, kItem, 0},
    {"TomatoSaltKakeruSave", 0, kFlag, 0},
    {"TomatoMemoToruSave", 0, kItem, 0},
    {"Tana01ToruSave", 0, kItem, 0},
    {"Tana02ToruSave", 0, kItem, 0},
    {"TanaUraOmoteSave", 0, kFlag, 0},  // the face held: 0 the first, 1 the second
    {"TanaTukeruSave", 0, kFlag, 1},  // the board may be used up
    {"MusimeganeToruSave", 0, kItem, 0},
    {"MeganeDeMiruSave01", 0, kFlag, 0},
    {"MeganeDeMiruSave02", 0, kFlag, 0},
    {"Musi01ToruSave", 0, kItem, 1},  // the net catches it once
    {"Musi02ToruSave", 0, kItem, 0},
    {"HitodeToruSave", 0, kItem, 0, &StarfishImplied},
    {"HitodeKagiToruSave", 0, kItem, 0},
    {"BlueDentiOwariSave", 0, kFlag, 0},
    {"YellowPaneOwariSave", 0, kFlag, 1},  // the red key may be given up
    {"AmiKaisuuSave", 0, 2, 0},  // catches: none, the insect, the insect and the starfish
    {"GreenKagiOpenSave", 0, kFlag, 1},  // its key may be used up
    {"HanmerHasiraOwariSave", 0, kFlag, 0},
    {"RedKaidanOwariSave", 0, kFlag, 0},
    {"OnOff864OwariSave", 0, kFlag, 0},
    {"BlueOwariSave", 0, kFlag, 0},
    {"BlueMemoSave", 0, kFlag, 0},
    {"HanmerAkeruSave", 0, kFlag, 0},
    {"SoutiCountDownSave", 0, kFlag, 0},
    {"HintoMitaSave", 0, 11, 0},  // the last hint unlocked
};

constexpr bool SameKeys() {
  if (std::size(kValues) != std::size(kKeys)) return false;
  for (std::size_t i = 0; i < std::size(kKeys); ++i)
    if (std::string_view(kValues[i].key) != kKeys[i].key) return false;
  for (const auto& v : kValues)
    if (v.safe < v.low || v.safe > v.high) return false;
  return true;
}
static_assert(SameKeys(), "one row of known values for each key, in the key table's order, its safe value known");

constexpr UiRect S::*kStrips[] = {&S::ItemBox01, &S::ItemBox02, &S::ItemBox03, &S::ItemBox04, &S::ItemBox05};

// A held shelf board also decides which face is up.
struct ShelfFace {
  std::int32_t* counter;
  std::int32_t face;
};
constexpr ShelfFace kShelfFaces[] = {{&I::Tana01Toru, 0}, {&I::Tana02Toru, 1}};

// Selected (2) and just shown (3) come back as plainly held.
bool IsHeld(std::int32_t v) { return v == 1 || v == 2 || v == 3; }

}  // namespace

std::span<const S::SavedCounter> SaveLoadScript::Keys() { return kKeys; }
std::span<const S::KnownValues> SaveLoadScript::Values() { return kValues; }

void SaveLoadScript::Start() {
  bool unknown[std::size(kKeys)] = {};
  for (std::size_t i = 0; i < std::size(kKeys); ++i) {
    std::int32_t v = PrefsStore::GetInt(kKeys[i].key);
    unknown[i] = v < kValues[i].low || v > kValues[i].high;
    *kKeys[i].counter = unknown[i] ? kValues[i].safe : v;
  }
  for (std::size_t i = 0; i < std::size(kKeys); ++i) {
    if (!unknown[i]) continue;
    if (kValues[i].implied) *kKeys[i].counter = kValues[i].implied();
    PrefsStore::Reject(kValues[i].key, *kKeys[i].counter);
  }
  // Where a slot holds several items its strip ends on the last held one in
  // the slot table's order.
  for (const auto& row : I::Slots()) {
    if (!IsHeld(*row.counter)) continue;
    *row.counter = 1;
    (this->*kStrips[row.slot]).SetLocalPosition({I::kHeldX, row.y, 0});
    for (const auto& f : kShelfFaces)
      if (f.counter == row.counter) I::TanaUraOmote = f.face;
  }
  Debug::Log("HasamiToruSave" + std::to_string(I::HasamiToru));
}

void SaveLoadScript::SaveAll() {
  for (const auto& k : kKeys) PrefsStore::SetInt(k.key, *k.counter);
  PrefsStore::Save();
}

const ClassInfo& SaveLoadScript::Info() {
  using Self = SaveLoadScript;
  static const ClassInfo info = ClassTable<Self>("SaveLoadScript")
      FIELD(ItemBox01)
      FIELD(ItemBox02)
      FIELD(ItemBox03)
      FIELD(ItemBox04)
      FIELD(ItemBox05)
      .OnCreate(&Self::Start)
      .Build();
  return info;
}
