// Play without a pointer: every reachable control has a name, the controls
// come in reading order, Tab and Enter play the whole game, and the reveal
// marks every control for a while.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Scripts/Controllers.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/DrawList.h"
#include "platform/core/Focus.h"
#include "platform/headless/ScriptRunner.h"
#include "tests/support/Player.h"
#include "tests/support/Probe.h"
#include "tests/support/Replay.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::TestGame;

// The controls a finger can reach that have no name, as "FILE:LINE: PATH".
std::vector<std::string> Unnamed(const engine::Scene& s) {
  // Walks the reading order and not the whole tree, so a control that is fully covered is not
  // reported. The scene file and line come first to lead straight to the node that needs a name.
  std::vector<std::string> out;
  for (const engine::Node* n : engine::ReadingOrder(s))
    if (engine::LabelOf(s, *n).empty()) out.push_back(std::string(n->file) + ":" + std::to_string(n->line) + ": " + n->Path());
  return out;
}

std::vector<std::string> Paths(const std::vector<engine::Node*>& nodes) {
  std::vector<std::string> out;
  for (const engine::Node* n : nodes) out.push_back(n->Path());
  return out;
}

TEST(Labels, AControlIsNamedByTheTextItShowsAfterItsLabel) {
  TestGame game;
  game.Load(R"(
scene: T
root:
  children:
    - name: button
      pos: [0, 400]
      size: [300, 100]
      tap: []
      children: [{ name: text, size: [300, 100], draw: { shape: text, text: "Start" } }]
    - { name: icon, pos: [0, 200], size: [100, 100], tap: [], draw: { shape: ellipse, fill: "#ff0000" } }
    - { name: dial, pos: [0, 0], size: [100, 100], label: "North dial", tap: [],
        children: [{ name: digit, size: [100, 100], draw: { shape: text, text: "3" } }] }
    - { name: named_icon, pos: [0, -200], size: [100, 100], label: "Magnifying glass", tap: [] }
    # Its one text lies outside its window: nothing names it.
    - name: strip
      pos: [0, -400]
      size: [100, 100]
      mask: true
      tap: []
      children: [{ name: far, pos: [0, 300], size: [100, 100], draw: { shape: text, text: "SALT" } }]
    - name: hidden_text
      pos: [200, -400]
      size: [100, 100]
      tap: []
      children: [{ name: t, active: false, size: [100, 100], draw: { shape: text, text: "Gone" } }]
)");
  const engine::Scene& s = *game.engine->scene();
  const std::pair<const char*, const char*> kCases[] = {
      {"/button", "Start"},          {"/icon", ""},           {"/dial", "North dial: 3"},
      {"/named_icon", "Magnifying glass"}, {"/strip", ""}, {"/hidden_text", ""},
  };
  // The dial shows how the two sources combine: its label "North dial" and the digit 3 it shows
  // give "North dial: 3". A label alone or a text alone stands by itself, and an inactive text
  // counts for nothing.
  for (const auto& [path, label] : kCases) EXPECT_EQ(engine::LabelOf(s, *s.Find(path)), label) << path;
  // The raw string opens with a line break, so "scene:" is the second line of test.yaml and /icon
  // the tenth. Adding a line to the scene above shifts these numbers.
  EXPECT_EQ(Unnamed(s), (std::vector<std::string>{"test.yaml:10: /icon", "test.yaml:15: /strip", "test.yaml:21: /hidden_text"}));
}

TEST(Labels, ALabelOnWhatIsNoControlIsALoadError) {
  TestGame game;
  // This string has no leading line break, so the picture is on the fourth line, as the message
  // must say. The node has neither a tap nor another role that would make it a control.
  const auto errors = game.TryLoad("scene: T\nroot:\n  children:\n    - { name: picture, size: [10, 10], label: \"A door\" }\n");
  // ASSERT, because the checks below index the first error.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("test.yaml:4"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("'label' names a control"), std::string::npos) << errors[0];
}

TEST(ReadingOrder, RowsFromTheTopEachFromTheLeft) {
  TestGame game;
  // Screen rows: back and menu at the top (the menu a little higher), two
  // panels side by side, the right one tall, then one wide button; a
  // covered control is not in the order, one that shows round its cover is.
  game.Load(R"(
scene: T
root:
  children:
    - { name: wide, pos: [0, -400], size: [600, 100], tap: [] }
    - { name: tall, pos: [200, 0], size: [200, 400], tap: [] }
    - { name: left, pos: [-200, -60], size: [200, 100], tap: [] }
    - { name: menu, pos: [300, 580], size: [100, 100], tap: [] }
    - { name: back, pos: [-280, 570], size: [140, 80], tap: [] }
    - { name: under, pos: [0, 300], size: [100, 100], tap: [] }
    - { name: lid, pos: [0, 300], size: [120, 120], cover: true }
    - { name: peek, pos: [-200, 300], size: [200, 100], tap: [] }
    - { name: peek_lid, pos: [-200, 300], size: [100, 100], cover: true }
)");
  const engine::Scene& s = *game.engine->scene();
  // Controls whose heights overlap form a row, read from the left. The menu reaches up to 630 and
  // back to 610, yet back comes first because it is further left; likewise /left precedes /tall,
  // whose top is far higher. /under (100 square) lies wholly beneath the 120 square lid and drops
  // out.
  EXPECT_EQ(Paths(engine::ReadingOrder(s)), (std::vector<std::string>{"/back", "/menu", "/peek", "/left", "/tall", "/wide"}));
  // A finger on the part that shows.
  const auto at = engine::TapPoint(s, *s.Find("/peek"));
  // The lid hides the middle of /peek, x -250 to -150, so its centre will not do as a tap point.
  // The point must fall on one of the strips still showing, which the hit test confirms.
  ASSERT_TRUE(at);
  EXPECT_EQ(s.HitTest(*at), s.Find("/peek"));
  EXPECT_FALSE(engine::TapPoint(s, *s.Find("/under")));
}

// Each button leaves evidence of its tap: the first two hide their own mark, the third hides
// itself. The second is also the back control, which lets the Escape test tell it from the focused
// one.
const char* const kThreeButtons = R"(
scene: T
root:
  children:
    - { name: first, pos: [0, 300], size: [200, 100], tap: [{ hide: /first/mark }],
        children: [{ name: mark, size: [10, 10] }] }
    - { name: second, pos: [0, 0], size: [200, 100], back: true, tap: [{ hide: /second/mark }],
        children: [{ name: mark, size: [10, 10] }] }
    - { name: third, pos: [0, -300], size: [200, 100], tap: [{ hide: /third }] }
)";

TEST(Focus, TabAndShiftTabGoRoundTheControlsAndEnterOrSpaceTapsTheFocusedOne) {
  TestGame game;
  game.Load(kThreeButtons);
  engine::Engine& e = *game.engine;
  // Asks the engine afresh on each call, since the focus can be lost when a control goes away as
  // well as moved by a key.
  auto focused = [&] {
    const engine::Node* n = e.focus().Current(*e.scene());
    return n ? n->Path() : std::string("none");
  };
  EXPECT_EQ(focused(), "none");
  e.PressKey(engine::KeyName::ShiftTab);
  EXPECT_EQ(focused(), "/third") << "from nothing, Shift+Tab starts at the end";
  e.PressKey(engine::KeyName::Tab);
  EXPECT_EQ(focused(), "/first") << "round the end";
  e.PressKey(engine::KeyName::Tab);
  EXPECT_EQ(focused(), "/second");
  e.PressKey(engine::KeyName::ShiftTab);
  e.PressKey(engine::KeyName::ShiftTab);
  EXPECT_EQ(focused(), "/third");
  // The ring goes where the focus is.
  ASSERT_NE(e.scene()->marks().focus, nullptr);
  EXPECT_EQ(e.scene()->marks().focus->Path(), "/third");

  // Enter goes in as the input of a whole frame, so the tap and what follows from it, the control
  // hiding and losing its focus and ring, are done when the checks run.
  engine::FrameInput enter;
  enter.keys = {engine::KeyName::Enter};
  e.Frame(enter, engine::kFrameStep);
  EXPECT_FALSE(game.Active("/third"));
  EXPECT_EQ(focused(), "none") << "a control that went away holds no focus";
  EXPECT_EQ(e.scene()->marks().focus, nullptr) << "nor a ring";
  EXPECT_TRUE(game.Active("/first/mark") && game.Active("/second/mark"));
  // /second is centred on the canvas origin, so this is the screen position the pointer should
  // hold after the key's tap.
  const engine::Vec2 centre = engine::CanvasToScreen({0, 0});
  // Nothing is focused and /third is gone, so Shift+Tab from nothing now lands on /second, the
  // last of the two that remain.
  e.PressKey(engine::KeyName::ShiftTab);
  engine::FrameInput space;
  space.keys = {engine::KeyName::Space};
  e.Frame(space, engine::kFrameStep);
  EXPECT_FALSE(game.Active("/second/mark"));
  EXPECT_TRUE(game.Active("/first/mark"));
  EXPECT_EQ(e.PointerScreen().x, centre.x) << "a key's tap puts the pointer where a finger would be";
  EXPECT_EQ(e.PointerScreen().y, centre.y);
}

TEST(Focus, EscapeIsTheBackKeyAndANewSceneStartsUnfocused) {
  TestGame game;
  game.Load(kThreeButtons);
  engine::Engine& e = *game.engine;
  // Puts the focus on /first, so that Escape has a focused control it could wrongly press instead
  // of the back one.
  e.PressKey(engine::KeyName::Tab);
  engine::FrameInput escape;
  escape.keys = {engine::KeyName::Escape};
  e.Frame(escape, engine::kFrameStep);
  EXPECT_FALSE(game.Active("/second/mark")) << "the back control was pressed";
  EXPECT_TRUE(game.Active("/first/mark")) << "not the focused one";
  // The same scene is loaded again on purpose: /first exists in it too, so a focus remembered by
  // path would show up here.
  game.Load(kThreeButtons);
  EXPECT_EQ(e.focus().Current(*e.scene()), nullptr);
}

TEST(Reveal, ARevealControlOrHOutlinesEveryReachableControlForTwoSecondsOrUntilPressedAgain) {
  TestGame game;
  game.Load(R"(
scene: T
root:
  children:
    - { name: a, pos: [0, 300], size: [200, 100], tap: [] }
    - { name: b, pos: [0, 0], size: [200, 100], tap: [] }
    - { name: hint, pos: [300, 580], size: [100, 100], reveal: true, label: "Show what can be tapped" }
)");
  engine::Engine& e = *game.engine;
  EXPECT_TRUE(e.scene()->marks().revealed.empty());
  EXPECT_FALSE(e.Busy());
  game.Tap("/hint");
  // Three, because the hint is itself a reachable control and gets an outline along with /a and
  // /b.
  EXPECT_EQ(e.scene()->marks().revealed.size(), 3u);
  EXPECT_TRUE(e.Busy()) << "the outlines going is a change the window must draw";
  // Every outline is a ring and a dot: two rectangles and an ellipse per control, the dot on its top-left corner.
  engine::DrawList list;
  list.Update(e.scene());
  int rings = 0, dots = 0;
  for (const engine::DrawItem& item : list.items()) {
    // Counts the marks of one control only; the others would add their own rings and dot to the
    // totals.
    if (item.node != e.scene()->Find("/b")) continue;
    rings += item.kind == engine::DrawItem::Kind::Rect && item.strokeWidth > 0;
    if (item.kind != engine::DrawItem::Kind::Ellipse) continue;
    ++dots;
    // The rectangle is 200 by 100 around its own centre with y pointing up, so the top-left corner
    // is at (-100, 50).
    EXPECT_EQ(item.local.Center().x, -100);
    EXPECT_EQ(item.local.Center().y, 50);
  }
  EXPECT_EQ(rings, 2);
  EXPECT_EQ(dots, 1);
  // Stops two frames short of the full time, where the outlines must still stand, then plays two
  // more, after which they must be gone. This pins the end without depending on the exact frame.
  game.Frames(static_cast<int>(engine::FramesIn(engine::kRevealSeconds)) - 2);
  EXPECT_EQ(e.scene()->marks().revealed.size(), 3u);
  game.Frames(2);
  EXPECT_TRUE(e.scene()->marks().revealed.empty()) << "two seconds, then gone";
  list.Update(e.scene());
  // No control in this scene draws an ellipse of its own, so one left in the list could only be a
  // dot that was not cleared.
  for (const engine::DrawItem& item : list.items()) EXPECT_NE(item.kind, engine::DrawItem::Kind::Ellipse);

  engine::FrameInput h;
  h.keys = {engine::KeyName::Reveal};
  e.Frame(h, engine::kFrameStep);
  EXPECT_EQ(e.scene()->marks().revealed.size(), 3u) << "the H key";
  // The same input a second time, while the outlines are up, switches them off at once; the scene
  // is then idle again and needs no further redraw.
  e.Frame(h, engine::kFrameStep);
  EXPECT_TRUE(e.scene()->marks().revealed.empty()) << "pressed again while they show, the outlines go";
  EXPECT_FALSE(e.Busy());
}

// In the game the reveal is the open menu's corner: one tap closes the menu
// and the outlines fall on the game's own controls.
TEST(Reveal, TheMenusRevealTileClosesTheMenuAndOutlinesTheGame) {
  // The process id keeps test runs going on at the same time from sharing a save file. It is
  // removed before the start too, as a leftover would resume an old game.
  const std::string prefs =
      (std::filesystem::temp_directory_path() / ("escape-menu-reveal-" + std::to_string(::getpid()) + ".prefs")).string();
  std::filesystem::remove(prefs);
  testing_support::Player p(prefs);
  p.Launch("Maine01");
  p.Settle();
  ASSERT_TRUE(p.Press("MenuScript.MenuButtonClick"));
  p.Settle();
  const engine::Node* panel = p.scene()->Find("/menu/panel");
  ASSERT_NE(panel, nullptr);
  // Without this the later check that the panel is closed would also pass if it had never opened.
  ASSERT_TRUE(panel->active);
  p.Tap("/menu/panel/card/reveal");
  // Long enough for the menu to close and well inside the two seconds for which the outlines stay.
  p.Wait(0.5);
  EXPECT_FALSE(panel->active) << "the tap closes the menu";
  const auto& revealed = p.scene()->marks().revealed;
  EXPECT_TRUE(std::any_of(revealed.begin(), revealed.end(), [&](const engine::Node* n) {
    return n == p.scene()->Find("/menu/icon");
  })) << "the outlines are on the game's controls once the menu is gone";
  // Searching backwards from position 0 is a starts-with test: not one outline may belong to the
  // panel that has just closed.
  EXPECT_TRUE(std::none_of(revealed.begin(), revealed.end(), [](const engine::Node* n) {
    return n->Path().rfind("/menu/panel", 0) == 0;
  }));
  std::filesystem::remove(prefs);
}

// The shipped game: the walkthrough's every state.
TEST(Labels, EveryReachableControlHasANameThroughTheWalkthrough) {
  const std::string prefs =
      (std::filesystem::temp_directory_path() / ("escape-labels-" + std::to_string(::getpid()) + ".prefs")).string();
  testing_support::Player p(prefs);
  // Keyed by the place in the scene file; emplace keeps the first entry, so a control met without
  // a name at many steps is reported once, with the step that first showed it.
  std::map<std::string, std::string> unnamed;  // -> the first line that shows it
  int looked = 0;
  const std::string error = testing_support::Replay(
      p, std::string(ESCAPE_SOURCE_DIR) + "/tests/scripts/walkthrough.script", [&](const testing_support::ReplayStep& step) {
        step.act();
        // The step just played may have ended the game, and then there is no scene to look at.
        if (!p.scene() || p.quit()) return;
        looked += static_cast<int>(engine::ReadingOrder(*p.scene()).size());
        for (const std::string& where : Unnamed(*p.scene()))
          unnamed.emplace(where, "walkthrough.script:" + std::to_string(step.line));
      });
  ASSERT_EQ(error, "");
  // Guards against an empty pass: if the replay did next to nothing, the list of unnamed controls
  // would be empty as well.
  EXPECT_GT(looked, 1000);
  for (const auto& [where, when] : unnamed)
    ADD_FAILURE() << when << ": " << where << " has no name: give it a text or a 'label:'";
  std::filesystem::remove(prefs);
}

TEST(Runner, ControlsPrintsNamesInReadingOrderAndKeyPlays) {
  engine::ClassRegistry::Instance().Add(Probe::Info());
  // The call record is static and shared by the tests in this program, so earlier entries must go
  // before the taps are read back.
  Probe::calls.clear();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("escape-runner-keys-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "scenes");
  // The stream is a temporary, so the file is closed and complete at the end of this statement,
  // before the runner reads it. /lower is written first on purpose, to show that the order printed
  // follows the screen and not the file.
  std::ofstream(dir / "scenes" / "T.yaml") << R"(
scene: T
root:
  controllers: [{ class: Probe }]
  children:
    - { name: lower, pos: [0, -200], size: [200, 100], label: "Magnifier", tap: [Probe.B] }
    - name: upper
      pos: [0, 200]
      size: [200, 100]
      tap: [Probe.A]
      children: [{ name: t, size: [200, 100], draw: { shape: text, text: "Start" } }]
)";
  engine::Settings settings;
  settings.Set("content", dir.string());
  std::ostringstream out;
  engine::ScriptRunner runner(settings, (dir / "prefs.txt").string(), out);
  // Six good commands and a bad one: "up" is no key the runner knows, so the seventh line produces
  // the usage error and the return value 2.
  std::istringstream script("scene T\ncontrols\nkey shift+tab\nkey enter\nkey tab\nkey space\nkey up\n");
  EXPECT_EQ(runner.Run(script), 2);
  EXPECT_EQ(out.str(),
            "scene: T\ncontrol: /upper \"Start\"\ncontrol: /lower \"Magnifier\"\n"
            "script:7: error: usage: key tab|shift+tab|enter|space|escape|h\n");
  std::vector<std::string> taps;
  // The probe records other calls too, so the two tap handlers are picked out.
  for (const std::string& c : Probe::calls)
    if (c == "A" || c == "B") taps.push_back(c);
  EXPECT_EQ(taps, (std::vector<std::string>{"B", "A"})) << "Shift+Tab from nothing is the last control; Tab goes round";
  std::filesystem::remove_all(dir);
}

engine::Settings Shipped() {
  engine::Settings s = engine::Settings::Load(std::string(ESCAPE_CONTENT_DIR) + "/settings.yaml");
  s.Set("content", ESCAPE_CONTENT_DIR);
  s.Set("preload", "false");
  return s;
}

// The tap walkthrough played again by keys alone: for each tap, the Tabs
// (or Shift+Tabs, whichever are fewer) that reach the control it taps,
// then Enter.
TEST(Keyboard, TheWholeWalkthroughPlaysByKeysAlone) {
  // The script runner works on the process-wide registry. The game's classes have to be in it
  // before a scene loads, and their static counters must be back at their start values, or an
  // earlier test's progress would carry over.
  engine::ClassRegistry::Instance().Add(ControllerClasses());
  engine::ClassRegistry::Instance().ResetAllVars();
  const std::string prefs =
      (std::filesystem::temp_directory_path() / ("escape-keys-" + std::to_string(::getpid()) + ".prefs")).string();
  std::filesystem::remove(prefs);
  std::ostringstream out;
  engine::ScriptRunner runner(Shipped(), prefs, out);
  std::ifstream walkthrough(std::string(ESCAPE_SOURCE_DIR) + "/tests/scripts/walkthrough.script");
  ASSERT_TRUE(walkthrough);
  std::string keys;  // the script played, for a failure's message
  int number = 0, steps = 0, presses = 0, most = 0;
  // Records the line before playing it, so the one that fails is in the record as well. Lines are
  // numbered as played, apart from the walkthrough's own count in 'source', since one tap there
  // turns into several key lines here.
  auto run = [&](const std::string& line) {
    keys += line + "\n";
    return runner.RunLine(line, ++number);
  };
  std::string line;
  int source = 0;
  while (std::getline(walkthrough, line)) {
    ++source;
    std::istringstream words(line);
    std::string verb, what;
    words >> verb >> what;
    const std::string where = "walkthrough.script:" + std::to_string(source) + ": " + line;
    // Other commands go through unchanged. A verb that taps and is not handled here would pass
    // this point too, which is what the check over the recorded lines at the end is for.
    if (verb != "press" && verb != "tapxy") {
      ASSERT_EQ(run(line), 0) << where << "\n" << out.str();
      continue;
    }
    ASSERT_NE(runner.engine(), nullptr) << where;
    engine::Scene& s = *runner.engine()->scene();
    const engine::Node* target = nullptr;
    // The argument reads Class.Handler; it is split at the first dot and gives the control a
    // finger could reach that calls that handler.
    if (verb == "press") {
      const auto dot = what.find('.');
      target = s.Reachable(what.substr(0, dot), what.substr(dot + 1));
    } else {
      // The position is in screen units, while the hit test works in canvas units.
      float y = 0;
      words >> y;
      target = s.HitTest(engine::ScreenToCanvas({std::stof(what), y}));
    }
    ASSERT_NE(target, nullptr) << where;
    // Taken again for each step, because the last tap may have hidden, moved or uncovered
    // controls.
    const std::vector<engine::Node*> order = engine::ReadingOrder(s);
    const auto n = static_cast<int>(order.size());
    const int to = static_cast<int>(std::find(order.begin(), order.end(), target) - order.begin());
    ASSERT_LT(to, n) << where << ": " << target->Path() << " is not in the Tab order";
    const engine::Node* now = runner.engine()->focus().Current(s);
    const int from = now ? static_cast<int>(std::find(order.begin(), order.end(), now) - order.begin()) : -1;
    // With nothing focused the first Tab lands on index 0, hence to + 1. Otherwise the distance
    // wraps round the end: with n = 10, from 8 to 1 takes (1 - 8 + 10) % 10 = 3 Tabs, against 7
    // the other way.
    const int forward = from < 0 ? to + 1 : (to - from + n) % n;
    // Shift+Tab from nothing starts at the last control, so the last of ten is one press away and
    // the first is ten.
    const int backward = from < 0 ? n - to : (from - to + n) % n;
    // A tie goes to Tab. If the target already has the focus both distances are 0 and Enter alone
    // is pressed.
    for (int i = 0; i < std::min(forward, backward); ++i) ASSERT_EQ(run(forward <= backward ? "key tab" : "key shift+tab"), 0);
    // Checks that the computed route really ended on the control, so a wrong order shows here and
    // not as a puzzling failure some steps later.
    ASSERT_EQ(runner.engine()->focus().Current(s), target) << where;
    ASSERT_EQ(run("key enter"), 0) << where << "\n" << out.str();
    // The extra one is Enter.
    const int pressed = std::min(forward, backward) + 1;
    ++steps;
    presses += pressed;
    most = std::max(most, pressed);
  }
  // Shows that the walkthrough was really played, and keeps the average below from dividing by
  // zero.
  ASSERT_GT(steps, 300);
  EXPECT_NE(out.str().find("scene: Ending"), std::string::npos) << "the ending was reached";
  std::istringstream played(keys);
  // Goes through what was really sent to the runner: no line may start with "press " or "tap",
  // which also catches "tapxy".
  for (std::string l; std::getline(played, l);)
    EXPECT_TRUE(l.rfind("press ", 0) != 0 && l.rfind("tap", 0) != 0) << "not a key: " << l;
  std::ostringstream figures;
  figures << steps << " steps, " << presses << " keys: " << static_cast<double>(presses) / steps << " a step on average, "
          << most << " at most";
  std::cout << "keyboard walkthrough: " << figures.str() << "\n";
  // Puts the figures into GoogleTest's report file, next to the copy printed for whoever watches
  // the run.
  RecordProperty("keys_per_step", figures.str());
  std::filesystem::remove(prefs);
}

}  // namespace
