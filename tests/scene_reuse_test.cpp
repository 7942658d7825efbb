// Two shortcuts that must not show: a frame in which only animations moved
// places just what moved, and a scene loaded again sets back the objects of
// its last instance instead of making them anew. Each is compared with the
// long way, field by field.

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Scripts/Controllers.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/SceneLoader.h"
#include "tests/support/Probe.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string Placement(const engine::Scene& s) {
  std::ostringstream out;
  for (const engine::Placed& p : s.Shown()) {
    const engine::Affine& m = p.node->world;
    out << p.node->Path() << " by " << p.clipBy << " clip " << p.clip.left << " " << p.clip.bottom << " "
        << p.clip.right << " " << p.clip.top << " world " << m.a << " " << m.b << " " << m.c << " " << m.d << " "
        << m.e << " " << m.f << " alpha " << p.node->worldAlpha << "\n";
  }
  for (const engine::Node* n : s.Playing()) out << "playing " << n->Path() << "\n";
  return out.str();
}

// Moving, turning, scaling and fading parents under masks, one animation
// moving another object, one that stops and one of events only.
const char* kMovingScene = R"(
scene: T
root:
  controllers: [{ class: Probe }]
  children:
    - name: window
      size: [400, 300]
      mask: true
      anim:
        length: 1
        loop: true
        tracks:
          - { prop: rotation, keys: [[0, 0], [1, 360]] }
          - { target: /window/arm/hand, prop: alpha, keys: [[0, 1], [1, 0.2]] }
      children:
        - name: arm
          pos: [50, 0]
          size: [200, 100]
          mask: true
          anim: { length: 0.4, tracks: [ { prop: x, keys: [[0, 50], [0.4, 150, inout]] }, { prop: scale, keys: [[0, 1], [0.4, 2]] } ] }
          children:
            - name: hand
              pos: [90, 0]
              size: [60, 60]
              children:
                - { name: finger, pos: [30, 10], size: [20, 5], tap: [Probe.A] }
            - { name: hidden, active: false, size: [5, 5] }
        - name: still
          pos: [-100, 0]
          size: [10, 10]
    - name: ticker
      anim: { length: 0.5, loop: true, events: [ { at: 0.25, do: [Probe.A] } ] }
)";

struct SceneReuse : ::testing::Test {
  void SetUp() override {
    engine::ClassRegistry::Instance().Add(Probe::Info());
    engine::ClassRegistry::Instance().Add(ControllerClasses());
  }
};

TEST_F(SceneReuse, WhatOnlyMovedIsPlacedAsAWholeWalkPlacesIt) {
  testing_support::TestGame game;
  game.Load(kMovingScene);
  const engine::Scene& s = *game.engine->scene();
  game.Frames(1);  // the walk after the load, then the first poses
  for (int frame = 1; frame < 45; ++frame) {
    const std::uint64_t walks = s.walks();
    game.Frames(1);
    EXPECT_EQ(s.walks(), walks + 1) << "frame " << frame;  // every frame here moves something
    const std::string moved = Placement(s);
    s.Changed();
    EXPECT_EQ(Placement(s), moved) << "frame " << frame;
  }
  // The arm stopped at 0.4 s and left the playing list; the window and the ticker loop on.
  EXPECT_EQ(s.Playing().size(), 2u);
}

// Everything an object is, as text: its values, what its taps and events
// do, whom they name, its animation's state, where it was placed.
std::string Everything(const engine::Scene& s) {
  std::ostringstream out;
  auto colour = [&](const engine::Color& c) { out << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << " "; };
  auto actions = [&](const std::vector<engine::Action>& list) {
    for (const engine::Action& a : list) {
      out << " [" << int(a.kind) << " " << (a.target ? a.target->Label() : "-") << " "
          << (a.handler ? a.handler->name : "-") << " " << (a.node ? a.node->Path() : "-") << " "
          << (a.sounds ? "sounds" : "-") << " " << a.clip << "]";
    }
  };
  s.ForEach([&](const engine::Node& n) {
    const engine::Drawable& d = n.drawable;
    const engine::NodeExtra& x = *n.extra;
    out << n.Path() << " " << n.name << " " << (n.parent ? n.parent->Path() : "-") << " " << n.active << " "
        << n.position.x << " " << n.position.y << " " << n.position.z << " " << n.size.x << " " << n.size.y << " "
        << n.pivot.x << " " << n.pivot.y << " " << n.hasSize << " " << n.scaleX << " " << n.scaleY << " " << n.alpha
        << " " << n.rotation << " " << int(d.shape) << " ";
    colour(d.fill);
    colour(d.stroke);
    out << d.strokeWidth << " " << d.radius << " " << x.points.size() << " " << x.text << "|" << x.fontSize << " ";
    colour(x.textColor);
    out << int(x.align) << int(x.valign) << x.wrap << x.bold << " " << x.image << " " << n.mask << n.cover
        << n.screenCover << n.isControl << n.back << n.menu << " " << x.label << " "
        << (x.shownIfVar ? x.shownIfVar->name : "-") << "=" << x.shownIfValue << " "
        << (x.shownWhileVar ? x.shownWhileVar->name : "-") << "=" << x.shownWhileValue << " "
        << n.world.a << " " << n.world.e << " " << n.worldAlpha << " " << n.placedIn << " " << n.placedAt << " "
        << n.file << ":" << n.line << " children " << n.children.size() << " tap";
    actions(x.tap);
    out << " controllers";
    for (const engine::ControllerHost* h : x.controllers) out << " " << h->Label() << "#" << h->order;
    if (const engine::Animation* a = n.animation.get()) {
      out << " anim " << a->length << a->loop << " " << a->time << a->fresh << a->finished << a->generation;
      for (const engine::Track& t : a->tracks) {
        out << " track " << (t.target ? t.target->Path() : "-") << " " << int(t.prop);
        for (const engine::Key& k : t.keys) out << " " << k.time << ":" << k.value << ":" << int(k.ease);
      }
      for (const engine::AnimEvent& e : a->events) {
        out << " event " << e.time;
        actions(e.actions);
      }
    }
    out << "\n";
  });
  return out.str();
}

// What playing could have done to every object: each field that play
// changes, after the touch that play's every such write makes (the set-back
// resets only those, of the objects touched; the test below plays for real
// to show that play changes nothing else, and touches what it changes).
void Scramble(engine::Scene& s) {
  s.ForEach([](engine::Node& n) {
    n.Touch();
    n.active = !n.active;
    n.position.x += 7;
    n.position.y -= 5;
    n.position.z = 2;
    n.scaleX = 4;
    n.scaleY = 3;
    n.alpha = 0.5f;
    n.rotation = 33;
    n.extra.Edit().text = "played";
    n.world.a = 5;
    n.world.e = 99;
    n.worldAlpha = 0.25f;
    n.placedIn = 12345;
    n.placedAt = 77;
    n.extra.Edit().tap.clear();
    n.extra.Edit().controllers.clear();
    if (n.animation) {
      n.animation->time = 0.3f;
      n.animation->fresh = false;
      n.animation->finished = true;
      n.animation->generation = 9;
      for (auto& t : n.animation->tracks) t.target = nullptr;
      for (auto& e : n.animation->events) e.actions.clear();
    }
  });
}

engine::LoadOptions Options(const std::string& content) {
  engine::LoadOptions o;
  o.contentDir = content;
  o.catalogue = content + "/sounds/sounds.yaml";
  return o;
}

// The next load of `path` reuses the instance whose root is `objects`, and
// is then the scene a fresh load makes (`anew`, as Everything shows it).
void ExpectReusedAsNew(const std::string& path, const engine::LoadOptions& options, const engine::Node* objects,
                       const std::string& anew, const std::string& what) {
  engine::LoadResult again = engine::LoadSceneFile(path, options);
  ASSERT_TRUE(again.scene) << what;
  EXPECT_EQ(again.scene->root.get(), objects) << what << ": not the instance made before";
  EXPECT_EQ(Everything(*again.scene), anew) << what;
}

TEST_F(SceneReuse, AShippedSceneLoadedAgainIsTheSceneMadeAnew) {
  const std::string content = ESCAPE_CONTENT_DIR;
  for (const std::string name : {"Maine01", "Opening", "Ending"}) {
    const std::string path = content + "/scenes/" + name + ".yaml";
    engine::ForgetParsedFiles();
    engine::LoadResult first = engine::LoadSceneFile(path, Options(content));
    ASSERT_TRUE(first.scene) << name << ": " << testing::PrintToString(first.errors);
    const std::string anew = Everything(*first.scene);
    const engine::Node* objects = first.scene->root.get();
    Scramble(*first.scene);
    first.scene.reset();
    ExpectReusedAsNew(path, Options(content), objects, anew, name);
  }
}

// Played for real: every reachable control tapped, round after round, with
// time to let what it starts finish. Whatever play changes, the next
// instance shows none of it; a field play changed that the set-back does
// not reset shows here.
TEST_F(SceneReuse, AShippedScenePlayedAndLoadedAgainIsTheSceneMadeAnew) {
  const std::string content = ESCAPE_CONTENT_DIR;
  // The game's own scene: the others lead on at their first tap.
  for (const std::string name : {"Maine01"}) {
    const std::string path = content + "/scenes/" + name + ".yaml";
    engine::ForgetParsedFiles();
    testing_support::ResetRegistry();
    // Kept alive while the game plays, so that the game's instance is the one set back.
    engine::LoadResult fresh = engine::LoadSceneFile(path, Options(content));
    ASSERT_TRUE(fresh.scene) << name << ": " << testing::PrintToString(fresh.errors);
    const std::string anew = Everything(*fresh.scene);
    testing_support::TestGame game;
    game.LoadShipped(name);
    const engine::Scene* played = game.engine->scene();
    ASSERT_NE(played, nullptr);
    const engine::Node* objects = played->root.get();
    int taps = 0;
    for (int round = 0; round < 10 && game.engine->scene() == played; ++round)
      for (const engine::Node* n : played->ReachableControls()) {
        // The menu leads out of the game (to the title); the rooms do not.
        if (n->menu) continue;
        if (game.engine->scene() != played) break;
        game.Tap(n->Path());
        game.Frames(40);
        ++taps;
      }
    EXPECT_GT(taps, 60) << name;
    // Another scene ends this one, which leaves its objects for the next load.
    if (game.engine->scene() == played) game.LoadShipped("Opening");
    ExpectReusedAsNew(path, Options(content), objects, anew, name);
  }
  testing_support::ResetRegistry();
}

// A fresh folder holding the scene file scenes/T.yaml, none of it read yet.
fs::path FreshScene(const std::string& folder, const char* text) {
  const fs::path dir = fs::path(testing::TempDir()) / folder;
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes" / "T.yaml") << text;
  engine::ForgetParsedFiles();
  return dir;
}

// What play changes where no walk places it afterwards: under a hidden
// parent, or in the moment the scene ends. Only the write's own touch
// notes these objects for the set-back.
const char* kUnplacedScene = R"(
scene: T
root:
  controllers: [{ class: Probe, fields: { Target: /shut/lamp, Other: /sleeper, Rect: /shut/box } }]
  children:
    - name: mover
      anim: { length: 0.2, tracks: [ { target: /shut/ghost, prop: x, keys: [[0, 10], [0.2, 40]] } ] }
    - name: sleeper
      active: false
      children:
        - { name: dream, anim: { length: 1, events: [ { at: 0.5, do: [Probe.A] } ] } }
    - name: shut
      active: false
      children:
        - { name: lamp }
        - { name: box, size: [10, 10], pos: [1, 2] }
        - { name: ghost }
        - { name: note, size: [100, 40], draw: { shape: text, text: "{saved}" } }
)";

// Each way play changes such an object, through what play calls: an
// animation moving a hidden object, a text mark filled in, a hidden object
// hidden and moved through a controller's fields, an animation restarted
// below a show just before the scene ends. The next instance is the fresh
// one.
TEST_F(SceneReuse, WhatPlayChangedUnplacedIsSetBackToo) {
  const fs::path dir = FreshScene("scene_reuse_unplaced", kUnplacedScene);
  const std::string path = (dir / "scenes" / "T.yaml").string();
  engine::LoadOptions options;
  options.contentDir = dir.string();
  // Kept alive while the game plays, so that the game's instance is the one set back.
  engine::LoadResult fresh = engine::LoadSceneFile(path, options);
  ASSERT_TRUE(fresh.scene) << testing::PrintToString(fresh.errors);
  const std::string anew = Everything(*fresh.scene);
  engine::Settings settings;
  settings.Set("content", dir.string());
  settings.Set("preload", "false");
  testing_support::TestGame game("", settings);
  game.LoadShipped("T");
  const engine::Scene* played = game.engine->scene();
  ASSERT_NE(played, nullptr);
  const engine::Node* objects = played->root.get();
  game.Frames(20);
  auto& probe = static_cast<Probe&>(*played->FindHost("Probe")->controller);
  probe.Target.SetActive(false);
  probe.Rect.SetLocalPosition({5, 6, 0});
  probe.Other.SetActive(true);
  // No frame between: the scene ends before a walk places the sleeper.
  game.Load("scene: Other\nroot: {}\n");
  ExpectReusedAsNew(path, options, objects, anew, "played");
  fs::remove_all(dir);
}

// A controller made outside a game still touches what it changes.
TEST_F(SceneReuse, WhatAControllerChangedWithNoGameIsSetBack) {
  const fs::path dir = FreshScene("scene_reuse_no_game", kUnplacedScene);
  const std::string path = (dir / "scenes" / "T.yaml").string();
  engine::LoadOptions options;
  ASSERT_EQ(engine::Engine::Current(), nullptr);
  engine::LoadResult fresh = engine::LoadSceneFile(path, options);
  engine::LoadResult played = engine::LoadSceneFile(path, options);
  ASSERT_TRUE(fresh.scene && played.scene) << testing::PrintToString(fresh.errors);
  const std::string anew = Everything(*fresh.scene);
  const engine::Node* objects = played.scene->root.get();
  static_cast<Probe&>(*played.scene->FindHost("Probe")->controller).Target.SetActive(false);
  played.scene.reset();
  ExpectReusedAsNew(path, options, objects, anew, "changed with no game");
  fs::remove_all(dir);
}

TEST_F(SceneReuse, AnEditedFileIsReadAgainNotSetBackFromItsLastInstance) {
  const fs::path dir = fs::path(testing::TempDir()) / "scene_reuse";
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  const std::string path = (dir / "scenes" / "T.yaml").string();
  std::ofstream(path) << "scene: T\nroot:\n  children:\n    - { name: a, pos: [1, 2] }\n";
  engine::LoadOptions options;
  engine::LoadResult first = engine::LoadSceneFile(path, options);
  ASSERT_TRUE(first.scene);
  first.scene.reset();
  // Another size, so that the file is seen to change within the same second.
  std::ofstream(path) << "scene: T\nroot:\n  children:\n    - { name: a, pos: [1, 2] }\n    - { name: bb, pos: [3, 4] }\n";
  engine::LoadResult again = engine::LoadSceneFile(path, options);
  ASSERT_TRUE(again.scene) << testing::PrintToString(again.errors);
  ASSERT_NE(again.scene->Find("/bb"), nullptr);
  EXPECT_EQ(again.scene->Find("/bb")->position.x, 3);
  EXPECT_EQ(again.scene->root->children.size(), 2u);
  fs::remove_all(dir);
}


// Every object of a scene, in tree order, by address.
std::vector<const engine::Node*> Objects(const engine::Scene& s) {
  std::vector<const engine::Node*> out;
  s.ForEach([&](const engine::Node& n) { out.push_back(&n); });
  return out;
}

// A restart loads the scene again while it is still shown, so two
// instances end: the next two loads set both back, neither is made anew.
TEST_F(SceneReuse, ASceneLoadedWhileShownLeavesBothInstancesForTheNextLoads) {
  const fs::path dir = FreshScene("scene_reuse_twice", kMovingScene);
  const std::string path = (dir / "scenes" / "T.yaml").string();
  engine::LoadOptions options;
  engine::LoadResult first = engine::LoadSceneFile(path, options);
  engine::LoadResult second = engine::LoadSceneFile(path, options);  // while the first is shown
  ASSERT_TRUE(first.scene && second.scene) << testing::PrintToString(first.errors);
  const std::string anew = Everything(*first.scene);
  const std::set<std::vector<const engine::Node*>> made{Objects(*first.scene), Objects(*second.scene)};
  Scramble(*first.scene);
  Scramble(*second.scene);
  first.scene.reset();
  second.scene.reset();
  engine::LoadResult third = engine::LoadSceneFile(path, options);
  engine::LoadResult fourth = engine::LoadSceneFile(path, options);
  ASSERT_TRUE(third.scene && fourth.scene);
  EXPECT_EQ((std::set<std::vector<const engine::Node*>>{Objects(*third.scene), Objects(*fourth.scene)}), made);
  EXPECT_EQ(Everything(*third.scene), anew);
  EXPECT_EQ(Everything(*fourth.scene), anew);
  fs::remove_all(dir);
}

}  // namespace
