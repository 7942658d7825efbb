#pragma once
// SIGTERM, SIGINT and SIGHUP close the game as closing its window does: the
// handler only notes the signal; the front end sees it, lets the change
// under way finish and flushes the store through the session.

namespace engine {

// Installs the handlers (once; later calls do nothing). A blocking read is
// interrupted rather than restarted, so a script read from a terminal ends too.
void CatchCloseSignals();
// The first closing signal caught; 0 while none came.
int CloseSignal();
// Becomes readable when a closing signal is caught, for a loop that sleeps
// on something other than this process's signals; -1 before CatchCloseSignals.
int CloseSignalFd();
// "SIGTERM", "SIGINT", "SIGHUP", else "signal N".
const char* SignalName(int signal);

}  // namespace engine
