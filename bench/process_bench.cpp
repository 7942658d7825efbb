// Whole processes side by side in one run: /bin/true, the headless runner
// with an empty script, and the same with `scene Maine01`, its files taken
// from the content pack and, once more, parsed (`content_pack=off`). Prints
// each median and the ratios the headless path is held to.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

double RunOnce(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int status = 0;
  if (posix_spawn(&pid, argv[0], &io, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid ||
      !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "process_bench: %s failed\n", args[0].c_str());
    std::exit(1);
  }
  auto t1 = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&io);
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

// process_bench [ROUNDS [BINARY]]: BINARY compares another build of the game.
int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const std::string binary = argc > 2 ? argv[2] : ESCAPE_BINARY;
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("process_bench." + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "empty.script") << "";
  std::ofstream(dir / "maine.script") << "scene Maine01\n";
  auto runner = [&](const char* script, const char* pack) {
    return std::vector<std::string>{binary, "--headless", "--content", ESCAPE_CONTENT_DIR, "--set", pack,
                                    "--prefs", (dir / "prefs.txt").string(), "--script", (dir / script).string()};
  };
  const std::vector<std::string> truth{"/bin/true"}, empty = runner("empty.script", "content_pack=on"),
                                 maine = runner("maine.script", "content_pack=on"),
                                 parsed = runner("maine.script", "content_pack=off");
  for (int i = 0; i < 5; ++i) RunOnce(truth), RunOnce(empty), RunOnce(maine), RunOnce(parsed);  // warm the page cache
  std::vector<double> t, e, m, p;
  // Interleaved, so that a busy moment of the machine falls on all of them.
  for (int i = 0; i < rounds; ++i) {
    t.push_back(RunOnce(truth));
    e.push_back(RunOnce(empty));
    m.push_back(RunOnce(maine));
    p.push_back(RunOnce(parsed));
  }
  fs::remove_all(dir);
  double mt = Median(t), me = Median(e), mm = Median(m), mp = Median(p);
  std::printf("median of %d runs each\n", rounds);
  std::printf("  /bin/true                      %7.2f ms\n", mt);
  std::printf("  --headless, empty script       %7.2f ms  %5.2fx /bin/true (goal 3x)\n", me, me / mt);
  std::printf("  --headless, scene Maine01      %7.2f ms  %5.2fx the empty script (goal 2.5x)\n", mm, mm / me);
  std::printf("    the same, content_pack=off   %7.2f ms  %5.2fx the empty script\n", mp, mp / me);
  return 0;
}
