// What a scene draws, read without any window: the draw list the core makes
// from the scene, and the calls it becomes on an output of 720 x 1280 pixels
// (one a canvas unit), read back as the pixels they paint.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/DrawList.h"
#include "platform/core/Geometry.h"
#include "platform/core/Raster.h"
#include "tests/support/StripScene.h"
#include "tests/support/TestSupport.h"

namespace {

using engine::DrawItem;
using engine::PixelRect;
using engine::Raster;

constexpr int kW = 720, kH = 1280;
const engine::Output kOutput{kW, kH, 1, 0, 0};

// Pictures as a front end would make them: a text's lines are half its
// pixel size wide a character and its pixel size high.
class Pictures : public engine::Textures {
 public:
  engine::Texture Text(const engine::TextRun& run, int px, int wrapPx) override {
    asked.push_back({px, wrapPx});
    return {this, px * static_cast<int>(run.text.size()) / 2, px};
  }
  engine::Texture Image(const std::string&) override { return {this, 16, 16}; }
  std::vector<std::pair<int, int>> asked;  // pixel size, wrap width
};

engine::Vec2 Centre(int x, int y) {
  return engine::ScreenToCanvas({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
}

// A scene's list and raster, and the pixels each item's calls paint.
struct Drawn {
  engine::DrawList list;
  engine::Raster raster;
  Pictures pictures;

  explicit Drawn(const engine::Scene& s, const engine::Output& out = kOutput) {
    list.Update(&s);
    raster.Update(list, out, pictures);
  }
  std::size_t Index(const engine::Node& n) {
    const DrawItem* item = list.Find(n);
    EXPECT_NE(item, nullptr) << n.Path() << " draws nothing";
    return item ? static_cast<std::size_t>(item - list.items().data()) : 0;
  }
  // Whether each pixel's centre is painted by the item's calls.
  std::vector<bool> Paint(const engine::Node& n) {
    const std::size_t item = Index(n);
    std::vector<bool> px(static_cast<std::size_t>(kW * kH), false);
    auto mark = [&](int x0, int y0, int x1, int y1, const PixelRect& clip, auto inside) {
      for (int y = std::max({y0, clip.y, 0}); y < std::min({y1, clip.y + clip.h, kH}); ++y)
        for (int x = std::max({x0, clip.x, 0}); x < std::min({x1, clip.x + clip.w, kW}); ++x)
          if (inside(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f)) px[static_cast<std::size_t>(y * kW + x)] = true;
    };
    auto always = [](float, float) { return true; };
    for (const Raster::Op& op : raster.ops()) {
      if (op.skip || op.item != static_cast<int>(item)) continue;
      if (op.kind == Raster::Op::Kind::Fill) {
        for (int k = op.first; k < op.first + op.count; ++k) {
          const PixelRect& r = raster.rects()[static_cast<std::size_t>(k)];
          mark(r.x, r.y, r.x + r.w, r.y + r.h, op.clip, always);
        }
      } else if (op.kind == Raster::Op::Kind::Copy) {
        mark(static_cast<int>(std::floor(op.x)), static_cast<int>(std::floor(op.y)), static_cast<int>(std::ceil(op.x + op.w)),
             static_cast<int>(std::ceil(op.y + op.h)), op.clip,
             [&](float x, float y) { return x >= op.x && x < op.x + op.w && y >= op.y && y < op.y + op.h; });
      } else {
        const auto& v = raster.vertices();
        const auto& idx = raster.indices();
        for (int t = op.firstIndex; t + 2 < op.firstIndex + op.indexCount; t += 3) {
          const engine::Vec2 a = v[static_cast<std::size_t>(op.first + idx[static_cast<std::size_t>(t)])].at;
          const engine::Vec2 b = v[static_cast<std::size_t>(op.first + idx[static_cast<std::size_t>(t + 1)])].at;
          const engine::Vec2 c = v[static_cast<std::size_t>(op.first + idx[static_cast<std::size_t>(t + 2)])].at;
          auto edge = [](engine::Vec2 p, engine::Vec2 q, float x, float y) { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
          mark(static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))), static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))),
               static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))), static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))), op.clip,
               [&](float x, float y) {
                 const float e0 = edge(a, b, x, y), e1 = edge(b, c, x, y), e2 = edge(c, a, x, y);
                 return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
               });
        }
      }
    }
    return px;
  }
};

PixelRect BoxOf(const std::vector<bool>& px) {
  int x0 = kW, y0 = kH, x1 = -1, y1 = -1;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (px[static_cast<std::size_t>(y * kW + x)]) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  return x1 < 0 ? PixelRect{} : PixelRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

std::string Show(const PixelRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
}

struct ControlCase {
  const char* name;
  const char* control;  // the YAML of /turn/knob, under a turned and scaled parent when `turned`
  bool turned;
  bool filled;  // paints its whole box (no rounded corners)
};

// Pixels whose centre a tap on the control lands on, next to those its
// drawing paints: the same box, and (where the shape fills it) the same pixels.
TEST(DrawList, AControlIsDrawnInExactlyTheBoxThatTakesItsTaps) {
  const ControlCase cases[] = {
      {"a rectangle", "{ name: knob, pos: [60, 10], size: [81, 30], pivot: [0, 0.5], tap: [], draw: { shape: rect, fill: \"#ffffff\" } }", false, true},
      {"a stroked rectangle", "{ name: knob, pos: [-20.25, 33], size: [120, 64], tap: [], draw: { shape: rect, fill: \"#ffffff\", stroke: \"#ff0000\", width: 6 } }", false, true},
      {"a rounded card", "{ name: knob, pos: [0, 0], size: [200, 90], tap: [], draw: { shape: rect, fill: \"#ffffff\", radius: 30 } }", false, false},
      {"an ellipse", "{ name: knob, pos: [15, -7], size: [150, 76], tap: [], draw: { shape: ellipse, fill: \"#ffffff\" } }", false, false},
      {"an image", "{ name: knob, pos: [0, 0], size: [64, 48], tap: [], draw: { shape: image, image: i.png } }", false, true},
      {"a turned and scaled rectangle", "{ name: knob, pos: [60, 10], size: [80, 30], pivot: [0, 0.5], tap: [], draw: { shape: rect, fill: \"#ffffff\" } }", true, true},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TestGame game;
    game.Load(std::string("scene: T\nroot:\n  children:\n    - name: turn\n      pos: [40, -30]\n      children:\n        - ") + c.control + "\n");
    if (c.turned) {
      auto& turn = game.Node("/turn");
      turn.rotation = 30;
      turn.scaleX = 1.5f;
      turn.scaleY = 2;
    }
    const engine::Scene& s = *game.engine->scene();
    const engine::Node& knob = game.Node("/turn/knob");
    Drawn drawn(s);
    const std::vector<bool> painted = drawn.Paint(knob);
    std::vector<bool> tapped(painted.size(), false);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) tapped[static_cast<std::size_t>(y * kW + x)] = s.HitTest(Centre(x, y)) == &knob;
    // Turned, the outline's pixels may round either way.
    auto agrees = [&](int x, int y, bool paint) {
      if (!c.turned) return false;
      for (float dx : {-1.f, 0.f, 1.f})
        for (float dy : {-1.f, 0.f, 1.f}) {
          const engine::Vec2 p = Centre(x, y);
          if ((s.HitTest({p.x + dx, p.y + dy}) == &knob) == paint) return true;
        }
      return false;
    };
    int outside = 0, missing = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * kW + x);
        if (painted[i] && !tapped[i] && !agrees(x, y, true)) ++outside;
        if (c.filled && tapped[i] && !painted[i] && !agrees(x, y, false)) ++missing;
      }
    EXPECT_EQ(outside, 0) << "pixels painted where a tap misses";
    EXPECT_EQ(missing, 0) << "pixels a tap reaches left unpainted";
    const PixelRect drawnBox = BoxOf(painted), tapBox = BoxOf(tapped);
    const int slack = c.turned ? 1 : 0;
    EXPECT_GT(drawnBox.w * drawnBox.h, 1000) << Show(drawnBox);
    EXPECT_LE(std::abs(drawnBox.x - tapBox.x) + std::abs(drawnBox.y - tapBox.y), 2 * slack) << Show(drawnBox) << " vs " << Show(tapBox);
    EXPECT_LE(std::abs(drawnBox.w - tapBox.w) + std::abs(drawnBox.h - tapBox.h), 2 * slack) << Show(drawnBox) << " vs " << Show(tapBox);
  }
}

// Later opaque fills cover what is under them: what they cover entirely is
// left out, what they cover in part keeps only what shows.
TEST(DrawList, WhatAnOpaqueFillCoversIsCulled) {
  testing_support::TestGame game;
  game.Load(R"(
scene: T
root:
  children:
    - { name: buried, pos: [-200, 300], size: [100, 100], draw: { shape: rect, fill: "#ff0000", radius: 10 } }
    - { name: label, pos: [-200, 300], size: [200, 60], draw: { shape: text, text: "under", font: 30, color: "#ffffff" } }
    - { name: rule, pos: [-200, 250], draw: { shape: line, stroke: "#ffff00", width: 4, points: [[-100, 0], [100, 0]] } }
    - { name: panel, pos: [-200, 300], size: [300, 300], draw: { shape: rect, fill: "#202020" } }
    - { name: veiled, pos: [200, 300], size: [100, 100], draw: { shape: ellipse, fill: "#00ff00" } }
    - { name: veil, pos: [200, 300], size: [300, 300], draw: { shape: rect, fill: "#20202080" } }
    - { name: half, pos: [0, -300], size: [200, 100], draw: { shape: rect, fill: "#0000ff" } }
    - { name: cover, pos: [100, -300], size: [200, 200], draw: { shape: rect, fill: "#202020" } }
    - { name: above, pos: [-200, 300], size: [50, 50], draw: { shape: rect, fill: "#ffffff" } }
    - { name: away, pos: [1000, 0], size: [100, 100], draw: { shape: rect, fill: "#ffffff" } }
)");
  Drawn drawn(*game.engine->scene());
  const struct {
    const char* path;
    bool painted;
  } want[] = {{"/buried", false}, {"/label", false}, {"/rule", false}, {"/panel", true}, {"/veiled", true},
              {"/veil", true},    {"/half", true},   {"/cover", true},  {"/above", true}, {"/away", false}};
  for (const auto& w : want)
    EXPECT_EQ(drawn.raster.Painted(drawn.Index(game.Node(w.path))), w.painted) << w.path;
  // Half of /half shows: x -100 .. 0 of it; the pixels under /cover are left out.
  const std::vector<bool> half = drawn.Paint(game.Node("/half"));
  EXPECT_EQ(Show(BoxOf(half)), Show({260, 890, 100, 100}));
}

// Calls are made in runs of one state. Calls that share no pixel are
// brought together; calls that do keep the order of their items.
TEST(DrawList, CallsThatShareNoPixelAreMadeTogetherByState) {
  std::string yaml = "scene: T\nroot:\n  children:\n";
  // Four cards side by side, each an opaque card, a translucent badge on it
  // and a label on that; then a veil over the first two, and a patch on it.
  for (int k = 0; k < 4; ++k) {
    const std::string x = std::to_string(-270 + 180 * k);
    yaml += "    - { name: card" + std::to_string(k) + ", pos: [" + x + ", 0], size: [160, 300], draw: { shape: rect, fill: \"#405060\" } }\n";
    yaml += "    - { name: badge" + std::to_string(k) + ", pos: [" + x + ", 100], size: [120, 60], draw: { shape: rect, fill: \"#ffffff80\" } }\n";
    yaml += "    - { name: label" + std::to_string(k) + ", pos: [" + x + ", 100], size: [120, 60], draw: { shape: text, text: \"ab\", font: 30, color: \"#000000\" } }\n";
  }
  yaml += "    - { name: veil, pos: [-180, -100], size: [300, 40], draw: { shape: rect, fill: \"#00000080\" } }\n";
  yaml += "    - { name: patch, pos: [-180, -100], size: [20, 20], draw: { shape: rect, fill: \"#ff0000\" } }\n";
  testing_support::TestGame game;
  game.Load(yaml);
  Drawn drawn(*game.engine->scene());
  std::vector<const Raster::Op*> made;
  for (const Raster::Op& op : drawn.raster.ops())
    if (!op.skip) made.push_back(&op);
  ASSERT_EQ(made.size(), 1u + 4 * 3 + 2);
  for (std::size_t i = 0; i < made.size(); ++i)
    for (std::size_t j = i + 1; j < made.size(); ++j) {
      const PixelRect &a = made[i]->area, &b = made[j]->area;
      const bool overlap = a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
      if (overlap) {
        EXPECT_LT(made[i]->item, made[j]->item) << "call " << j << " overtook call " << i << ", which it covers";
      }
    }
  // Runs: the clear with the cards; the badges, and the veil, which covers
  // only cards; the labels; the patch last, for it covers the veil.
  std::vector<std::string> runs;
  for (const Raster::Op* op : made) {
    const std::string state = op->texture ? "picture" : op->blend ? "blend" : "opaque";
    if (runs.empty() || runs.back() != state) runs.push_back(state);
  }
  EXPECT_EQ(runs, (std::vector<std::string>{"opaque", "blend", "picture", "opaque"}));
}

std::string StripScene(float x, float y) {
  return SlotStripScene(x, y, [](int c, int r) { return "#" + std::to_string(c) + std::to_string(r % 10) + "8080"; });
}

// An item slot: a 125 x 125 window (a mask) over a strip of 3 x 15 cells.
// Whatever the strip's place, only what lies in the window is painted, and
// all of the window is.
TEST(DrawList, AMaskedStripIsPaintedOnlyInsideItsWindow) {
  const struct {
    float x, y;
    int cells;  // painted
  } places[] = {{0, 0, 1}, {-125, 125 * 7, 1}, {-250, 125 * 14, 1}, {-62.5f, 125 * 3, 2}, {-40, 125 * 5 + 30, 4}};
  for (const auto& at : places) {
    SCOPED_TRACE("strip at " + std::to_string(at.x) + ", " + std::to_string(at.y));
    testing_support::TestGame game;
    game.Load(StripScene(at.x, at.y));
    Drawn drawn(*game.engine->scene());
    const engine::Rect window = game.engine->scene()->WorldRect(game.Node("/window"));
    const PixelRect windowPx{298, 578, 125, 125};  // canvas -62.5 .. 62.5, pixel edges rounded
    std::vector<bool> all(static_cast<std::size_t>(kW * kH), false);
    int cells = 0;
    for (int r = 0; r < 15; ++r)
      for (int c = 0; c < 3; ++c) {
        const engine::Node& cell = game.Node("/window/strip/c" + std::to_string(c) + "_" + std::to_string(r));
        const DrawItem& item = drawn.list.items()[drawn.Index(cell)];
        const engine::Rect clip = drawn.list.ClipBox(item);
        EXPECT_EQ(std::make_tuple(clip.left, clip.bottom, clip.right, clip.top),
                  std::make_tuple(window.left, window.bottom, window.right, window.top));
        const std::vector<bool> px = drawn.Paint(cell);
        const bool any = std::find(px.begin(), px.end(), true) != px.end();
        EXPECT_EQ(drawn.raster.Painted(drawn.Index(cell)), any);
        cells += any;
        for (std::size_t i = 0; i < px.size(); ++i) all[i] = all[i] || px[i];
      }
    EXPECT_EQ(cells, at.cells);
    int outside = 0, inside = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const bool in = x >= windowPx.x && x < windowPx.x + windowPx.w && y >= windowPx.y && y < windowPx.y + windowPx.h;
        if (all[static_cast<std::size_t>(y * kW + x)]) (in ? inside : outside) += 1;
      }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(inside, 125 * 125);
  }
}

// A text run carries what a front end lays it out with, and its picture is
// placed in its box as the run is aligned.
TEST(DrawList, ATextIsPlacedInItsBoxAsItIsAligned) {
  const struct {
    const char* align;
    const char* valign;
    float x, y;  // the picture's top-left corner, pixels at half scale
  } cases[] = {{"left", "top", 110, 295}, {"center", "middle", 130, 310}, {"right", "bottom", 150, 325}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.align) + " " + c.valign);
    testing_support::TestGame game;
    game.Load(std::string("scene: T\nroot:\n  children:\n    - { name: t, pos: [-40, 0], size: [200, 100], draw: { shape: text, text: \"Tap it\", font: 40, ") +
              "color: \"#ffeedd80\", bold: true, wrap: true, align: " + c.align + ", valign: " + c.valign + " }, alpha: 0.5 }\n");
    Drawn drawn(*game.engine->scene(), {360, 640, 0.5f, 0, 0});
    const DrawItem& item = drawn.list.items()[drawn.Index(game.Node("/t"))];
    ASSERT_EQ(item.kind, DrawItem::Kind::Text);
    const engine::TextRun& run = drawn.list.Text(item);
    EXPECT_EQ(run.text, "Tap it");
    EXPECT_EQ(run.size, 40);
    EXPECT_TRUE(run.bold);
    EXPECT_EQ(run.wrapWidth, 200);
    EXPECT_EQ(std::make_tuple(run.color.r, run.color.g, run.color.b, run.color.a), std::make_tuple(0xff, 0xee, 0xdd, 0x80));
    const engine::Rect box = drawn.list.Box(item);
    EXPECT_EQ(std::make_tuple(box.left, box.bottom, box.right, box.top), std::make_tuple(-140.f, -50.f, 60.f, 50.f));
    // At half scale: 20-pixel letters, wrapped at 100 pixels; the picture is 60 x 20.
    ASSERT_EQ(drawn.pictures.asked, (std::vector<std::pair<int, int>>{{20, 100}}));
    const auto copy = std::find_if(drawn.raster.ops().begin(), drawn.raster.ops().end(), [](const Raster::Op& op) { return op.item == 0; });
    ASSERT_NE(copy, drawn.raster.ops().end());
    EXPECT_EQ(copy->kind, Raster::Op::Kind::Copy);
    EXPECT_EQ(std::make_tuple(copy->x, copy->y, copy->w, copy->h), std::make_tuple(c.x, c.y, 60.f, 20.f));
    EXPECT_EQ(copy->color.a, 0x40);  // its own alpha, then the object's
  }
}

// The list is made again only when the scene's placement changed, or for
// another scene; the raster also when the output changed.
TEST(DrawList, IsMadeAgainOnlyWhenSomethingChanged) {
  const char* yaml = "scene: T\nroot:\n  children:\n    - { name: a, size: [10, 10], draw: { shape: rect, fill: \"#ffffff\" } }\n";
  engine::DrawList list;
  engine::Raster raster;
  Pictures pictures;
  testing_support::TestGame game;
  game.Load(yaml);
  engine::Scene& s = *game.engine->scene();
  EXPECT_TRUE(list.Update(&s));
  EXPECT_TRUE(raster.Update(list, kOutput, pictures));
  game.Frames(3);  // nothing moves
  EXPECT_FALSE(list.Update(&s));
  EXPECT_FALSE(raster.Update(list, kOutput, pictures));
  EXPECT_TRUE(raster.Update(list, {360, 640, 0.5f, 0, 0}, pictures));
  game.Node("/a").position.x = 100;  // looked up to be changed
  EXPECT_TRUE(list.Update(&s));
  EXPECT_EQ(list.items().at(0).world.e, 100);
  EXPECT_TRUE(raster.Update(list, {360, 640, 0.5f, 0, 0}, pictures));
  // The same text loaded again is another scene, wherever it lands.
  for (int i = 0; i < 3; ++i) {
    testing_support::TestGame other;
    other.Load(yaml);
    EXPECT_TRUE(list.Update(other.engine->scene()));
    EXPECT_EQ(list.items().at(0).world.e, 0);
  }
  EXPECT_TRUE(list.Update(nullptr));
  EXPECT_TRUE(list.items().empty());
  EXPECT_FALSE(list.Update(nullptr));
}

TEST(Geometry, TriangulatingAPolygonCoversItsAreaExactly) {
  // An L shape (concave), clockwise, area 3.
  std::vector<engine::Vec2> l = {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}};
  auto idx = engine::geom::Triangulate(l);
  ASSERT_EQ(idx.size(), 12u);
  float area = 0;
  for (std::size_t i = 0; i < idx.size(); i += 3) {
    auto a = l[static_cast<std::size_t>(idx[i])], b = l[static_cast<std::size_t>(idx[i + 1])], c = l[static_cast<std::size_t>(idx[i + 2])];
    area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
  }
  EXPECT_NEAR(area, 3.0f, 1e-5);
}

}  // namespace
