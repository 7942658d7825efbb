/*
 * Keyboard play rests on one question answered here: at which point, if any, a tap would reach a
 * control. TapPoint asks the scene's hit test, ReadingOrder sorts the controls that have such a
 * point into rows, and Focus steps through that list. The list is rebuilt on each call, so it
 * follows the scene as it stands. Focus keeps a bare node pointer and reads the node to check it,
 * so Clear must run before that node is destroyed.
 */
#include "platform/core/Focus.h"

#include <algorithm>

namespace engine {

namespace {
// Both lookups read this table, so each word and each key may appear only once if they are to stay
// inverse. Matching is exact: "Tab" finds nothing.
constexpr std::pair<std::string_view, KeyName> kKeyWords[] = {
    {"tab", KeyName::Tab},     {"shift+tab", KeyName::ShiftTab}, {"enter", KeyName::Enter},
    {"space", KeyName::Space}, {"escape", KeyName::Escape},      {"h", KeyName::Reveal},
};
}  // namespace

std::optional<KeyName> KeyNamed(std::string_view word) {
  for (const auto& [name, key] : kKeyWords)
    if (name == word) return key;
  return std::nullopt;
}

std::string_view KeyWord(KeyName key) {
  for (const auto& [name, k] : kKeyWords)
    if (k == key) return name;
  return {};
}

std::string LabelOf(const Scene& s, const Node& control) {
  std::string text;
  auto walk = [&](const Node& n, auto& self) -> void {
    // An inactive node hides its whole subtree, so the walk stops here.
    if (!n.active) return;
    // Only what shows: a strip behind a window shows one of its texts.
    if (n.drawable.shape == Shape::Text && !n.extra->text.empty() && n.worldAlpha > 0 &&
        s.ClipRect(n).Contains(s.WorldRect(n).Center()))
      text += (text.empty() ? "" : " ") + n.extra->text;
    for (const auto& c : n.children) self(*c, self);
  };
  if (s.IsShown(control)) walk(control, walk);
  // A text that wraps reads as one line.
  std::replace(text.begin(), text.end(), '\n', ' ');
  const std::string& label = control.extra->label;
  if (label.empty()) return text;
  // With label "Door" and shown texts "Open" and "2" the result is "Door: Open 2"; a hidden
  // control gives "Door" alone.
  return text.empty() ? label : label + ": " + text;
}

std::optional<Vec2> TapPoint(const Scene& s, const Node& control) {
  if (!control.isControl || !s.IsShown(control)) return std::nullopt;
  const Rect r = s.WorldRect(control);
  if (s.HitTest(r.Center()) == &control) return r.Center();
  // Its centre covered, a control may still show round the edge of what covers it.
  for (int i = 1; i < 8; ++i)
    for (int j = 1; j < 8; ++j) {
      // The points lie at eighths 1 to 7, off the edges: a control 80 wide with its left at 0 is
      // tried at x = 10, 20 and so on to 70, each column from the top down. A visible sliver
      // between these points is missed.
      const Vec2 p{r.left + (r.right - r.left) * static_cast<float>(i) / 8,
                   r.top - (r.top - r.bottom) * static_cast<float>(j) / 8};
      if (s.HitTest(p) == &control) return p;
    }
  return std::nullopt;
}

std::vector<Node*> ReadingOrder(const Scene& s) {
  struct Boxed {
    Node* node;
    Rect box;
  };
  std::vector<Boxed> all;
  s.ForEach([&](Node& n) {
    if (TapPoint(s, n)) all.push_back({&n, s.WorldRect(n)});
  });
  // Canvas y grows upwards: the top of the screen first.
  std::stable_sort(all.begin(), all.end(), [](const Boxed& a, const Boxed& b) {
    return a.box.top != b.box.top ? a.box.top > b.box.top : a.box.left < b.box.left;
  });
  std::vector<Node*> out;
  while (!all.empty()) {
    const Rect lead = all.front().box;
    auto inRow = [&](const Boxed& p) {
      const float cy = p.box.Center().y;
      // The centre decides, not the top: if the lead spans y 60 to 100, a control centred at 70
      // joins its row and one centred at 50 waits for a later row.
      return cy >= lead.bottom && cy <= lead.top;
    };
    // The rest keeps its order from the top.
    auto split = std::stable_partition(all.begin(), all.end(), inRow);
    // Should not even the lead pass its own test, one control is still taken, so the loop ends.
    if (split == all.begin()) ++split;
    std::stable_sort(all.begin(), split, [](const Boxed& a, const Boxed& b) { return a.box.left < b.box.left; });
    for (auto it = all.begin(); it != split; ++it) out.push_back(it->node);
    all.erase(all.begin(), split);
  }
  return out;
}

void Focus::Move(const Scene& s, int step) {
  const std::vector<Node*> order = ReadingOrder(s);
  if (order.empty()) {
    focused_ = nullptr;
    return;
  }
  const auto n = static_cast<long>(order.size());
  const auto at = std::find(order.begin(), order.end(), Current(s));
  // Adding n keeps the remainder from going negative: with 5 controls, -1 from index 0 gives (0 -
  // 1 + 5) % 5 = 4, and +1 from index 4 gives 0.
  long i = at == order.end() ? (step > 0 ? 0 : n - 1) : ((at - order.begin()) + step % n + n) % n;
  focused_ = order[static_cast<std::size_t>(i)];
}

Node* Focus::Current(const Scene& s) const {
  if (!focused_ || !TapPoint(s, *focused_)) return nullptr;
  return const_cast<Node*>(focused_);
}

void Focus::Mark(Scene& s, double now) const {
  Scene::Marks marks;
  marks.focus = Current(s);
  if (Revealing(now))
    for (const Node* n : ReadingOrder(s)) marks.revealed.push_back(n);
  // The marks are replaced as a whole, so an expired reveal or a lost focus disappears at the next
  // call.
  s.SetMarks(std::move(marks));
}

}  // namespace engine
