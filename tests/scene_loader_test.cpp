// Scene files: every error names the file, the line and what is wrong, and a
// scene with errors is never started.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Instantiate.h"
#include "platform/core/SceneDescription.h"
#include "tests/support/Probe.h"
#include "tests/support/TestSupport.h"

using testing_support::TestGame;

namespace {

// One refused scene: yaml is the whole text of the scene file, and what is only the label shown
// when a case fails.
struct BadScene {
  const char* what;
  const char* yaml;
  int line;
  // A part of the expected text, not all of it. An empty string is found in any text, so such a
  // case checks the file and line alone.
  const char* message;
};

// GoogleTest finds this by argument lookup, so it has to stay in the same namespace as BadScene.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const BadScene& c, std::ostream* os) { *os << c.what; }

class SceneErrors : public ::testing::TestWithParam<BadScene> {};

TEST_P(SceneErrors, NameFileLineAndProblem) {
  // The registry is shared by the whole process and this runs again for each case, so adding the
  // same class repeatedly has to be harmless. Without Probe registered, most cases would fail with
  // an unknown class before reaching the problem they are about.
  engine::ClassRegistry::Instance().Add(Probe::Info());
  TestGame game;
  const BadScene& c = GetParam();
  auto errors = game.TryLoad(c.yaml, "bad.yaml");
  // A fatal check, because errors.front() in the message further down needs at least one element.
  ASSERT_FALSE(errors.empty()) << c.what;
  std::string want = "bad.yaml:" + std::to_string(c.line) + ": error: ";
  bool found = false;
  // rfind with position 0 can match only at the start, so it tests for a prefix. One matching
  // error is enough: a scene may report others beside it, in any order.
  for (auto& e : errors) found = found || (e.rfind(want, 0) == 0 && e.find(c.message) != std::string::npos);
  EXPECT_TRUE(found) << c.what << ": wanted '" << want << "..." << c.message << "', got '" << errors.front() << "'";
  EXPECT_EQ(game.engine->scene(), nullptr) << "a scene with errors must not start";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SceneErrors,
    ::testing::Values(
        BadScene{"unknown class", "scene: T\nroot:\n  controllers:\n    - class: Nope\n", 4, "unknown class Nope"},
        BadScene{"unknown handler",
                 "scene: T\nroot:\n  controllers: [{class: Probe}]\n  children:\n"
                 "    - {name: b, size: [10, 10], tap: [Probe.Nope]}\n",
                 5, "unknown handler Probe.Nope"},
        BadScene{"unknown field", "scene: T\nroot:\n  controllers:\n    - class: Probe\n      fields:\n        Nope: /\n",
                 6, "unknown field Probe.Nope"},
        BadScene{"path naming no object",
                 "scene: T\nroot:\n  controllers:\n    - class: Probe\n      fields: {Target: /x/y}\n", 5,
                 "no object at /x/y"},
        BadScene{"field bound to the wrong kind",
                 "scene: T\nroot:\n  controllers:\n    - class: Probe\n      fields:\n        Rect: /plain\n"
                 "  children:\n    - name: plain\n",
                 6, "needs a UI element"},
        BadScene{"clip the class plays but the list lacks",
                 "scene: T\nroot:\n  controllers:\n    - class: Probe\n      clips: [one]\n", 5, "plays clip 1"},
        BadScene{"ambiguous handler target",
                 "scene: T\nroot:\n  children:\n    - {name: a, controllers: [{class: Probe}]}\n"
                 "    - {name: b, controllers: [{class: Probe}]}\n    - {name: c, size: [5, 5], tap: [Probe.A]}\n",
                 6, "name one with Probe.A@PATH"},
        BadScene{"show of a missing object",
                 "scene: T\nroot:\n  children:\n    - name: c\n      size: [5, 5]\n      tap:\n        - show: /gone\n",
                 7, "no object at /gone"},
        BadScene{"handler on a missing object",
                 "scene: T\nroot:\n  controllers: [{class: Probe}]\n  children:\n    - name: c\n      size: [5, 5]\n"
                 "      tap:\n        - Probe.A@/gone\n",
                 8, "no object at /gone"},
        BadScene{"animation target missing",
                 "scene: T\nroot:\n  children:\n    - name: c\n      anim:\n        length: 1\n        tracks:\n"
                 "          - {target: /c/gone, prop: alpha, keys: [[0, 1]]}\n",
                 8, "no object at /c/gone (animation target)"},
        BadScene{"control without a size", "scene: T\nroot:\n  children:\n    - name: c\n      cover: true\n", 4,
                 "needs a 'size'"},
        BadScene{"unknown key", "scene: T\nroot:\n  children:\n    - name: c\n      colour: red\n", 5,
                 "unknown key 'colour'"},
        BadScene{"duplicate sibling", "scene: T\nroot:\n  children:\n    - name: c\n    - name: c\n", 5,
                 "two objects named 'c'"},
        BadScene{"bad colour",
                 "scene: T\nroot:\n  children:\n    - name: c\n      size: [1, 1]\n      draw: {shape: rect, fill: red}\n",
                 6, "expected a colour"},
        BadScene{"event outside the animation",
                 "scene: T\nroot:\n  controllers: [{class: Probe}]\n  children:\n    - name: c\n      anim:\n"
                 "        length: 1\n        events:\n          - {at: 2, do: [Probe.A]}\n",
                 9, "within the animation"},
        BadScene{"shown_if of an unknown class", "scene: T\nroot:\n  children:\n    - name: c\n      shown_if: \"Nope.X == 1\"\n",
                 5, "unknown class Nope"},
        BadScene{"shown_if of an unknown counter",
                 "scene: T\nroot:\n  children:\n    - name: c\n      shown_if: \"Probe.Nope == 1\"\n", 5,
                 "unknown counter Probe.Nope"},
        BadScene{"shown_if of a text", "scene: T\nroot:\n  children:\n    - name: c\n      shown_if: \"Probe.Text == 1\"\n",
                 5, "not a whole-number counter"},
        BadScene{"shown_if without ==", "scene: T\nroot:\n  children:\n    - name: c\n      shown_if: \"Probe.Counter = 7\"\n",
                 5, "expected \"CLASS.COUNTER == N\""},
        BadScene{"shown_if without a number",
                 "scene: T\nroot:\n  children:\n    - name: c\n      shown_if: \"Probe.Counter == seven\"\n", 5,
                 "a whole number after '=='"},
        BadScene{"yes-or-no word unknown", "scene: T\nroot:\n  children:\n    - name: c\n      active: maybe\n", 5,
                 "expected true, false, yes, no, on, off, 1 or 0"},
        BadScene{"cover word unknown", "scene: T\nroot:\n  children:\n    - name: c\n      size: [1, 1]\n      cover: all\n",
                 6, "expected screen, or true, false, yes, no, on, off, 1 or 0, got 'all'"},
        BadScene{"refused object inside a refused one",
                 "scene: T\nroot:\n  children:\n    - name: c\n    - name: c\n      children:\n        - name: x\n"
                 "        - { name: x, size: [1, 1], tap: [play: 0] }\n",
                 8, "play: 0 needs a controller with 'clips:' on /c/x or above it"},
        BadScene{"YAML syntax", "scene: T\nroot:\n  children: [\n", 4, ""}));

// Scene files take the same yes-or-no words as settings and the command line.
TEST(SceneFiles, EveryYesOrNoWordIsAccepted) {
  struct Word {
    const char* text;
    bool value;
  };
  // Only the first entry has to name Word: it fixes the element type of the list, and the bare
  // braces after it are converted to that type.
  for (Word w : {Word{"true", true}, {"yes", true}, {"on", true}, {"1", true}, {"false", false}, {"no", false},
                 {"off", false}, {"0", false}}) {
    TestGame game;
    // The same word goes into both 'active' and 'cover', which accept different sets of words:
    // 'cover' also takes 'screen'. The size is there because an object with 'cover' is refused
    // without one.
    game.Load(std::string("scene: T\nroot:\n  children:\n    - { name: c, size: [1, 1], active: ") + w.text +
              ", cover: " + w.text + " }\n");
    EXPECT_EQ(game.Node("/c").active, w.value) << w.text;
    EXPECT_EQ(game.Node("/c").cover, w.value) << w.text;
  }
}

// One description makes any number of scenes, each with objects and
// controllers of its own.
TEST(SceneFiles, ADescriptionMakesIndependentScenes) {
  engine::ClassRegistry::Instance().Add(Probe::Info());
  // The steps are taken one by one here, parse, describe, instantiate, so that a single
  // description can be instantiated twice, with nothing parsed again in between.
  engine::ParsedTree tree = engine::ParseYamlText(R"(scene: T
root:
  children:
    - name: a
      size: [10, 10]
      tap: [Probe.HideTarget]
      controllers: [{ class: Probe, fields: { Target: /b } }]
    - name: b
)");
  ASSERT_TRUE(tree.root);
  auto d = engine::DescribeScene(tree.root, "t.yaml");
  ASSERT_TRUE(d->errors.empty());
  // Both scenes are alive at the same time, so comparing their addresses below is meaningful.
  engine::LoadResult one = engine::Instantiate(*d, {}), two = engine::Instantiate(*d, {});
  ASSERT_TRUE(one.scene && two.scene);
  engine::Node* a1 = one.scene->Find("/a");
  engine::Node* a2 = two.scene->Find("/a");
  ASSERT_NE(a1, a2);
  // The size is checked fatally before element 0 is read.
  ASSERT_EQ(a1->extra->tap.size(), 1u);
  // The handler was written without a path, so it is resolved to the one Probe in the scene. Each
  // scene has to point at its own host: were the resolved target kept in the shared description, a
  // tap in one scene could reach the controller of the other.
  EXPECT_EQ(a1->extra->tap[0].target, one.scene->hosts[0].get());
  EXPECT_EQ(a2->extra->tap[0].target, two.scene->hosts[0].get());
  EXPECT_EQ(one.scene->hosts[0]->node, a1);
  EXPECT_EQ(a2->extra->controllers, std::vector<engine::ControllerHost*>{two.scene->hosts[0].get()});
  // Links between objects are made per scene as well, so /b hangs under the root of its own scene.
  EXPECT_EQ(one.scene->Find("/b")->parent, one.scene->root.get());
  // The description keeps none of what an instance is given.
  EXPECT_TRUE(d->root->children[0]->extra->tap.empty());
  // Anything left here would be carried into the next scene made from the same description.
  EXPECT_TRUE(d->root->children[0]->extra->controllers.empty());
}

TEST(SceneFiles, ErrorsInAnIncludedFileNameThatFileAndIncludeCyclesAreRefused) {
  engine::ClassRegistry::Instance().Add(Probe::Info());
  namespace fs = std::filesystem;
  // The process id keeps test processes that run at the same time out of each other's files.
  fs::path dir = fs::path(::testing::TempDir()) / ("scenes-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  // The stream is a temporary, so it is flushed and closed at the end of the statement and the
  // file is complete before the engine reads it.
  auto write = [&](const char* name, const char* text) { std::ofstream(dir / "scenes" / name) << text; };
  write("Main.yaml", "scene: Main\nroot:\n  children:\n    - include: part.yaml\n    - include: loop.yaml\n");
  write("part.yaml", "- name: ok\n- name: bad\n  tap: [Probe.Nope]\n  size: [1, 1]\n");
  // The file names itself, so following the include without a check would never end.
  write("loop.yaml", "- include: loop.yaml\n");
  engine::Settings s;
  // LoadScene("Main") looks for scenes/Main.yaml below this folder.
  s.Set("content", dir.string());
  TestGame game("", s);
  // Both problems are expected from a single load: the error in part.yaml must not keep loop.yaml
  // from being examined.
  auto errors = game.engine->LoadScene("Main");
  std::string all;
  for (auto& e : errors) all += e + "\n";
  EXPECT_NE(all.find("part.yaml:3: error: unknown handler Probe.Nope"), std::string::npos) << all;
  EXPECT_NE(all.find("loop.yaml:1: error: 'loop.yaml' includes itself"), std::string::npos) << all;
  EXPECT_EQ(game.engine->scene(), nullptr);
  // The checks after the load are EXPECT and not ASSERT, because a failed ASSERT would return
  // before the folder is removed.
  fs::remove_all(dir);
}

TEST(SceneFiles, ControllersAreConstructedAndBoundThenCreatedInSceneOrder) {
  engine::ClassRegistry::Instance().Add(Probe::Info());
  // The call list is static and still holds what earlier tests in the process recorded.
  Probe::calls.clear();
  TestGame game;
  // The first object names /second, which comes later in the file, so fields can be bound only
  // once all the objects exist.
  game.Load(R"(
scene: T
root:
  children:
    - name: first
      controllers: [{ class: Probe, fields: { Target: /second, Rect: /second } }]
    - name: second
      size: [10, 20]
      pos: [5, 6]
      controllers: [{ class: Probe }]
)");
  // The whole list is compared, so it also shows that no Update has been recorded by the time Load
  // returns.
  EXPECT_EQ(Probe::calls, (std::vector<std::string>{"Start", "Start"}));
  auto& p = game.Get<Probe>("/first");
  EXPECT_TRUE(p.Target.IsBound());
  // A 'pos' of two numbers leaves z at 0.
  EXPECT_EQ(p.Rect.localPosition(), (Vector3{5, 6, 0}));
  // A field the scene does not mention stays unbound, and that is no error.
  EXPECT_FALSE(game.Get<Probe>("/second").Target.IsBound());
}

// A picture that must match a stored counter is set from it when the scene
// starts, whatever its flag in the file; later changes are the handlers' job.
TEST(SceneFiles, ShownIfSetsTheFlagFromTheCounterOnceAtTheStart) {
  engine::ClassRegistry::Instance().Add(Probe::Info());
  // Set before Load, since the condition is evaluated while the scene starts.
  Probe::Counter = 3;
  TestGame game;
  // With the counter at 3, the first object is switched on against its flag and the second off
  // against the default. 'negative' would be switched on too if the minus sign were lost, and
  // 'plain' shows that an object without a condition keeps the flag from the file.
  game.Load(R"(
scene: T
root:
  controllers: [{ class: Probe }]
  children:
    - { name: hidden_in_file, active: false, shown_if: "Probe.Counter == 3" }
    - { name: shown_in_file, shown_if: "Probe.Counter == 4" }
    - { name: negative, active: false, shown_if: "Probe.Counter == -3" }
    - { name: plain, active: false }
)");
  auto& s = *game.engine->scene();
  EXPECT_TRUE(s.Find("/hidden_in_file")->active);
  EXPECT_FALSE(s.Find("/shown_in_file")->active);
  EXPECT_FALSE(s.Find("/negative")->active);
  EXPECT_FALSE(s.Find("/plain")->active);
  // With 4 both of the first two conditions would now give the opposite result, so evaluating them
  // again in either frame would show up below.
  Probe::Counter = 4;
  game.Frames(2);
  EXPECT_TRUE(s.Find("/hidden_in_file")->active) << "read once, at the start";
  EXPECT_FALSE(s.Find("/shown_in_file")->active);
  // The counter is static and outlives this test, so it is not left at the value used here.
  Probe::Counter = 7;
}

// A content folder of scene files written by the test.
class SceneFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ClassRegistry::Instance().Add(Probe::Info());
    Probe::calls.clear();
    // The process id separates processes, the test name separates tests within one. The name of a
    // parametrised test holds a slash, as in NameFileLineAndProblem/0, which adds a folder level;
    // create_directories makes that as well.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("scenes-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Made up front because opening an output stream does not create missing folders.
    std::filesystem::create_directories(dir_ / "scenes" / "parts");
  }
  // Runs even when an ASSERT has ended the test body early.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The name is relative to scenes/, as in "parts/dial.yaml". Writing an existing name replaces
  // its content, which the reload test relies on.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / "scenes" / name) << text; }
  // Loads scenes/Main.yaml; the errors, one a line.
  std::string Load(testing_support::TestGame& game) {
    // An empty result means the scene loaded. Tests compare it with "" so that a failure prints
    // the errors themselves.
    std::string all;
    for (auto& e : game.engine->LoadScene("Main")) all += e + "\n";
    return all;
  }
  engine::Settings Content() {
    engine::Settings s;
    s.Set("content", dir_.string());
    return s;
  }
  // The content folder itself; scene files are in scenes/ below it.
  std::filesystem::path dir_;
};

// Inside [...] and {...} a placeholder is quoted: YAML reserves the braces there.
const char* kDial = R"(name: ${name}
pos: ["${x}", 0]
size: [100, 100]
tap:
  - Probe.${handler}
  - show: /dials/${name}/lit
children:
  - { name: lit, active: false }
  - include: dial_label.yaml
    with: { text: "dial ${name}" }
)";
// The top level is a list here and a single object in kDial; an include takes either. kDial names
// this file without 'parts/', because the path is taken from the folder of the including file.
const char* kDialLabel = "- { name: label, size: [80, 30], draw: { shape: text, text: \"${text}\" } }\n";

TEST_F(SceneFolder, AnIncludeWithParametersIsOnePartInstantiatedManyTimes) {
  Write("parts/dial.yaml", kDial);
  Write("parts/dial_label.yaml", kDialLabel);
  Write("Main.yaml", R"(scene: Main
root:
  controllers: [{ class: Probe }]
  children:
    - name: dials
      children:
        - include: parts/dial.yaml
          with: { name: north, x: -240, handler: A }
        - include: parts/dial.yaml
          with: { name: south, x: 300, handler: B }
)");
  TestGame game("", Content());
  // Fatal, because the lookups that follow need a running scene.
  ASSERT_EQ(Load(game), "");
  // The placeholder is quoted in the part, yet the value it yields still has to be read as a
  // number.
  EXPECT_EQ(game.Pos("/dials/north"), (Vector3{-240, 0, 0}));
  EXPECT_EQ(game.Pos("/dials/south"), (Vector3{300, 0, 0}));
  // Parameters pass through two levels: 'name' fills "dial ${name}" in the dial, and the result,
  // "dial south", is handed on as the label's 'text'.
  EXPECT_EQ(game.Node("/dials/south/label").extra->text, "dial south");
  // Drops what starting the scene recorded, so that only the taps count.
  Probe::calls.clear();
  // Tapped in the reverse of file order, so the expected B, A can come only from each dial calling
  // its own handler.
  game.Tap("/dials/south");
  game.Tap("/dials/north");
  // Updates are recorded as frames pass, and how many is of no interest here.
  std::erase(Probe::calls, "Update");
  EXPECT_EQ(Probe::calls, (std::vector<std::string>{"B", "A"}));
  EXPECT_TRUE(game.Active("/dials/south/lit"));
  EXPECT_TRUE(game.Active("/dials/north/lit"));
}

// A second load reuses the parts it made; a changed file or parameter is seen all the same.
TEST_F(SceneFolder, LoadingAgainSeesChangedPartsAndParameters) {
  // The capital X after 'x:' is a slot that writeMain fills before the file is written; it is not
  // a scene parameter.
  const char* main = R"(scene: Main
root:
  controllers: [{ class: Probe }]
  children:
    - name: dials
      children:
        - include: parts/dial.yaml
          with: { name: north, x: X, handler: A }
)";
  auto writeMain = [&](const std::string& x) {
    std::string text = main;
    // Searching for "X," finds the slot and replacing one character keeps the comma, so "x: X,
    // handler: A" becomes "x: -240, handler: A".
    text.replace(text.find("X,"), 1, x);
    Write("Main.yaml", text);
  };
  Write("parts/dial.yaml", kDial);
  Write("parts/dial_label.yaml", kDialLabel);
  writeMain("-240");
  TestGame game("", Content());
  ASSERT_EQ(Load(game), "");
  // Loaded again with nothing changed, so that parts kept from the first load are used while they
  // still hold.
  ASSERT_EQ(Load(game), "");
  EXPECT_EQ(game.Pos("/dials/north"), (Vector3{-240, 0, 0}));
  EXPECT_EQ(game.Node("/dials/north/label").extra->text, "dial north");
  // Only the innermost file changes. Main.yaml and dial.yaml stay as they were, so a kept dial
  // must not be reused on the strength of its own text alone.
  Write("parts/dial_label.yaml", "- { name: label, size: [80, 30], draw: { shape: text, text: \"[${text}]\" } }\n");
  ASSERT_EQ(Load(game), "");
  EXPECT_EQ(game.Node("/dials/north/label").extra->text, "[dial north]");
  // The opposite case: the part files stay the same and only a parameter passed to them changes.
  writeMain("12");
  ASSERT_EQ(Load(game), "");
  EXPECT_EQ(game.Pos("/dials/north"), (Vector3{12, 0, 0}));
  // The label must still come from the rewritten file, not from the version kept by the first
  // loads.
  EXPECT_EQ(game.Node("/dials/north/label").extra->text, "[dial north]");
}

TEST_F(SceneFolder, AWholeScalarParameterKeepsItsValueAsWritten) {
  // Each placeholder is the entire value of its key, so a whole list can take its place. Inside a
  // longer text a list would be refused.
  Write("parts/box.yaml", "name: box\npos: ${where}\nsize: [10, 10]\ntap: ${actions}\n");
  Write("Main.yaml", R"(scene: Main
root:
  controllers: [{ class: Probe }]
  children:
    - include: parts/box.yaml
      with: { where: [3, 4, 5], actions: [Probe.A, Probe.B] }
)");
  TestGame game("", Content());
  ASSERT_EQ(Load(game), "");
  EXPECT_EQ(game.Pos("/box"), (Vector3{3, 4, 5}));
  Probe::calls.clear();
  game.Tap("/box");
  std::erase(Probe::calls, "Update");
  // Both handlers of the substituted list run, in the order written.
  EXPECT_EQ(Probe::calls, (std::vector<std::string>{"A", "B"}));
}

TEST_F(SceneFolder, AnIncludePassedAsAParameterIsFoundFromTheFileThatWroteIt) {
  // frame.yaml is in parts/ while picture.yaml is one level up. The include is written in
  // Main.yaml and so has to be looked up from there; taken from frame.yaml it would point to
  // parts/picture.yaml, which is never written.
  Write("parts/frame.yaml", "name: frame\nchildren: [\"${inside}\"]\n");
  Write("picture.yaml", "name: picture\nsize: [5, 5]\n");
  Write("Main.yaml", R"(scene: Main
root:
  children:
    - include: parts/frame.yaml
      with:
        inside: { include: picture.yaml }
)");
  TestGame game("", Content());
  ASSERT_EQ(Load(game), "");
  EXPECT_TRUE(game.Node("/frame/picture").hasSize);
}

// One part that cannot be used, together with the include that pulls it in.
struct BadPart {
  const char* what;
  const char* main;  // the children of Main's root
  const char* part;  // parts/p.yaml
  // File and line joined, such as "p.yaml:2". The file may be the part, the nested part or
  // Main.yaml, depending on who is to blame.
  const char* where;
  const char* message;
};

void PrintTo(const BadPart& c, std::ostream* os) { *os << c.what; }

// The folder comes from the fixture and the parameter from WithParamInterface. TestWithParam would
// bring in a second ::testing::Test base.
class PartErrors : public SceneFolder, public ::testing::WithParamInterface<BadPart> {};

TEST_P(PartErrors, NameFileLineAndProblem) {
  const BadPart& c = GetParam();
  Write("parts/p.yaml", c.part);
  // Written for all cases but used only by the one about nested includes; a file nobody includes
  // causes no errors.
  Write("parts/inner.yaml", "name: inner\ndraw: { shape: text, text: \"${label}\" }\nsize: [1, 1]\n");
  Write("Main.yaml", std::string("scene: Main\nroot:\n  controllers: [{ class: Probe }]\n"
                                 "  children:\n") + c.main);
  TestGame game("", Content());
  std::string all = Load(game);
  bool found = false;
  // Split back into single errors, so that the place and the message have to occur in the same
  // one.
  std::istringstream lines(all);
  for (std::string l; std::getline(lines, l);)
    found = found || (l.find(std::string(c.where) + ": error: ") != std::string::npos && l.find(c.message) != std::string::npos);
  EXPECT_TRUE(found) << c.what << ":\n" << all;
  EXPECT_EQ(game.engine->scene(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PartErrors,
    ::testing::Values(
        BadPart{"missing parameter", "    - { include: parts/p.yaml, with: { a: 1 } }\n",
                "name: x${a}\npos: [\"${b}\", 0]\n", "p.yaml:2", "parameter 'b' is not given"},
        BadPart{"placeholder without any 'with'", "    - include: parts/p.yaml\n", "name: ${a}\n", "p.yaml:1",
                "parameter 'a' is not given"},
        BadPart{"unknown parameter", "    - include: parts/p.yaml\n      with: { a: 1, typo: 2 }\n", "name: x${a}\n",
                "Main.yaml:6", "unknown parameter 'typo'"},
        BadPart{"a list spliced into a text", "    - { include: parts/p.yaml, with: { a: [1, 2] } }\n",
                "name: x${a}\n", "p.yaml:1", "it can stand only alone"},
        BadPart{"a nested include sees only what it is passed",
                "    - { include: parts/p.yaml, with: { label: hi } }\n",
                "name: outer${label}\nchildren:\n  - include: inner.yaml\n", "inner.yaml:2", "parameter 'label' is not given"},
        BadPart{"a substituted value is checked like any other",
                "    - { include: parts/p.yaml, with: { x: wide } }\n", "name: p\npos: [\"${x}\", 0]\n", "p.yaml:2",
                "expected a position"},
        BadPart{"unknown key in an include entry",
                "    - { include: parts/p.yaml, params: { a: 1 } }\n", "name: p\n", "Main.yaml:5",
                "an include entry holds only"},
        BadPart{"play out of the nearest clip list", "    - include: parts/p.yaml\n",
                "name: p\nsize: [9, 9]\ncontrollers: [{ class: Probe, clips: [a, b] }]\ntap: [{ play: 2 }]\n", "p.yaml:4", "holds 2 clip(s)"},
        BadPart{"play with no clip list above", "    - include: parts/p.yaml\n",
                "name: p\nanim:\n  length: 1\n  events: [{ at: 0, do: [{ play: 0 }] }]\n", "p.yaml:4",
                "needs a controller with 'clips:'"},
        BadPart{"play of a negative clip", "    - include: parts/p.yaml\n",
                "name: p\nsize: [9, 9]\ntap: [{ play: -1 }]\n", "p.yaml:3", "cannot be negative"},
        BadPart{"back on an object that is no control", "    - include: parts/p.yaml\n", "name: p\nback: true\n",
                "p.yaml:1", "'back' marks a control"}));

TEST_F(SceneFolder, PlayUsesTheNearestClipListOnTheObjectOrAbove) {
  // Two objects carry a Probe, so the lid's handler needs '@/box' to say which one is meant. Its
  // clip 2 exists only in the box's list of three; the root's list ends at 1.
  Write("Main.yaml", R"(scene: Main
root:
  controllers: [{ class: Probe, clips: [a, b] }]
  children:
    - name: box
      controllers: [{ class: Probe, clips: [c, d, e] }]
      children:
        - { name: lid, size: [10, 10], tap: [{ play: 2 }, Probe.A@/box], back: true }
    - name: plain
      pos: [100, 100]
      size: [10, 10]
      tap: [{ play: 1 }]
      anim: { length: 0.5, events: [{ at: 0.1, do: [{ play: 0 }] }] }
)");
  TestGame game("", Content());
  ASSERT_EQ(Load(game), "");
  // Enough frames for the event at 0.1 to fire before the taps, which puts the root's clip 0 first
  // in the list of sounds.
  game.Frames(10);
  game.Tap("/box/lid");
  game.Tap("/plain");
  // The lid takes its clip from the box and not from the root, while 'plain', with no list of its
  // own, goes up to the root for both its event and its tap.
  EXPECT_EQ(game.seen.sounds, (std::vector<std::string>{"Probe@/ clip 0", "Probe@/box clip 2", "Probe@/ clip 1"}));
  // Looked up rather than compared as a whole, since the list was not cleared and holds other
  // calls too.
  EXPECT_NE(std::find(Probe::calls.begin(), Probe::calls.end(), "A"), Probe::calls.end());
  EXPECT_TRUE(game.Node("/box/lid").back);
  EXPECT_FALSE(game.Node("/plain").back);
}

}  // namespace
