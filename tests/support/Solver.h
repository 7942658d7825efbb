#pragma once
// A player who knows the puzzles: from whatever state a game is in, it
// plays on to the ending by taps alone, one step of the hint ladder at a
// time. It reads the progress counters to decide, as a player reads the
// screen, but never sets one.

#include <functional>
#include <string>

#include "tests/support/Player.h"

namespace testing_support {

class Solver {
 public:
  explicit Solver(Player& player) : p_(player) {}

  // Asks the menu for each step's hint before taking it, and checks that
  // the page shown is that step's.
  void AskHints(bool on) { askHints_ = on; }

  // Called before each step, once the game has started again; a test may
  // kill and restart the game there.
  void BeforeStep(std::function<void(int)> hook) { beforeStep_ = std::move(hook); }
  // Plays at most `steps` steps (all when negative); stops early at the ending.
  bool Play(int steps, std::string* why);
  // Plays to the ending. False, with the reason, when it cannot.
  bool PlayToEnding(std::string* why);

  // The step of the hint ladder that comes next (1 to 11), 0 when all are done.
  static int CurrentStep();

 private:
  // From any state to the game scene just started, in front of the red
  // wall with nothing open: through the menu's return to the title.
  bool ToGameStart();
  bool Step(int step);
  bool AskHint(int step);
  void ExpectDone(int step);

  // Puts an item in hand (its counter 2) with taps on its slot.
  bool Select(const int& counter, int slot);
  // Opens the close-up of an item.
  bool LookAt(const int& counter, int slot);
  void CloseCloseUp();
  bool Press(const std::string& what);
  // Presses until the counter reaches the value (a dial, a wheel, a switch).
  bool Turn(const int& counter, int value, const std::string& what, int most = 20);

  // Views.
  bool AtWall(int basho, const std::string& wallControl);
  bool OpenDoor(int basho, const std::string& wallControl);
  bool IntoRedStairs(int level);
  bool IntoBlueBack();
  bool IntoYellowPanel();
  bool IntoGreen();
  // Takes whatever the yellow compartment still holds.
  bool TakeFromCompartment();

  bool Fail(const std::string& why);

  Player& p_;
  bool askHints_ = false;
  std::function<void(int)> beforeStep_;
  std::string why_;
};

}  // namespace testing_support
