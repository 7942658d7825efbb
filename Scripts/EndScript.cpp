/*
 * Drives the buttons and animation steps of the title and ending screens, and erases the saved
 * game. Handlers switch bound objects on and off, play a clip, load a scene, quit, or open a page
 * whose address comes from GameSettings. What a handler shows depends on the controller it runs
 * on, since the EndItem and OpenItem fields belong to the object, while DeruTori, MojiDeru and
 * OpenOrClose are shared. ReHomeButton and ClearYesButton both end in AllClearButton, which resets
 * the store and the class-level progress together.
 */
#include "Scripts/EndScript.h"

#include <cctype>
#include <initializer_list>
#include <string>

#include "Scripts/BlueScript.h"
#include "Scripts/GreenScript.h"
#include "Scripts/ItemScript.h"
#include "Scripts/MainScript.h"
#include "Scripts/MenuScript.h"
#include "Scripts/RedScript.h"
#include "Scripts/YellowScript.h"
#include "platform/Application.h"
#include "platform/Debug.h"
#include "platform/GameSettings.h"
#include "platform/PrefsStore.h"
#include "platform/SceneManager.h"

namespace {

// Writes through the pointers untested, so null must not be passed.
void Zero(std::initializer_list<std::int32_t*> counters) {
  for (std::int32_t* c : counters) *c = 0;
}

// A query value as a web address carries it: anything but letters, digits
// and "-._~" percent-encoded, so a setting cannot add to the address.
std::string QueryValue(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // Bytes are read as unsigned: a negative char is outside what isalnum accepts and would give a
  // wrong index below. UTF-8 text is encoded byte by byte.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High four bits first, then the low four: a slash, 0x2F, becomes %2F.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

void EndScript::Start() { audioClip.Attach(); }

void EndScript::EndWhiteFalse() {
  EndItem01.SetActive(false);
  EndItem02.SetActive(false);
  EndItem03.SetActive(true);
}

void EndScript::EndWhiteTrue() { EndItem01.SetActive(true); }
void EndScript::EndWhiteFalse02() { EndItem01.SetActive(true); }

void EndScript::MojiNomi() {
  EndItem01.SetActive(true);
  EndItem02.SetActive(false);
}

void EndScript::OctpasDeru() { EndItem01.SetActive(true); }
void EndScript::OctpasFalse() { EndItem01.SetActive(false); }
void EndScript::EndAniOto01() { audioClip.Play(0); }
void EndScript::EndAniOto02() { audioClip.Play(1); }
void EndScript::EndAniOto03() { audioClip.Play(2); }

// The first call shows EndItem01, the second and third only count, and the fourth finds MojiDeru
// at 3, shows EndItem02 and makes it 4; later calls only log. The counters are class-level, so
// another controller continues the same count until AllClearButton zeroes it.
void EndScript::Detekuru() {
  if (DeruTori == 0) {
    EndItem01.SetActive(true);
    DeruTori = 1;
  }
  if (MojiDeru < 3) {
    ++MojiDeru;
  } else if (MojiDeru == 3) {
    EndItem02.SetActive(true);
    ++MojiDeru;
  }
  Debug::Log("MojiDeru----" + std::to_string(MojiDeru));
}

void EndScript::ReHomeButton() {
  EndItem01.SetActive(true);
  AllClearButton();
}

void EndScript::QuillionReviewButton() {
  // Only the id is encoded. The store_page setting is used as it stands and must not carry a query
  // of its own, because ?id= is appended.
  Application::OpenURL(GameSettings::Get("store_page") + "?id=" + QueryValue(GameSettings::Get("package_id")));
}

void EndScript::OpenButton() {
  // A press while the panel is open brings up OpenItem02; the press that opens it plays the sound
  // and sets the 1 tested here.
  if (OpenOrClose == 1) {
    OpenItem02.SetActive(true);
  } else if (OpenOrClose == 0) {
    audioClip.Play(0);
    OpenItem01.SetActive(true);
    OpenOrClose = 1;
  }
}

// Resetting the counter lets the next OpenButton open the panel again. OpenItem02 is not touched.
void EndScript::CloseButton() {
  OpenItem01.SetActive(false);
  OpenOrClose = 0;
}

void EndScript::OpenPanelButton() { OpenItem01.SetActive(true); }
void EndScript::ClearButton() { OpenItem01.SetActive(true); }
void EndScript::LoadingImage() { OpenItem01.SetActive(true); }
void EndScript::NoButton() { OpenItem01.SetActive(false); }
void EndScript::ClearNoButton() { OpenItem01.SetActive(false); }

void EndScript::ClearYesButton() {
  OpenItem01.SetActive(false);
  AllClearButton();
}

void EndScript::NextScene() { SceneManager::LoadScene("Maine01"); }

void EndScript::QuitYesButton() { Application::Quit(); }

void EndScript::PrivacyButton() { Application::OpenURL(GameSettings::Get("privacy_page")); }

// The counters are class-level and outlive a scene change, so emptying the store alone would leave
// the old progress in play. A new progress counter must be added to these lists by hand.
// AdmobScript::requNo is not listed, so the ad service is not initialised a second time.
void EndScript::AllClearButton() {
  PrefsStore::DeleteAll();
  // Basho is set to 1, so it cannot join the Zero lists.
  MainScript::Basho = 1;
  Zero({&MainScript::HasamiDeKitta, &MainScript::MemoButtonOwari, &MainScript::MemoBasho, &MainScript::GeenKazaOwari,
        &MainScript::YellowOpenCloseNo});
  using Y = YellowScript;
  Zero({&Y::YellowBasho, &Y::Yellow01, &Y::Yellow02, &Y::Yellow03, &Y::Yellow04, &Y::Yellow05, &Y::Yellow01X,
        &Y::Yellow02X, &Y::Yellow03X, &Y::Yellow04X, &Y::Yellow05X, &Y::YellowPaneOwari, &Y::OnOffHamon,
        &Y::AmiKaisuu});
  using B = BlueScript;
  Zero({&B::OnOff864, &B::OnOff864Owari, &B::BlueBasho, &B::BlueOwari, &B::BlueMemo, &B::BlueMemo02, &B::Alfa00,
        &B::Alfa01, &B::Alfa02, &B::Alfa03, &B::Alfa04, &B::Alfa05, &B::Alfa06, &B::Alfa07, &B::Alfa08, &B::Alfa09,
        &B::AlfaX00, &B::AlfaX01, &B::AlfaX02, &B::AlfaX03, &B::AlfaX04, &B::AlfaX05, &B::AlfaX06, &B::AlfaX07,
        &B::AlfaX08, &B::AlfaX09, &B::HanmerAkeru, &B::SoutiCountDown});
  // Only the tapped record is cleared. The answer in TontontonAnser has to survive, as does
  // GreenScript's HanmerHasiraAnser.
  B::Tontonton.clear();
  using R = RedScript;
  Zero({&R::RedBasho, &R::NCx, &R::ECx, &R::SCx, &R::WCx, &R::NCNo, &R::ECNo, &R::SCNo, &R::WCNo, &R::NIconx,
        &R::EIconx, &R::SIconx, &R::WIconx, &R::NIconNo, &R::EIconNo, &R::SIconNo, &R::WIconNo, &R::RedKaidanOwari});
  using G = GreenScript;
  Zero({&G::GreenBasho, &G::GreenKagiOpen, &G::SwtchNo00, &G::SwtchNo01, &G::SwtchNo02, &G::SwtchNo03,
        &G::SwtchNo04, &G::SwtchNo05, &G::SwtchNo06, &G::SwtchX00, &G::SwtchX01, &G::SwtchX02, &G::SwtchX03,
        &G::SwtchX04, &G::SwtchX05, &G::SwtchX06, &G::Hanmer, &G::Hasira, &G::HanmerX, &G::HasiraX,
        &G::HanmerHasiraOwari});
  G::HanmerHasiraInput.clear();
  Zero({&DeruTori, &MojiDeru, &OpenOrClose});
  Zero({&MenuScript::MenuNo, &MenuScript::HintoMita});
  using I = ItemScript;
  Zero({&I::HasamiToru, &I::RedKagiToru, &I::BlueAmiToru, &I::HanmerToru, &I::SaltToru, &I::TomatoToru,
        &I::TomatoMemoToru, &I::TomatoSaltKakeru, &I::Tana01Toru, &I::Tana02Toru, &I::TanaUraOmote, &I::TanaTukeru,
        &I::MusimeganeToru, &I::MeganeDeMiru01, &I::MeganeDeMiru02, &I::Musi01Toru, &I::Musi02Toru, &I::HitodeToru,
        &I::HitodeKagiToru, &I::BlueDentiOwari});
  PrefsStore::Save();
}

const ClassInfo& EndScript::Info() {
  using Self = EndScript;
  // The three clips are those EndAniOto01 to EndAniOto03 play; OpenButton uses clip 0 as well.
  // Optional gives, for each object field, the reason a screen may leave it unbound.
  static const ClassInfo info = ClassTable<Self>("EndScript")
      FIELD(EndItem01) FIELD(EndItem02) FIELD(EndItem03) FIELD(OpenItem01) FIELD(OpenItem02) FIELD(OpenItem03)
      .Optional("EndItem01", "the ending's objects: the title binds none")
      .Optional("EndItem02", "the ending's objects: the title binds none")
      .Optional("EndItem03", "the ending's objects: the title binds none")
      .Optional("OpenItem01", "the title's panels: the ending binds none")
      .Optional("OpenItem02", "the title's panels: the ending binds none")
      .Optional("OpenItem03", "declared for the title's panels; no handler uses it")
      CLIPS(audioClip, 3)
      HANDLER(EndWhiteFalse) HANDLER(EndWhiteTrue) HANDLER(EndWhiteFalse02) HANDLER(MojiNomi) HANDLER(OctpasDeru)
      HANDLER(OctpasFalse) HANDLER(EndAniOto01) HANDLER(EndAniOto02) HANDLER(EndAniOto03) HANDLER(Detekuru)
      HANDLER(ReHomeButton) HANDLER(QuillionReviewButton) HANDLER(OpenButton) HANDLER(CloseButton)
      HANDLER(OpenPanelButton) HANDLER(ClearButton) HANDLER(LoadingImage) HANDLER(NoButton) HANDLER(ClearNoButton)
      HANDLER(ClearYesButton) HANDLER(NextScene) HANDLER(QuitYesButton) HANDLER(PrivacyButton)
      HANDLER(AllClearButton)
      .OnCreate(&Self::Start)
      VAR(DeruTori)
      VAR(MojiDeru)
      VAR(OpenOrClose)
      .Build();
  return info;
}
