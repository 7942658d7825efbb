/*
 * Hashes what a scene shows into one 64-bit number. It first collects the nodes that looping
 * animations drive, then walks the shown nodes, skipping those, and feeds shape, place, alpha,
 * colours, text and image to the hash, with the marks last. Order counts: the same objects shown
 * in another order give another number.
 */
#include "tests/support/Screen.h"

#include <cstring>
#include <set>
#include <string_view>

namespace testing_support {

namespace {

struct Fnv {
  std::uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  // Rounded to a hundredth of a unit: the last bits of a float are no change.
  void Num(float v) {
    // Half a step is added away from zero because the cast cuts towards it: 1.236 gives 124,
    // -1.236 gives -124.
    const auto r = static_cast<std::int64_t>(v * 100.0f + (v < 0 ? -0.5f : 0.5f));
    Bytes(&r, sizeof r);
  }
  void Text(std::string_view s) {
    // The length goes in first, so that "ab" then "c" differs from "a" then "bc".
    const std::size_t n = s.size();
    Bytes(&n, sizeof n);
    Bytes(s.data(), n);
  }
  void Color(const engine::Color& c) { Bytes(&c, sizeof c); }
};

// The node itself counts as well as its parents, so a whole looping subtree is left out.
bool Under(const engine::Node* n, const std::set<const engine::Node*>& roots) {
  for (const engine::Node* p = n; p; p = p->parent)
    if (roots.count(p)) return true;
  return false;
}

}  // namespace

std::uint64_t ScreenFingerprint(const engine::Scene& scene) {
  std::set<const engine::Node*> looping;
  for (const engine::Node* n : scene.Playing()) {
    if (!n->animation->loop) continue;
    // A track without a target moves the node that owns the animation.
    for (const engine::Track& t : n->animation->tracks) looping.insert(t.target ? t.target : n);
  }
  Fnv f;
  for (const engine::Placed& p : scene.Shown()) {
    const engine::Node& n = *p.node;
    const engine::Drawable& d = n.drawable;
    if (d.shape == engine::Shape::None || Under(&n, looping)) continue;
    const engine::Rect r = scene.WorldRect(n).Intersect(p.clip);
    // A polygon or line is kept even when its rectangle is empty.
    if (r.Empty() && d.shape != engine::Shape::Polygon && d.shape != engine::Shape::Line) continue;
    const int shape = static_cast<int>(d.shape);
    f.Bytes(&shape, sizeof shape);
    for (float v : {r.left, r.bottom, r.right, r.top, n.worldAlpha}) f.Num(v);
    f.Color(d.fill);
    f.Color(d.stroke);
    const engine::NodeExtra& x = *n.extra;
    f.Color(x.textColor);
    f.Text(x.text);
    f.Text(x.image);
    if (!x.points.empty()) {
      const engine::Vec2 at = scene.WorldPosition(n);
      f.Num(at.x);
      f.Num(at.y);
    }
  }
  // The focus ring and the reveal's outlines are drawn over it all.
  const engine::Scene::Marks& marks = scene.marks();
  for (const engine::Node* n : marks.revealed)
    for (float v : {scene.WorldRect(*n).left, scene.WorldRect(*n).top}) f.Num(v);
  if (marks.focus) f.Text(marks.focus->Path());
  return f.h;
}

}  // namespace testing_support
