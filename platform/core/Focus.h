#pragma once
// Play without a pointer: every control's name, the reachable controls in
// reading order, the keyboard's focus among them and the hotspot reveal.
// The engine owns one Focus; the front ends only pass keys on and draw the
// marks the scene carries (Scene::marks()).

#include "platform/core/Internal.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Scene.h"

namespace engine {

// The keys of keyboard play. Escape is the Back key (FrameInput::back).
enum class KeyName { Tab, ShiftTab, Enter, Space, Escape, Reveal };

// "tab", "shift+tab", "enter", "space", "escape", "h"; nothing for another word.
std::optional<KeyName> KeyNamed(std::string_view word);
// The word KeyNamed reads as `key`.
std::string_view KeyWord(KeyName key);

// How long the reveal outlines the controls, seconds.
inline constexpr double kRevealSeconds = 2;

// A control's name: the texts shown on it (its own and its children's, in
// drawing order, joined by spaces), after its `label` and ": " when it has
// one; empty when it has neither.
std::string LabelOf(const Scene& s, const Node& control);

// Where a finger takes the control: its centre, else the first point of a
// grid over it that reaches it (its centre covered); nothing when no point does.
std::optional<Vec2> TapPoint(const Scene& s, const Node& control);

// The controls a finger can reach (TapPoint) in reading order: rows from the
// top down, each row from left to right. A control whose centre lies within
// the height of a row's first (topmost) control belongs to that row.
std::vector<Node*> ReadingOrder(const Scene& s);

class Focus {
 public:
  // To the next (+1) or previous (-1) control in reading order, round the
  // end; with nothing focused, to the first or the last.
  void Move(const Scene& s, int step);
  // The focused control while it is still reachable; null otherwise.
  Node* Current(const Scene& s) const;
  // A new scene: nothing is focused or revealed.
  void Clear() { *this = Focus{}; }

  // Starts the reveal; while it lasts, ends it (a tap always answers).
  void ToggleReveal(double now) { revealUntil_ = Revealing(now) ? -1 : now + kRevealSeconds; }
  bool Revealing(double now) const { return now < revealUntil_; }

  // Puts the focus ring and, while the reveal lasts, every control of the
  // reading order on the scene's marks.
  void Mark(Scene& s, double now) const;

 private:
  const Node* focused_ = nullptr;
  double revealUntil_ = -1;
};

}  // namespace engine
