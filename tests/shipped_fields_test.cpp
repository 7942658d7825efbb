// Every scene field of every controller in the shipped scenes is bound, or
// its class says why a scene may leave it out. The scenes and the fields
// come from the content folder and the class tables themselves.

#include <filesystem>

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
    for (auto& host : game.engine->scene()->hosts) {
      for (const FieldInfo& f : host->info->fields) {
        void* addr = f.address(*host->controller);
        bool bound = f.kind == FieldKind::Object ? engine::Binder::NodeOf(*static_cast<SceneObject*>(addr)) != nullptr
                     : f.kind == FieldKind::Rect ? engine::Binder::NodeOf(*static_cast<UiRect*>(addr)) != nullptr
                                                 : true;
        EXPECT_TRUE(bound || !f.optional.empty())
            << name << ": " << host->info->name << "." << f.name << " on " << host->node->Path()
            << " is left unbound and its class does not mark it optional";
      }
    }
  }
}

}  // namespace
