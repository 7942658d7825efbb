// From exec to the first frame on screen, the game's title against a bare
// SDL2 program (bench/bare_window.cpp: SDL2 only, the same window size and
// renderer flags, clear, one rectangle, present). Both say "first frame" on
// the descriptor named by ESCAPE_FIRST_FRAME_FD after their first present
// and end. Each round runs the bare program, the game, and the game with
// every scene but the title copied 8 times (in a temporary folder), in a
// rotating order; the figures are medians over the rounds.
// Targets: game / bare at most 1.1; the 8x title within 5 % of the 1x one.
//
// Needs Xvfb, or a DISPLAY to use: without one a display of its own is
// started. Xvfb has no sound card, so SDL's dummy sound driver is used
// unless SDL_AUDIODRIVER says otherwise.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/Xvfb.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFd = 3;
constexpr const char* kWindow = "576x1024";

// Seconds from the fork to the child's first-frame line; -1 when none came.
double ToFirstFrame(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], kFd);
    int devnull = ::open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    setenv("ESCAPE_FIRST_FRAME_FD", "3", 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  char line[32];
  ssize_t n = read(fds[0], line, sizeof line);
  auto t1 = std::chrono::steady_clock::now();
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (n <= 0) return -1;
  return std::chrono::duration<double>(t1 - t0).count();
}

// The content folder with every scene but the title there `times` times.
fs::path CopiedRooms(const fs::path& into, int times) {
  fs::remove_all(into);
  fs::copy(ESCAPE_CONTENT_DIR, into, fs::copy_options::recursive);
  for (const auto& e : fs::directory_iterator(into / "scenes")) {
    const fs::path p = e.path();
    if (p.extension() != ".yaml" || p.stem() == "Opening") continue;
    for (int k = 2; k <= times; ++k)
      fs::copy_file(p, p.parent_path() / (p.stem().string() + "_copy" + std::to_string(k) + ".yaml"));
  }
  return into;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_ExecToFirstFrame(benchmark::State& state) {
  const fs::path tmp = fs::temp_directory_path() / ("first_frame_bench_" + std::to_string(getpid()));
  fs::create_directories(tmp);
  const std::string eight = CopiedRooms(tmp / "content8", 8).string();
  const std::string prefs = (tmp / "prefs.txt").string();
  auto game = [&](const std::string& content) {
    fs::remove(prefs);
    return std::vector<std::string>{ESCAPE_BINARY, "--content", content, "--prefs", prefs, "--window", kWindow};
  };
  const std::array<std::vector<std::string>, 3> runs = {
      std::vector<std::string>{ESCAPE_BARE_WINDOW, kWindow}, game(ESCAPE_CONTENT_DIR), game(eight)};
  std::array<std::vector<double>, 3> times;
  int round = 0;
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
      const int which = (round + i) % 3;  // each goes first in turn
      fs::remove(prefs);
      double t = ToFirstFrame(runs[which]);
      if (t < 0) {
        state.SkipWithError(which == 0 ? "the bare program did not present a frame" : "the game did not present a frame");
        fs::remove_all(tmp);
        return;
      }
      times[which].push_back(t);
      sum += t;
    }
    state.SetIterationTime(sum);
    ++round;
  }
  const double bare = Median(times[0]), one = Median(times[1]), eightx = Median(times[2]);
  state.counters["bare_ms"] = bare * 1000;
  state.counters["game_ms"] = one * 1000;
  state.counters["game_8x_ms"] = eightx * 1000;
  state.counters["game_to_bare"] = one / bare;      // target: 1.1 or less
  state.counters["8x_to_1x"] = eightx / one;        // target: within 0.95..1.05
  fs::remove_all(tmp);
}
BENCHMARK(BM_ExecToFirstFrame)->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunInAWindow(argc, argv, "sdl_first_frame_bench");
}
