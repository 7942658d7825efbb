/*
 * Answers where each object of a scene is, what is drawn in which order, what clips it and which
 * object a tap lands on. Queries go through Refresh, which walks the tree from the root when
 * something called Changed, or re-places only the objects noted by Moved. The walk stores each
 * node's transform and opacity in the node itself, and its order and clip in a list shared by
 * drawing and hit tests. These caches are mutable, so const queries may rebuild them; code that
 * alters a node must report it first or they answer from the old placement.
 */
#include "platform/core/Scene.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace engine {

Scene::~Scene() {
  // The controllers may still look at their objects as they go.
  hosts.clear();
  if (giveBack && root) giveBack(std::move(root));
}

std::string ControllerHost::Label() const { return info->name + "@" + node->Path(); }

std::string Node::Path() const {
  if (!parent) return "/";
  // Built once at its full length, not a string per ancestor.
  std::size_t length = 0;
  for (const Node* n = this; n->parent; n = n->parent) length += n->name.size() + 1;
  // For "/a/bc" the length is 2 + 3 = 5. The loop fills from the end: "bc" goes in at 3, "a" at 1,
  // and the slashes between are already there.
  std::string path(length, '/');
  for (const Node* n = this; n->parent; n = n->parent) {
    length -= n->name.size();
    path.replace(length, n->name.size(), n->name);
    --length;
  }
  return path;
}

std::vector<Node*> Scene::ReachableControls() const {
  std::vector<Node*> out;
  // Each control is hit-tested at its own centre, and each test may scan the whole shown list, so
  // the cost grows with controls times objects.
  ForEach([&](Node& n) {
    if (Reachable(n)) out.push_back(&n);
  });
  return out;
}

Node* Scene::Reachable(std::string_view cls, std::string_view handler) const {
  Node* top = nullptr;  // later in drawing order is on top
  ForEach([&](Node& n) {
    if (n.Calls(cls, handler) && Reachable(n)) top = &n;
  });
  return top;
}

bool Node::Calls(std::string_view cls, std::string_view handler) const {
  for (const Action& a : extra->tap)
    if (a.kind == Action::Kind::Call && a.target->info->name == cls && a.handler->name == handler) return true;
  return false;
}

bool Node::ActiveInHierarchy() const {
  for (const Node* n = this; n; n = n->parent)
    if (!n->active) return false;
  return true;
}

Rect Rect::Intersect(const Rect& o) const {
  return {std::max(left, o.left), std::max(bottom, o.bottom), std::min(right, o.right), std::min(top, o.top)};
}

// The top-left pixel (0, 0) becomes (-360, 640); the y axis flips, so CanvasToScreen is the exact
// reverse.
Vec2 ScreenToCanvas(Vec2 s) { return {s.x - kCanvasWidth / 2, kCanvasHeight / 2 - s.y}; }
Vec2 CanvasToScreen(Vec2 c) { return {c.x + kCanvasWidth / 2, kCanvasHeight / 2 - c.y}; }

Node* Scene::Find(std::string_view path) {
  // Marks the placement stale even when nothing is found. Callers that only read should use the
  // const overload, which costs no new walk.
  Changed();
  return const_cast<Node*>(std::as_const(*this).Find(path));
}

const Node* Scene::Find(std::string_view path) const { return root ? FindBelow(*root, path) : nullptr; }

// "/" never enters the loop and gives the root. One trailing slash is accepted, as "/a/" ends
// after "a", but "/a//b" has an empty part and fails. Among siblings of the same name the first
// wins.
const Node* FindBelow(const Node& root, std::string_view path) {
  if (path.empty() || path.front() != '/') return nullptr;
  const Node* n = &root;
  std::size_t i = 1;
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part.empty()) return nullptr;
    const Node* next = nullptr;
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
  for (auto* h : on->extra->controllers)
    if (h->info->name == cls) return h;
  return nullptr;
}

namespace {

constexpr Rect kEverywhere{-1e9f, -1e9f, 1e9f, 1e9f};
constexpr float kPi = 3.14159265358979f;

// The canvas box around a rectangle of local units mapped by `m`.
Rect Box(const Affine& m, const Rect& r) {
  // All four corners are needed: once turned, any of them may be the outermost.
  Vec2 c[4] = {m.Apply({r.left, r.bottom}), m.Apply({r.right, r.bottom}), m.Apply({r.right, r.top}),
               m.Apply({r.left, r.top})};
  Rect out{c[0].x, c[0].y, c[0].x, c[0].y};
  for (const Vec2& p : c) {
    out.left = std::min(out.left, p.x);
    out.right = std::max(out.right, p.x);
    out.bottom = std::min(out.bottom, p.y);
    out.top = std::max(out.top, p.y);
  }
  return out;
}

}  // namespace

// The result applies `l` first and then this one, so a parent's world transform goes on the left
// and the child's local one is the argument.
Affine Affine::Then(const Affine& l) const {
  return {a * l.a + c * l.b, b * l.a + d * l.b, a * l.c + c * l.d, b * l.c + d * l.d,
          a * l.e + c * l.f + e, b * l.e + d * l.f + f};
}

bool Affine::AxisAligned() const { return std::fabs(b) < 1e-5f && std::fabs(c) < 1e-5f; }

// A scale of 0 on either axis makes the determinant 0; the finite test also turns away NaN and
// infinity.
bool Affine::Invertible() const {
  float det = a * d - b * c;
  return std::isfinite(det) && std::fabs(det) > 1e-12f;
}

Affine Affine::Inverse() const {
  if (!Invertible()) return {};
  float det = a * d - b * c;
  float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  return {ia, ib, ic, id, -(ia * e + ic * f), -(ib * e + id * f)};
}

Affine Node::Local() const {
  // Most objects are not turned: no sine and cosine, the same values to the bit.
  if (rotation == 0) return {scaleX, 0.0f * scaleX, -0.0f * scaleY, scaleY, position.x, position.y};
  float rad = rotation * kPi / 180;
  float cs = std::cos(rad), sn = std::sin(rad);
  return {cs * scaleX, sn * scaleX, -sn * scaleY, cs * scaleY, position.x, position.y};
}

Rect LocalRect(const Node& n) {
  float x0 = -n.size.x * n.pivot.x, y0 = -n.size.y * n.pivot.y;
  return {x0, y0, x0 + n.size.x, y0 + n.size.y};
}

void Scene::Refresh() const {
  // One counter for all scenes, so two scenes never share a version; atomic, so the numbers stay
  // distinct across threads.
  static std::atomic<std::uint64_t> versions{0};
  if (!stale_ && !moved_.empty()) {
    // What shows is the same, in the same order: only these moved.
    ++rewalks_;
    version_ = ++versions;
    // The order of the list does not matter: a child placed before its moved parent is placed once
    // more along with the parent.
    for (Node* n : moved_) PlaceAgain(*n);
    moved_.clear();
    // This path only drops finished animations. One that starts must be reported through Changed
    // to get into the list.
    std::erase_if(playing_, [](const Node* n) { return n->animation->finished; });
    return;
  }
  if (!stale_) return;
  stale_ = false;
  moved_.clear();
  // Raised before placing, because nodes are stamped with it: whatever the walk does not reach
  // keeps an older number and so counts as hidden, with no flag to clear.
  ++walks_;
  version_ = ++versions;
  shown_.clear();
  playing_.clear();
  topCover_ = nullptr;
  if (root && root->active) Place(*root, Affine{}, 1.0f, -1, kEverywhere);
}

void Scene::Place(Node& n, const Affine& parent, float alpha, int clipBy, const Rect& clip) const {
  n.Touch();
  n.world = parent.Then(n.Local());
  n.worldAlpha = alpha * std::clamp(n.alpha, 0.0f, 1.0f);
  n.placedIn = walks_;
  // Taken before the push, so it is the index of this node's own entry.
  n.placedAt = shown_.size();
  shown_.push_back({&n, clipBy, clip});
  if (n.screenCover) topCover_ = &n;
  if (n.animation && !n.animation->finished) playing_.push_back(&n);
  if (n.children.empty()) return;
  int childClipBy = clipBy;
  Rect childClip = clip;
  if (n.mask && n.hasSize) {
    // A mask clips what it holds, not itself: its own entry keeps the clip of its ancestors. A
    // mask without a size clips nothing.
    childClipBy = static_cast<int>(n.placedAt);
    childClip = clip.Intersect(Box(n.world, LocalRect(n)));
  }
  for (auto& c : n.children)
    if (c->active) Place(*c, n.world, n.worldAlpha, childClipBy, childClip);
}

// The list's order and `clipBy` indices stay valid because nothing is shown or hidden here;
// `walks_` must not change either, or every stamp would go out of date.
void Scene::PlaceAgain(Node& n) const {
  // As Place works it out, from the parent's placement.
  const Node* p = n.parent;
  n.Touch();
  n.world = (p ? p->world : Affine{}).Then(n.Local());
  n.worldAlpha = (p ? p->worldAlpha : 1.0f) * std::clamp(n.alpha, 0.0f, 1.0f);
  if (n.children.empty()) return;
  Rect childClip = shown_[n.placedAt].clip;
  if (n.mask && n.hasSize) childClip = childClip.Intersect(Box(n.world, LocalRect(n)));
  for (auto& c : n.children)
    if (c->placedIn == walks_) {
      // Set before the recursion, which reads the child's clip from the list to work out that of
      // its own children.
      shown_[c->placedAt].clip = childClip;
      PlaceAgain(*c);
    }
}

const std::vector<Placed>& Scene::Shown() const {
  Refresh();
  return shown_;
}

const std::vector<Node*>& Scene::Playing() const {
  Refresh();
  return playing_;
}

bool Scene::ScreenCovered() const {
  Refresh();
  return topCover_ != nullptr;
}

bool Scene::IsShown(const Node& n) const {
  // Between a change and the next walk, ask the tree itself.
  if (stale_) return n.ActiveInHierarchy();
  // Pending moves need no refresh here, since they change the pose and not what is shown.
  return n.placedIn == walks_;
}

Affine Scene::World(const Node& n) const {
  Refresh();
  // For a hidden object the recursion climbs to the nearest shown ancestor and builds on its
  // stored transform.
  if (n.placedIn == walks_) return n.world;
  // A hidden object is placed where it would be shown.
  return n.parent ? World(*n.parent).Then(n.Local()) : n.Local();
}

Vec2 Scene::WorldPosition(const Node& n) const {
  Affine m = World(n);
  return {m.e, m.f};
}

Rect Scene::WorldRect(const Node& n) const { return Box(World(n), LocalRect(n)); }

Rect Scene::ClipRect(const Node& n) const {
  Refresh();
  if (n.placedIn == walks_) return shown_[n.placedAt].clip;
  Rect clip = kEverywhere;
  for (const Node* p = n.parent; p; p = p->parent)
    if (p->mask && p->hasSize) clip = clip.Intersect(WorldRect(*p));
  return clip;
}

Node* Scene::HitTest(Vec2 p) const {
  // Comes before `topCover_` is read, as this call brings that up to date too.
  const auto& shown = Shown();
  // While an animation runs behind a screen cover nothing else can be tapped,
  // not even what is drawn above it (the menu).
  if (topCover_) return topCover_;
  // Topmost first: later siblings are drawn on top, children on top of their parent.
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
    Node& n = *it->node;
    if (!(n.isControl || n.cover) || !n.hasSize || !it->clip.Contains(p)) continue;
    // An object scaled to nothing covers no area, and Inverse has no true answer for it.
    if (!n.world.Invertible()) continue;
    // A control 100 wide, pivot at its centre and scaled by 2, is hit 90 units to the side: that
    // is 45 in its own units, within its 50.
    if (LocalRect(n).Contains(n.world.Inverse().Apply(p))) return &n;
  }
  return nullptr;
}

}  // namespace engine
