#pragma once
// A script of the runner's grammar played again by a Player, one action at
// a time, so that a test can look at every state it passes through.

#include <functional>
#include <string>

#include "tests/support/Player.h"

namespace testing_support {

// One action of the script: its line number, its verb ("press", "tap",
// "wait" ...), the whole line, and `act`, which does it.
struct ReplayStep {
  int line = 0;
  std::string verb;
  std::string text;
  std::function<void()> act;
};

// Plays every action of the script at `path` (comments and `expect` lines
// are skipped); `each` is called once per action and must call `act`.
// Returns an error naming the line, or "".
std::string Replay(Player& p, const std::string& path, const std::function<void(const ReplayStep&)>& each);

}  // namespace testing_support
