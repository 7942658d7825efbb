// Loading the game scene headless, up to its first frame.

#include <benchmark/benchmark.h>

#include "Scripts/Controllers.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/prefs/FilePrefsStore.h"

namespace {

void BM_LoadGameSceneToFirstFrame(benchmark::State& state) {
  engine::ClassRegistry::Instance().Add(ControllerClasses());
  engine::Settings settings;
  settings.Set("content", ESCAPE_CONTENT_DIR);
  engine::FilePrefsStore prefs;
  engine::Observer quiet;
  for (auto _ : state) {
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
BENCHMARK(BM_LoadGameSceneToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
