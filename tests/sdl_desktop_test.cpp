// The desktop front end in a real (offscreen) window: taps and bars, the
// recording and its headless replay, the remembered sound settings, and the
// process-level behaviour of the binary (no display, SIGTERM, screenshot).

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <set>
#include <thread>

#include "Scripts/Controllers.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Settings.h"
#include "platform/prefs/FilePrefsStore.h"
#include "platform/sdl/DesktopApp.h"
#include "tests/support/Probe.h"

namespace fs = std::filesystem;

namespace {

// Each test makes its own folder and its own window, with the offscreen video
// driver and the software renderer: no display needed.
struct SdlDesktop : ::testing::Test {
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ESCAPE_NO_BROWSER", "1", 1);
    dir = fs::temp_directory_path() / ("sdl_desktop_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  DesktopOptions Options(const std::string& window) {
    DesktopOptions o;
    try {
      o.settings = engine::Settings::Load(std::string(ESCAPE_CONTENT_DIR) + "/settings.yaml");
    } catch (const std::exception&) {
    }
    o.settings.Set("content", ESCAPE_CONTENT_DIR);
    o.window = window;
    o.prefsPath = (dir / "prefs.txt").string();
    return o;
  }

  fs::path dir;
};

SDL_Event Click(float x, float y) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.which = 0;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = static_cast<Sint32>(x);
  e.button.y = static_cast<Sint32>(y);
  return e;
}

SDL_Event Finger(float nx, float ny) {
  SDL_Event e{};
  e.type = SDL_FINGERDOWN;
  e.tfinger.x = nx;
  e.tfinger.y = ny;
  return e;
}

SDL_Event Motion(float x, float y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = static_cast<Sint32>(x);
  e.motion.y = static_cast<Sint32>(y);
  return e;
}

SDL_Event Key(SDL_Keycode k) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = k;
  return e;
}

std::vector<std::string> Taps() {
  std::vector<std::string> out;
  for (auto& c : Probe::calls)
    if (c != "Update" && c != "Start") out.push_back(c);
  return out;
}

const char* kFullCanvasControl = R"(
scene: T
root:
  controllers: [{ class: Probe, clips: [click, click] }]
  children:
    - { name: all, size: [720, 1280], tap: [Probe.A], draw: { shape: rect, fill: "#336699" } }
)";

TEST_F(SdlDesktop, ATapInTheLetterboxBarsReachesNothing) {
  engine::ClassRegistry::Instance().Add(Probe::Info());
  sdl::DesktopApp app(Options("1000x1280"));  // bars of 140 points left and right
  ASSERT_EQ(app.Init(), 0);
  ASSERT_EQ(app.StartText(kFullCanvasControl), 0);
  app.Draw();
  Probe::calls.clear();
  for (SDL_Event e : {Click(70, 640), Click(930, 640), Finger(0.05f, 0.5f), Finger(0.97f, 0.2f)}) app.HandleEvent(e);
  EXPECT_EQ(app.queued(), 0u);
  for (int i = 0; i < 3; ++i) app.RunFrame();
  EXPECT_TRUE(Taps().empty());
  // The same control inside the canvas, by mouse and by finger.
  app.HandleEvent(Click(145, 640));
  app.HandleEvent(Finger(0.5f, 0.5f));
  for (int i = 0; i < 3; ++i) app.RunFrame();
  EXPECT_EQ(Taps(), (std::vector<std::string>{"A", "A"}));
}

TEST_F(SdlDesktop, OneTapOrBackPressReachesTheEngineInEachFrame) {
  engine::ClassRegistry::Instance().Add(Probe::Info());
  sdl::DesktopApp app(Options("360x640"));
  ASSERT_EQ(app.Init(), 0);
  ASSERT_EQ(app.StartText(kFullCanvasControl), 0);
  Probe::calls.clear();
  app.HandleEvent(Click(100, 100));
  app.HandleEvent(Click(200, 200));
  app.HandleEvent(Key(SDLK_ESCAPE));
  app.HandleEvent(Key(SDLK_AC_BACK));
  ASSERT_EQ(app.queued(), 4u);
  app.RunFrame();
  EXPECT_EQ(Taps(), (std::vector<std::string>{"A"}));
  EXPECT_EQ(app.engine()->PointerScreen().x, 200);  // the tap's point, in 720 x 1280 pixels
  app.RunFrame();
  EXPECT_EQ(Taps(), (std::vector<std::string>{"A", "A"}));
  EXPECT_EQ(app.engine()->PointerScreen().y, 400);
  app.RunFrame();
  app.RunFrame();
  EXPECT_EQ(app.queued(), 0u);
  EXPECT_EQ(Taps().size(), 2u);
}

TEST_F(SdlDesktop, MuteAndVolumeKeysAreRememberedUnlessTheCommandLineSaysOtherwise) {
  {
    sdl::DesktopApp app(Options("360x640"));
    ASSERT_EQ(app.Init(), 0);
    ASSERT_FALSE(app.audio().muted());
    const float before = app.audio().volume();
    app.HandleEvent(Key(SDLK_m));
    app.HandleEvent(Key(SDLK_MINUS));
    EXPECT_TRUE(app.audio().muted());
    EXPECT_NEAR(app.audio().volume(), before - 0.1f, 1e-4);
  }
  {
    sdl::DesktopApp app(Options("360x640"));
    ASSERT_EQ(app.Init(), 0);
    EXPECT_TRUE(app.audio().muted());
    EXPECT_NEAR(app.audio().volume(), 0.7f, 1e-4);  // the shipped 80 less one step
  }
  {
    DesktopOptions o = Options("360x640");
    o.settings.Set("muted", "false");
    o.commandLineKeys = {"muted"};
    sdl::DesktopApp app(o);
    ASSERT_EQ(app.Init(), 0);
    EXPECT_FALSE(app.audio().muted());
    EXPECT_NEAR(app.audio().volume(), 0.7f, 1e-4);
  }
}

// Where a finger would land on each control that a tap can reach now.
std::vector<engine::Vec2> ReachableControls(const engine::Scene& s) {
  std::vector<engine::Vec2> out;
  s.ForEach([&](engine::Node& n) {
    if (!n.isControl || !n.ActiveInHierarchy()) return;
    engine::Vec2 c = s.WorldRect(n).Center();
    if (s.HitTest(c) == &n) out.push_back(engine::CanvasToScreen(c));
  });
  return out;
}

// The game's classes as `dump` lists them (a test probe registered here is left out).
std::vector<std::string> DumpLines() {
  std::vector<std::string> out;
  for (auto* c : ControllerClasses())
    for (auto& v : c->vars) out.push_back(c->name + "." + v.name + "=" + v.ToString());
  return out;
}

struct Ran {
  int status = -1;
  std::string out, err;
};

// Runs the game's binary with extra environment settings ("NAME=VALUE", or
// "-NAME" to remove one), waiting at most `limit`.
Ran RunBinary(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& dir,
              std::chrono::milliseconds termAfter = std::chrono::milliseconds(0), int signal = SIGTERM) {
  fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
  pid_t pid = fork();
  if (pid == 0) {
    for (const std::string& e : env) {
      if (e[0] == '-') unsetenv(e.c_str() + 1);
      else putenv(const_cast<char*>(e.c_str()));
    }
    if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
    std::vector<char*> argv{const_cast<char*>(ESCAPE_BINARY)};
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(ESCAPE_BINARY, argv.data());
    _exit(127);
  }
  if (termAfter.count() > 0) {
    std::this_thread::sleep_for(termAfter);
    kill(pid, signal);
  }
  Ran r;
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  std::ifstream o(out), e(err);
  std::stringstream so, se;
  so << o.rdbuf();
  se << e.rdbuf();
  r.out = so.str();
  r.err = se.str();
  return r;
}

TEST_F(SdlDesktop, ARecordedSessionReplaysHeadlessToTheSameRegistryAndStore) {
  engine::ClassRegistry::Instance().Add(ControllerClasses());
  DesktopOptions o = Options("450x800");
  o.startScene = "Maine01";
  o.record = (dir / "session.script").string();
  std::vector<std::string> dump;
  std::map<std::string, std::int32_t> store;
  std::uint64_t framesRun = 0;
  {
    sdl::DesktopApp app(o);
    ASSERT_EQ(app.Init(), 0);
    ASSERT_EQ(app.Start(), 0);
    app.Draw();
    const sdl::View& v = app.view();
    auto toWindow = [&](engine::Vec2 s) {
      return engine::Vec2{(v.left + s.x * v.scale) / v.pointScale, (v.top + s.y * v.scale) / v.pointScale};
    };
    const std::vector<std::string> initial = DumpLines();
    int taps = 0;
    for (int step = 0; step < 24 && !app.ended(); ++step) {
      ASSERT_NE(app.engine()->scene(), nullptr);
      auto controls = ReachableControls(*app.engine()->scene());
      ASSERT_FALSE(controls.empty()) << "nothing to tap at step " << step;
      engine::Vec2 at = toWindow(controls[static_cast<std::size_t>(step * 7 + 3) % controls.size()]);
      app.HandleEvent(Motion(at.x + 3, at.y - 2));
      app.RunFrame();
      app.HandleEvent(Click(at.x, at.y));
      if (step == 11) app.HandleEvent(Key(SDLK_ESCAPE));
      ++taps;
      // Let what the tap started play out, with a few frames of the pointer wandering.
      for (int f = 0; f < 600 && !app.ended(); ++f) {
        if (f == 5) app.HandleEvent(Motion(at.x + 17, at.y + 9));
        // Now and then a second tap while what the first started still plays:
        // whether a cover takes it depends on the frame it lands in.
        if (f == 3 && step % 3 == 1) app.HandleEvent(Click(at.x, at.y));
        app.RunFrame();
        if (f > 10 && app.queued() == 0 && !app.engine()->Busy()) break;
      }
    }
    ASSERT_GT(taps, 10);
    dump = DumpLines();
    ASSERT_NE(dump, initial) << "the session changed nothing";
    store = app.prefs().Entries();
    framesRun = app.engine()->frameNumber();
    app.Finish(0);
  }
  std::ifstream recorded(*o.record);
  std::stringstream script;
  script << recorded.rdbuf();
  ASSERT_NE(script.str().find("tapxy"), std::string::npos) << script.str();
  ASSERT_NE(script.str().find("pointer"), std::string::npos);
  ASSERT_NE(script.str().find("\nback\n"), std::string::npos);
  // Every frame the window ran is in the script, once.
  std::uint64_t framesWritten = 0;
  std::istringstream words(script.str());
  for (std::string line; std::getline(words, line);) {
    if (line == "frames" || line == "back" || line.rfind("tapxy ", 0) == 0) ++framesWritten;
    else if (line.rfind("frames ", 0) == 0) framesWritten += std::stoull(line.substr(7));
  }
  EXPECT_EQ(framesWritten, framesRun);
  std::ofstream replay(dir / "replay.script");
  replay << script.str() << "dump\nprefs\n";
  replay.close();

  Ran r = RunBinary({"--headless", "--content", ESCAPE_CONTENT_DIR, "--prefs", (dir / "replay-prefs.txt").string(),
                     "--fresh-prefs", "--script", (dir / "replay.script").string()},
                    {}, dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<std::string> replayed;
  std::map<std::string, std::int32_t> replayedStore;
  std::istringstream lines(r.out);
  std::set<std::string> classes;
  for (auto* c : ControllerClasses()) classes.insert(c->name);
  for (std::string line; std::getline(lines, line);) {
    auto dot = line.find('.'), eq = line.find('=');
    if (dot != std::string::npos && eq != std::string::npos && dot < eq && classes.count(line.substr(0, dot)))
      replayed.push_back(line);
    else if (eq != std::string::npos && line.find(':') == std::string::npos)
      replayedStore[line.substr(0, eq)] = std::stoi(line.substr(eq + 1));
  }
  EXPECT_EQ(replayed, dump);
  EXPECT_EQ(replayedStore, store);
}

TEST_F(SdlDesktop, WithoutADisplayTheGameSaysHowToRunHeadlessAndExits2) {
  Ran r = RunBinary({"--prefs", (dir / "p.txt").string()}, {"-DISPLAY", "-WAYLAND_DISPLAY", "-SDL_VIDEODRIVER"}, dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
}

// A content folder of one plain scene, so that the binary's own behaviour is tested alone.
fs::path PlainContent(const fs::path& dir) {
  fs::path c = dir / "content";
  fs::create_directories(c / "scenes");
  fs::create_directories(c / "sounds");
  fs::copy_file(fs::path(ESCAPE_CONTENT_DIR) / "sounds" / "sounds.yaml", c / "sounds" / "sounds.yaml");
  std::ofstream(c / "settings.yaml") << "platform: desktop\nvolume: 80\nmuted: false\n";
  std::ofstream(c / "scenes" / "Opening.yaml")
      << "scene: Opening\nroot:\n  children:\n"
         "    - { name: bg, size: [720, 1280], draw: { shape: rect, fill: \"#204060\" } }\n"
         "    - { name: top, pos: [0, 320], size: [720, 640], draw: { shape: rect, fill: \"#ff8000\" } }\n";
  return c;
}

TEST_F(SdlDesktop, TheScreenshotIsAPngOfTheWindow) {
  fs::path content = PlainContent(dir);
  fs::path shot = dir / "shot.png";
  Ran r = RunBinary({"--content", content.string(), "--prefs", (dir / "p.txt").string(), "--window", "300x600",
                     "--screenshot", shot.string(), "--after", "0.2"},
                    {"SDL_VIDEODRIVER=offscreen", "SDL_RENDER_DRIVER=software"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  SDL_Surface* s = IMG_Load(shot.c_str());
  ASSERT_NE(s, nullptr) << IMG_GetError();
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  EXPECT_EQ(argb->w, 300);
  EXPECT_EQ(argb->h, 600);
  auto px = [&](int x, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(argb->pixels) + y * argb->pitch)[x] & 0xffffff;
  };
  // 300 x 600 is narrower than 9:16: bars above and below (33 pixels each).
  EXPECT_EQ(px(150, 10), 0x000000u);
  EXPECT_EQ(px(150, 100), 0xff8000u);
  EXPECT_EQ(px(150, 500), 0x204060u);
  EXPECT_EQ(px(150, 590), 0x000000u);
  SDL_FreeSurface(argb);
  SDL_FreeSurface(s);
}

TEST_F(SdlDesktop, SigtermFlushesTheStoreAndExits0) {
  fs::path content = PlainContent(dir);
  std::ofstream(dir / "long.script") << "scene Opening\nprefs set TermKey 7\nwait 120\n";
  fs::path prefs = dir / "p.txt";
  // SIGINT and SIGHUP close the game just as SIGTERM does.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove(prefs);
    Ran r = RunBinary({"--content", content.string(), "--prefs", prefs.string(), "--window", "180x320", "--script",
                       (dir / "long.script").string()},
                      {"SDL_VIDEODRIVER=offscreen", "SDL_RENDER_DRIVER=software"}, dir, std::chrono::milliseconds(1500),
                      signal);
    EXPECT_EQ(r.status, 0) << r.err;
    engine::FilePrefsStore store(prefs.string());
    EXPECT_EQ(store.Open(), "");
    EXPECT_EQ(store.Get("TermKey"), 7);
  }
}

// A store another game plays: the window says so (only on standard error
// under a test) and exits 2 before any window, the store untouched.
TEST_F(SdlDesktop, AStoreAnotherGamePlaysEndsTheGameBeforeTheTitle) {
  fs::path content = PlainContent(dir);
  fs::path prefs = dir / "p.txt";
  std::ofstream(prefs) << "# escape-room saved progress (format 2)\nHasamiToruSave=1\n# end 1\n";
  engine::FilePrefsStore first(prefs.string());
  ASSERT_EQ(first.Open(), "");
  for (bool fresh : {false, true}) {
    std::vector<std::string> args = {"--content", content.string(), "--prefs", prefs.string(), "--window", "180x320"};
    if (fresh) args.push_back("--fresh-prefs");
    Ran r = RunBinary(args, {"SDL_VIDEODRIVER=offscreen", "SDL_RENDER_DRIVER=software"}, dir);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "escape-room: saved progress " + prefs.string() +
                         " is being played by another game; only one game at a time can play it\n");
    EXPECT_EQ(r.out, "") << "no title";
    EXPECT_EQ(first.ReadDisk(), (std::map<std::string, std::int32_t>{{"HasamiToruSave", 1}}));
  }
}

// Where the system's dialog cannot be shown, the refusal is drawn in the
// game's own window: the message in white over one blue "OK". A screenshot
// shows it, as the window does, and the game still exits 2 untouched.
TEST_F(SdlDesktop, TheRefusalIsDrawnInTheGamesOwnWindow) {
  fs::path content = PlainContent(dir);
  fs::path prefs = dir / "p.txt", shot = dir / "refusal.png";
  std::ofstream(prefs) << "# escape-room saved progress (format 2)\nHasamiToruSave=1\n# end 1\n";
  engine::FilePrefsStore first(prefs.string());
  ASSERT_EQ(first.Open(), "");
  Ran r = RunBinary({"--content", content.string(), "--prefs", prefs.string(), "--window", "360x640", "--screenshot",
                     shot.string()},
                    {"SDL_VIDEODRIVER=offscreen", "SDL_RENDER_DRIVER=software"}, dir);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.err, "escape-room: saved progress " + prefs.string() +
                       " is being played by another game; only one game at a time can play it\n");
  EXPECT_EQ(r.out, "") << "no title";
  EXPECT_EQ(first.ReadDisk(), (std::map<std::string, std::int32_t>{{"HasamiToruSave", 1}}));
  SDL_Surface* s = IMG_Load(shot.c_str());
  ASSERT_NE(s, nullptr) << IMG_GetError();
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  ASSERT_EQ(argb->w, 360);
  ASSERT_EQ(argb->h, 640);
  std::map<std::uint32_t, int> upper, lower;  // colours above and below the middle
  for (int y = 0; y < argb->h; ++y)
    for (int x = 0; x < argb->w; ++x) {
      const std::uint32_t px =
          reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(argb->pixels) + y * argb->pitch)[x] & 0xffffff;
      ++(y < argb->h / 2 ? upper : lower)[px];
    }
  // The message's words are white; the button, below them, is blue with a white OK.
  EXPECT_GT(upper[0xffffff] + lower[0xffffff], 500);
  EXPECT_GT(lower[0x4a80ba], 360 * 4);
  EXPECT_EQ(upper[0x4a80ba], 0);
  SDL_FreeSurface(argb);
  SDL_FreeSurface(s);
}

// --unpaced: five minutes of a script's game time in the window do not wait
// for five minutes of the clock (paced, this would take all of them).
TEST_F(SdlDesktop, AnUnpacedScriptDoesNotWaitForTheClock) {
  fs::path content = PlainContent(dir);
  std::ofstream(dir / "long.script") << "scene Opening\nwait 300\nprefs set UnpacedKey 1\n";
  fs::path prefs = dir / "p.txt";
  const auto t0 = std::chrono::steady_clock::now();
  Ran r = RunBinary({"--content", content.string(), "--prefs", prefs.string(), "--window", "180x320", "--unpaced",
                     "--script", (dir / "long.script").string()},
                    {"SDL_VIDEODRIVER=offscreen", "SDL_RENDER_DRIVER=software"}, dir);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_LT(seconds, 60) << "the script waited for the clock";
  engine::FilePrefsStore store(prefs.string());
  EXPECT_EQ(store.Open(), "");
  EXPECT_EQ(store.Get("UnpacedKey"), 1);
}

}  // namespace
