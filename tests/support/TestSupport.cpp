/*
 * Builds a self-contained game for a test and gives the test handles to drive and inspect it.
 * Constructing a TestGame registers the controller classes and opens a session; a scene is then
 * loaded, and input goes in as frames of a sixtieth of a second. Lookups by path turn a missing
 * object into a test failure. The class registry is shared by the whole process, so class-level
 * variables outlive a game until ResetRegistry runs.
 */
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Scripts/Controllers.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/SceneLoader.h"

namespace testing_support {

namespace {

engine::Settings ShippedSettings() {
  engine::Settings s;
  try {
    s = engine::Settings::Load(std::string(ESCAPE_CONTENT_DIR) + "/settings.yaml");
  } catch (const std::exception&) {
  }
  // Set after loading, so these two values win over the file's; when loading throws, they go on
  // top of default settings.
  s.Set("content", ESCAPE_CONTENT_DIR);
  // Each test loads what it needs; no background parsing of other scenes.
  s.Set("preload", "false");
  return s;
}

}  // namespace

TestGame::TestGame(std::string prefsPath) : TestGame(std::move(prefsPath), ShippedSettings()) {}

namespace {
// The classes are known before the session's engine is made.
engine::Settings WithClasses(engine::Settings settings) {
  engine::ClassRegistry::Instance().Add(ControllerClasses());
  return settings;
}
}  // namespace

// Members are initialised in declaration order: seen and session must stay declared ahead of prefs
// and engine, which come from the session.
TestGame::TestGame(std::string prefsPath, engine::Settings settings)
    : session(WithClasses(std::move(settings)), std::move(prefsPath), seen, 0),
      prefs(session.store()),
      engine(session.engine()) {
  // What opening the store said, also in the game's log where the tests look.
  if (!session.opened().empty()) engine->Log(session.opened());
}

void TestGame::Load(const std::string& yaml) {
  auto errors = TryLoad(yaml);
  for (auto& e : errors) ADD_FAILURE() << e;
}

std::vector<std::string> TestGame::TryLoad(const std::string& yaml, const std::string& file) {
  return engine->LoadSceneText(yaml, file);
}

void TestGame::LoadShipped(const std::string& name) {
  auto errors = engine->LoadScene(name);
  for (auto& e : errors) ADD_FAILURE() << e;
}

engine::Node& TestGame::Node(const std::string& path) {
  engine::Node* n = engine->scene() ? engine->scene()->Find(path) : nullptr;
  if (!n) {
    ADD_FAILURE() << "no object at " << path;
    // The failure does not stop the test, so the caller still needs a node. This one is shared:
    // changes made to it last into later failed lookups.
    static engine::Node missing;
    return missing;
  }
  return *n;
}

Controller& TestGame::Host(const std::string& cls, const std::string& path) {
  engine::Scene* s = engine->scene();
  engine::ControllerHost* h = nullptr;
  // A path without an object gives null here and so the exception below, not a search of the whole
  // scene.
  if (s) h = path.empty() ? s->FindHost(cls) : (s->Find(path) ? s->FindHost(cls, s->Find(path)) : nullptr);
  if (!h) throw std::runtime_error("no " + cls + (path.empty() ? "" : " on " + path) + " in the scene");
  return *h->controller;
}

void TestGame::Frames(int n) {
  for (int i = 0; i < n; ++i) engine->Frame({}, 1.0f / 60.0f);
}

void TestGame::Tap(const std::string& path) {
  engine::FrameInput in;
  in.taps.push_back(engine::CanvasToScreen(engine->scene()->WorldRect(Node(path)).Center()));
  engine->Frame(in, 1.0f / 60.0f);
}

std::vector<std::string> TestGame::TakeLogs() {
  // With 5 lines logged and 3 taken, this returns the last 2. It relies on seen.logs never
  // shrinking.
  std::vector<std::string> out(seen.logs.begin() + static_cast<long>(logsTaken_), seen.logs.end());
  logsTaken_ = seen.logs.size();
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void ResetRegistry() {
  engine::ClassRegistry::Instance().Add(ControllerClasses());
  engine::ClassRegistry::Instance().ResetAllVars();
}

std::string ObjectWithFields(const FieldObjects& o) {
  std::ostringstream children, fields, rect;
  // Closes the entry begun with the child's name; by default it adds position [7, 7] and size
  // [100, 100].
  rect << ", pos: [" << o.rectAt << ", " << o.rectAt << "], size: [" << o.rectSize << ", " << o.rectSize << "] }\n";
  for (const auto& n : o.objects) {
    children << "        - { name: " << n << o.objectKeys << " }\n";
    fields << "            " << n << ": /" << o.name << "/" << n << "\n";
  }
  for (const auto& n : o.rects) {
    children << "        - { name: " << n << rect.str();
    fields << "            " << n << ": /" << o.name << "/" << n << "\n";
  }
  return "    - name: " + o.name + "\n      children:\n" + children.str() + o.moreChildren +
         "      controllers:\n        - class: " + o.cls + "\n          fields:\n" + fields.str() +
         (o.clips.empty() ? "" : "          clips: " + o.clips + "\n");
}

}  // namespace testing_support
