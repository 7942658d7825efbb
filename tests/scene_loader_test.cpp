// Scene files: every error names the file, the line and what is wrong, and a
// scene with errors is never started.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/core/ClassRegistry.h"
#include "tests/support/Probe.h"
#include "tests/support/TestSupport.h"

using testing_support::TestGame;

namespace {

struct BadScene {
  const char* what;
  const char* yaml;
  int line;
  const char* message;
};

void PrintTo(const BadScene& c, std::ostream* os) { *os << c.what; }

class SceneErrors : public ::testing::TestWithParam<BadScene> {};

TEST_P(SceneErrors, NameFileLineAndProblem) {
  engine::ClassRegistry::Instance().Add(Probe::Info());
  TestGame game;
  const BadScene& c = GetParam();
  auto errors = game.TryLoad(c.yaml, "bad.yaml");
  ASSERT_FALSE(errors.empty()) << c.what;
  std::string want = "bad.yaml:" + std::to_string(c.line) + ": error: ";
  bool found = false;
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
        BadScene{"YAML syntax", "scene: T\nroot:\n  children: [\n", 4, ""}));

TEST(SceneFiles, ErrorsInAnIncludedFileNameThatFileAndIncludeCyclesAreRefused) {
  engine::ClassRegistry::Instance().Add(Probe::Info());
  namespace fs = std::filesystem;
  fs::path dir = fs::path(::testing::TempDir()) / ("scenes-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  auto write = [&](const char* name, const char* text) { std::ofstream(dir / "scenes" / name) << text; };
  write("Main.yaml", "scene: Main\nroot:\n  children:\n    - include: part.yaml\n    - include: loop.yaml\n");
  write("part.yaml", "- name: ok\n- name: bad\n  tap: [Probe.Nope]\n  size: [1, 1]\n");
  write("loop.yaml", "- include: loop.yaml\n");
  engine::Settings s;
  s.Set("content", dir.string());
  TestGame game("", s);
  auto errors = game.engine->LoadScene("Main");
  std::string all;
  for (auto& e : errors) all += e + "\n";
  EXPECT_NE(all.find("part.yaml:3: error: unknown handler Probe.Nope"), std::string::npos) << all;
  EXPECT_NE(all.find("loop.yaml:1: error: 'loop.yaml' includes itself"), std::string::npos) << all;
  EXPECT_EQ(game.engine->scene(), nullptr);
  fs::remove_all(dir);
}

TEST(SceneFiles, ControllersAreConstructedAndBoundThenCreatedInSceneOrder) {
  engine::ClassRegistry::Instance().Add(Probe::Info());
  Probe::calls.clear();
  TestGame game;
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
  EXPECT_EQ(Probe::calls, (std::vector<std::string>{"Start", "Start"}));
  auto& p = game.Get<Probe>("/first");
  EXPECT_TRUE(p.Target.IsBound());
  EXPECT_EQ(p.Rect.localPosition(), (Vector3{5, 6, 0}));
  EXPECT_FALSE(game.Get<Probe>("/second").Target.IsBound());
}

}  // namespace
