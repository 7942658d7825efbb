// Frame times with the present counted: the walkthrough
// (tests/scripts/walkthrough.script) played in a real 576x1024 window, each
// frame timed in three parts — the engine's frame, the drawing (the scene,
// the test ads, the renderer's queue flushed) and the present — against the
// floor of bench/bare_window's loop (clear, one rectangle, present) on the
// same renderer: the one SDL picks, and the software renderer. Figures in
// milliseconds, p50 and p99, overall and per view (the room of the control
// last pressed), and over the frames drawn: as in the game, a frame whose
// picture did not change is neither drawn nor presented again. Vsync is
// off for both: Xvfb would pace them to 60 Hz. Target: the game's p99 at
// most 2x the bare loop's, and under 4 ms.
//
// A second floor, the same loop over a picture as large as the window, is
// what any frame that paints the whole window costs on the renderer, however
// it was made.
//
// For the frames drawn, what they ask of the renderer is counted too, p50
// and p99: calls, the runs of calls with one state (a change of blend mode,
// picture or clip between them costs a driver dearly), rectangles,
// triangles, and the pixels filled opaque and blended (the rasteriser's
// cost grows with each).
//
// The game runs in a child (this program again, with --child), so that each
// renderer starts from a fresh SDL. Needs Xvfb, or a DISPLAY to use.

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Scripts/Controllers.h"
#include "bench/Xvfb.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Settings.h"
#include "platform/headless/ScriptRunner.h"
#include "platform/sdl/AdsOverlay.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/View.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 576, kH = 1024;
constexpr int kBareFrames = 2000;
std::string g_self;

// The view a frame shows, by the last control the walkthrough pressed:
// "press YellowScript.X" is the yellow room, MainScript the hub.
std::string ViewOf(const std::string& line, const std::string& was) {
  if (line.rfind("press ", 0) != 0) return was;
  std::string cls = line.substr(6, line.find('.') == std::string::npos ? std::string::npos : line.find('.') - 6);
  if (cls == "MainScript") return "hub";
  if (cls.size() > 6 && cls.compare(cls.size() - 6, 6, "Script") == 0) cls.resize(cls.size() - 6);
  for (char& c : cls) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return cls;
}

// What a drawn frame asks of the renderer.
struct Work {
  long calls = 0, runs = 0, rects = 0, triangles = 0, opaquePx = 0, blendedPx = 0;
};

Work WorkOf(const engine::Raster& raster) {
  Work w;
  const engine::Raster::Op* last = nullptr;
  for (const engine::Raster::Op& op : raster.ops()) {
    if (op.skip) continue;
    ++w.calls;
    if (!last || !engine::Raster::SameState(*last, op)) ++w.runs;
    last = &op;
    if (op.kind == engine::Raster::Op::Kind::Triangles) w.triangles += op.indexCount / 3;
    if (op.kind != engine::Raster::Op::Kind::Fill) continue;
    w.rects += op.count;
    for (int k = op.first; k < op.first + op.count; ++k) {
      const engine::PixelRect& r = raster.rects()[static_cast<std::size_t>(k)];
      (op.blend ? w.blendedPx : w.opaquePx) += static_cast<long>(r.w) * r.h;
    }
  }
  return w;
}

double Us(Uint64 from, Uint64 to) {
  return static_cast<double>(to - from) * 1e6 / static_cast<double>(SDL_GetPerformanceFrequency());
}

// Plays the walkthrough in a window; one line a frame on standard output:
// view, engine, draw and present microseconds.
int Child() {
  engine::ClassRegistry::Instance().Add(ControllerClasses());
  const std::string content = ESCAPE_CONTENT_DIR;
  engine::Settings settings;
  try {
    settings = engine::Settings::Load(content + "/settings.yaml");
  } catch (const std::exception&) {
  }
  settings.Set("content", content);
  const std::string prefs = (fs::temp_directory_path() / ("sdl_frames_" + std::to_string(getpid()) + ".txt")).string();
  fs::remove(prefs);
  if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0 || TTF_Init() != 0) return 2;
  IMG_Init(IMG_INIT_PNG);
  SDL_Window* win = SDL_CreateWindow("frames", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kW, kH,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* r = win ? SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC) : nullptr;
  if (!r && win) r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
  if (!r) return 2;
  SDL_RendererInfo info;
  SDL_GetRendererInfo(r, &info);
  std::fprintf(stderr, "renderer %s\n", info.name);
  int ow = 0, oh = 0, ww = 0, wh = 0;
  SDL_GetRendererOutputSize(r, &ow, &oh);
  SDL_GetWindowSize(win, &ww, &wh);
  const sdl::View view = sdl::View::Fit(ow, oh, ww, wh);
  {
    sdl::Fonts fonts;
    fonts.Find(nullptr);
    sdl::Renderer drawer(r, fonts, content);
    std::ostringstream transcript;
    engine::ScriptRunner runner(settings, prefs, transcript);
    std::string shown = "title";
    runner.SetFrameDriver([&](engine::Engine& e, const engine::FrameInput& in) {
      SDL_Event ev;
      while (SDL_PollEvent(&ev)) {
      }
      const Uint64 t0 = SDL_GetPerformanceCounter();
      e.Frame(in, engine::kFrameStep);
      const Uint64 t1 = SDL_GetPerformanceCounter();
      // As the game's loop does: an unchanged picture is not drawn again.
      const bool stale = drawer.Stale(e.scene(), runner.session().testAds(), view);
      if (stale) {
        drawer.Draw(e.scene(), view);
        drawer.DrawAds(view, runner.session().testAds());
        SDL_RenderFlush(r);
      }
      const Uint64 t2 = SDL_GetPerformanceCounter();
      if (stale) SDL_RenderPresent(r);
      const Uint64 t3 = SDL_GetPerformanceCounter();
      const Work w = stale ? WorkOf(drawer.raster()) : Work{};
      std::printf("%s %.1f %.1f %.1f %d %ld %ld %ld %ld %ld %ld\n", shown.c_str(), Us(t0, t1), Us(t1, t2), Us(t2, t3),
                  stale ? 1 : 0, w.calls, w.runs, w.rects, w.triangles, w.opaquePx, w.blendedPx);
    });
    std::ifstream script(content + "/../tests/scripts/walkthrough.script");
    if (!script) return 2;
    int number = 0;
    for (std::string line; std::getline(script, line);) {
      shown = ViewOf(line, shown);
      if (int status = runner.RunLine(line, ++number)) {
        std::fprintf(stderr, "the walkthrough failed at line %d:\n%s", number, transcript.str().c_str());
        return status;
      }
    }
    runner.session().ShutDown();
  }
  fs::remove(prefs);
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(win);
  TTF_Quit();
  IMG_Quit();
  SDL_Quit();
  return 0;
}

// The lines a program prints, run with `renderer` as SDL's render driver;
// the CPU time of all its threads, ms, is added to `cpuMs`.
std::vector<std::string> Lines(const std::vector<std::string>& args, const std::string& renderer, double& cpuMs) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 1);
    setenv("SDL_RENDER_VSYNC", "0", 1);
    if (renderer.empty()) unsetenv("SDL_RENDER_DRIVER");
    else setenv("SDL_RENDER_DRIVER", renderer.c_str(), 1);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string all;
  char buf[65536];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) all.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  cpuMs += (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec)) / 1000;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  std::vector<std::string> lines;
  std::istringstream in(all);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

double Pct(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))] / 1000;
}

void BM_WalkthroughFrames(benchmark::State& state) {
  const std::string renderer = state.range(0) == 0 ? "" : "software";
  std::vector<double> bare, picture, frame, eng, draw, present, drawn;
  std::vector<double> work[6];  // per drawn frame, as in Work
  std::map<std::string, std::vector<double>> byView;
  // Wall times swing with the machine's load; the CPU a run takes, much less.
  double gameCpu = 0, bareCpu = 0, pictureCpu = 0;
  for (auto _ : state) {
    // The floors before and after the game, so that all see the machine alike.
    for (int pass = 0; pass < 5; ++pass) {
      if (pass == 2) {
        auto lines = Lines({g_self, "--child"}, renderer, gameCpu);
        if (lines.empty()) {
          state.SkipWithError("the walkthrough did not play to its end in a window");
          return;
        }
        for (const std::string& l : lines) {
          std::istringstream in(l);
          std::string view;
          double e = 0, d = 0, p = 0;
          int shown = 0;
          if (!(in >> view >> e >> d >> p >> shown)) continue;
          eng.push_back(e), draw.push_back(d), present.push_back(p), frame.push_back(e + d + p);
          if (shown) {
            drawn.push_back(e + d + p);
            for (std::vector<double>& v : work) {
              double n = 0;
              in >> n;
              v.push_back(n * 1000);  // Pct reads thousandths
            }
          }
          byView[view].push_back(e + d + p);
        }
        continue;
      }
      const bool full = pass == 1 || pass == 3;
      auto lines = Lines({ESCAPE_BARE_WINDOW, std::to_string(kW) + "x" + std::to_string(kH), std::to_string(kBareFrames),
                          full ? "picture" : "rectangle"},
                         renderer, full ? pictureCpu : bareCpu);
      if (lines.empty()) {
        state.SkipWithError("the bare loop did not run");
        return;
      }
      for (const std::string& l : lines) {
        double d = 0, p = 0;
        if (std::sscanf(l.c_str(), "%lf %lf", &d, &p) == 2) (full ? picture : bare).push_back(d + p);
      }
    }
    state.SetIterationTime(1);
  }
  state.counters["bare_p50_ms"] = Pct(bare, 0.5);
  state.counters["bare_p99_ms"] = Pct(bare, 0.99);
  state.counters["p50_ms"] = Pct(frame, 0.5);
  state.counters["p99_ms"] = Pct(frame, 0.99);  // target: under 4, and at most 2x bare_p99_ms
  state.counters["p99_to_bare"] = Pct(frame, 0.99) / Pct(bare, 0.99);
  state.counters["picture_p99_ms"] = Pct(picture, 0.99);
  // The frames whose picture changed alone: what an animation costs.
  state.counters["drawn_p99_ms"] = Pct(drawn, 0.99);
  state.counters["drawn_frames"] = static_cast<double>(drawn.size());
  state.counters["engine_p99_ms"] = Pct(eng, 0.99);
  state.counters["draw_p99_ms"] = Pct(draw, 0.99);
  state.counters["present_p99_ms"] = Pct(present, 0.99);
  std::fprintf(stderr, "%s renderer, %zu frames: p50 / p99 ms (engine, draw, present p99)\n",
               renderer.empty() ? "SDL's" : "software", frame.size());
  // Start-up included in both: a few per cent of the game's run.
  const double gameCpuPerFrame = frame.empty() ? 0 : gameCpu / static_cast<double>(frame.size());
  const double bareCpuPerFrame = bare.empty() ? 0 : bareCpu / static_cast<double>(bare.size());
  state.counters["cpu_per_frame_ms"] = gameCpuPerFrame;
  state.counters["bare_cpu_per_frame_ms"] = bareCpuPerFrame;
  std::fprintf(stderr, "  CPU of all threads per frame: game %.2f ms, bare loop %.2f ms\n", gameCpuPerFrame, bareCpuPerFrame);
  std::fprintf(stderr, "  %-40s %6.2f %6.2f\n", "bare loop", Pct(bare, 0.5), Pct(bare, 0.99));
  std::fprintf(stderr, "  %-40s %6.2f %6.2f\n", "bare loop over a window-sized picture", Pct(picture, 0.5),
               Pct(picture, 0.99));
  std::fprintf(stderr, "  %-40s %6.2f %6.2f  (%.2f %.2f %.2f)\n", "all", Pct(frame, 0.5), Pct(frame, 0.99),
               Pct(eng, 0.99), Pct(draw, 0.99), Pct(present, 0.99));
  std::fprintf(stderr, "  %-40s %6.2f %6.2f  %zu frames\n", "drawn (the picture changed)", Pct(drawn, 0.5),
               Pct(drawn, 0.99), drawn.size());
  const char* workNames[6] = {"calls", "runs", "rects", "triangles", "opaque_px", "blended_px"};
  std::fprintf(stderr, "  drawn frames ask for (p50 / p99):");
  for (int k = 0; k < 6; ++k) {
    std::fprintf(stderr, " %s %.0f / %.0f", workNames[k], Pct(work[k], 0.5), Pct(work[k], 0.99));
    state.counters[std::string("drawn_") + workNames[k] + "_p99"] = Pct(work[k], 0.99);
  }
  std::fprintf(stderr, "\n");
  for (const auto& [view, times] : byView)
    if (times.size() >= 100)  // a view seen for a moment says little
      std::fprintf(stderr, "  %-40s %6.2f %6.2f  %zu frames\n", view.c_str(), Pct(times, 0.5), Pct(times, 0.99),
                   times.size());
}
BENCHMARK(BM_WalkthroughFrames)->Arg(0)->Arg(1)->ArgName("software")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  g_self = fs::canonical("/proc/self/exe").string();
  if (argc == 2 && std::strcmp(argv[1], "--child") == 0) return Child();
  return bench::RunInAWindow(argc, argv, "sdl_frames_bench");
}
