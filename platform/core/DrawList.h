#pragma once
// What a scene shows, as data: the drawable of every shown object, in
// drawing order (parents first, later siblings on top), with its world
// transform, the masks that clip it and its alpha multiplied down the tree.
// Built again only when the scene's placement has changed. A front end
// paints it (through a Raster, platform/core/Raster.h); checks read it
// without any window.

#include "platform/core/Internal.h"

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Node.h"
#include "platform/core/Scene.h"

namespace engine {

// A mask: an object's rectangle that clips what is drawn under it.
struct DrawClip {
  Affine world;     // the mask's own units to canvas units
  Rect local;       // its rectangle, own units
  int parent = -1;  // the nearest mask above it in clips(); -1 for none
  Rect box;         // canvas units: what it and the masks above it leave visible
};

// A text to lay out in an item's rectangle. Measuring it is the front end's:
// its fonts decide how wide the lines are.
struct TextRun {
  std::string text;
  float size = 32;  // the font's size, canvas units
  Color color{0, 0, 0, 255};
  HAlign align = HAlign::Center;
  VAlign valign = VAlign::Middle;
  float wrapWidth = 0;  // canvas units; 0: lines break only where the text does
  bool bold = false;    // the front end's bold face, else its regular one
  float ownSize = 32;   // the size the content gives, before the text scale
};

// The text scales a player can choose (the `text_scale` setting).
inline constexpr float kTextScales[] = {1.0f, 1.25f, 1.5f};

// The size a text is drawn at: its own times the text scale, or, where that
// would overflow its box, the largest whole step down from it that does not,
// never below its own (a text the content fits at its own size keeps
// fitting). `measure(size)` is the front end's {width, height} of the text at
// that size, canvas units; a larger size is never smaller, so the steps are
// searched by halves: a few measures per text, not one per step.
template <class Measure>
float FittedTextSize(const TextRun& run, float boxW, float boxH, Measure&& measure) {
  auto fits = [&](float size) {
    const auto [w, h] = measure(size);
    return w <= boxW + 1 && h <= boxH + 1;
  };
  if (run.size <= run.ownSize || fits(run.size)) return run.size > run.ownSize ? run.size : run.ownSize;
  // Steps 1..last lie above the own size; find the first that fits.
  int lo = 1, hi = static_cast<int>(std::ceil(run.size - run.ownSize)) - 1;
  if (hi < lo || !fits(run.size - static_cast<float>(hi))) return run.ownSize;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (fits(run.size - static_cast<float>(mid))) hi = mid;
    else lo = mid + 1;
  }
  return run.size - static_cast<float>(lo);
}

struct DrawItem {
  // A rectangle is a rounded one when its radius is above 0.
  enum class Kind : std::uint8_t { Rect, Ellipse, Polygon, Line, Image, Text };
  Kind kind = Kind::Rect;
  const Node* node = nullptr;  // what draws it; valid as long as the scene is
  Affine world;                // own units to canvas units
  Rect local;                  // the object's rectangle, own units
  int clip = -1;               // its nearest mask in clips(); -1: only the canvas's edges
  float alpha = 1;             // applies on top of the colours' own
  Color fill{0, 0, 0, 0};
  Color stroke{0, 0, 0, 0};
  float strokeWidth = 0;
  float radius = 0;                      // Rect: the corners', own units
  std::uint32_t first = 0, count = 0;    // Polygon, Line: points(), own units
  std::uint32_t index = 0;               // Text: in texts(); Image: in images()
};

class DrawList {
 public:
  // Builds the list from the scene's placement when that changed since the
  // last build, or when it is another scene; true when it did. A null scene
  // gives an empty list.
  bool Update(const Scene* scene);
  // Every text's size is multiplied by this (one of kTextScales); the next
  // Update builds again.
  void SetTextScale(float scale);

  const std::vector<DrawItem>& items() const { return items_; }
  const std::vector<DrawClip>& clips() const { return clips_; }
  const std::vector<Vec2>& points() const { return points_; }
  const std::vector<TextRun>& texts() const { return texts_; }
  const std::vector<std::string>& images() const { return images_; }  // paths in the content folder
  // Counts the builds: whatever was made from the list before is out of date when it moves.
  std::uint64_t generation() const { return generation_; }

  std::span<const Vec2> Points(const DrawItem& item) const { return {points_.data() + item.first, item.count}; }
  const TextRun& Text(const DrawItem& item) const { return texts_[item.index]; }
  const std::string& Image(const DrawItem& item) const { return images_[item.index]; }
  // The item that draws the object; nullptr when it draws nothing.
  const DrawItem* Find(const Node& node) const;

  // The canvas box around the item's rectangle as placed: what a text is
  // laid out in, and a control's tap box.
  Rect Box(const DrawItem& item) const { return scene_->WorldRect(*item.node); }
  // The part of the canvas the item's masks leave visible.
  Rect ClipBox(const DrawItem& item) const;

 private:
  void Add(const Node& n, int clip);
  // The focus ring and the reveal's outlines and dots (Scene::marks()), last.
  void AddMarks(const Scene& scene);

  const Scene* scene_ = nullptr;
  float textScale_ = 1;
  std::uint64_t version_ = 0;
  std::uint64_t generation_ = 0;
  std::vector<DrawItem> items_;
  std::vector<DrawClip> clips_;
  std::vector<Vec2> points_;
  std::vector<TextRun> texts_;
  std::vector<std::string> images_;
  std::vector<int> maskOf_;  // by index in the scene's shown list: the clip its children get
};

}  // namespace engine
