#include "platform/core/Scene.h"

#include <algorithm>

namespace engine {

std::string ControllerHost::Label() const { return info->name + "@" + node->Path(); }

std::string Node::Path() const {
  if (!parent) return "/";
  std::string up = parent->Path();
  return (up == "/" ? "" : up) + "/" + name;
}

bool Node::ActiveInHierarchy() const {
  for (const Node* n = this; n; n = n->parent)
    if (!n->active) return false;
  return true;
}

Rect Rect::Intersect(const Rect& o) const {
  return {std::max(left, o.left), std::max(bottom, o.bottom), std::min(right, o.right), std::min(top, o.top)};
}

Vec2 ScreenToCanvas(Vec2 s) { return {s.x - kCanvasWidth / 2, kCanvasHeight / 2 - s.y}; }
Vec2 CanvasToScreen(Vec2 c) { return {c.x + kCanvasWidth / 2, kCanvasHeight / 2 - c.y}; }

Node* Scene::Find(std::string_view path) const {
  if (!root || path.empty() || path.front() != '/') return nullptr;
  Node* n = root.get();
  std::size_t i = 1;
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part.empty()) return nullptr;
    Node* next = nullptr;
    for (auto& c : n->children)
      if (c->name == part) { next = c.get(); break; }
    if (!next) return nullptr;
    n = next;
    i = j + 1;
  }
  return n;
}

ControllerHost* Scene::FindHost(std::string_view cls) const {
  for (auto& h : hosts)
    if (h->info->name == cls) return h.get();
  return nullptr;
}

ControllerHost* Scene::FindHost(std::string_view cls, const Node* on) const {
  for (auto* h : on->controllers)
    if (h->info->name == cls) return h;
  return nullptr;
}

Vec2 Scene::WorldScale(const Node& n) const {
  Vec2 s{n.scaleX, n.scaleY};
  for (const Node* p = n.parent; p; p = p->parent) {
    s.x *= p->scaleX;
    s.y *= p->scaleY;
  }
  return s;
}

Vec2 Scene::WorldPosition(const Node& n) const {
  if (!n.parent) return {n.position.x, n.position.y};
  Vec2 base = WorldPosition(*n.parent);
  Vec2 ps = WorldScale(*n.parent);
  return {base.x + n.position.x * ps.x, base.y + n.position.y * ps.y};
}

Rect Scene::WorldRect(const Node& n) const {
  Vec2 p = WorldPosition(n);
  Vec2 s = WorldScale(n);
  float w = n.size.x * s.x, h = n.size.y * s.y;
  float left = p.x - w * n.pivot.x, bottom = p.y - h * n.pivot.y;
  return {left, bottom, left + w, bottom + h};
}

Rect Scene::ClipRect(const Node& n) const {
  Rect clip{-1e9f, -1e9f, 1e9f, 1e9f};
  for (const Node* p = n.parent; p; p = p->parent)
    if (p->mask) clip = clip.Intersect(WorldRect(*p));
  return clip;
}

namespace {

// Topmost first: later siblings are drawn on top, children on top of their parent.
Node* Hit(const Scene& s, Node& n, Vec2 p) {
  if (!n.active) return nullptr;
  if (n.mask && n.hasSize && !s.WorldRect(n).Contains(p)) return nullptr;
  for (auto it = n.children.rbegin(); it != n.children.rend(); ++it)
    if (Node* h = Hit(s, **it, p)) return h;
  if ((n.isControl || n.cover) && n.hasSize && s.WorldRect(n).Contains(p)) return &n;
  return nullptr;
}

}  // namespace

Node* Scene::HitTest(Vec2 p) const { return root ? Hit(*this, *root, p) : nullptr; }

}  // namespace engine
