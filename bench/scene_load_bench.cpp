// Loading the game scene headless, up to its first frame.

#include <chrono>
#include <memory>
#include <thread>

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
    settings.Set("preload", "false");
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

// As in play: the title screen is up for a moment (its files are parsed,
// and the others are parsed in the background meanwhile), then Start.
void BM_LoadGameSceneFromTitle(benchmark::State& state) {
  engine::ClassRegistry::Instance().Add(ControllerClasses());
  engine::Settings settings;
  settings.Set("content", ESCAPE_CONTENT_DIR);
  engine::FilePrefsStore prefs;
  engine::Observer quiet;
  for (auto _ : state) {
    state.PauseTiming();
    engine::ForgetParsedFiles();
    auto e = std::make_unique<engine::Engine>(settings, prefs, quiet);
    if (!e->LoadScene("Opening").empty()) {
      state.SkipWithError("Opening does not load");
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    state.ResumeTiming();
    auto errors = e->LoadScene("Maine01");
    if (!errors.empty()) {
      state.SkipWithError(errors.front().c_str());
      break;
    }
    e->Frame({}, 1.0f / 60.0f);
    benchmark::DoNotOptimize(e->scene());
  }
}
BENCHMARK(BM_LoadGameSceneFromTitle)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_LoadGameSceneWarm(benchmark::State& state) { LoadToFirstFrame(state, false); }
BENCHMARK(BM_LoadGameSceneCold)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadGameSceneWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
