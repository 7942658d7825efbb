#pragma once

#include "platform/core/Internal.h"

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

class Scene {
 public:
  std::string name;
  std::unique_ptr<Node> root;
  std::vector<std::unique_ptr<ControllerHost>> hosts;  // scene order

  // "/a/b/c" from the root; nullptr when no object has that path.
  Node* Find(std::string_view path) const;
  // The first controller of a class in scene order, or the one on `path`.
  ControllerHost* FindHost(std::string_view cls) const;
  ControllerHost* FindHost(std::string_view cls, const Node* on) const;

  // World placement: the pivot point of the node in canvas units, and its
  // scale, both composed down from the root.
  Vec2 WorldPosition(const Node& n) const;
  Vec2 WorldScale(const Node& n) const;
  // The node's own rectangle in canvas units (zero-sized at its pivot when it has no size).
  Rect WorldRect(const Node& n) const;
  // The part of the canvas in which the node can be seen: its ancestors' masks.
  Rect ClipRect(const Node& n) const;

  // The topmost object shown at a canvas point that takes taps (a control or
  // a cover); nullptr when the tap reaches nothing.
  Node* HitTest(Vec2 canvasPoint) const;

  // Every node in tree order (drawing order).
  template <class F>
  void ForEach(F&& f) const { if (root) Walk(*root, f); }

 private:
  template <class F>
  static void Walk(Node& n, F& f) {
    f(n);
    for (auto& c : n.children) Walk(*c, f);
  }
};

}  // namespace engine
