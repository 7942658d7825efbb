// The desktop front end's costs, each against its target:
//  - process start to the first presented frame, next to a minimal SDL2
//    program that opens a window of the same size and presents one frame,
//    measured in the same run (target: within 1.5x);
//  - CPU time of 10 s in the idle hub (target: under 2 % of one core);
//  - frame time while an animation plays, software renderer (target: p99 under
//    4 ms): a synthetic hub-like screen, and the shipped game scene with hub
//    transitions playing.
//
// The children are this same program, started again with --child-*: both
// load the same libraries, so the difference is the game's own start-up.
// Without a display the offscreen video driver is used; run under Xvfb (or a
// desktop) for the idle figure, since SDL can only wait for events on the
// offscreen driver by polling every millisecond.

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Scripts/Controllers.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Settings.h"
#include "platform/sdl/Desktop.h"
#include "platform/sdl/DesktopApp.h"

namespace fs = std::filesystem;

namespace {

constexpr int kReadyFd = 3;  // where a child says "first frame presented"
constexpr const char* kWindow = "576x1024";
std::string g_self;

void Ready() {
  char c = 'r';
  if (write(kReadyFd, &c, 1) != 1) _exit(3);
}

// The baseline: a window, a renderer as the game asks for one, one frame.
int MinimalChild(int w, int h) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 2;
  SDL_Window* win = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* r = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!r) r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  SDL_RenderPresent(r);
  Ready();
  _exit(0);
}

DesktopOptions GameOptions(const std::string& scene, const std::string& prefs) {
  DesktopOptions o;
  std::string content = ESCAPE_CONTENT_DIR;
  try {
    o.settings = engine::Settings::Load(content + "/settings.yaml");
  } catch (const std::exception&) {
  }
  o.settings.Set("content", content);
  o.window = kWindow;
  o.startScene = scene;
  o.prefsPath = prefs;
  return o;
}

int GameChild(const std::string& scene, const std::string& prefs, bool stayIdle) {
  engine::ClassRegistry::Instance().Add(ControllerClasses());
  DesktopOptions o = GameOptions(scene, prefs);
  o.onFirstPresent = [stayIdle] {
    Ready();
    if (!stayIdle) _exit(0);
  };
  return RunDesktop(o);
}

struct Child {
  pid_t pid = -1;
  int ready = -1;
};

Child Spawn(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], kReadyFd);
    int devnull = ::open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    std::vector<char*> argv{const_cast<char*>(g_self.c_str())};
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(g_self.c_str(), argv.data());
    _exit(127);
  }
  close(fds[1]);
  return {pid, fds[0]};
}

// Seconds from fork to the child's first presented frame; -1 on failure.
double TimeToFirstFrame(const std::vector<std::string>& args) {
  auto t0 = std::chrono::steady_clock::now();
  Child c = Spawn(args);
  char b = 0;
  bool ok = read(c.ready, &b, 1) == 1;
  auto t1 = std::chrono::steady_clock::now();
  close(c.ready);
  int st = 0;
  waitpid(c.pid, &st, 0);
  if (!ok) return -1;
  return std::chrono::duration<double>(t1 - t0).count();
}

std::string TempPrefs(const char* tag) {
  return (fs::temp_directory_path() / ("sdl_bench_" + std::to_string(getpid()) + "_" + tag + ".txt")).string();
}

bool HasScene(const char* name) {
  return fs::exists(fs::path(ESCAPE_CONTENT_DIR) / "scenes" / (std::string(name) + ".yaml"));
}

void BM_StartupToFirstFrame(benchmark::State& state) {
  if (!HasScene("Opening")) {
    state.SkipWithError("no content/scenes/Opening.yaml");
    return;
  }
  std::string prefs = TempPrefs("start");
  std::vector<double> minimal, game;
  for (auto _ : state) {
    // Alternated, so that both see the same state of the machine.
    double m = TimeToFirstFrame({"--child-minimal", "576", "1024"});
    double g = TimeToFirstFrame({"--child-game", "Opening", prefs});
    if (m < 0 || g < 0) {
      state.SkipWithError("a child did not present a frame");
      return;
    }
    minimal.push_back(m);
    game.push_back(g);
    state.SetIterationTime(g);
  }
  std::sort(minimal.begin(), minimal.end());
  std::sort(game.begin(), game.end());
  double mm = minimal[minimal.size() / 2], gm = game[game.size() / 2];
  state.counters["minimal_ms"] = mm * 1000;
  state.counters["game_ms"] = gm * 1000;
  state.counters["ratio"] = gm / mm;  // target: 1.5 or less
  fs::remove(prefs);
}
BENCHMARK(BM_StartupToFirstFrame)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

double CpuSeconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto close = s.rfind(')');
  std::istringstream rest(s.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void BM_IdleHubCpu(benchmark::State& state) {
  const char* scene = HasScene("Maine01") ? "Maine01" : nullptr;
  if (!scene) {
    state.SkipWithError("no content/scenes/Maine01.yaml");
    return;
  }
  std::string prefs = TempPrefs("idle");
  for (auto _ : state) {
    Child c = Spawn({"--child-idle", scene, prefs});
    char b = 0;
    if (read(c.ready, &b, 1) != 1) {
      state.SkipWithError("the game did not present a frame");
      return;
    }
    // Whatever the scene starts with has played out after a few seconds.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    double before = CpuSeconds(c.pid);
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    double used = CpuSeconds(c.pid) - before;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    kill(c.pid, SIGTERM);
    int st = 0;
    waitpid(c.pid, &st, 0);
    close(c.ready);
    state.SetIterationTime(wall);
    state.counters["cpu_percent"] = 100.0 * used / wall;  // target: under 2
    state.counters["exit_status"] = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  fs::remove(prefs);
}
BENCHMARK(BM_IdleHubCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// A hub-like screen with a wall turn playing: four walls with doors and
// symbols sliding by, a flash, labels, and the five masked slot strips.
std::string AnimatedScene() {
  std::ostringstream s;
  s << "scene: Bench\nroot:\n  children:\n"
    << "    - { name: bg, size: [720, 1280], draw: { shape: rect, fill: \"#30343a\" } }\n"
    << "    - name: walls\n      anim:\n        length: 1\n        loop: true\n"
    << "        tracks: [ { prop: x, keys: [[0, 0], [1, -720, inout]] } ]\n      children:\n";
  const char* colours[] = {"#a03030", "#3050a0", "#c0a030", "#30a050"};
  for (int w = 0; w < 4; ++w) {
    s << "        - name: wall" << w << "\n          pos: [" << 720 * w << ", 120]\n          size: [720, 1040]\n"
      << "          draw: { shape: rect, fill: \"#d8d0c0\" }\n          children:\n"
      << "            - { name: door, pos: [0, -100], size: [300, 600], draw: { shape: rect, fill: \"" << colours[w]
      << "\", stroke: \"#202020\", width: 8, radius: 24 } }\n"
      << "            - { name: knob, pos: [110, -100], size: [40, 40], draw: { shape: ellipse, fill: \"#e0c050\" } }\n"
      << "            - { name: sign, pos: [0, 300], draw: { shape: polygon, fill: \"#202020\", points: [[0, 60], [-50, -30], [0, 0], [50, -30]] } }\n"
      << "            - { name: label, pos: [0, 420], size: [600, 80], draw: { shape: text, text: \"Wall " << w
      << " - tap the door\", font: 44, color: \"#202020\" } }\n"
      << "            - { name: rule, pos: [0, -450], draw: { shape: line, stroke: \"#404040\", width: 6, points: [[-300, 0], [300, 0]] } }\n";
  }
  s << "    - name: flash\n      size: [720, 1280]\n      draw: { shape: rect, fill: \"#ffffff\" }\n"
    << "      anim:\n        length: 0.5\n        loop: true\n        tracks: [ { prop: alpha, keys: [[0, 0], [0.1, 0.6, out], [0.5, 0, in]] } ]\n"
    << "    - name: bar\n      pos: [0, -470]\n      size: [720, 140]\n      draw: { shape: rect, fill: \"#202428\" }\n      children:\n";
  for (int k = 0; k < 5; ++k) {
    s << "        - name: slot" << k << "\n          pos: [" << -280 + 140 * k << ", 0]\n          size: [125, 125]\n"
      << "          mask: true\n          draw: { shape: rect, fill: \"#101010\", radius: 10 }\n          children:\n"
      << "            - name: strip\n              pos: [-62.5, 62.5]\n              size: [375, 1875]\n              pivot: [0, 1]\n"
      << "              children:\n";
    for (int r = 0; r < 15; ++r)
      s << "                - { name: cell" << r << ", pos: [187.5, " << -62.5 - 125 * r
        << "], size: [100, 100], draw: { shape: rect, fill: \"#6080a0\", radius: 16 } }\n";
  }
  return s.str();
}

// The software renderer in a window of `width` x 16/9 width, as the
// benchmarks of frame time use it.
DesktopOptions FrameOptions(const std::string& scene, const std::string& prefs, std::int64_t width) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  DesktopOptions o = GameOptions(scene, prefs);
  o.window = std::to_string(width) + "x" + std::to_string(width * 16 / 9);
  return o;
}

// A frame's work: the engine's frame and the drawing, once per iteration,
// `before` run ahead of each (untimed). Presenting is left out: with vsync
// it waits for the display, whatever the frame cost.
template <class Before>
void MeasureFrames(benchmark::State& state, sdl::DesktopApp& app, Before before) {
  std::vector<double> times, presents;
  times.reserve(state.max_iterations);
  presents.reserve(state.max_iterations);
  for (auto _ : state) {
    before();
    auto t0 = std::chrono::steady_clock::now();
    app.RunFrame();
    app.Render();
    auto t1 = std::chrono::steady_clock::now();
    app.Present();
    auto t2 = std::chrono::steady_clock::now();
    double t = std::chrono::duration<double>(t1 - t0).count();
    times.push_back(t);
    presents.push_back(std::chrono::duration<double>(t2 - t1).count());
    state.SetIterationTime(t);
  }
  std::sort(presents.begin(), presents.end());
  state.counters["present_p50_ms"] = presents[presents.size() / 2] * 1000;
  std::sort(times.begin(), times.end());
  state.counters["p50_ms"] = times[times.size() / 2] * 1000;
  state.counters["p99_ms"] = times[times.size() * 99 / 100] * 1000;  // target: under 4
  state.counters["max_ms"] = times.back() * 1000;
}

void BM_AnimationFrameTime(benchmark::State& state) {
  std::string prefs = TempPrefs("frames");
  sdl::DesktopApp app(FrameOptions("Bench", prefs, state.range(0)));
  if (app.Init() != 0 || app.StartText(AnimatedScene()) != 0) {
    state.SkipWithError("no window");
    return;
  }
  for (int i = 0; i < 30; ++i) {  // warm the caches
    app.RunFrame();
    app.Draw();
  }
  MeasureFrames(state, app, [] {});
  fs::remove(prefs);
}
BENCHMARK(BM_AnimationFrameTime)->Arg(576)->Arg(720)->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);

// The shipped game scene with hub transitions playing back to back: the
// blue and the red wall controls in turn, each tapped as soon as the
// previous slide has ended, so that every measured frame is in a slide.
class HubTransitions {
 public:
  explicit HubTransitions(sdl::DesktopApp& app) : app_(app) {}

  // Taps the next wall control when no slide plays. False when a tap did
  // not start one.
  bool Next() {
    engine::Scene* s = app_.engine() ? app_.engine()->scene() : nullptr;
    if (!s) return false;
    if (tapped_ && !Sliding(*s)) return false;
    tapped_ = false;
    if (Sliding(*s) || app_.queued() > 0) return true;
    const char* control = blue_ ? "/hub/controls/walls/blue" : "/hub/controls/walls/red";
    blue_ = !blue_;
    engine::Node* n = s->Find(control);
    if (!n || !n->ActiveInHierarchy()) return false;
    engine::Vec2 at = engine::CanvasToScreen(s->WorldRect(*n).Center());
    const sdl::View& v = app_.view();
    SDL_Event ev{};
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.which = 0;
    ev.button.x = static_cast<Sint32>(std::lround((v.left + at.x * v.scale) / v.pointScale));
    ev.button.y = static_cast<Sint32>(std::lround((v.top + at.y * v.scale) / v.pointScale));
    app_.HandleEvent(ev);
    tapped_ = app_.queued() > 0;
    taps_ += tapped_ ? 1 : 0;
    return tapped_;
  }
  std::int32_t taps() const { return taps_; }
 private:
  static bool Sliding(const engine::Scene& s) {
    for (const char* wall : {"/hub/walls/leave/red", "/hub/walls/leave/blue"})
      if (const engine::Node* n = s.Find(wall); n && n->active) return true;
    return false;
  }
  sdl::DesktopApp& app_;
  std::int32_t taps_ = 0;
  bool blue_ = true;
  bool tapped_ = false;
};

void BM_HubTransitionFrameTime(benchmark::State& state) {
  if (!HasScene("Maine01")) {
    state.SkipWithError("no content/scenes/Maine01.yaml");
    return;
  }
  std::string prefs = TempPrefs("hub_frames");
  fs::remove(prefs);
  engine::ClassRegistry::Instance().ResetAllVars();  // a new game each time
  {
    sdl::DesktopApp app(FrameOptions("Maine01", prefs, state.range(0)));
    if (app.Init() != 0 || app.Start() != 0) {
      state.SkipWithError("no window, or the scene did not start");
      return;
    }
    // The blackout at scene start plays out, then a slide of each kind warms the caches.
    for (int i = 0; i < 90; ++i) {
      app.RunFrame();
      app.Draw();
    }
    HubTransitions hub(app);
    for (int i = 0; i < 60; ++i) {
      if (!hub.Next()) {
        state.SkipWithError("a wall control did not start a slide");
        return;
      }
      app.RunFrame();
      app.Draw();
    }
    bool ok = true;
    const std::int32_t warm = hub.taps();
    MeasureFrames(state, app, [&] { ok = hub.Next() && ok; });
    state.counters["slides"] = hub.taps() - warm;
    if (!ok) state.SkipWithError("a wall control did not start a slide");
  }
  fs::remove(prefs);
  fs::remove(sdl::DesktopPrefs::PathBeside(prefs));
}
BENCHMARK(BM_HubTransitionFrameTime)->Arg(576)->Arg(720)->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  g_self = fs::canonical("/proc/self/exe").string();
  if (argc >= 2 && std::strncmp(argv[1], "--child-", 8) == 0) {
    std::string mode = argv[1];
    if (mode == "--child-minimal" && argc == 4) return MinimalChild(std::atoi(argv[2]), std::atoi(argv[3]));
    if (mode == "--child-game" && argc == 4) return GameChild(argv[2], argv[3], false);
    if (mode == "--child-idle" && argc == 4) return GameChild(argv[2], argv[3], true);
    return 2;
  }
  if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine::ClassRegistry::Instance().Add(ControllerClasses());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
