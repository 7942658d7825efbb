/*
 * Runs the menu panel, the hint pages and the way back to the title scene. A hint request goes
 * from YesButtonClick, which reopens the page already unlocked while its step is open, to
 * ShowRewardedAd and on to HintImageTrue, which picks the page and saves its number. The step
 * comes from kLadder, whose conditions read progress flags kept as statics in the other scripts.
 * MenuNo flips as soon as the menu button is pressed, while CaverFalse02 and MenuiconVisivle
 * finish the opening and the closing. CallWhite clears the rooms' statics before the scene is
 * left.
 */
#include "Scripts/MenuScript.h"

#include <iterator>
#include <string>

#include "Scripts/AdmobScript.h"
#include "Scripts/BlueScript.h"
#include "Scripts/EndScript.h"
#include "Scripts/GreenScript.h"
#include "Scripts/ItemScript.h"
#include "Scripts/MainScript.h"
#include "Scripts/RedScript.h"
#include "Scripts/RewardedAdsScript.h"
#include "Scripts/SaveLoadScript.h"
#include "Scripts/YellowScript.h"
#include "platform/Debug.h"
#include "platform/PrefsStore.h"
#include "platform/SceneManager.h"

namespace {

using M = MenuScript;

// The hint ladder: the order in which the game is finished. A step is the
// player's while its condition holds (it is not done yet).
struct Step {
  // Reads the flags at the moment of the call, so the constant table still follows the game's
  // progress.
  bool (*notDone)();
  SceneObject M::*page;
};

// Row order matters twice: CurrentStep takes the first open row, and HintoMita keeps the row
// number in the saved prefs, so moving or inserting a row changes the page an existing save points
// to. Row 9 stays open until both of its flags are set.
constexpr Step kLadder[] = {
    {[] { return MainScript::HasamiDeKitta == 0; }, &M::HintObject01},
    {[] { return RedScript::RedKaidanOwari == 0; }, &M::HintObject02},
    {[] { return BlueScript::OnOff864Owari == 0; }, &M::HintObject03},
    {[] { return ItemScript::HitodeToru == 0; }, &M::HintObject04},
    {[] { return YellowScript::YellowPaneOwari == 0; }, &M::HintObject05},
    {[] { return MainScript::GeenKazaOwari == 0; }, &M::HintObject06},
    {[] { return ItemScript::TanaTukeru == 0; }, &M::HintObject07},
    {[] { return GreenScript::HanmerHasiraOwari == 0; }, &M::HintObject08},
    {[] { return ItemScript::Musi02Toru == 0 || ItemScript::TomatoMemoToru == 0; }, &M::HintObject09},
    {[] { return BlueScript::HanmerAkeru == 0; }, &M::HintObject10},
    {[] { return BlueScript::SoutiCountDown == 0; }, &M::HintObject11},
};
static_assert(std::size(kLadder) == 11);

}  // namespace

std::int32_t MenuScript::GetHintoMita() { return HintoMita; }

// Returns the 1-based number of the first open row. With HasamiDeKitta and RedKaidanOwari set and
// OnOff864Owari still 0, the scan stops at i = 2 and returns 3, even if a later step is already
// done.
std::int32_t MenuScript::CurrentStep() {
  for (std::size_t i = 0; i < std::size(kLadder); ++i)
    if (kLadder[i].notDone()) return static_cast<std::int32_t>(i + 1);
  return 0;
}

// The cover goes on in both directions; CaverFalse02 takes it off after opening, MenuiconVisivle
// after closing.
void MenuScript::MenuButtonClick() {
  if (MenuNo == 1) {
    MenuPanePict.SetActive(false);
    MenuPaneOUT.SetActive(true);
    CaverObject02.SetActive(true);
    MenuNo = 0;
  } else if (MenuNo == 0) {
    Menuicon.SetActive(false);
    MenuPaneIN.SetActive(true);
    CaverObject02.SetActive(true);
    MenuNo = 1;
  }
}

void MenuScript::CaverFalse02() {
  CaverObject02.SetActive(false);
  MenuPaneIN.SetActive(false);
  MenuPanePict.SetActive(true);
}

void MenuScript::MenuiconVisivle() {
  MenuPaneOUT.SetActive(false);
  Menuicon.SetActive(true);
  CaverObject02.SetActive(false);
}

void MenuScript::HintYesnoImage() { HintYesNoObject13.SetActive(true); }

// Hides whatever may be open, so callers need not know which page it is. HintObject00 is in the
// list because both the hint and the how-to pages turn it on. A new page must be added here as
// well, or it stays up after HintsBack.
void MenuScript::HidePages() {
  for (SceneObject M::*page : {&M::HintObject00, &M::HintObject01, &M::HintObject02, &M::HintObject03,
                               &M::HintObject04, &M::HintObject05, &M::HintObject06, &M::HintObject07,
                               &M::HintObject08, &M::HintObject09, &M::HintObject10, &M::HintObject11,
                               &M::HintObject12, &M::HintYesNoObject13, &M::HowToObject})
    (this->*page).SetActive(false);
}

// The question was shown without touching MenuPanePict or MenuNo, so the menu is still open behind
// it and the next press of the menu button closes it.
void MenuScript::HintNoButton() {
  HidePages();
  MenuButton.SetActive(true);
}

void MenuScript::HintYesButton() {
  MenuPanePict.SetActive(false);
  HintYesNoObject13.SetActive(false);
  YesButtonClick();
  Debug::Log("HasamiDeKitta." + std::to_string(MainScript::HasamiDeKitta));
}

void MenuScript::YesButtonClick() {
  MenuPanePict.SetActive(false);
  HintObject00.SetActive(true);
  // The page last unlocked comes again without a video while its step is current.
  for (std::size_t i = 0; i < std::size(kLadder); ++i) {
    // With HintoMita at 3, HintObject03 returns for free until OnOff864Owari is set; after that no
    // row matches and the request goes on to the video. The starting value 0 matches no row, as
    // the numbers begin at 1.
    if (kLadder[i].notDone() && static_cast<std::int32_t>(i + 1) == HintoMita) {
      (this->*kLadder[i].page).SetActive(true);
      return;
    }
  }
  ShowRewardedAd();
}

void MenuScript::ShowRewardedAd() {
  if (!RewardedAdsScript::loadSita) {
    // No video can be had: the hint comes for nothing.
    HintImageTrue();
    return;
  }
  // The pointer is kept once found, and a null result is looked up again on the next request.
  // Without a controller the page is still scheduled below.
  if (!rewardedAdsScript) rewardedAdsScript = RewardedAdsScript::Live();
  if (rewardedAdsScript) rewardedAdsScript->ShowRewardedAd();
  if (AdmobScript::_bannerView) AdmobScript::_bannerView->Hide();
  Debug::Log("隠れる");
  CaverObject02.SetActive(true);
  // The page comes whatever the video does; the video plays over it.
  Invoke("HintImageTrue", 0.5f);
}

void MenuScript::HintImageTrue() {
  CaverObject02.SetActive(false);
  // The step is worked out here, not at the click, so a delayed call uses the flags as they stand
  // now. Row numbers start at 1, hence the n - 1 below.
  std::int32_t n = CurrentStep();
  if (n != 0) {
    (this->*kLadder[n - 1].page).SetActive(true);
    HintoMita = n;
  } else {
    // With the whole ladder done HintoMita keeps its last value, and that value is what gets saved
    // again.
    HintObject12.SetActive(true);
  }
  PrefsStore::SetInt("HintoMitaSave", HintoMita);
  PrefsStore::Save();
}

void MenuScript::HowtoImageTrue() {
  MenuPanePict.SetActive(false);
  HintObject00.SetActive(true);
  HowToObject.SetActive(true);
}

// Leaves hint and how-to pages alike. MenuPanePict was already hidden when the page opened, so the
// menu is set to closed directly, without MenuPaneOUT, and the icon hidden by MenuButtonClick is
// put back here.
void MenuScript::HintsBack() {
  Debug::Log("TBack.");
  MenuNo = 0;
  HidePages();
  MenuButton.SetActive(true);
  Menuicon.SetActive(true);
}

// Static members keep their values when another scene loads, so each one has to be reset by hand.
// Basho starts at 1, the first wall, while the rooms' own view numbers start at 0.
void MenuScript::CallWhite() {
  // The rooms' transient counters go back to their starts; progress stays.
  MainScript::Basho = 1;
  MainScript::MemoBasho = 0;
  MainScript::YellowOpenCloseNo = 0;
  for (std::int32_t* c : {&YellowScript::YellowBasho, &YellowScript::Yellow01, &YellowScript::Yellow02,
                          &YellowScript::Yellow03, &YellowScript::Yellow04, &YellowScript::Yellow05,
                          &YellowScript::Yellow01X, &YellowScript::Yellow02X, &YellowScript::Yellow03X,
                          &YellowScript::Yellow04X, &YellowScript::Yellow05X})
    *c = 0;
  for (std::int32_t* c : {&BlueScript::BlueBasho, &BlueScript::Alfa00, &BlueScript::Alfa01, &BlueScript::Alfa02,
                          &BlueScript::Alfa03, &BlueScript::Alfa04, &BlueScript::Alfa05, &BlueScript::Alfa06,
                          &BlueScript::Alfa07, &BlueScript::Alfa08, &BlueScript::Alfa09, &BlueScript::AlfaX00,
                          &BlueScript::AlfaX01, &BlueScript::AlfaX02, &BlueScript::AlfaX03, &BlueScript::AlfaX04,
                          &BlueScript::AlfaX05, &BlueScript::AlfaX06, &BlueScript::AlfaX07, &BlueScript::AlfaX08,
                          &BlueScript::AlfaX09})
    *c = 0;
  // A dial's position and its x offset must be cleared together. If NCNo went to 0 while NCx
  // stayed at -460, the next step would put the strip at -690 instead of -230.
  for (std::int32_t* c : {&RedScript::RedBasho, &RedScript::NCx, &RedScript::ECx, &RedScript::SCx, &RedScript::WCx,
                          &RedScript::NCNo, &RedScript::ECNo, &RedScript::SCNo, &RedScript::WCNo, &RedScript::NIconx,
                          &RedScript::EIconx, &RedScript::SIconx, &RedScript::WIconx, &RedScript::NIconNo,
                          &RedScript::EIconNo, &RedScript::SIconNo, &RedScript::WIconNo})
    *c = 0;
  for (std::int32_t* c : {&GreenScript::GreenBasho, &GreenScript::SwtchNo00, &GreenScript::SwtchNo01,
                          &GreenScript::SwtchNo02, &GreenScript::SwtchNo03, &GreenScript::SwtchNo04,
                          &GreenScript::SwtchNo05, &GreenScript::SwtchNo06, &GreenScript::SwtchX00,
                          &GreenScript::SwtchX01, &GreenScript::SwtchX02, &GreenScript::SwtchX03,
                          &GreenScript::SwtchX04, &GreenScript::SwtchX05, &GreenScript::SwtchX06,
                          &GreenScript::Hanmer, &GreenScript::Hasira, &GreenScript::HanmerX, &GreenScript::HasiraX})
    *c = 0;
  EndScript::DeruTori = 0;
  EndScript::MojiDeru = 0;
  EndScript::OpenOrClose = 0;
  MenuNo = 0;
  // Runs after the resets, so any counter it reads is already at its start.
  SaveLoadScript::SaveAll();
  // The white fade ends in HomeScene.
  MenuObject01.SetActive(true);
}

void MenuScript::HomeScene() { SceneManager::LoadScene("Opening"); }

const ClassInfo& MenuScript::Info() {
  using Self = MenuScript;
  static const ClassInfo info = ClassTable<Self>("MenuScript")
      FIELD(MenuPanePict) FIELD(MenuPaneIN) FIELD(MenuPaneOUT) FIELD(Menuicon) FIELD(MenuButton)
      FIELD(MenuObject01) FIELD(HintObject00) FIELD(HintObject01) FIELD(HintObject02) FIELD(HintObject03)
      FIELD(HintObject04) FIELD(HintObject05) FIELD(HintObject06) FIELD(HintObject07) FIELD(HintObject08)
      FIELD(HintObject09) FIELD(HintObject10) FIELD(HintObject11) FIELD(HintObject12)
      FIELD(HintYesNoObject13) FIELD(HowToObject) FIELD(CaverObject02)
      HANDLER(MenuButtonClick) HANDLER(CaverFalse02) HANDLER(MenuiconVisivle) HANDLER(HintYesnoImage)
      HANDLER(HintNoButton) HANDLER(HintYesButton) HANDLER(YesButtonClick) HANDLER(ShowRewardedAd)
      HANDLER(HintImageTrue) HANDLER(HowtoImageTrue) HANDLER(HintsBack) HANDLER(CallWhite) HANDLER(HomeScene)
      VAR(MenuNo)
      VAR(HintoMita)
      .Build();
  return info;
}
