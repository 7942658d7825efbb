// How soon the windowed game is gone once asked to end: SIGTERM, which the
// desktop handles exactly as a closed window (the store flushed, the window
// hidden, then the teardown). Runs on $DISPLAY, or on SDL's offscreen driver
// without one. Prints the median and the worst of N runs.

#include <fcntl.h>
#include <signal.h>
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

using Clock = std::chrono::steady_clock;

// Starts the game and waits for its first scene line; the pid, or -1.
pid_t StartGame(const std::vector<std::string>& args, int& out) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_adddup2(&io, fds[1], 1);
  posix_spawn_file_actions_addclose(&io, fds[0]);
  posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &io, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&io);
  close(fds[1]);
  out = fds[0];
  std::string seen;
  char buf[256];
  while (pid > 0 && seen.find("scene: ") == std::string::npos) {
    ssize_t n = read(out, buf, sizeof buf);
    if (n <= 0) return -1;
    seen.append(buf, static_cast<std::size_t>(n));
  }
  return pid;
}

}  // namespace

// sdl_exit_bench [RUNS]
int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("ESCAPE_NO_BROWSER", "1", 1);
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("sdl_exit_bench." + std::to_string(getpid()));
  fs::create_directories(dir);
  // A pending store write that the end must flush.
  std::ofstream(dir / "hold.script") << "scene Opening\nprefs set ExitBench 1\nwait 600\n";
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    fs::remove(dir / "prefs.txt");
    int out = -1;
    pid_t pid = StartGame({ESCAPE_BINARY, "--content", ESCAPE_CONTENT_DIR, "--prefs", (dir / "prefs.txt").string(),
                           "--window", "360x640", "--script", (dir / "hold.script").string()},
                          out);
    if (pid < 0) {
      std::fprintf(stderr, "sdl_exit_bench: the game did not start\n");
      return 1;
    }
    usleep(300 * 1000);  // the background parse of the other scenes may still run
    auto t0 = Clock::now();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    close(out);
    std::ifstream saved(dir / "prefs.txt");
    std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.find("ExitBench") == std::string::npos) {
      std::fprintf(stderr, "sdl_exit_bench: run %d did not end cleanly with the store flushed\n", i);
      return 1;
    }
  }
  fs::remove_all(dir);
  std::sort(ms.begin(), ms.end());
  std::printf("SIGTERM to exit, %d runs: median %.1f ms, worst %.1f ms (goal 200 ms)\n", runs, ms[ms.size() / 2],
              ms.back());
  return 0;
}
