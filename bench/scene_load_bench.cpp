// Loading the game scene headless, up to its first frame.

#include <benchmark/benchmark.h>

#include "Scripts/Controllers.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneLoader.h"
#include "platform/prefs/FilePrefsStore.h"

namespace {

// `cold`: as at the first start of the game scene in a process, files
// parsed; otherwise as after a return from the title, files already parsed.
void LoadToFirstFrame(benchmark::State& state, bool cold) {
  engine::ClassRegistry::Instance().Add(ControllerClasses());
  engine::Settings settings;
  settings.Set("content", ESCAPE_CONTENT_DIR);
  engine::FilePrefsStore prefs;
  engine::Observer quiet;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      engine::ForgetParsedFiles();
      state.ResumeTiming();
    }
    engine::Engine e(settings, prefs, quiet);
    auto errors = e.LoadScene("Maine01");
    if (!errors.empty()) {
      state.SkipWithError(errors.front().c_str());
      break;
    }
    e.Frame({}, 1.0f / 60.0f);
    benchmark::DoNotOptimize(e.scene());
  }
}
void BM_LoadGameSceneCold(benchmark::State& state) { LoadToFirstFrame(state, true); }
void BM_LoadGameSceneWarm(benchmark::State& state) { LoadToFirstFrame(state, false); }
BENCHMARK(BM_LoadGameSceneCold)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadGameSceneWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
