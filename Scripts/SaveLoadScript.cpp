#include "Scripts/SaveLoadScript.h"

#include <iterator>
#include <string>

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

void SaveLoadScript::Start() {
  for (const auto& k : kKeys) *k.counter = PrefsStore::GetInt(k.key);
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
