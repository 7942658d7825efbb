// How soon the windowed game is gone once asked to end, the store flushed
// first: its window closed as a window manager closes one (WM_DELETE_WINDOW,
// on an X display), and SIGTERM, which the desktop handles the same way.
// Without a display only SIGTERM is measured, on SDL's offscreen driver.
// Prints the median and the worst of N runs of each.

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

#ifdef ESCAPE_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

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

#ifdef ESCAPE_HAVE_X11
// The shown top-level window of process `pid`, waiting up to two seconds for it.
Window WindowOf(Display* d, pid_t pid) {
  Atom netPid = XInternAtom(d, "_NET_WM_PID", False);
  for (int tries = 0; tries < 200; ++tries) {
    Window root = DefaultRootWindow(d), r = 0, p = 0, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, root, &r, &p, &kids, &n)) {
      for (unsigned i = 0; i < n && !found; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XWindowAttributes a;
        if (XGetWindowProperty(d, kids[i], netPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
                Success &&
            data && count == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid &&
            XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable)
          found = kids[i];
        if (data) XFree(data);
      }
      if (kids) XFree(kids);
    }
    if (found) return found;
    usleep(10 * 1000);
  }
  return 0;
}

// Asks the window to close; the milliseconds until it is gone from the screen.
double CloseWindow(Display* d, Window w, Clock::time_point& sent) {
  XSelectInput(d, w, StructureNotifyMask);
  XSync(d, True);  // what earlier runs' windows reported is not this one's
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  sent = Clock::now();
  XSendEvent(d, w, False, NoEventMask, &ev);
  XFlush(d);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if ((e.type == UnmapNotify || e.type == DestroyNotify) && e.xany.window == w)
      return std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
  }
}
#endif

void Report(const char* what, std::vector<double> ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  std::printf("%s, %zu runs: median %.1f ms, worst %.1f ms (goal 200 ms)\n", what, ms.size(), ms[ms.size() / 2],
              ms.back());
}

}  // namespace

// sdl_exit_bench [RUNS [BINARY CONTENT]]: BINARY and its CONTENT compare another build.
int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const std::string binary = argc > 3 ? argv[2] : ESCAPE_BINARY, content = argc > 3 ? argv[3] : ESCAPE_CONTENT_DIR;
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("ESCAPE_NO_BROWSER", "1", 1);
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("sdl_exit_bench." + std::to_string(getpid()));
  fs::create_directories(dir);
  // A pending store write that the end must flush.
  std::ofstream(dir / "hold.script") << "scene Opening\nprefs set ExitBench 1\nwait 600\n";
  std::vector<double> term, gone, exited;
#ifdef ESCAPE_HAVE_X11
  Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
#endif
  for (int i = 0; i < 2 * runs; ++i) {
    const bool closing = i % 2 == 1;  // interleaved: SIGTERM, then a close
#ifdef ESCAPE_HAVE_X11
    if (closing && !display) continue;
#else
    if (closing) continue;
#endif
    fs::remove(dir / "prefs.txt");
    int out = -1;
    pid_t pid = StartGame({binary, "--content", content, "--prefs", (dir / "prefs.txt").string(),
                           "--window", "360x640", "--script", (dir / "hold.script").string()},
                          out);
    if (pid < 0) {
      std::fprintf(stderr, "sdl_exit_bench: the game did not start\n");
      return 1;
    }
    usleep(300 * 1000);  // the background parse of the other scenes may still run
    auto t0 = Clock::now();
    if (closing) {
#ifdef ESCAPE_HAVE_X11
      Window w = WindowOf(display, pid);
      if (!w) {
        std::fprintf(stderr, "sdl_exit_bench: no window of the game on the display\n");
        kill(pid, SIGKILL);
        return 1;
      }
      gone.push_back(CloseWindow(display, w, t0));
#endif
    } else {
      kill(pid, SIGTERM);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    (closing ? exited : term).push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    close(out);
    std::ifstream saved(dir / "prefs.txt");
    std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.find("ExitBench") == std::string::npos) {
      std::fprintf(stderr, "sdl_exit_bench: run %d did not end cleanly with the store flushed\n", i);
      return 1;
    }
  }
  fs::remove_all(dir);
  Report("SIGTERM to exit", term);
  Report("window close to window gone", gone);
  Report("window close to exit", exited);
  return 0;
}
