// Every tap answers: after a tap on a control a finger can reach, within
// 0.3 s something changes on screen or a sound plays; a tap that finishes a
// step of the game also leaves the screen changed once its animations are
// over. Checked over the walkthrough and over random play.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <random>
#include <string>

#include "Scripts/ItemScript.h"
#include "Scripts/RedScript.h"
#include "tests/support/Player.h"
#include "tests/support/RandomPlay.h"
#include "tests/support/Replay.h"
#include "tests/support/Screen.h"
#include "tests/support/Solver.h"

using testing_support::Player;
using testing_support::ScreenFingerprint;
using testing_support::Solver;

namespace {

constexpr int kAnswerFrames = 18;  // 0.3 s at 60 frames a second
constexpr int kSettleFrames = 90;  // a solve's own animations are over by then

// Controls whose tap may go unanswered, and why. A path with a trailing '/'
// stands for everything under it.
const std::map<std::string, std::string> kSilentOnPurpose = {
    // With nothing selected the picture has nothing to use on it; the line
    // above the picture says what to do.
    {"/ui/closeup/Up*", "a close-up's picture tapped with nothing selected"},
};

// Controls whose solving tap is answered like any other tap (heard, a mark)
// but leaves nothing new once its animation is over, and why. None today:
// a new case needs its reason here.
const std::map<std::string, std::string> kSolveLeavesNoTrace = {};

bool Listed(const std::map<std::string, std::string>& table, const std::string& path) {
  for (const auto& [where, why] : table)
    if (path == where || ((where.back() == '/' || where.back() == '*') &&
                          path.rfind(where.substr(0, where.size() - (where.back() == '*')), 0) == 0))
      return true;
  return false;
}

std::string PrefsFile(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("escape-feedback-" + name + "-" + std::to_string(::getpid()) + ".prefs"))
      .string();
}

// The topmost reachable control under the point a tap of this line lands on.
const engine::Node* Tapped(const Player& p, const engine::Vec2& canvas) {
  return p.scene() ? p.scene()->HitTest(canvas) : nullptr;
}

struct Checker {
  Player& p;
  std::vector<std::string> faults;

  // Runs `tap` (one frame with the tap), then frames until the tap is answered.
  void Check(const std::string& where, const engine::Node* control, const std::function<void()>& tap) {
    if (!control || !control->isControl || p.quit()) {
      tap();
      return;
    }
    const std::string path = control->Path();
    const std::string scene = p.sceneName();
    const std::uint64_t before = ScreenFingerprint(*p.scene());
    const std::size_t sounds = p.sounds().size();
    const int step = Solver::CurrentStep();
    // A video or an advertising answer still to come: the tap may go to it.
    if (p.engine()->NextDue()) {
      tap();
      return;
    }
    tap();
    bool seen = false;
    auto look = [&] {
      if (!p.scene() || p.quit() || p.sceneName() != scene) return true;
      return ScreenFingerprint(*p.scene()) != before;
    };
    seen = look();
    for (int f = 1; f < kAnswerFrames && !seen && p.sounds().size() == sounds; ++f) {
      p.Wait(1.0 / 60);
      seen = look();
    }
    const bool heard = p.sounds().size() > sounds;
    // A tap's handler may leave its work to the next frame's (the drums do).
    p.Wait(1.0 / 60);
    if (!seen && !heard && !Listed(kSilentOnPurpose, path))
      faults.push_back(where + ": a tap on " + path + " is answered by nothing within 0.3 s");
    const int now = Solver::CurrentStep();
    // Not a solve: a new scene brings the stored progress back (Start).
    if (p.sceneName() == scene && step != 0 && (now > step || now == 0)) {
      // A solve: heard, and still to be seen once its own animations are over.
      p.Wait(kSettleFrames / 60.0);
      if (!heard) faults.push_back(where + ": the solve by " + path + " plays no sound within 0.3 s");
      if (!look() && !Listed(kSolveLeavesNoTrace, path))
        faults.push_back(where + ": the solve by " + path + " leaves the screen as it was");
    }
  }
};

engine::Vec2 CentreOf(const Player& p, const std::string& path) {
  const engine::Node* n = p.scene() ? p.scene()->Find(path) : nullptr;
  return n ? p.scene()->WorldRect(*n).Center() : engine::Vec2{1e9f, 1e9f};
}

TEST(TapFeedback, EveryTapOfTheWalkthroughIsAnswered) {
  Player p(PrefsFile("walkthrough"));
  Checker c{p, {}};
  int taps = 0;
  const std::string error =
      testing_support::Replay(p, std::string(ESCAPE_SOURCE_DIR) + "/tests/scripts/walkthrough.script",
                              [&](const testing_support::ReplayStep& s) {
                                const std::string where = "walkthrough.script:" + std::to_string(s.line);
                                std::istringstream words(s.text);
                                std::string verb, arg;
                                words >> verb >> arg;
                                const engine::Node* control = nullptr;
                                if (verb == "press") {
                                  for (engine::Node* n : p.Reachable())
                                    if (n->Calls(arg.substr(0, arg.find('.')), arg.substr(arg.find('.') + 1))) control = n;
                                } else if (verb == "tap") {
                                  control = Tapped(p, CentreOf(p, arg));
                                } else if (verb == "tapxy") {
                                  float x = std::stof(arg), y = 0;
                                  words >> y;
                                  control = Tapped(p, engine::ScreenToCanvas({x, y}));
                                }
                                if (control) ++taps;
                                c.Check(where, control, s.act);
                              });
  ASSERT_EQ(error, "");
  EXPECT_GT(taps, 100);
  for (const auto& f : c.faults) ADD_FAILURE() << f;
}

// The soft-lock search's random play, from states along the way.
TEST(TapFeedback, EveryTapOfRandomPlayIsAnswered) {
  std::map<std::string, std::string> faults;  // one per control: the first found
  for (int seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(static_cast<unsigned>(seed));
    Player p(PrefsFile("random"));
    Solver solver(p);
    std::string why;
    ASSERT_TRUE(solver.Play(static_cast<int>(rng() % 12), &why)) << "seed " << seed << ": " << why;
    Checker c{p, {}};
    int taps = 0;
    testing_support::RandomPlay(p, rng, 250, [&](engine::Node* n, const std::function<void()>& tap) {
      c.Check("seed " + std::to_string(seed) + ", tap " + std::to_string(++taps), n, tap);
    });
    for (auto& f : c.faults) faults.emplace(f.substr(f.find(": ") + 2), f + "\n" + p.script());
  }
  for (const auto& [what, f] : faults) ADD_FAILURE() << f;
}

// An attempt toward the pond shows its progress: the row before the yellow
// door fills at each opening, stays as it is while the door is shut, is
// struck through past three, and empties when the count starts again.
TEST(AttemptFeedback, TheYellowDoorsCountToThePondShowsBeforeTheDoor) {
  Player p(PrefsFile("count"));
  p.Launch("Maine01");
  p.Wait(1);
  ASSERT_TRUE(p.Press("MainScript.ToYellowButtonClick"));
  p.Wait(0.5);
  // The counts' rows shown in a view; the struck-through row lies under them all.
  auto rows = [&](const std::string& view) {
    std::vector<std::string> shown;
    const engine::Node* count = p.scene()->Find("/hub/walls/yellow/" + view + "/count");
    if (!count || !p.scene()->IsShown(*count)) return std::vector<std::string>{"(not shown)"};
    for (const auto& row : count->children)
      if (row->name != "over" && p.scene()->IsShown(*row)) shown.push_back(row->name);
    return shown;
  };
  using Rows = std::vector<std::string>;
  EXPECT_EQ(rows("closed"), (Rows{"none"}));
  const Rows after[] = {{"one"}, {"two"}, {"three"}, {}};
  for (const Rows& want : after) {
    ASSERT_TRUE(p.Press("MainScript.DoorsOpen"));
    p.Wait(1.0 / 60);
    EXPECT_EQ(rows("open"), want) << "the door open";
    ASSERT_TRUE(p.Press("MainScript.CloseButtonClick"));
    p.Wait(1.0 / 60);
    EXPECT_EQ(rows("closed"), want) << "the door shut again";
  }
  ASSERT_TRUE(p.Press("MainScript.ToYellowButtonClick"));
  p.Wait(0.5);
  EXPECT_EQ(rows("closed"), (Rows{"none"})) << "the count starts again";
}

// Frames after a tap until the object is shown, up to 0.3 s; whether it was.
bool ShownWithin(Player& p, const std::string& path) {
  for (int f = 0; f < kAnswerFrames; ++f) {
    const engine::Node* n = p.scene()->Find(path);
    if (n && p.scene()->IsShown(*n)) return true;
    p.Wait(1.0 / 60);
  }
  return false;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "; ";
  return all;
}

// An item used where it has no use says so. On the pond only the net dips;
// the salt there still rings the water, and also says, on the water, that it
// does nothing, with a sound of its own. With nothing selected the ripple stays the answer.
TEST(AttemptFeedback, AnItemOtherThanTheNetOnThePondSaysItDoesNothing) {
  Player p(PrefsFile("pond"));
  p.Launch("Maine01");
  p.Wait(1);
  ASSERT_TRUE(p.Press("MainScript.ToYellowButtonClick"));
  p.Wait(0.5);
  ASSERT_TRUE(p.Press("MainScript.DoorsOpen"));
  p.Wait(0.5);
  const std::string water = "/hub/walls/yellow/open/hamon/pond/water";
  const std::string said = water + "/nothing";
  ASSERT_NE(p.scene()->Find(water), nullptr);

  p.Tap(water);
  EXPECT_FALSE(ShownWithin(p, said)) << "nothing selected: only the ripple";

  ItemScript::SaltToru = 2;  // held and selected
  p.Wait(1.0 / 60);
  const std::size_t sounds = p.sounds().size();
  p.Tap(water);
  EXPECT_TRUE(ShownWithin(p, said)) << "the salt on the pond";
  p.Wait(0.1);  // its sound: the first frame of its animation
  ASSERT_GT(p.sounds().size(), sounds) << Joined(p.sounds());
  EXPECT_NE(p.sounds().back().find("/hamon/pond clip 1"), std::string::npos) << Joined(p.sounds());
  EXPECT_EQ(ItemScript::SaltToru, 2) << "nothing used up";
  // It goes again after about a second, and selecting another item later
  // does not bring it back.
  p.Wait(1.5);
  const engine::Node* n = p.scene()->Find(said);
  EXPECT_FALSE(n && p.scene()->IsShown(*n));
  ItemScript::SaltToru = 1;
  ItemScript::HanmerToru = 2;
  p.Wait(0.5);
  EXPECT_FALSE(n && p.scene()->IsShown(*n));
}

// The shelf board held on its plain face does not go on the brackets: the
// tap says why and is heard; on its other face it fits and says nothing of it.
TEST(AttemptFeedback, TheShelfBoardOnItsWrongFaceSaysWhy) {
  Player p(PrefsFile("board"));
  p.Launch("Maine01");
  p.Wait(1);
  RedScript::RedKaidanOwari = 1;
  ASSERT_TRUE(p.Press("MainScript.DoorsOpen"));
  p.Wait(0.5);
  p.Tap("/hub/walls/red/open/enter_red");
  p.Wait(1);
  p.Tap("/red/stairs/up");
  p.Wait(1);
  p.Tap("/red/stairs/rubble/up");
  p.Wait(1);
  const std::string bracket = "/red/stairs/rubble/top/bracket";
  const std::string why = bracket + "/other_face";
  const engine::Node* b = p.scene()->Find(bracket);
  ASSERT_TRUE(b && p.scene()->IsShown(*b));

  ItemScript::Tana01Toru = 2;  // the plain face up, selected
  p.Wait(1.0 / 60);
  const std::size_t sounds = p.sounds().size();
  p.Tap(bracket);
  EXPECT_TRUE(ShownWithin(p, why));
  p.Wait(0.1);
  ASSERT_GT(p.sounds().size(), sounds) << Joined(p.sounds());
  EXPECT_NE(p.sounds().back().find("/red/stairs/rubble/top clip 2"), std::string::npos) << Joined(p.sounds());
  EXPECT_EQ(ItemScript::TanaTukeru, 0);
  p.Wait(2);
  EXPECT_FALSE(p.scene()->IsShown(*p.scene()->Find(why))) << "gone after a moment";

  // Any other item there does nothing, and says so.
  ItemScript::Tana01Toru = 1;
  ItemScript::HanmerToru = 2;
  p.Wait(1.0 / 60);
  p.Tap(bracket);
  EXPECT_TRUE(ShownWithin(p, bracket + "/nothing"));
  EXPECT_FALSE(p.scene()->IsShown(*p.scene()->Find(why)));
  p.Wait(2);

  ItemScript::HanmerToru = 1;
  ItemScript::Tana02Toru = 2;  // turned over: the brackets' face
  p.Wait(1.0 / 60);
  p.Tap(bracket);
  EXPECT_EQ(ItemScript::TanaTukeru, 1);
  p.Wait(0.3);
  const engine::Node* w = p.scene()->Find(why);
  EXPECT_FALSE(w && p.scene()->IsShown(*w));
}

// An item used on a hub wall, above the door, says it does nothing there;
// with nothing selected that part of the wall takes no tap, and the door
// below still opens with the item selected.
TEST(AttemptFeedback, AnItemUsedOnAHubWallSaysItDoesNothing) {
  Player p(PrefsFile("wall"));
  p.Launch("Maine01");
  p.Wait(1);
  const std::string band = "/hub/walls/red/closed/nothing_here";
  const std::string said = band + "/say";
  const engine::Vec2 above{-180, 120 + 330};  // canvas: left of the plaque, above the door
  const engine::Node* wall = Tapped(p, above);
  ASSERT_NE(wall, nullptr);
  EXPECT_FALSE(wall->isControl) << wall->Path() << ": nothing selected, no control there";

  ItemScript::HasamiToru = 2;
  p.Wait(1.0 / 60);
  const engine::Node* hit = Tapped(p, above);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->Path(), band + "/HasamiToru");
  const std::size_t sounds = p.sounds().size();
  p.TapXY(engine::CanvasToScreen(above).x, engine::CanvasToScreen(above).y);
  EXPECT_TRUE(ShownWithin(p, said));
  p.Wait(0.1);
  ASSERT_GT(p.sounds().size(), sounds) << Joined(p.sounds());
  EXPECT_NE(p.sounds().back().find("@/hub clip 5"), std::string::npos) << Joined(p.sounds());
  p.Wait(1.5);
  EXPECT_FALSE(p.scene()->IsShown(*p.scene()->Find(said)));

  p.Tap("/hub/walls/red/closed/door_tap");
  p.Wait(0.5);
  EXPECT_TRUE(p.scene()->IsShown(*p.scene()->Find("/hub/walls/red/open")));
}

}  // namespace
