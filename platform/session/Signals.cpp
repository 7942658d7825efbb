/*
 * Carries a closing signal from the handler to ordinary code by two routes: an atomic holding its
 * number, which callers poll, and a pipe whose read end wakes a sleeping loop. CatchCloseSignals
 * must run before either carries anything.
 */
#include "platform/session/Signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <initializer_list>
#include <cstdio>

namespace engine {

namespace {

std::atomic<int> caught{0};
int pipeFds[2] = {-1, -1};

extern "C" void OnCloseSignal(int signal) {
  int none = 0;
  // The swap succeeds only from 0, so a later signal never replaces the first.
  caught.compare_exchange_strong(none, signal);
  if (pipeFds[1] >= 0) {
    // write may change errno, and the interrupted code may be about to read its own value.
    const int saved = errno;
    (void)!::write(pipeFds[1], "x", 1);
    errno = saved;
  }
}

}  // namespace

void CatchCloseSignals() {
  if (pipeFds[0] >= 0) return;
  if (::pipe(pipeFds) == 0) {
    for (int fd : pipeFds) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(pipeFds[1], F_SETFL, O_NONBLOCK);
  }
  struct sigaction action{};
  action.sa_handler = OnCloseSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a read waiting for a script line returns
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

int CloseSignal() { return caught.load(); }

int CloseSignalFd() { return pipeFds[0]; }

const char* SignalName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: {
      static char name[32];
      std::snprintf(name, sizeof name, "signal %d", signal);
      return name;
    }
  }
}

}  // namespace engine
