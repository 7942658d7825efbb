/*
 * Flattens a scene's placed objects into draw items, whose points, texts, images and clips sit in
 * side lists and are referred to by index. Update rebuilds everything or nothing: it compares the
 * scene and its version with the last build, then walks the shown list once, turning masks into
 * clips and drawables into items, and puts the focus and reveal marks last. Items point at the
 * scene's nodes, so they must not be used after the scene is gone.
 */
#include "platform/core/DrawList.h"

namespace engine {

namespace {

constexpr Rect kCanvas{-kCanvasWidth / 2, -kCanvasHeight / 2, kCanvasWidth / 2, kCanvasHeight / 2};

// Whether the drawable can paint anything at all.
bool Draws(const Node& n) {
  const Drawable& d = n.drawable;
  switch (d.shape) {
    case Shape::Rect:
    case Shape::Ellipse: return n.size.x > 0 && n.size.y > 0;
    case Shape::Polygon:
    case Shape::Line: return !n.extra->points.empty();
    case Shape::Text: return !n.extra->text.empty();
    case Shape::Image: return !n.extra->image.empty() && n.size.x > 0 && n.size.y > 0;
    default: return false;
  }
}

DrawItem::Kind KindOf(Shape s) {
  switch (s) {
    case Shape::Ellipse: return DrawItem::Kind::Ellipse;
    case Shape::Polygon: return DrawItem::Kind::Polygon;
    case Shape::Line: return DrawItem::Kind::Line;
    case Shape::Image: return DrawItem::Kind::Image;
    case Shape::Text: return DrawItem::Kind::Text;
    default: return DrawItem::Kind::Rect;
  }
}

}  // namespace

bool DrawList::Update(const Scene* scene) {
  if (!scene || !scene->root) {
    // A first call without a scene still counts as a build, because generation_ is 0 then;
    // repeating it returns false.
    if (!scene_ && generation_ > 0) return false;
    scene_ = nullptr;
    items_.clear();
    clips_.clear();
    points_.clear();
    texts_.clear();
    images_.clear();
    ++generation_;
    return true;
  }
  if (scene->version() == version_ && scene == scene_) return false;
  scene_ = scene;
  version_ = scene->version();
  ++generation_;
  items_.clear();
  clips_.clear();
  points_.clear();
  texts_.clear();
  images_.clear();
  // The scene's own placement, as hit-testing sees it: each mask becomes a
  // clip before the objects it clips.
  const std::vector<Placed>& shown = scene->Shown();
  maskOf_.assign(shown.size(), -1);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Placed& p = shown[i];
    const Node& n = *p.node;
    // clipBy is an index in the shown list, while an item's clip is an index in clips_; maskOf_
    // translates. With sized masks at shown indexes 0 and 3, an object whose clipBy is 3 gets clip
    // 1. The mask must come earlier in the list, or its entry would still be -1.
    const int clip = p.clipBy < 0 ? -1 : maskOf_[static_cast<std::size_t>(p.clipBy)];
    if (n.mask && n.hasSize) {
      clips_.push_back({n.world, LocalRect(n), clip, p.clip.Intersect(scene->WorldRect(n))});
      maskOf_[i] = static_cast<int>(clips_.size()) - 1;
    }
    // A mask's own drawable gets the clip from above it, not the one it has just made.
    if (n.worldAlpha > 0 && Draws(n)) Add(n, clip);
  }
  AddMarks(*scene);
  return true;
}

void DrawList::AddMarks(const Scene& scene) {
  // In canvas units over everything, unclipped; each item names the control it marks.
  auto rect = [&](const Node& n, float grow, Color stroke, float width) {
    const Rect b = scene.WorldRect(n);
    items_.push_back(DrawItem{DrawItem::Kind::Rect, &n, Affine{}, {b.left - grow, b.bottom - grow, b.right + grow, b.top + grow}, -1, 1,
                              Color{0, 0, 0, 0}, stroke, width, 12, 0, 0, 0});
  };
  // Dark under light: seen on any background, and not by its colour alone.
  constexpr Color kDark{20, 18, 16, 255}, kLight{255, 214, 64, 255}, kWhite{255, 255, 255, 255};
  for (const Node* n : scene.marks().revealed) {
    rect(*n, 3, kDark, 7);
    rect(*n, 1, kWhite, 3);
    // The dot on the top-left corner, clear of the control's own text.
    const Rect b = scene.WorldRect(*n);
    items_.push_back(DrawItem{DrawItem::Kind::Ellipse, n, Affine{}, {b.left - 14, b.top - 14, b.left + 14, b.top + 14}, -1, 1,
                              kWhite, kDark, 5, 0, 0, 0, 0});
  }
  if (const Node* n = scene.marks().focus) {
    rect(*n, 12, kDark, 10);
    rect(*n, 9, kLight, 5);
  }
}

void DrawList::Add(const Node& n, int clip) {
  const Drawable& d = n.drawable;
  const NodeExtra& x = *n.extra;
  const DrawItem::Kind kind = KindOf(d.shape);
  std::uint32_t first = 0, count = 0, index = 0;
  switch (kind) {
    case DrawItem::Kind::Polygon:
    case DrawItem::Kind::Line:
      // An offset stays valid when points_ grows and moves, as a pointer would not. With 4 points
      // stored already, a triangle gets first 4 and count 3.
      first = static_cast<std::uint32_t>(points_.size());
      count = static_cast<std::uint32_t>(x.points.size());
      points_.insert(points_.end(), x.points.begin(), x.points.end());
      break;
    case DrawItem::Kind::Text:
      index = static_cast<std::uint32_t>(texts_.size());
      // A font size of 32 at scale 1.25 is stored as 40, with 32 kept beside it as the floor for
      // FittedTextSize.
      texts_.push_back({x.text, x.fontSize * textScale_, x.textColor, x.align, x.valign, x.wrap && n.size.x > 0 ? n.size.x : 0,
                        x.bold, x.fontSize});
      break;
    case DrawItem::Kind::Image:
      index = static_cast<std::uint32_t>(images_.size());
      images_.push_back(x.image);
      break;
    default: break;
  }
  // Braced: clang before 16 cannot make an aggregate from emplace_back's parentheses.
  items_.push_back(DrawItem{kind, &n, n.world, LocalRect(n), clip, n.worldAlpha, d.fill, d.stroke, d.strokeWidth, d.radius,
                            first, count, index});
}

void DrawList::SetTextScale(float scale) {
  if (scale == textScale_) return;
  textScale_ = scale;
  // Forgetting the scene makes the next Update rebuild although the scene's version has not moved.
  scene_ = nullptr;
}

const DrawItem* DrawList::Find(const Node& node) const {
  // Marks carry the node they mark too, but come last, so an object's own item is found before
  // them.
  for (const DrawItem& item : items_)
    if (item.node == &node) return &item;
  return nullptr;
}

Rect DrawList::ClipBox(const DrawItem& item) const {
  // The nearest mask is enough, as its box already takes in the masks above it.
  return item.clip < 0 ? kCanvas : kCanvas.Intersect(clips_[static_cast<std::size_t>(item.clip)].box);
}

}  // namespace engine
