// The progress registry: every class-level variable, its class initial
// value, the read accessors and the test-only reset.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Scripts/AdmobScript.h"
#include "Scripts/BlueScript.h"
#include "Scripts/Controllers.h"
#include "Scripts/GreenScript.h"
#include "Scripts/HamonScript.h"
#include "Scripts/MainScript.h"
#include "Scripts/MenuScript.h"
#include "Scripts/RedScript.h"
#include "Scripts/RewardedAdsScript.h"
#include "Scripts/YellowScript.h"
#include "tests/support/TestSupport.h"

namespace {

using Lines = std::vector<std::string>;

// Writes lines in the form Class.name=value, the same form Registry builds, so that the two lists
// can be compared as text.
void Add(Lines& out, const std::string& cls, std::initializer_list<const char*> vars, const std::string& value) {
  for (const char* v : vars) out.push_back(cls + "." + v + "=" + value);
}

// Numbers run from 00 to count minus one, padded to two digits: a count of 10 with prefix Alfa
// gives Alfa00 to Alfa09.
void Numbered(Lines& out, const std::string& cls, const std::string& prefix, int count,
              const std::string& suffix = "") {
  for (int i = 0; i < count; ++i) {
    std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    out.push_back(cls + "." + prefix + n + suffix + "=0");
  }
}

// Every class-level variable in registry order, with its class initial value.
Lines ExpectedInitialRegistry() {
  // The lists are compared element by element, so the order of these lines matters as much as
  // their content; a new class variable needs its line at the same place as in its class table.
  Lines e;
  // The one counter that starts at 1; the other whole numbers start at 0.
  e.push_back("MainScript.Basho=1");
  Add(e, "MainScript", {"HasamiDeKitta", "MemoButtonOwari", "MemoBasho", "GeenKazaOwari", "YellowOpenCloseNo"}, "0");
  Add(e, "ItemScript",
      {"HasamiToru", "RedKagiToru", "BlueAmiToru", "HanmerToru", "SaltToru", "TomatoToru", "TomatoMemoToru",
       "TomatoSaltKakeru", "Tana01Toru", "Tana02Toru", "TanaUraOmote", "TanaTukeru", "MusimeganeToru",
       "MeganeDeMiru01", "MeganeDeMiru02", "Musi01Toru", "Musi02Toru", "HitodeToru", "HitodeKagiToru",
       "BlueDentiOwari"},
      "0");
  Add(e, "RedScript",
      {"RedBasho", "NCx", "ECx", "SCx", "WCx", "NCNo", "ECNo", "SCNo", "WCNo", "NIconx", "EIconx", "SIconx",
       "WIconx", "NIconNo", "EIconNo", "SIconNo", "WIconNo", "RedKaidanOwari"},
      "0");
  Add(e, "BlueScript", {"OnOff864", "OnOff864Owari", "BlueBasho", "BlueOwari", "BlueMemo", "BlueMemo02"}, "0");
  Numbered(e, "BlueScript", "Alfa", 10);
  Numbered(e, "BlueScript", "AlfaX", 10);
  Add(e, "BlueScript", {"HanmerAkeru", "SoutiCountDown"}, "0");
  // Texts are printed between quotes, so an empty one shows as a pair of quotes.
  e.push_back("BlueScript.Tontonton=\"\"");
  e.push_back("BlueScript.TontontonAnser=\"84D846D86\"");
  e.push_back("YellowScript.YellowBasho=0");
  // These names run from 01 to 05, while Numbered would begin at 00.
  for (int i = 1; i <= 5; ++i) e.push_back("YellowScript.Yellow0" + std::to_string(i) + "=0");
  for (int i = 1; i <= 5; ++i) e.push_back("YellowScript.Yellow0" + std::to_string(i) + "X=0");
  Add(e, "YellowScript", {"YellowPaneOwari", "OnOffHamon", "AmiKaisuu"}, "0");
  e.push_back("HamonScript.OnOffHamon=0");
  Add(e, "GreenScript", {"GreenBasho", "GreenKagiOpen"}, "0");
  Numbered(e, "GreenScript", "SwtchNo", 7);
  Numbered(e, "GreenScript", "SwtchX", 7);
  Add(e, "GreenScript", {"Hanmer", "Hasira", "HanmerX", "HasiraX", "HanmerHasiraOwari"}, "0");
  e.push_back("GreenScript.HanmerHasiraInput=\"\"");
  e.push_back("GreenScript.HanmerHasiraAnser=\"H7T2H6H5T3H4T4H5T3T2\"");
  Add(e, "MenuScript", {"MenuNo", "HintoMita"}, "0");
  Add(e, "EndScript", {"DeruTori", "MojiDeru", "OpenOrClose"}, "0");
  // The banner prints as none or banner, never as an address, and OnDebugLog further down prints
  // its number of subscribers.
  e.push_back("AdmobScript._bannerView=none");
  e.push_back("AdmobScript.requNo=0");
  e.push_back("RewardedAdsScript.VideoAdrequNo=0");
  e.push_back("RewardedAdsScript.loadSita=false");
  e.push_back("RewardedAdsScript.OnDebugLog=0");
  return e;
}

// Reads the live variables through the addresses in the class tables, in class order and then in
// table order.
Lines Registry() {
  Lines out;
  for (const ClassInfo* c : ControllerClasses())
    for (const VarInfo& v : c->vars) out.push_back(c->name + "." + v.name + "=" + v.ToString());
  return out;
}

// Stands in for the banner the ad service would create.
std::unique_ptr<BannerView> SomeBanner() { return std::make_unique<BannerView>("unit", AdSize{}, AdPosition::Bottom); }

void SubscribeSomeone() {
  // Subscribing is by pointer, so the handler is static: its address stays good after this
  // function returns.
  static const RewardedAdsScript::DebugEvent someone = [](const std::string&) {};
  RewardedAdsScript::SubscribeDebugLog(&someone);
}

// Gives every variable of every class a value other than its initial one.
void DisturbEverything() {
  for (const ClassInfo* c : ControllerClasses())
    for (const VarInfo& v : c->vars) {
      // The address carries no type, so the kind has to choose the cast; a kind that did not match
      // the variable would write over the wrong memory.
      if (v.kind == VarKind::Int) *static_cast<std::int32_t*>(v.address) = 77;
      if (v.kind == VarKind::Text) *static_cast<std::string*>(v.address) = "changed";
      if (v.kind == VarKind::Bool) *static_cast<bool*>(v.address) = true;
    }
  // The banner and the event are of none of the three kinds above, so they are set through the
  // class itself.
  AdmobScript::_bannerView = SomeBanner();
  SubscribeSomeone();
}

TEST(Registry, ClassesInRegistryOrder) {
  Lines names;
  for (const ClassInfo* c : ControllerClasses()) names.push_back(c->name);
  EXPECT_EQ(names, (Lines{"MainScript", "ItemScript", "RedScript", "BlueScript", "YellowScript", "HamonScript",
                          "GreenScript", "MenuScript", "EndScript", "AdmobScript", "RewardedAdsScript",
                          "SaveLoadScript", "QuitingScript"}));
}

// There is no reset here on purpose of the check: it holds just while nothing in the process has
// changed a variable, so a test that writes one must not run before it.
TEST(Registry, FreshProcessHoldsClassInitialValues) { EXPECT_EQ(Registry(), ExpectedInitialRegistry()); }

TEST(Registry, TablesRecordTheDeclaredInitialValues) {
  // The tables were built before any test ran; what they record as initial
  // must be the declared value, not whatever a variable holds later.
  DisturbEverything();
  // The reset puts back what the tables recorded. Had they recorded a later value, the 77 or the
  // changed text would appear in the comparison; the banner and the subscribers, set outside the
  // kinds, are checked on their own below.
  testing_support::ResetRegistry();
  EXPECT_EQ(Registry(), ExpectedInitialRegistry());
  EXPECT_EQ(AdmobScript::_bannerView, nullptr);
  EXPECT_EQ(RewardedAdsScript::DebugLogSubscribers(), 0u);
}

// Texts are built at run time, unlike the numbers: the tables must record
// them after they exist, not whatever a C++ library has at static
// initialisation (an empty answer would let any drum tap solve the code).
TEST(Registry, TextInitialValuesAreTheDeclaredOnes) {
  const std::vector<std::pair<std::string, std::string>> declared = {
      {"BlueScript.Tontonton", ""},
      {"BlueScript.TontontonAnser", "84D846D86"},
      {"GreenScript.HanmerHasiraInput", ""},
      {"GreenScript.HanmerHasiraAnser", "H7T2H6H5T3H4T4H5T3T2"},
  };
  std::vector<std::pair<std::string, std::string>> recorded;
  // Takes the recorded initial value and not the live one, so what earlier tests left in the
  // variables does not matter. The get throws if a Text entry holds another type.
  for (const ClassInfo* c : ControllerClasses())
    for (const VarInfo& v : c->vars)
      if (v.kind == VarKind::Text) recorded.emplace_back(c->name + "." + v.name, std::get<std::string>(v.initial));
  EXPECT_EQ(recorded, declared);
}

TEST(Registry, TableEntriesAreTheClassMembers) {
  DisturbEverything();
  // Writes go to the class members and reads go through the table, so an entry with an address of
  // something else would give the wrong text.
  MainScript::Basho = 21;
  BlueScript::TontontonAnser = "8";
  RewardedAdsScript::loadSita = true;
  const ClassInfo& main = MainScript::Info();
  EXPECT_EQ(main.FindVar("Basho")->ToString(), "21");
  EXPECT_EQ(BlueScript::Info().FindVar("TontontonAnser")->ToString(), "\"8\"");
  EXPECT_EQ(RewardedAdsScript::Info().FindVar("loadSita")->ToString(), "true");
  EXPECT_EQ(AdmobScript::Info().FindVar("_bannerView")->ToString(), "banner");
  SubscribeSomeone();
  // One subscription comes from DisturbEverything and one from the line above; the same handler
  // counts twice. Nothing is reset here, so the 2 also needs a start with no subscribers.
  EXPECT_EQ(RewardedAdsScript::Info().FindVar("OnDebugLog")->ToString(), "2");
}

TEST(Registry, AccessorsReturnTheirCounters) {
  struct Row {
    const char* name;
    std::function<std::int32_t()> get;
    std::int32_t* counter;
  };
  // GetBlueMemo is paired with BlueMemo02, not with the variable closer to its name; the next test
  // pins that choice.
  const std::vector<Row> rows = {
      {"GetHasamiDeKitta", MainScript::GetHasamiDeKitta, &MainScript::HasamiDeKitta},
      {"GetMemoButtonOwari", MainScript::GetMemoButtonOwari, &MainScript::MemoButtonOwari},
      {"GetGeenKazaOwari", MainScript::GetGeenKazaOwari, &MainScript::GeenKazaOwari},
      {"GetOnOff864Owari", BlueScript::GetOnOff864Owari, &BlueScript::OnOff864Owari},
      {"GetBlueOwari", BlueScript::GetBlueOwari, &BlueScript::BlueOwari},
      {"GetBlueMemo", BlueScript::GetBlueMemo, &BlueScript::BlueMemo02},
      {"GetHanmerAkeru", BlueScript::GetHanmerAkeru, &BlueScript::HanmerAkeru},
      {"GetSoutiCountDown", BlueScript::GetSoutiCountDown, &BlueScript::SoutiCountDown},
      {"GetYellowPaneOwari", YellowScript::GetYellowPaneOwari, &YellowScript::YellowPaneOwari},
      {"GetAmiKaisuu", YellowScript::GetAmiKaisuu, &YellowScript::AmiKaisuu},
      {"GetGreenKagiOpen", GreenScript::GetGreenKagiOpen, &GreenScript::GreenKagiOpen},
      {"GetHanmerHasiraOwari", GreenScript::GetHanmerHasiraOwari, &GreenScript::HanmerHasiraOwari},
      {"GetRedKaidanOwari", RedScript::GetRedKaidanOwari, &RedScript::RedKaidanOwari},
      {"GetHintoMita", MenuScript::GetHintoMita, &MenuScript::HintoMita},
  };
  // Distinct values everywhere, so an accessor wired to a neighbour shows.
  DisturbEverything();
  std::int32_t value = 100;
  // All 14 counters get their values, 100 to 113, before the first is read. Variables outside the
  // rows hold 77, so an accessor that reads one of those fails too.
  for (const Row& r : rows) *r.counter = value++;
  value = 100;
  for (const Row& r : rows) EXPECT_EQ(r.get(), value++) << r.name;
}

TEST(Registry, GetBlueMemoTellsWhetherTheMemoWasRead) {
  // The two variables are given opposite values, then swapped, so reading the wrong one fails in
  // both halves.
  BlueScript::BlueMemo02 = 1;
  BlueScript::BlueMemo = 0;
  EXPECT_EQ(BlueScript::GetBlueMemo(), 1);
  BlueScript::BlueMemo02 = 0;
  BlueScript::BlueMemo = 1;
  EXPECT_EQ(BlueScript::GetBlueMemo(), 0);
}

// Two classes each have a variable called OnOffHamon; each is set in turn to show that the other
// does not follow.
TEST(Registry, RippleRequestsAreSeparateVariables) {
  testing_support::ResetRegistry();
  YellowScript::OnOffHamon = 1;
  EXPECT_EQ(HamonScript::OnOffHamon, 0);
  YellowScript::OnOffHamon = 0;
  HamonScript::OnOffHamon = 1;
  EXPECT_EQ(YellowScript::OnOffHamon, 0);
}

// Assign returns an empty text on success and a message otherwise. Text is taken without quotes,
// though ToString prints them; the banner cannot be set from text and has to refuse.
TEST(Registry, ScriptsSetVariablesOfEveryKind) {
  EXPECT_EQ(MainScript::Info().FindVar("MemoBasho")->Assign("2"), "");
  EXPECT_EQ(MainScript::MemoBasho, 2);
  EXPECT_EQ(GreenScript::Info().FindVar("HanmerHasiraInput")->Assign("G2"), "");
  EXPECT_EQ(GreenScript::HanmerHasiraInput, "G2");
  EXPECT_EQ(RewardedAdsScript::Info().FindVar("loadSita")->Assign("true"), "");
  EXPECT_TRUE(RewardedAdsScript::loadSita);
  EXPECT_NE(AdmobScript::Info().FindVar("_bannerView")->Assign("1"), "");
}

}  // namespace
