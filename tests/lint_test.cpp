// The shipped content, checked as a whole: every handler that the scenes
// must call is called by some control or event, every control is big
// enough for a finger, and no two controls within reach overlap.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Scripts/Controllers.h"
#include "tests/support/Player.h"
#include "tests/support/Replay.h"
#include "platform/core/Binder.h"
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
  for (const auto& a : n.extra->tap) f(a);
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

// Pairs of controls that may overlap, both within reach: the first is drawn
// over part of the second on purpose, and takes the taps there.
const std::set<std::pair<std::string, std::string>> kCoversOnPurpose = {
};

// The visible part of a control's rectangle.
engine::Rect Visible(const engine::Scene& s, const engine::Node& n) {
  return s.WorldRect(n).Intersect(s.ClipRect(n));
}

// Every pair of reachable controls whose visible rectangles share more than
// a sliver, with the step of the walkthrough that shows them.
void CollectOverlaps(const testing_support::Player& p, const std::string& when,
                     std::map<std::pair<std::string, std::string>, std::string>* found) {
  const engine::Scene* s = p.scene();
  if (!s) return;
  auto controls = p.Reachable();
  for (std::size_t i = 0; i < controls.size(); ++i)
    for (std::size_t j = 0; j < controls.size(); ++j) {
      if (i == j) continue;
      // Later in drawing order is on top: (upper, lower).
      const engine::Node* upper = controls[std::max(i, j)];
      const engine::Node* lower = controls[std::min(i, j)];
      if (i > j) continue;
      engine::Rect r = Visible(*s, *upper).Intersect(Visible(*s, *lower));
      if (r.Empty() || r.right - r.left < 2 || r.top - r.bottom < 2) continue;
      found->emplace(std::make_pair(upper->Path(), lower->Path()), when);
    }
}

// Replays the walkthrough and looks at the controls within reach after
// every action of it.
TEST(Lint, NoTwoControlsWithinReachOverlapThroughTheWalkthrough) {
  const std::string prefs =
      (std::filesystem::temp_directory_path() / ("escape-lint-" + std::to_string(::getpid()) + ".prefs")).string();
  testing_support::Player p(prefs);
  std::map<std::pair<std::string, std::string>, std::string> found;
  int states = 0;
  const std::string error = testing_support::Replay(p, std::string(ESCAPE_SOURCE_DIR) + "/tests/scripts/walkthrough.script",
                                                    [&](const testing_support::ReplayStep& step) {
                                                      step.act();
                                                      CollectOverlaps(p, "walkthrough.script:" + std::to_string(step.line), &found);
                                                      ++states;
                                                    });
  ASSERT_EQ(error, "");
  EXPECT_GT(states, 100);
  EXPECT_EQ(p.sceneName(), "Maine01") << "the walkthrough ends in a new game";
  for (const auto& [pair, when] : found)
    EXPECT_TRUE(kCoversOnPurpose.count(pair))
        << when << ": " << pair.first << " overlaps " << pair.second << ", both within reach";
  std::filesystem::remove(prefs);
}

// The covers that handlers show while an animation plays (every field named
// for a cover: CaverObject, CaverItemOject, GreenCaver ...) take every tap on
// the screen, so nothing, not even the menu drawn above them, can cut the
// animation short before its end handler runs.
TEST(Lint, EveryAnimationCoverTakesEveryTapOnTheScreen) {
  int covers = 0;
  for (const char* name : kScenes) {
    TestGame game;
    game.LoadShipped(name);
    ASSERT_NE(game.engine->scene(), nullptr) << name;
    for (const auto& host : game.engine->scene()->hosts)
      for (const FieldInfo& f : host->info->fields) {
        if (f.kind != FieldKind::Object || f.name.find("Caver") == std::string::npos) continue;
        const engine::Node* n = engine::Binder::NodeOf(*static_cast<SceneObject*>(f.address(*host->controller)));
        if (!n) continue;
        ++covers;
        EXPECT_TRUE(n->screenCover) << n->file << ":" << n->line << ": " << n->Path() << ", the " << f.name << " of "
                                    << host->Label() << ", is not `cover: screen`";
      }
  }
  EXPECT_GT(covers, 10);
}

}  // namespace

namespace {

// A picture with a `shown_if` draws one state of a counter (a door broken
// open, a lock shut, a seal uncut). Wherever the walkthrough shows it, the
// counter must still say that state: a picture that outlives its state (the
// seal's "Sealed." after the cut) reads as a lie.
TEST(Lint, EveryStatePictureAgreesWithItsCounterThroughTheWalkthrough) {
  const std::string prefs =
      (std::filesystem::temp_directory_path() / ("escape-state-" + std::to_string(::getpid()) + ".prefs")).string();
  testing_support::Player p(prefs);
  std::map<std::string, std::string> stale;  // path -> the first line that shows it stale
  int pictures = 0;
  const std::string error = testing_support::Replay(
      p, std::string(ESCAPE_SOURCE_DIR) + "/tests/scripts/walkthrough.script", [&](const testing_support::ReplayStep& step) {
        step.act();
        const engine::Scene* s = p.scene();
        if (!s || p.quit()) return;
        // Mid-change a picture may lag its counter by the change's length.
        if (s->ScreenCovered()) return;
        s->ForEach([&](engine::Node& n) {
          if (!n.extra->shownIfVar || !s->IsShown(n)) return;
          ++pictures;
          const std::int32_t now = *static_cast<const std::int32_t*>(n.extra->shownIfVar->address);
          if (now != n.extra->shownIfValue)
            stale.emplace(n.Path(), "walkthrough.script:" + std::to_string(step.line) + ": " + std::string(n.file) + ":" +
                                        std::to_string(n.line) + ": " + n.Path() + " draws " + n.extra->shownIfVar->name +
                                        " == " + std::to_string(n.extra->shownIfValue) + ", yet it is " + std::to_string(now));
        });
      });
  ASSERT_EQ(error, "");
  EXPECT_GT(pictures, 0);
  for (const auto& [path, message] : stale) ADD_FAILURE() << message;
  std::filesystem::remove(prefs);
}

}  // namespace
