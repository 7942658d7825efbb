// Loading the game scene headless, up to its first frame. The cold load and
// the load from the title are measured with and without each of the
// loader's helper threads (arguments: preload worker, parts read side by
// side); run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=N to
// pair them in one run.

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
  const bool preload = state.range(0) != 0;
  engine::ReadPartsSideBySide(state.range(1) != 0);
  engine::Settings settings;
  settings.Set("content", ESCAPE_CONTENT_DIR);
  settings.Set("preload", preload ? "true" : "false");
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
      if (preload) engine::ParsedFiles::Instance().WaitIdle();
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
  engine::ReadPartsSideBySide(true);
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

// With and without each helper thread. With the preload the load from the
// title only makes the scene: the parts do not apply.
void Schemes(benchmark::internal::Benchmark* b, bool preload) {
  b->ArgNames({"preload", "parts"})->Unit(benchmark::kMillisecond)->UseRealTime();
  if (preload) b->Args({1, 1});
  b->Args({0, 1})->Args({0, 0});
}

BENCHMARK(BM_LoadGameSceneCold)->Apply([](auto* b) { Schemes(b, false); });
BENCHMARK(BM_LoadGameSceneFromTitle)->Apply([](auto* b) { Schemes(b, true); });
BENCHMARK(BM_LoadGameSceneAgain)->ArgNames({"preload", "parts"})->Args({0, 1})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
