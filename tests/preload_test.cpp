// The background parse of the other scenes never outlives the process's
// end and never holds it up; a scene described ahead is the scene a load
// would have read.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/ParsedFiles.h"
#include "platform/core/SceneLoader.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A scene big enough that its parse is still under way when a run ends.
void WriteBigScene(const fs::path& file, int objects) {
  std::ofstream out(file);
  out << "scene: Big\nroot:\n  children:\n";
  for (int i = 0; i < objects; ++i)
    out << "    - name: o" << i << "\n      pos: [" << i % 700 << ", " << i % 1200
        << "]\n      size: [10, 10]\n      draw: { shape: rect, fill: \"#336699\" }\n";
}

fs::path TempDir(const std::string& what) {
  fs::path d = fs::path(::testing::TempDir()) / (what + "-" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

TEST(Preload, StoppingAbandonsTheParseUnderWayInsteadOfWaitingForIt) {
  if (!engine::kHelperThreads) GTEST_SKIP() << "built without threads: the preload is done when asked for";
  fs::path dir = TempDir("preload-stop");
  WriteBigScene(dir / "Big.yaml", 30000);
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(engine::ParseYamlFile((dir / "Big.yaml").string()).root);
  double parse = Seconds(t0);

  auto& files = engine::ParsedFiles::Instance();
  files.Preload({(dir / "Big.yaml").string()});
  std::this_thread::sleep_for(std::chrono::duration<double>(parse / 10));
  auto t1 = std::chrono::steady_clock::now();
  files.StopPreloading();
  double stop = Seconds(t1);
  EXPECT_LT(stop, parse / 4) << "a full parse takes " << parse << " s";

  // The abandoned parse is not kept as the file's content, and preloading works again.
  EXPECT_TRUE(files.Get((dir / "Big.yaml").string()).root);
  files.Preload({(dir / "Big.yaml").string()});
  files.StopPreloading();
  fs::remove_all(dir);
}

TEST(Preload, AHeldPreloadParsesNothingUntilReleased) {
  fs::path dir = TempDir("preload-held");
  WriteBigScene(dir / "Small.yaml", 3);
  auto& files = engine::ParsedFiles::Instance();
  const long long before = files.Parses();
  files.HoldPreload();
  files.Preload({(dir / "Small.yaml").string()});
  files.WaitIdle();
  EXPECT_EQ(files.Parses(), before);
  files.ReleasePreload();
  files.WaitIdle();
  EXPECT_EQ(files.Parses(), before + 1);
  // Asked for while held, a file is parsed all the same, on the asking thread.
  files.HoldPreload();
  files.Forget((dir / "Small.yaml").string());
  EXPECT_TRUE(files.Get((dir / "Small.yaml").string()).root);
  EXPECT_EQ(files.Parses(), before + 2);
  files.StopPreloading();
  fs::remove_all(dir);
}

TEST(Preload, RunsThatEndWhileTheOtherScenesAreParsedExitCleanly) {
  fs::path dir = TempDir("preload-exit");
  fs::copy(ESCAPE_CONTENT_DIR, dir / "content", fs::copy_options::recursive);
  WriteBigScene(dir / "content" / "scenes" / "Big.yaml", 20000);
  std::ofstream(dir / "quick.script") << "scene Opening\n";
  std::string content = (dir / "content").string(), script = (dir / "quick.script").string();

  // Runs side by side, as a busy machine would; each one starts the preload
  // with its first scene and ends at once.
  constexpr int kRuns = 48, kAtOnce = 8;
  int failures = 0;
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  for (int done = 0; done < kRuns; done += kAtOnce) {
    std::vector<pid_t> running;
    for (int i = 0; i < kAtOnce; ++i) {
      std::string prefs = (dir / ("p" + std::to_string(i) + ".prefs")).string();
      std::vector<std::string> args = {ESCAPE_BINARY, "--headless", "--content", content, "--prefs",
                                       prefs,         "--fresh-prefs", "--script", script};
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      pid_t pid = 0;
      ASSERT_EQ(posix_spawn(&pid, ESCAPE_BINARY, &quiet, nullptr, argv.data(), environ), 0);
      running.push_back(pid);
    }
    for (pid_t pid : running) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      if (!clean) ++failures;
      EXPECT_TRUE(clean) << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                                 : "exit status " + std::to_string(WEXITSTATUS(status)));
    }
  }
  posix_spawn_file_actions_destroy(&quiet);
  EXPECT_EQ(failures, 0);
  fs::remove_all(dir);
}

// What a player could tell apart in two loads of a scene: every object with
// its state, drawing, taps, animation and controllers.
std::string Describe(const engine::Node& n) {
  std::ostringstream out;
  out << n.Path() << " " << n.active << " " << n.position.x << "," << n.position.y << " " << n.size.x << "x"
      << n.size.y << " " << n.rotation << " " << n.alpha << " " << n.extra->text << " taps " << n.extra->tap.size();
  for (auto& a : n.extra->tap) out << " " << static_cast<int>(a.kind) << (a.handler ? a.handler->name : "");
  if (n.animation) out << " anim " << n.animation->length << "/" << n.animation->tracks.size() << "/" << n.animation->events.size();
  for (auto* h : n.extra->controllers) out << " " << h->Label();
  out << "\n";
  for (auto& c : n.children) out << Describe(*c);
  return out.str();
}

engine::Settings WithPreload(bool on) {
  engine::Settings s;
  s.Set("content", ESCAPE_CONTENT_DIR);
  s.Set("preload", on ? "true" : "false");
  return s;
}

TEST(Prepared, TheGameSceneBuiltAheadIsTheSceneReadAtLoadTime) {
  engine::ForgetParsedFiles();
  testing_support::TestGame ahead("", WithPreload(true));
  ASSERT_TRUE(ahead.engine->LoadScene("Opening").empty());
  engine::ParsedFiles::Instance().WaitIdle();  // the title was up a while
  ASSERT_TRUE(ahead.engine->LoadScene("Maine01").empty());
  std::string built = Describe(*ahead.engine->scene()->root);

  engine::ForgetParsedFiles();
  testing_support::TestGame read("", WithPreload(false));
  ASSERT_TRUE(read.engine->LoadScene("Maine01").empty());
  EXPECT_EQ(built, Describe(*read.engine->scene()->root));
  EXPECT_GT(built.size(), 100000u);  // the whole game scene, not an empty one
}

TEST(Prepared, ASceneBuiltAheadIsNotUsedOnceOneOfItsFilesChanges) {
  fs::path dir = TempDir("prepared-change");
  fs::create_directories(dir / "scenes" / "parts");
  auto write = [&](const std::string& name, const std::string& text) { std::ofstream(dir / "scenes" / name) << text; };
  auto main = [](const std::string& text) {
    return "scene: Main\nroot:\n  children:\n    - include: parts/sign.yaml\n      with: { text: " + text + " }\n";
  };
  auto sign = [](const std::string& suffix) {
    return "name: sign\nsize: [100, 40]\ndraw: { shape: text, text: \"${text}" + suffix + "\" }\n";
  };
  write("Main.yaml", main("one"));
  write("parts/sign.yaml", sign(""));
  engine::Settings s = WithPreload(true);
  s.Set("content", dir.string());
  testing_support::TestGame game("", s);
  ASSERT_TRUE(game.engine->LoadScene("Main").empty());
  EXPECT_EQ(game.Node("/sign").extra->text, "one");
  // Each time the scene is built ahead from the files as they stand, then
  // one of them changes (in size too, so that it shows within one tick of
  // the file system's clock).
  engine::ParsedFiles::Instance().WaitIdle();
  write("parts/sign.yaml", sign("!"));
  ASSERT_TRUE(game.engine->LoadScene("Main").empty());
  EXPECT_EQ(game.Node("/sign").extra->text, "one!");
  engine::ParsedFiles::Instance().WaitIdle();
  write("Main.yaml", main("three"));
  ASSERT_TRUE(game.engine->LoadScene("Main").empty());
  EXPECT_EQ(game.Node("/sign").extra->text, "three!");
  engine::ParsedFiles::Instance().StopPreloading();
  fs::remove_all(dir);
}

}  // namespace
