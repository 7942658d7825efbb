#pragma once

#include "platform/core/Internal.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Node.h"

namespace engine {

// The reference screen the canvas maps to: 720 x 1280 pixels.
inline constexpr float kCanvasWidth = 720;
inline constexpr float kCanvasHeight = 1280;

struct Rect {
  float left = 0, bottom = 0, right = 0, top = 0;  // canvas units, y up
  bool Contains(Vec2 p) const { return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top; }
  Rect Intersect(const Rect& o) const;
  bool Empty() const { return right <= left || top <= bottom; }
  Vec2 Center() const { return {(left + right) / 2, (bottom + top) / 2}; }
};

// Screen pixels (origin top-left, y down) <-> canvas units (origin centre, y up).
Vec2 ScreenToCanvas(Vec2 screen);
Vec2 CanvasToScreen(Vec2 canvas);

// One object as the current frame shows it, in drawing order.
struct Placed {
  Node* node = nullptr;
  int clipBy = -1;  // index of the nearest masking ancestor in the same list; -1 for none
  Rect clip;        // canvas units: what its ancestors' masks leave visible
};

class Scene {
 public:
  Scene() = default;
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  // The controllers go first; then the objects go to `giveBack` if set.
  ~Scene();

  std::string name;
  std::unique_ptr<Node> root;
  std::vector<std::unique_ptr<ControllerHost>> hosts;  // scene order
  std::vector<ControllerHost*> framed;  // those with a per-frame handler, scene order
  // The objects with a `shown_while`, tree order: the few the end of every
  // frame looks at.
  std::vector<Node*> followers;
  // Noted as the scene is made, tree order, so that its start need not walk
  // every object: those with a text, those with a `shown_if` or `shown_while`.
  std::vector<Node*> texts;
  std::vector<Node*> shownBy;
  // Takes the objects when the scene ends, so that the next instance of
  // the same description can be made by setting them back, not anew.
  std::function<void(std::unique_ptr<Node>)> giveBack;

  // "/a/b/c" from the root; nullptr when no object has that path. Whoever
  // holds an object it may change may move or hide it, so the placement is
  // worked out again before it is next needed.
  Node* Find(std::string_view path);
  const Node* Find(std::string_view path) const;
  // The first controller of a class in scene order, or the one on `path`.
  ControllerHost* FindHost(std::string_view cls) const;
  ControllerHost* FindHost(std::string_view cls, const Node* on) const;

  // The placement of every shown object is worked out in one walk and kept
  // until something changes it. Whatever moves, turns, scales, shows or hides
  // an object, or plays an animation, says so here.
  void Changed() const { stale_ = true; }
  // Only the pose of a shown object changed (an animation moved, turned,
  // scaled or faded it): the next walk places just it and what it holds.
  void Moved(Node& n) const {
    if (!stale_ && n.placedIn == walks_ && (moved_.empty() || moved_.back() != &n)) moved_.push_back(&n);
  }
  // Walks the tree again if something changed since the last walk.
  void Refresh() const;
  // Walks so far, of the whole tree or of what moved (tests count them).
  std::uint64_t walks() const { return walks_ + rewalks_; }
  // The current placement's number: new with every walk and never that of
  // another scene of this process, so that what is worked out from a
  // placement (a draw list) can be kept until it changes.
  std::uint64_t version() const { Refresh(); return version_; }

  // Every shown object, drawing order (parents before children, later siblings on top).
  const std::vector<Placed>& Shown() const;
  // Whether the object and all its ancestors are active.
  bool IsShown(const Node& n) const;
  // Whether a screen cover is shown: a change is under way whose end has not
  // yet run (an item used up, its result still to come).
  bool ScreenCovered() const;
  // Shown objects with an animation still playing, in tree order.
  const std::vector<Node*>& Playing() const;

  // The node's world transform, and its pivot point in canvas units.
  Affine World(const Node& n) const;
  Vec2 WorldPosition(const Node& n) const;
  // The canvas box around the node's own rectangle as drawn (zero-sized at
  // its pivot when it has no size); its centre is the rectangle's centre.
  Rect WorldRect(const Node& n) const;
  // The part of the canvas in which the node can be seen: its ancestors' masks.
  Rect ClipRect(const Node& n) const;

  // The topmost object shown at a canvas point that takes taps (a control or
  // a cover); nullptr when the tap reaches nothing. Tested in the object's own
  // units, so a turned or scaled control takes taps exactly where it is drawn.
  Node* HitTest(Vec2 canvasPoint) const;
  // A shown control that a finger at its centre would land on.
  bool Reachable(const Node& n) const {
    return n.isControl && IsShown(n) && HitTest(WorldRect(n).Center()) == &n;
  }
  // Every reachable control, in drawing order (the last is on top).
  std::vector<Node*> ReachableControls() const;
  // The topmost reachable control that calls CLS.HANDLER; nullptr when none.
  Node* Reachable(std::string_view cls, std::string_view handler) const;

  // What the keyboard's focus and the hotspot reveal mark (platform/core/Focus.h):
  // drawn over everything, changed only through SetMarks.
  struct Marks {
    const Node* focus = nullptr;
    std::vector<const Node*> revealed;
    bool operator==(const Marks&) const = default;
  };
  const Marks& marks() const { return marks_; }
  void SetMarks(Marks m) {
    if (m == marks_) return;
    marks_ = std::move(m);
    Changed();
  }

  // Every node in tree order (drawing order).
  template <class F>
  void ForEach(F&& f) const { if (root) Walk(*root, f); }

 private:
  template <class F>
  static void Walk(Node& n, F& f) {
    f(n);
    for (auto& c : n.children) Walk(*c, f);
  }
  void Place(Node& n, const Affine& parent, float alpha, int clipBy, const Rect& clip) const;
  // Places a shown object and everything shown below it again, where they are in the list.
  void PlaceAgain(Node& n) const;

  mutable bool stale_ = true;
  mutable std::uint64_t walks_ = 0;
  mutable std::uint64_t rewalks_ = 0;
  mutable std::vector<Node*> moved_;
  mutable std::uint64_t version_ = 0;
  mutable std::vector<Placed> shown_;
  mutable std::vector<Node*> playing_;
  // The last screen cover the walk placed (drawn on top), asked every frame.
  mutable Node* topCover_ = nullptr;
  Marks marks_;
};

// The node's own rectangle in its own units, around its pivot point.
Rect LocalRect(const Node& n);

// The object at "/a/b/c" below `root` ("/" is the root); nullptr when none.
const Node* FindBelow(const Node& root, std::string_view path);

}  // namespace engine
