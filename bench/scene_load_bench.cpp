// Loading the game scene headless, up to its first frame.

#include <memory>

#include <benchmark/benchmark.h>

#include "Scripts/Controllers.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/ParsedFiles.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/Tree.h"
#include "platform/prefs/FilePrefsStore.h"
#include "platform/session/Session.h"

namespace {

enum class Start {
  Cold,       // nothing parsed yet in this process
  FromTitle,  // the title was up long enough for its background work to end
  Again,      // the game scene was loaded before (a return from the title)
};

void LoadToFirstFrame(benchmark::State& state, Start start) {
  engine::ClassRegistry::Instance().Add(ControllerClasses());
  engine::Settings settings;
  settings.Set("content", ESCAPE_CONTENT_DIR);
  settings.Set("preload", start == Start::FromTitle ? "true" : "false");
  engine::FilePrefsStore prefs;
  engine::Observer quiet;
  for (auto _ : state) {
    state.PauseTiming();
    if (start != Start::Again) engine::ForgetParsedFiles();
    auto session = std::make_unique<engine::Session>(settings, "", quiet, 0);
    engine::Engine* e = session->engine();
    if (start == Start::FromTitle) {
      if (!e->LoadScene("Opening").empty()) {
        state.SkipWithError("Opening does not load");
        break;
      }
      engine::ParsedFiles::Instance().WaitIdle();
    }
    state.ResumeTiming();
    auto errors = e->LoadScene("Maine01");
    if (!errors.empty()) {
      state.SkipWithError(errors.front().c_str());
      break;
    }
    e->Frame({}, 1.0f / 60.0f);
    benchmark::DoNotOptimize(e->scene());
    // Tearing the scene down is not part of loading it.
    state.PauseTiming();
    session.reset();
    state.ResumeTiming();
  }
}

void BM_LoadGameSceneCold(benchmark::State& state) { LoadToFirstFrame(state, Start::Cold); }
void BM_LoadGameSceneFromTitle(benchmark::State& state) { LoadToFirstFrame(state, Start::FromTitle); }
void BM_LoadGameSceneAgain(benchmark::State& state) { LoadToFirstFrame(state, Start::Again); }
// One content file into its tree, on one thread.
void BM_ParseFile(benchmark::State& state, const char* name) {
  std::string path = std::string(ESCAPE_CONTENT_DIR) + "/scenes/" + name;
  for (auto _ : state) {
    engine::ParsedTree t = engine::ParseYamlFile(path);
    if (!t.root) state.SkipWithError(t.error.c_str());
    benchmark::DoNotOptimize(t.root);
  }
}
BENCHMARK_CAPTURE(BM_ParseFile, hub, "hub.yaml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseFile, inventory, "inventory.yaml")->Unit(benchmark::kMillisecond);

BENCHMARK(BM_LoadGameSceneCold)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadGameSceneFromTitle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadGameSceneAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
