/*
 * Reads a script line by line, turns each action into a closure on the Player and hands it to the
 * caller, who chooses when within the callback to run it. A failed press or an unknown verb ends
 * the replay with a message naming file and line.
 */
#include "tests/support/Replay.h"

#include <fstream>
#include <sstream>

namespace testing_support {

std::string Replay(Player& p, const std::string& path, const std::function<void(const ReplayStep&)>& each) {
  std::ifstream in(path);
  if (!in) return path + ": cannot be read";
  std::string line, error;
  int n = 0;
  while (std::getline(in, line) && error.empty()) {
    // Counts skipped lines too, so the number matches the file.
    ++n;
    std::istringstream words(line);
    ReplayStep step;
    step.line = n;
    step.text = line;
    words >> step.verb;
    const std::string& verb = step.verb;
    if (verb.empty() || verb[0] == '#' || verb == "expect") continue;
    const std::string where = path.substr(path.rfind('/') + 1) + ":" + std::to_string(n) + ": ";
    std::string arg;
    float x = 0, y = 0;
    double t = 0;
    int f = 0;
    if (verb == "scene") {
      words >> arg;
      step.act = [&p, arg] { p.Launch(arg); };
    } else if (verb == "press") {
      words >> arg;
      // Holds `error` by reference, so it must run before Replay returns; a failure stops the loop
      // before the next line is played.
      step.act = [&p, &error, arg, where, line] {
        if (!p.Press(arg)) error = where + "no reachable control: " + line;
      };
    } else if (verb == "tap") {
      words >> arg;
      step.act = [&p, arg] { p.Tap(arg); };
    } else if (verb == "tapxy") {
      words >> x >> y;
      step.act = [&p, x, y] { p.TapXY(x, y); };
    } else if (verb == "pointer") {
      words >> x >> y;
      step.act = [&p, x, y] { p.Pointer(x, y); };
    } else if (verb == "wait") {
      words >> t;
      step.act = [&p, t] { p.Wait(t); };
    } else if (verb == "frames") {
      words >> f;
      // frames 90 becomes a wait of 1.5 seconds.
      step.act = [&p, f] { p.Wait(f / 60.0); };
    } else if (verb == "back") {
      step.act = [&p] { p.Back(); };
    } else {
      return where + "a line this replay does not know: " + line;
    }
    each(step);
  }
  return error;
}

}  // namespace testing_support
