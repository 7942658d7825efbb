// Every scene field of every controller class in the shipped scenes is
// bound, or its class says why a scene may leave it out. A class with several
// objects in a scene (one for each place or control) binds a field on the
// objects whose handlers use it: the field counts as bound when one of them
// binds it. The scenes and the fields come from the content folder and the
// class tables themselves.

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "platform/core/Binder.h"
#include "platform/core/Tree.h"
#include "tests/support/TestSupport.h"

using testing_support::TestGame;

namespace {

namespace fs = std::filesystem;

// The files of content/scenes that are scenes (not parts included by one).
std::vector<std::string> ShippedScenes() {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(fs::path(ESCAPE_CONTENT_DIR) / "scenes")) {
    if (e.path().extension() != ".yaml") continue;
    engine::ParsedTree t = engine::ParseYamlFile(e.path().string());
    if (t.root && t.root->IsMap() && t.root->Find("scene")) names.push_back(e.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ShippedScenes, EveryControllerFieldIsBoundOrOptionalWithAReason) {
  std::vector<std::string> scenes = ShippedScenes();
  ASSERT_GE(scenes.size(), 3u);
  for (const std::string& name : scenes) {
    TestGame game;
    game.LoadShipped(name);
    ASSERT_NE(game.engine->scene(), nullptr) << name;
    std::map<const ClassInfo*, std::vector<const engine::ControllerHost*>> objects;
    for (auto& host : game.engine->scene()->hosts) objects[host->info].push_back(host.get());
    for (auto& [info, hosts] : objects) {
      for (const FieldInfo& f : info->fields) {
        if (f.kind == FieldKind::Clips || !f.optional.empty()) continue;
        bool bound = false;
        for (const engine::ControllerHost* host : hosts) {
          void* addr = f.address(*host->controller);
          bound = bound || (f.kind == FieldKind::Object
                                ? engine::Binder::NodeOf(*static_cast<SceneObject*>(addr)) != nullptr
                                : engine::Binder::NodeOf(*static_cast<UiRect*>(addr)) != nullptr);
        }
        EXPECT_TRUE(bound) << name << ": no " << info->name << " binds " << f.name
                           << ", and the class does not mark it optional";
      }
    }
  }
}

}  // namespace
