// The shipped content, checked as a whole: every handler that the scenes
// must call is called by some control or event, and every control is big
// enough for a finger.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Scripts/Controllers.h"
#include "tests/support/TestSupport.h"

using testing_support::TestGame;

namespace {

const char* const kScenes[] = {"Opening", "Maine01", "Ending"};

// Handlers that no control or event calls, and why.
const std::map<std::string, std::string> kCalledFromCode = {
    {"YellowScript.SC1", "a shortcut: callable from a script, reached by no control"},
    {"YellowScript.SC2", "a shortcut: callable from a script, reached by no control"},
    {"YellowScript.SC3", "a shortcut: callable from a script, reached by no control"},
    {"ItemScript.ItemTotteruKa", "the re-layout, run by ItemUpFalse and ItemCloseButton"},
    {"ItemScript.ItemBox2karaModosu", "clears the selection, run by the five slot handlers"},
    {"ItemScript.ItemUpFalse", "opens the close-up, run by the five slot handlers"},
    {"MenuScript.ShowRewardedAd", "run by YesButtonClick"},
    {"MenuScript.HintImageTrue", "run by ShowRewardedAd, at once or half a second later"},
    // Bound to a control of its own it would start a video without the
    // confirmation; the confirmation's Yes runs it (HintYesButton).
    {"MenuScript.YesButtonClick", "run by HintYesButton, after the player has agreed to a video"},
    // A bare erase control would lose every step without asking; the
    // title's erase confirmation and the ending's Play again run it.
    {"EndScript.AllClearButton", "run by ClearYesButton and ReHomeButton"},
    {"RewardedAdsScript.Initialize", "an advertising operation, run at the game scene's start"},
    {"RewardedAdsScript.LoadRewardedAd", "an advertising operation, run after the initialisation and after every video, shown or failed"},
    {"RewardedAdsScript.ShowRewardedAd", "an advertising operation, run by MenuScript.ShowRewardedAd"},
    {"AdmobScript.LoadAd", "an advertising operation, run at the game scene's start"},
    {"AdmobScript.CreateBannerView", "an advertising operation, run by LoadAd"},
    {"AdmobScript.DestroyAd", "an advertising operation, run by CreateBannerView over an old banner"},
};

template <class F>
void ForEachAction(const engine::Node& n, F&& f) {
  for (const auto& a : n.tap) f(a);
  if (n.animation)
    for (const auto& e : n.animation->events)
      for (const auto& a : e.actions) f(a);
  for (const auto& c : n.children) ForEachAction(*c, f);
}

TEST(Lint, EveryHandlerIsCalledByAControlOrAnEvent) {
  std::set<std::string> bound;
  for (const char* name : kScenes) {
    TestGame game;
    game.LoadShipped(name);
    ASSERT_NE(game.engine->scene(), nullptr) << name;
    ForEachAction(*game.engine->scene()->root, [&](const engine::Action& a) {
      if (a.kind == engine::Action::Kind::Call) bound.insert(a.target->info->name + "." + a.handler->name);
    });
  }
  std::vector<std::string> unbound;
  for (const ClassInfo* c : ControllerClasses())
    for (const HandlerInfo& h : c->handlers) {
      std::string full = c->name + "." + h.name;
      if (!bound.count(full) && !kCalledFromCode.count(full)) unbound.push_back(full);
    }
  EXPECT_EQ(unbound, std::vector<std::string>{}) << "handlers no control or event calls";
  for (const auto& [full, why] : kCalledFromCode) EXPECT_FALSE(bound.count(full)) << full << " is bound, yet " << why;
}

// The size on screen of an object's rectangle, in canvas units.
std::pair<float, float> WorldSize(const engine::Node& n) {
  float w = n.size.x, h = n.size.y;
  for (const engine::Node* p = &n; p; p = p->parent) {
    w *= std::fabs(p->scaleX);
    h *= std::fabs(p->scaleY);
  }
  return {w, h};
}

TEST(Lint, EveryControlIsAtLeast80UnitsOnItsShortSide) {
  for (const char* name : kScenes) {
    TestGame game;
    game.LoadShipped(name);
    ASSERT_NE(game.engine->scene(), nullptr) << name;
    game.engine->scene()->ForEach([&](engine::Node& n) {
      if (!n.isControl) return;
      auto [w, h] = WorldSize(n);
      EXPECT_GE(std::min(w, h), 80.0f - 1e-3f) << n.file << ":" << n.line << ": " << n.Path() << " is " << w << " x " << h;
    });
  }
}

}  // namespace
