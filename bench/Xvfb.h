#pragma once
// A display of its own for the window benchmarks, when there is none: Xvfb
// on a number from the process's id (never the usual desktop's), the next
// one if it is taken. Sets DISPLAY; returns Xvfb's process id, or -1.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

inline pid_t StartXvfb() {
  for (int tries = 0; tries < 20; ++tries) {
    const std::string display = ":" + std::to_string(100 + (getpid() + tries) % 800);
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      int devnull = ::open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      dup2(devnull, 2);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1280x1280x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) {
      setenv("DISPLAY", (":" + number).c_str(), 1);
      return pid;
    }
    waitpid(pid, nullptr, 0);
  }
  return -1;
}

inline void StopXvfb(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// The main of a window benchmark: a display of its own when there is none,
// no sound device, then the registered benchmarks. `name` is for the error.
inline int RunInAWindow(int argc, char** argv, const char* name) {
  pid_t xvfb = 0;
  if (!std::getenv("DISPLAY")) {
    xvfb = StartXvfb();
    if (xvfb < 0) {
      std::fprintf(stderr, "%s: no DISPLAY, and Xvfb did not start\n", name);
      return 2;
    }
  }
  setenv("SDL_AUDIODRIVER", std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "dummy", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  StopXvfb(xvfb);
  return 0;
}

}  // namespace bench
