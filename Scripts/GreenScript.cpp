/*
 * Runs the green room: seven switches checked by a pull of the string, a lock, and a hammer and a
 * pillar dial whose moves form a code. GreenBasho holds the current view and decides what
 * GreenBack undoes. Switch and dial handlers pass a table row to TurnSwitch or TurnDial, which
 * change class-level counters and slide a strip of the calling object. HimoClick and
 * HanmerHashiraOkButton judge the result, and the flags they set keep a solved puzzle from being
 * played again.
 */
#include "Scripts/GreenScript.h"

#include <iterator>
#include <string>

#include "Scripts/ItemScript.h"
#include "Scripts/MainScript.h"
#include "platform/Debug.h"
#include "platform/PrefsStore.h"

namespace {

using G = GreenScript;

std::string N(std::int32_t v) { return std::to_string(v); }

void LogBasho() { Debug::Log("GreenBasho" + N(G::GreenBasho)); }

// One switch: three positions, 65 units apart on its strip.
struct Switch {
  std::int32_t* position;
  std::int32_t* x;
};

// Row number is switch number: GreenSwtch00 to GreenSwtch06 index this table, and HimoClick pairs
// it with kSwitchPattern.
constexpr Switch kSwitches[] = {
    {&G::SwtchNo00, &G::SwtchX00}, {&G::SwtchNo01, &G::SwtchX01}, {&G::SwtchNo02, &G::SwtchX02},
    {&G::SwtchNo03, &G::SwtchX03}, {&G::SwtchNo04, &G::SwtchX04}, {&G::SwtchNo05, &G::SwtchX05},
    {&G::SwtchNo06, &G::SwtchX06},
};

// The positions the string wants, switch 0 first.
constexpr std::int32_t kSwitchPattern[] = {0, 1, 2, 0, 1, 2, 1};

// Three presses make a full turn: from 0 at x 0 to 1 at -65, 2 at -130, then 0 again. The strip
// moved is the Swtch00 of the object whose handler ran, whichever switch the row names.
void TurnSwitch(G& g, const Switch& s) {
  if (*s.position == 2) {
    *s.position = 0;
    *s.x = 0;
  } else {
    *s.position += 1;
    *s.x -= 65;
  }
  g.Swtch00.SetLocalPosition({static_cast<float>(*s.x), 0, 0});
}

// One of the two path dials: eight positions, 720 units apart on its strip.
struct Dial {
  std::int32_t* value;
  std::int32_t* x;
  UiRect G::*strip;
  // Marks the dial's moves in HanmerHasiraInput, so both dials can share one record.
  const char* letter;
};

constexpr Dial kHammer{&G::Hanmer, &G::HanmerX, &G::RectHanmer, "T"};
constexpr Dial kPillar{&G::Hasira, &G::HasiraX, &G::RectHasira, "H"};

constexpr std::int32_t kDialLast = 7;
constexpr std::int32_t kDialStep = 720;

// `step` is +1 for a right button, -1 for a left one; both wrap.
void TurnDial(G& g, const Dial& d, int step) {
  // x stays at -720 times the value: right from 3 gives 4 at -2880, right from 7 gives 0 at 0,
  // left from 0 gives 7 at -5040.
  if (step > 0 && *d.value == kDialLast) {
    *d.value = 0;
    *d.x = 0;
  } else if (step < 0 && *d.value == 0) {
    *d.value = kDialLast;
    *d.x = -kDialStep * kDialLast;
  } else {
    *d.value += step;
    *d.x -= kDialStep * step;
  }
  (g.*d.strip).SetLocalPosition({static_cast<float>(*d.x), 0, 0});
  // Records where the dial landed, not which way it turned: right from 3 and left from 5 both add
  // T4 for the hammer. With values 0 to 7 a move takes exactly two characters, which
  // HanmerHashiraOkButton relies on.
  G::HanmerHasiraInput += d.letter + N(*d.value);
  Debug::Log("HanmerHasiraInput" + G::HanmerHasiraInput);
}

// Unlike TurnDial, adds nothing to the record.
void ResetDial(G& g, const Dial& d) {
  *d.value = 0;
  *d.x = 0;
  (g.*d.strip).SetLocalPosition({0, 0, 0});
}

}  // namespace

std::int32_t GreenScript::GetGreenKagiOpen() { return GreenKagiOpen; }
std::int32_t GreenScript::GetHanmerHasiraOwari() { return HanmerHasiraOwari; }

void GreenScript::Start() { audioClip.Attach(); }

void GreenScript::GreenUpClick01() {
  GreenBasho = 1;
  GreenObject01.SetActive(true);
  GreenBackButton.SetActive(true);
  LogBasho();
}

void GreenScript::GreenUpClick02() {
  GreenBasho = 2;
  // GreenKagiAkeEnd sets this flag, so once the lock is open GreenObject02 appears with a sound
  // instead.
  if (GreenKagiOpen == 0) {
    GreenObject01.SetActive(true);
  } else if (GreenKagiOpen == 1) {
    GreenObject02.SetActive(true);
    audioClip.Play(0);
  }
  LogBasho();
}

void GreenScript::GreenInKemuri() {
  GreenBasho = 11;
  GreenWhite.SetActive(true);
  GreenObject01.SetActive(true);
  GreenBackButton.SetActive(true);
}

void GreenScript::GreenInKemuriOwari() {
  GreenBasho = 11;
  GreenWhite.SetActive(true);
  // Unlike GreenInKemuri, the object shown depends on whether the dial code is solved.
  if (HanmerHasiraOwari == 0) GreenObject01.SetActive(true);
  else if (HanmerHasiraOwari == 1) GreenObject02.SetActive(true);
  GreenBackButton.SetActive(true);
}

// Steps back by GreenBasho: 12 goes to 11, while 11, 1 and 2 go to 0. From 0 it only logs.
void GreenScript::GreenBack() {
  if (GreenBasho == 1 || GreenBasho == 2) {
    GreenBasho = 0;
    for (SceneObject* o : {&GreenObject01, &GreenObject02, &GreenObject05, &GreenBackButton}) o->SetActive(false);
  } else if (GreenBasho == 11) {
    GreenBasho = 0;
    for (SceneObject* o : {&GreenObject03, &GreenBackButton, &GreenObject04, &GreenObject07}) o->SetActive(false);
    GreenWhite.SetActive(true);
  } else if (GreenBasho == 12) {
    GreenBasho = 11;
    GreenObject06.SetActive(false);
  }
  LogBasho();
}

void GreenScript::GreenIn02() {
  // Set before the solved check, so GreenBack finds its way from here in both cases.
  GreenBasho = 12;
  if (HanmerHasiraOwari != 0) return;
  GreenObject01.SetActive(true);
  // The record and both dials restart together: a code begun on an earlier visit is lost, and the
  // moves count from position 0.
  HanmerHasiraInput.clear();
  ResetDial(*this, kHammer);
  ResetDial(*this, kPillar);
}

void GreenScript::GreenSwtch00() { TurnSwitch(*this, kSwitches[0]); }
void GreenScript::GreenSwtch01() { TurnSwitch(*this, kSwitches[1]); }
void GreenScript::GreenSwtch02() { TurnSwitch(*this, kSwitches[2]); }
void GreenScript::GreenSwtch03() { TurnSwitch(*this, kSwitches[3]); }
void GreenScript::GreenSwtch04() { TurnSwitch(*this, kSwitches[4]); }
void GreenScript::GreenSwtch05() { TurnSwitch(*this, kSwitches[5]); }
void GreenScript::GreenSwtch06() { TurnSwitch(*this, kSwitches[6]); }

void GreenScript::HimoClick() {
  // From all zeros the pattern takes 0, 1, 2, 0, 1, 2 and 1 presses. Once GeenKazaOwari has left
  // 0, a further pull only logs.
  bool pattern = true;
  for (std::size_t i = 0; i < std::size(kSwitches); ++i)
    if (*kSwitches[i].position != kSwitchPattern[i]) pattern = false;
  // Not persisted here: the hub stores it when the wind has blown.
  if (pattern && MainScript::GeenKazaOwari == 0) {
    MainScript::GeenKazaOwari = 1;
    GreenCaver.SetActive(true);
    GreenObject01.SetActive(true);
    GreenBasho = 0;
  }
  std::string line = "GreenBasho" + N(GreenBasho);
  for (std::size_t i = 0; i < std::size(kSwitches); ++i)
    line += "SwtchNo0" + std::to_string(i) + N(*kSwitches[i].position);
  Debug::Log(line + "GeenKazaOwari" + N(MainScript::GeenKazaOwari));
}

void GreenScript::GreenKagiAkeEnd() {
  GreenObject01.SetActive(false);
  GreenObject02.SetActive(true);
  GreenBackButton.SetActive(true);
  GreenObject03.SetActive(false);
  GreenObject04.SetActive(false);
  GreenCaver.SetActive(false);
  GreenKagiOpen = 1;
  PrefsStore::SetInt("GreenKagiOpenSave", GreenKagiOpen);
}

void GreenScript::WhiteCall() { GreenObject01.SetActive(true); }

void GreenScript::EndWhite() {
  GreenObject01.SetActive(false);
  GreenObject02.SetActive(true);
}

void GreenScript::EndWhite02() {
  GreenObject03.SetActive(false);
  GreenBasho = 11;
  LogBasho();
}

void GreenScript::GreenGacha2() { audioClip.Play(0); }

void GreenScript::HammerRightButton() { TurnDial(*this, kHammer, +1); }
void GreenScript::HammerLeftButton() { TurnDial(*this, kHammer, -1); }
void GreenScript::HashiraRightButton() { TurnDial(*this, kPillar, +1); }
void GreenScript::HashiraLeftButton() { TurnDial(*this, kPillar, -1); }

void GreenScript::HanmerHashiraOkButton() {
  // Only the last ten moves count; the record itself has no limit.
  constexpr std::size_t n = 20;
  // Ten moves are twenty characters. This test must come before the comparison: size minus n is
  // unsigned and would wrap, and compare throws when its start lies past the end.
  if (HanmerHasiraInput.size() < n) return;
  // Returns with the record kept, so the same moves can be confirmed once TanaTukeru is 1,
  // provided GreenIn02 has not cleared them.
  if (ItemScript::TanaTukeru != 1) return;
  if (HanmerHasiraInput.compare(HanmerHasiraInput.size() - n, n, HanmerHasiraAnser) != 0) return;
  HanmerHasiraOwari = 1;
  PrefsStore::SetInt("HanmerHasiraOwariSave", HanmerHasiraOwari);
  GreenObject01.SetActive(false);
  GreenObject02.SetActive(true);
  Debug::Log("OK!!!!!GoodJob!!!");
}

void GreenScript::EndGreen() {
  GreenObject01.SetActive(false);
  GreemItem01.SetLocalPosition({-125, 500, 0});
  // Stage 1 of the hammer, stored at once so that it survives a restart.
  ItemScript::HanmerToru = 1;
  PrefsStore::SetInt("HanmerToruSave", ItemScript::HanmerToru);
  GreenObject02.SetActive(true);
}

const ClassInfo& GreenScript::Info() {
  using Self = GreenScript;
  // One clip is enough, as GreenUpClick02 and GreenGacha2 both play index 0.
  static const ClassInfo info = ClassTable<Self>("GreenScript")
      VAR(GreenBasho)
      VAR(GreenKagiOpen)
      VAR(SwtchNo00) VAR(SwtchNo01) VAR(SwtchNo02) VAR(SwtchNo03)
      VAR(SwtchNo04) VAR(SwtchNo05) VAR(SwtchNo06)
      VAR(SwtchX00) VAR(SwtchX01) VAR(SwtchX02) VAR(SwtchX03)
      VAR(SwtchX04) VAR(SwtchX05) VAR(SwtchX06)
      VAR(Hanmer)
      VAR(Hasira)
      VAR(HanmerX)
      VAR(HasiraX)
      VAR(HanmerHasiraOwari)
      VAR(HanmerHasiraInput)
      VAR(HanmerHasiraAnser)
      FIELD(GreenObject01) FIELD(GreenObject02) FIELD(GreenObject03) FIELD(GreenObject04)
      FIELD(GreenObject05) FIELD(GreenObject06) FIELD(GreenObject07)
      FIELD(GreenWhite)
      FIELD(GreenBackButton)
      FIELD(GreenCaver)
      FIELD(Swtch00)
      FIELD(RectHanmer)
      FIELD(RectHasira)
      FIELD(GreemItem01)
      CLIPS(audioClip, 1)
      HANDLER(GreenUpClick01)
      HANDLER(GreenUpClick02)
      HANDLER(GreenInKemuri)
      HANDLER(GreenInKemuriOwari)
      HANDLER(GreenBack)
      HANDLER(GreenIn02)
      HANDLER(GreenSwtch00) HANDLER(GreenSwtch01) HANDLER(GreenSwtch02) HANDLER(GreenSwtch03)
      HANDLER(GreenSwtch04) HANDLER(GreenSwtch05) HANDLER(GreenSwtch06)
      HANDLER(HimoClick)
      HANDLER(GreenKagiAkeEnd)
      HANDLER(WhiteCall)
      HANDLER(GreenGacha2)
      HANDLER(EndWhite)
      HANDLER(EndWhite02)
      HANDLER(HammerRightButton)
      HANDLER(HammerLeftButton)
      HANDLER(HashiraRightButton)
      HANDLER(HashiraLeftButton)
      HANDLER(HanmerHashiraOkButton)
      HANDLER(EndGreen)
      .OnCreate(&Self::Start)
      .Build();
  return info;
}
