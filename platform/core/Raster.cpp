/*
 * Turns a draw list into an ordered array of drawing calls in output pixels: rectangle fills,
 * triangles and picture copies. Update rebuilds them when the list or the output differs from last
 * time, and Build then runs the whole chain: it records calls in list order, drops what is hidden,
 * merges stacked translucent fills, groups calls of like state and hashes the result. Calls point
 * into the shared rects_, verts_ and indices_ by start and count, so entries there must keep their
 * place while calls refer to them. clip_ and item_ are the current state, which Build sets before
 * an item's shapes are added and Record copies into the call.
 */
#include "platform/core/Raster.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Geometry.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// Scales the colour's own alpha, rounding to the nearest step: 200 at 0.5 gives 100. The clamp
// keeps an alpha factor above 1 or below 0 from wrapping round in eight bits.
Color WithAlpha(Color c, float alpha) {
  float a = static_cast<float>(c.a) * alpha;
  return {c.r, c.g, c.b, static_cast<std::uint8_t>(std::clamp(std::lround(a), 0L, 255L))};
}

// The square root of the determinant's size: how much lengths grow on average. Scales of 2 and 8
// give 4; a mirrored axis makes the determinant negative, hence the fabs.
float PixelsPerUnit(const Affine& m) { return std::sqrt(std::fabs(m.a * m.d - m.b * m.c)); }

// Rectangles that do not meet give a width or height of zero, never a negative one.
PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
  int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The pixel rectangle that a transformed local rectangle covers, edges rounded
// to the nearest pixel boundary so that abutting masks share their edge.
PixelRect Bounds(const Affine& m, float x0, float y0, float x1, float y1) {
  // All four corners are needed: under a rotation any of them can be the outermost, and the
  // canvas's flipped y swaps top and bottom. Edges at 10.4 and 20.6 become 10 and 21, a width of
  // 11.
  Vec2 c[4] = {m.Apply({x0, y0}), m.Apply({x1, y0}), m.Apply({x1, y1}), m.Apply({x0, y1})};
  float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
  for (const Vec2& p : c) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  int l = static_cast<int>(std::lround(minX)), t = static_cast<int>(std::lround(minY));
  int r = static_cast<int>(std::lround(maxX)), b = static_cast<int>(std::lround(maxY));
  return {l, t, std::max(0, r - l), std::max(0, b - t)};
}

// Triangles from the centre to each edge of a convex outline, which gets
// the centre appended. The rasteriser walks the box of every triangle: a fan
// from a point on the outline has long thin ones whose boxes are all large.
std::vector<int> CentreFan(std::vector<Vec2>& outline, Vec2 centre) {
  // Taken before the centre is appended, so n is also the centre's index. A square gives 4,0,1,
  // then 4,1,2, then 4,2,3, and the modulo closes the fan with 4,3,0.
  const int n = static_cast<int>(outline.size());
  outline.push_back(centre);
  std::vector<int> idx;
  idx.reserve(static_cast<std::size_t>(n) * 3);
  for (int i = 0; i < n; ++i) idx.insert(idx.end(), {n, i, (i + 1) % n});
  return idx;
}

// Triangles between two rings with the same number of points.
void Ring(const std::vector<Vec2>& outer, const std::vector<Vec2>& inner, std::vector<Vec2>& pts, std::vector<int>& idx) {
  // Inner points follow the outer ones, so inner point i sits at n + i. Each step joins two
  // neighbouring pairs into a quad of two triangles: with four points, step 0 gives 0,1,5 and
  // 0,5,4.
  const int n = static_cast<int>(outer.size());
  pts = outer;
  pts.insert(pts.end(), inner.begin(), inner.end());
  for (int i = 0; i < n; ++i) {
    int j = (i + 1) % n;
    idx.insert(idx.end(), {i, j, n + j, i, n + j, n + i});
  }
}

// The pixels a float box can touch, with a pixel to spare on each side.
PixelRect Reach(float x0, float y0, float x1, float y1) {
  // Clamped before the cast, since converting a float outside int's range is undefined. A span
  // from 2.3 to 7.6 becomes 1 to 9.
  auto lo = [](float v) { return static_cast<int>(std::floor(std::clamp(v, -1e6f, 1e6f))) - 1; };
  auto hi = [](float v) { return static_cast<int>(std::ceil(std::clamp(v, -1e6f, 1e6f))) + 1; };
  int l = lo(x0), t = lo(y0);
  return {l, t, hi(x1) - l, hi(y1) - t};
}

// Edges are half open: a rectangle ending at x = 10 does not overlap one starting there. The Empty
// tests are needed because a zero-width rectangle inside another would pass the comparisons.
bool Overlap(const PixelRect& a, const PixelRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h && !a.Empty() && !b.Empty();
}

// An empty `a` is the start of a running union and must not drag the box to its own corner. `b` is
// not tested, so callers pass rectangles that hold pixels.
PixelRect Union(const PixelRect& a, const PixelRect& b) {
  if (a.Empty()) return b;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  return {x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

// The parts of `p` outside `o`: up to four rectangles, appended to `out`.
void Outside(const PixelRect& p, const PixelRect& o, std::vector<PixelRect>& out) {
  const int px1 = p.x + p.w, py1 = p.y + p.h, ox1 = o.x + o.w, oy1 = o.y + o.h;
  if (!Overlap(p, o)) {
    out.push_back(p);
    return;
  }
  // The strips above and below take the full width, those at the sides just the rows between, so
  // no pixel is in two pieces. A 4x4 hole at 3,3 in a 10x10 square leaves two strips of 30 pixels
  // and two of 12: 84, which is 100 less 16.
  const int top = std::max(p.y, o.y), bottom = std::min(py1, oy1);
  if (o.y > p.y) out.push_back({p.x, p.y, p.w, o.y - p.y});
  if (oy1 < py1) out.push_back({p.x, oy1, p.w, py1 - oy1});
  if (o.x > p.x) out.push_back({p.x, top, o.x - p.x, bottom - top});
  if (ox1 < px1) out.push_back({ox1, top, px1 - ox1, bottom - top});
}

// Takes the occluders (largest first) out of `pieces`. Past a few dozen
// pieces it stops: what is left still holds every uncovered pixel.
void Uncover(std::vector<PixelRect>& pieces, const std::vector<PixelRect>& occluders, std::vector<PixelRect>& spare) {
  constexpr std::size_t kMaxPieces = 32;
  for (const PixelRect& o : occluders) {
    if (std::none_of(pieces.begin(), pieces.end(), [&](const PixelRect& p) { return Overlap(p, o); })) continue;
    spare.clear();
    for (const PixelRect& p : pieces) Outside(p, o, spare);
    pieces.swap(spare);
    // Tested between occluders, when `pieces` is whole again; leaving inside the inner loop would
    // lose pixels not yet copied. An empty list means that everything is covered.
    if (pieces.empty() || pieces.size() > kMaxPieces) return;
  }
}

PixelRect BoundingBox(const std::vector<PixelRect>& rects) {
  PixelRect box{0, 0, 0, 0};
  for (const PixelRect& r : rects) box = Union(box, r);
  return box;
}

// A radius of 10 pixels gives 4 segments a corner; the upper limit of 16 is reached at 56 pixels.
int CornerSegments(float radiusPx) { return std::clamp(static_cast<int>(radiusPx / 4) + 2, 2, 16); }
// Radii of 50 and 50 pixels give 52 segments for the whole outline.
int EllipseSegments(float rxPx, float ryPx) {
  return std::clamp(static_cast<int>((rxPx + ryPx) * kPi / 6), 16, 128);
}

}  // namespace

// Maps canvas units, with the origin in the middle and y pointing up, to output pixels with y
// pointing down. The negative scale is why code further on takes the min and max of transformed
// corners instead of trusting their order.
Affine Output::Canvas() const {
  return {scale, 0, 0, -scale, left + kCanvasWidth / 2 * scale, top + kCanvasHeight / 2 * scale};
}

// Returns false when the calls already held still fit: same list object, same list generation,
// same output. The test of generation_ keeps the first call from matching before anything was
// built.
bool Raster::Update(const DrawList& list, const Output& output, Textures& textures) {
  if (generation_ > 0 && from_ == &list && list_ == list.generation() && output == output_) return false;
  from_ = &list;
  list_ = list.generation();
  output_ = output;
  ++generation_;
  Build(list, textures);
  return true;
}

void Raster::Build(const DrawList& list, Textures& textures) {
  missingGlyphs_ = 0;
  failed_ = 0;
  ops_.clear();
  rects_.clear();
  verts_.clear();
  indices_.clear();
  // The clear is an opaque fill like any other, so that what covers the
  // whole canvas leaves only the bars of it.
  clip_ = {0, 0, output_.width, output_.height};
  // No list item owns the clear, so the painted_ loop below passes over it.
  item_ = -1;
  Op clear;
  clear.color = {0, 0, 0, 255};
  clear.first = 0;
  clear.count = 1;
  rects_.push_back(clip_);
  Record(clear, clip_);

  const Affine canvas = output_.Canvas();
  // The root of the clip chain: items without a mask take it directly, and masks are cut to it, so
  // items never paint on the bars around the canvas.
  const PixelRect canvasClip = Bounds(canvas, -kCanvasWidth / 2, -kCanvasHeight / 2, kCanvasWidth / 2, kCanvasHeight / 2);
  // Masks become pixel clips, each within those above it.
  clips_.resize(list.clips().size());
  for (std::size_t k = 0; k < clips_.size(); ++k) {
    const DrawClip& c = list.clips()[k];
    // Reads the parent's finished clip from the same array, so a parent has to come before its
    // children in the list.
    const PixelRect above = c.parent < 0 ? canvasClip : clips_[static_cast<std::size_t>(c.parent)];
    clips_[k] = Intersect(above, Bounds(canvas.Then(c.world), c.local.left, c.local.bottom, c.local.right, c.local.top));
  }
  const std::vector<DrawItem>& items = list.items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const DrawItem& item = items[i];
    const PixelRect clip = item.clip < 0 ? canvasClip : clips_[static_cast<std::size_t>(item.clip)];
    if (clip.Empty()) continue;
    const Affine m = canvas.Then(item.world);
    // Set before Visible, which tests against clip_, and before the Add methods, whose calls take
    // it over in Record.
    clip_ = clip;
    if (!Visible(list, item, m)) continue;
    item_ = static_cast<int>(i);
    switch (item.kind) {
      case DrawItem::Kind::Text: AddText(list, item, m, textures); break;
      case DrawItem::Kind::Image: AddImage(list, item, m, textures); break;
      default: AddShape(list, item, m); break;
    }
  }
  Cull();
  // Read between Cull and Fold on purpose. Cull's skipped calls are hidden, but a fill that Fold
  // skips still shows through the composed colour, and its item must count as painted.
  painted_.assign(items.size(), false);
  for (const Op& op : ops_)
    if (!op.skip && op.item >= 0) painted_[static_cast<std::size_t>(op.item)] = true;
  Fold();
  Batch();
  fingerprint_ = Fingerprint();
}

// Hashes what the calls would paint, in their final order, leaving out skipped ones. The offsets
// into the shared arrays are not mixed in, just the data they lead to, so a different layout of
// the same data gives the same value. Textures count by handle and not by their pixels, so values
// compare meaningfully within one run of the process.
std::uint64_t Raster::Fingerprint() const {
  // FNV-1a over each field on its own: an op's padding holds no meaning.
  std::uint64_t h = 14695981039346656037ull;
  auto mix = [&h](const auto& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    for (std::size_t i = 0; i < sizeof value; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  };
  auto rect = [&](const PixelRect& r) { mix(r.x), mix(r.y), mix(r.w), mix(r.h); };
  auto color = [&](const Color& c) { mix(c.r), mix(c.g), mix(c.b), mix(c.a); };
  mix(output_.width), mix(output_.height);
  for (const Op& op : ops_) {
    if (op.skip) continue;
    mix(op.kind), mix(op.blend), mix(op.flipX), mix(op.flipY), mix(op.texture);
    rect(op.clip);
    color(op.color);
    switch (op.kind) {
      case Op::Kind::Fill:
        for (int k = op.first; k < op.first + op.count; ++k) rect(rects_[static_cast<std::size_t>(k)]);
        break;
      case Op::Kind::Triangles:
        for (int k = op.first; k < op.first + op.count; ++k) {
          const Vertex& v = verts_[static_cast<std::size_t>(k)];
          mix(v.at.x), mix(v.at.y), mix(v.uv.x), mix(v.uv.y);
          color(v.color);
        }
        for (int k = op.firstIndex; k < op.firstIndex + op.indexCount; ++k) mix(indices_[static_cast<std::size_t>(k)]);
        break;
      case Op::Kind::Copy:
        mix(op.x), mix(op.y), mix(op.w), mix(op.h);
        break;
    }
  }
  return h;
}

// Whether any of the item's own drawing can fall inside its clip; most of a
// strip behind its window, and walls slid off the canvas, cannot.
bool Raster::Visible(const DrawList& list, const DrawItem& item, const Affine& m) const {
  float x0 = item.local.left, y0 = item.local.bottom, x1 = item.local.right, y1 = item.local.top;
  if (item.kind == DrawItem::Kind::Polygon || item.kind == DrawItem::Kind::Line) {
    const auto points = list.Points(item);
    if (points.empty()) return false;
    x0 = x1 = points[0].x;
    y0 = y1 = points[0].y;
    for (const Vec2& p : points) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    // A line without a width is drawn 2 units wide by AddShape, hence the lower limit. A width of
    // 0 pads by 4 units, a width of 5 by 10.
    float pad = std::max(item.strokeWidth, 2.0f) * 2;
    x0 -= pad, y0 -= pad, x1 += pad, y1 += pad;
  } else if (item.kind == DrawItem::Kind::Text) {
    return true;  // may overflow its box; its picture's reach is clipped
  }
  PixelRect b = Bounds(m, x0, y0, x1, y1);
  // Bounds rounds to nearest, which can shrink a thin item to nothing: edges at 3.6 and 4.4 both
  // become 4. With the extra pixel the box runs from 3 to 5 and the item is kept.
  b = {b.x - 1, b.y - 1, b.w + 2, b.h + 2};
  return !Intersect(b, clip_).Empty();
}

// Stamps the current clip and item on the call. `reach` may be larger than what is painted but not
// smaller, since Cull, Fold and Batch take area as the limit of the pixels a call can change. A
// call with no area is dropped, so callers that have already added vertices compare ops_.size()
// before and after.
void Raster::Record(Op op, PixelRect reach) {
  op.clip = clip_;
  op.area = Intersect(reach, clip_);
  op.item = item_;
  if (!op.area.Empty()) ops_.push_back(op);
}

// Transforms the points to pixels here and stores the indices as given, counted from the call's
// own first vertex and not from the start of verts_.
void Raster::Triangles(const Affine& m, const Vec2* pts, std::size_t count, const std::vector<int>& indices, Color c) {
  if (c.a == 0 || indices.empty() || count == 0) return;
  Op op;
  op.kind = Op::Kind::Triangles;
  // Opaque colour needs no blending, which costs a software renderer ten times as much.
  op.blend = c.a != 255;
  op.first = static_cast<int>(verts_.size());
  op.count = static_cast<int>(count);
  op.firstIndex = static_cast<int>(indices_.size());
  op.indexCount = static_cast<int>(indices.size());
  Vec2 lo = m.Apply(pts[0]), hi = lo;
  for (std::size_t i = 0; i < count; ++i) {
    Vec2 q = m.Apply(pts[i]);
    lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
    hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
    verts_.push_back({{q.x, q.y}, c, {0, 0}});
  }
  indices_.insert(indices_.end(), indices.begin(), indices.end());
  const std::size_t before = ops_.size();
  Record(op, Reach(lo.x, lo.y, hi.x, hi.y));
  // Record dropped the call, so its vertices and indices are taken back off the ends of the
  // arrays.
  if (ops_.size() == before) {
    verts_.resize(static_cast<std::size_t>(op.first));
    indices_.resize(static_cast<std::size_t>(op.firstIndex));
  }
}

void Raster::Triangles(const Affine& m, const std::vector<Vec2>& pts, const std::vector<int>& indices, Color c) {
  Triangles(m, pts.data(), pts.size(), indices, c);
}

// For axis-aligned transforms, where two opposite corners describe the result. Bands that share an
// edge round it alike: 0 to 10.5 and 10.5 to 20 at one pixel a unit both meet at 11, without gap
// or overlap.
void Raster::Band(const Affine& m, float x0, float y0, float x1, float y1, Color c) {
  if (c.a == 0 || x1 <= x0 || y1 <= y0) return;
  Vec2 p0 = m.Apply({x0, y0}), p1 = m.Apply({x1, y1});
  const int l = static_cast<int>(std::lround(std::min(p0.x, p1.x))), rr = static_cast<int>(std::lround(std::max(p0.x, p1.x)));
  const int t = static_cast<int>(std::lround(std::min(p0.y, p1.y))), b = static_cast<int>(std::lround(std::max(p0.y, p1.y)));
  Fill(PixelRect{l, t, rr - l, b - t}, c);
}

void Raster::Fill(PixelRect px, Color c) {
  if (c.a == 0) return;
  px = Intersect(px, clip_);
  if (px.Empty()) return;
  Op op;
  op.blend = c.a < 255;
  op.color = c;
  op.count = 1;
  // Opaque fills need no bands, as Cull cuts them into their uncovered pieces. A blended call can
  // just have its clip shrunk to one box, which gains nothing when the cover lies across its
  // middle. The last band takes the rows left over.
  if (op.blend && px.w * px.h >= kBandMin) {
    // In bands, so that what covers some of them leaves those out.
    for (int y = px.y; y < px.y + px.h; y += kBandRows) {
      op.first = static_cast<int>(rects_.size());
      rects_.push_back({px.x, y, px.w, std::min(kBandRows, px.y + px.h - y)});
      Record(op, rects_.back());
    }
    return;
  }
  op.first = static_cast<int>(rects_.size());
  rects_.push_back(px);
  Record(op, px);
}

// Paints many rectangles as one call. They must not overlap when the colour is translucent, or
// shared pixels would blend twice. Large translucent ones go through the single-rectangle Fill,
// which leaves batch_ alone, and so are recorded ahead of the rest.
void Raster::Fill(const std::vector<PixelRect>& rects, Color c) {
  if (c.a == 0) return;
  Op op;
  op.blend = c.a < 255;
  op.color = c;
  batch_.clear();
  PixelRect box{0, 0, 0, 0};
  for (const PixelRect& r : rects) {
    const PixelRect px = Intersect(r, clip_);
    if (px.Empty()) continue;
    if (op.blend && px.w * px.h >= kBandMin) {
      Fill(px, c);
      continue;
    }
    box = Union(box, px);
    batch_.push_back(px);
  }
  // Taken after the loop because the nested fills append to rects_ too; an earlier value would
  // point at their bands.
  op.first = static_cast<int>(rects_.size());
  op.count = static_cast<int>(batch_.size());
  rects_.insert(rects_.end(), batch_.begin(), batch_.end());
  if (op.count > 0) Record(op, box);
}

// Each row's span is where the pixel centres fall inside the outline, its
// ends rounded as a band's are, so that the rows meet straight bands exactly.
void Raster::Spans(const Affine& m, float x0, float y0, float x1, float y1, float rx, float ry, float sw, Color fill, Color stroke) {
  struct Box {
    float x0, y0, x1, y1, rx, ry;
  };
  // Callers come here with axis-aligned transforms, so a and d alone give the pixels per unit on
  // each axis.
  const float sx = std::fabs(m.a), sy = std::fabs(m.d);
  auto box = [&](float inset, float irx, float iry) {
    const Vec2 p0 = m.Apply({x0 + inset, y0 + inset}), p1 = m.Apply({x1 - inset, y1 - inset});
    return Box{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x), std::max(p0.y, p1.y), irx * sx, iry * sy};
  };
  const bool stroked = sw > 0 && stroke.a > 0;
  // With no width to inset by, the inner box equals the outer one and the fill reaches the edge.
  if (!stroked) sw = 0;
  // Under an opaque fill the stroke is painted in whole rows, the fill on
  // top: two rectangles a row instead of three, the same pixels.
  const bool under = stroked && fill.a == 255;
  const Box outer = box(0, rx, ry);
  // The inner corner keeps the stroke evenly wide: radius 10 under a stroke of 4 leaves 6, while
  // radius 3 leaves a square corner.
  const Box inner = box(sw, std::max(rx - sw, 0.0f), std::max(ry - sw, 0.0f));
  auto px = [](float v) { return static_cast<int>(std::lround(v)); };
  // dy is how far the row's centre lies beyond the line through the corner centres, and dx the
  // half width of the ellipse there. In a 20x20 box with radii of 10, row 2 has its centre at 2.5,
  // so dy is 7.5, dx about 6.61, and the span runs from 3 to 17. The min keeps the root's argument
  // from going below zero.
  auto span = [&](const Box& b, float yc) {
    float dy = 0;
    if (yc < b.y0 + b.ry) dy = b.y0 + b.ry - yc;
    else if (yc > b.y1 - b.ry) dy = yc - (b.y1 - b.ry);
    float dx = b.rx;
    if (dy > 0 && b.ry > 0) {
      const float t = std::min(dy / b.ry, 1.0f);
      dx = b.rx * std::sqrt(1 - t * t);
    }
    return std::pair<int, int>{px(b.x0 + b.rx - dx), px(b.x1 - b.rx + dx)};
  };
  const int top = px(outer.y0), bottom = px(outer.y1);
  const int innerTop = px(inner.y0), innerBottom = px(inner.y1);
  // Between the corners every row is the same: one is worked out for all.
  const float straightTop = std::max(outer.y0 + outer.ry, inner.y0 + inner.ry) - 0.5f;
  const float straightBottom = std::min(outer.y1 - outer.ry, inner.y1 - inner.ry) - 0.5f;
  // A row is straight when its centre, y + 0.5, is clear of the corners of both boxes. With
  // corners ending at 10 and starting again at 90, rows 10 to 89 qualify.
  const int firstStraight = std::max(static_cast<int>(std::ceil(straightTop)), innerTop);
  const int lastStraight = std::min(static_cast<int>(std::floor(straightBottom)), innerBottom - 1);
  // The fill, the stroke left of it (or the whole row), the stroke right of
  // it; a run of rows with the same span becomes one rectangle.
  fillRects_.clear();
  strokeRects_.clear();
  std::vector<PixelRect>* out[3] = {&fillRects_, &strokeRects_, &strokeRects_};
  std::pair<int, int> prev[3] = {}, now[3] = {};
  int start[3] = {top, top, top};
  // Goes one step past the last row: there the spans are empty, which closes the runs still open.
  for (int y = top; y <= bottom; ++y) {
    for (auto& s : now) s = {0, 0};
    if (y < bottom) {
      const float yc = static_cast<float>(y) + 0.5f;
      const auto [ol, orr] = span(outer, yc);
      if (y >= innerTop && y < innerBottom) {
        auto [il, irr] = span(inner, yc);
        // The two boxes are rounded separately, so the inner span could stick out of the outer
        // one. Clamping keeps left stroke, fill and right stroke in order, with no negative
        // widths.
        il = std::clamp(il, ol, orr);
        irr = std::clamp(irr, il, orr);
        now[0] = {il, irr};
        if (under) now[1] = {ol, orr};
        else if (stroked) now[1] = {ol, il}, now[2] = {irr, orr};
      } else if (stroked) {
        now[1] = {ol, orr};
      }
    }
    for (int k = 0; k < 3; ++k) {
      // A span that changes ends the run above it: its rectangle is written and a new run starts
      // at this row. An empty span writes nothing.
      if (now[k] == prev[k]) continue;
      if (prev[k].first < prev[k].second && y > start[k])
        out[k]->push_back({prev[k].first, start[k], prev[k].second - prev[k].first, y - start[k]});
      prev[k] = now[k];
      start[k] = y;
    }
    // The row just handled stands for the straight ones, so y jumps to the last of them and the
    // open runs grow over the gap. A circle 20 pixels high starting at row 0 has first 10 and last
    // 9, and the max then leaves y where it is.
    if (y == firstStraight) y = std::max(y, lastStraight);
  }
  // Here the stroke's rows run beneath the fill, so it must be recorded first or it would hide it.
  // A translucent fill would let such a stroke show through, so in that case the two are kept
  // apart.
  if (under) Fill(strokeRects_, stroke);
  Fill(fillRects_, fill);
  if (!under) Fill(strokeRects_, stroke);
}

// From the top down: what later opaque fills cover is left out; opaque fills
// keep only their uncovered parts, other calls a clip shrunk to theirs.
void Raster::Cull() {
  constexpr int kMinOccluder = 1024;  // pixels; smaller fills cover too little to pay
  constexpr std::size_t kMaxOccluders = 48;
  // Holds opaque rectangles of calls drawn later than the one being looked at, largest first, so
  // that Uncover removes the most with the fewest cuts.
  occluders_.clear();
  auto addOccluder = [&](const PixelRect& r) {
    const int area = r.w * r.h;
    if (area < kMinOccluder) return;
    auto at = std::find_if(occluders_.begin(), occluders_.end(), [&](const PixelRect& o) { return o.w * o.h < area; });
    if (occluders_.size() >= kMaxOccluders) {
      if (at == occluders_.end()) return;
      occluders_.pop_back();
    }
    occluders_.insert(at, r);
  };
  for (std::size_t i = ops_.size(); i-- > 0;) {
    Op& op = ops_[i];
    // One occluder list per call: those that miss the call's area cannot cover any of it.
    near_.clear();
    for (const PixelRect& o : occluders_)
      if (Overlap(o, op.area)) near_.push_back(o);
    if (!near_.empty()) {
      pieces_.assign(1, op.area);
      Uncover(pieces_, near_, spare_);
      if (pieces_.empty()) {
        // The call stays in place, marked; later passes test the mark. It adds no occluders, as
        // what hides it already covers its area.
        op.skip = true;
        continue;
      }
    }
    // These cannot be cut into pieces, and pixels below may show through them, so they never
    // become occluders. A 100x100 picture with its right half covered gets a 50x100 clip; with
    // just its middle covered, the box of the four pieces is the full picture again.
    if (op.kind != Op::Kind::Fill || op.blend) {
      if (!near_.empty()) op.clip = Intersect(op.clip, BoundingBox(pieces_));
      continue;
    }
    // The uncovered pieces go to the end of rects_, and the call is pointed at them afterwards.
    // The old entries stay behind, so the starts held by other calls remain valid.
    const int first = static_cast<int>(rects_.size());
    for (int k = op.first; k < op.first + op.count; ++k) {
      const PixelRect r = Intersect(rects_[static_cast<std::size_t>(k)], op.clip);
      if (r.Empty()) continue;
      pieces_.assign(1, r);
      Uncover(pieces_, near_, spare_);
      rects_.insert(rects_.end(), pieces_.begin(), pieces_.end());
    }
    // Uses the rectangles as they were before cutting: the hidden parts are opaque in the end too,
    // and one large occluder serves better than several small ones. It must run before op.first
    // and op.count change.
    for (int k = op.first; k < op.first + op.count; ++k) addOccluder(Intersect(rects_[static_cast<std::size_t>(k)], op.clip));
    op.first = first;
    op.count = static_cast<int>(rects_.size()) - first;
    // The area tested above is the box round the rectangles. They can all be covered while gaps
    // between them are not.
    op.skip = op.count == 0;
  }
}

// A translucent fill straight on another of the same rectangle, with
// nothing between them there, is one fill of the two colours composed: half
// the pixels to blend where a fade lies over a dimmer. The composed colour
// rounds to the nearest step, as the two blends would each have.
void Raster::Fold() {
  auto single = [&](const Op& op) { return op.kind == Op::Kind::Fill && op.blend && !op.skip && op.count == 1; };
  for (std::size_t i = 1; i < ops_.size(); ++i) {
    Op& top = ops_[i];
    if (!single(top)) continue;
    const PixelRect& r = rects_[static_cast<std::size_t>(top.first)];
    // Searches down for the nearest live call that touches this one. If that is not a lone blended
    // fill of the same rectangle, the search ends, because merging past it would change what lies
    // between.
    for (std::size_t j = i; j-- > 0;) {
      Op& under = ops_[j];
      if (under.skip || !Overlap(under.area, top.area)) continue;
      const PixelRect& u = rects_[static_cast<std::size_t>(under.first)];
      if (!single(under) || u != r) break;
      // Source-over blending of two layers. Black over white, both with alpha 128, gives alpha 192
      // and a grey of 85. Fill drops colours with zero alpha, so the division by alpha is never by
      // zero.
      const float a = top.color.a / 255.0f, b = under.color.a / 255.0f;
      const float alpha = a + b * (1 - a);
      auto mix = [&](std::uint8_t over, std::uint8_t below) {
        return static_cast<std::uint8_t>(std::lround((over * a + below * b * (1 - a)) / alpha));
      };
      under.color = {mix(top.color.r, under.color.r), mix(top.color.g, under.color.g), mix(top.color.b, under.color.b),
                     static_cast<std::uint8_t>(std::lround(alpha * 255))};
      // Two nearly opaque layers can round to full alpha: 254 over 254 gives 255.
      under.blend = under.color.a < 255;
      // The composed colour stays in the lower call, so a third fill of the same rectangle can
      // fold into it in turn.
      top.skip = true;
      break;
    }
  }
}

// Whether two calls can share a run. The blend flag counts just for calls without a texture, as
// AddPicture does not set it; clip rectangles matter when both calls are really clipped. The kind
// is not compared, so fills and triangles may share a run.
bool Raster::SameState(const Op& a, const Op& b) {
  const bool clipped = a.Clipped();
  return a.texture == b.texture && (a.texture != nullptr || a.blend == b.blend) && clipped == b.Clipped() &&
         (!clipped || a.clip == b.clip);
}

// Two calls that change no pixel in common paint the same in either order.
// Each call moves back to the earliest run of its state that no call in
// between overlaps; calls that overlap keep their order, so every pixel
// stays as it was.
void Raster::Batch() {
  // Runs are linked lists of call indices: nextInRun_ leads from a call to the next in its run,
  // and -1 ends it. ops_ itself stays untouched until the end, so the indices hold.
  runs_.clear();
  nextInRun_.assign(ops_.size(), -1);
  for (std::size_t i = 0; i < ops_.size(); ++i) {
    const Op& op = ops_[i];
    if (op.skip) continue;
    int to = -1;
    // From the newest run to the oldest. The state is compared before the overlap, since a call
    // may join a run it overlaps: it is appended and still paints after it. With runs of textures
    // A and then B, another A call joins the first run unless it overlaps something in B, where a
    // new run has to start.
    for (std::size_t r = runs_.size(); r-- > 0;) {
      const Run& run = runs_[r];
      if (SameState(ops_[static_cast<std::size_t>(run.first)], op)) to = static_cast<int>(r);
      bool blocked = false;
      // The run's box is a cheap first test; the box may hold gaps, so the calls are then tested
      // one by one.
      if (Overlap(run.box, op.area))
        for (int k = run.first; k >= 0 && !blocked; k = nextInRun_[static_cast<std::size_t>(k)])
          blocked = Overlap(ops_[static_cast<std::size_t>(k)].area, op.area);
      if (blocked) break;
    }
    if (to < 0) {
      to = static_cast<int>(runs_.size());
      runs_.push_back({});
    }
    // The first call becomes the run's head, later ones are linked behind its last. Calls are
    // added in rising order, so those within a run keep their order.
    Run& run = runs_[static_cast<std::size_t>(to)];
    run.box = Union(run.box, op.area);
    (run.last < 0 ? run.first : nextInRun_[static_cast<std::size_t>(run.last)]) = static_cast<int>(i);
    run.last = static_cast<int>(i);
  }
  // Left-out calls go last: they are never made.
  sorted_.clear();
  for (const Run& run : runs_)
    for (int k = run.first; k >= 0; k = nextInRun_[static_cast<std::size_t>(k)]) sorted_.push_back(ops_[static_cast<std::size_t>(k)]);
  for (const Op& op : ops_)
    if (op.skip) sorted_.push_back(op);
  ops_.swap(sorted_);
}

void Raster::AddShape(const DrawList& list, const DrawItem& item, const Affine& m) {
  const Color fill = WithAlpha(item.fill, item.alpha);
  const Color stroke = WithAlpha(item.stroke, item.alpha);
  switch (item.kind) {
    case DrawItem::Kind::Rect: AddRect(item, m, fill, stroke); return;
    case DrawItem::Kind::Ellipse: AddEllipse(item, m, fill, stroke); return;
    case DrawItem::Kind::Polygon: {
      const auto points = list.Points(item);
      Triangles(m, points.data(), points.size(), geom::Triangulate(points), fill);
      if (item.strokeWidth > 0 && stroke.a > 0) {
        std::vector<Vec2> pts;
        std::vector<int> idx;
        geom::Stroke(points, true, item.strokeWidth, pts, idx);
        Triangles(m, pts, idx, stroke);
      }
      return;
    }
    case DrawItem::Kind::Line: {
      std::vector<Vec2> pts;
      std::vector<int> idx;
      // The default width of 2 units is the one Visible allows for. A line is drawn in its stroke
      // colour, or in its fill colour when the stroke is transparent.
      geom::Stroke(list.Points(item), false, item.strokeWidth > 0 ? item.strokeWidth : 2.0f, pts, idx);
      Triangles(m, pts, idx, stroke.a > 0 ? stroke : fill);
      return;
    }
    default:
      return;
  }
}

void Raster::AddRect(const DrawItem& item, const Affine& m, Color fill, Color stroke) {
  const float x0 = item.local.left, y0 = item.local.bottom, x1 = item.local.right, y1 = item.local.top;
  const float w = x1 - x0, h = y1 - y0;
  // At most half the shorter side, so that the inner outline cannot turn inside out: a 10x4
  // rectangle with a stroke of 3 gets 2.
  const float sw = std::min(item.strokeWidth, std::min(w, h) / 2);
  const float ppu = PixelsPerUnit(m);
  if (w <= 0 || h <= 0) return;
  const bool hasStroke = item.strokeWidth > 0 && stroke.a > 0;
  const float r = std::clamp(item.radius, 0.0f, std::min(w, h) / 2);
  // Axis-aligned, a rectangle is drawn as pixel rectangles: a software
  // renderer fills them far faster than triangles.
  if (m.AxisAligned() && r > 0) {
    Spans(m, x0, y0, x1, y1, r, r, hasStroke ? sw : 0, fill, stroke);
    return;
  }
  if (m.AxisAligned()) {
    const float in = hasStroke ? sw : 0;
    Band(m, x0 + in, y0 + in, x1 - in, y1 - in, fill);
    if (!hasStroke) return;
    // Top and bottom bands take the full width, the sides run between them. Corner pixels are thus
    // painted once, which matters for a translucent stroke.
    Band(m, x0, y1 - sw, x1, y1, stroke);
    Band(m, x0, y0, x1, y0 + sw, stroke);
    Band(m, x0, y0 + sw, x0 + sw, y1 - sw, stroke);
    Band(m, x1 - sw, y0 + sw, x1, y1 - sw, stroke);
    return;
  }
  // Counted from the radius in pixels, so an enlarged corner gets more segments.
  int seg = r > 0 ? CornerSegments(r * ppu) : 1;
  const Vec2 centre{(x0 + x1) / 2, (y0 + y1) / 2};
  auto outer = geom::RoundedRect(x0, y0, x1, y1, r, seg);
  if (hasStroke) {
    // Ring pairs points by index, so both outlines are made with the same segment count.
    auto inner = geom::RoundedRect(x0 + sw, y0 + sw, x1 - sw, y1 - sw, std::max(r - sw, 0.0f), seg);
    std::vector<Vec2> pts;
    std::vector<int> idx;
    Ring(outer, inner, pts, idx);
    // CentreFan appends the centre to `inner`, which Triangles takes by reference and so sees with
    // it. Ring has to copy the outline before that, or the extra point would upset its pairing.
    Triangles(m, inner, CentreFan(inner, centre), fill);
    Triangles(m, pts, idx, stroke);
  } else {
    Triangles(m, outer, CentreFan(outer, centre), fill);
  }
}

void Raster::AddEllipse(const DrawItem& item, const Affine& m, Color fill, Color stroke) {
  const float x0 = item.local.left, y0 = item.local.bottom, x1 = item.local.right, y1 = item.local.top;
  const float w = x1 - x0, h = y1 - y0;
  const float sw = std::min(item.strokeWidth, std::min(w, h) / 2);
  const float ppu = PixelsPerUnit(m);
  if (w <= 0 || h <= 0) return;
  const bool hasStroke = item.strokeWidth > 0 && stroke.a > 0;
  if (m.AxisAligned()) {
    // An ellipse is a rounded rectangle whose radii are half its sides.
    Spans(m, x0, y0, x1, y1, w / 2, h / 2, hasStroke ? sw : 0, fill, stroke);
    return;
  }
  float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  int count = EllipseSegments(w / 2 * ppu, h / 2 * ppu);
  auto outer = geom::Ellipse(cx, cy, w / 2, h / 2, count);
  if (hasStroke) {
    auto inner = geom::Ellipse(cx, cy, w / 2 - sw, h / 2 - sw, count);
    std::vector<Vec2> pts;
    std::vector<int> idx;
    Ring(outer, inner, pts, idx);
    Triangles(m, inner, CentreFan(inner, {cx, cy}), fill);
    Triangles(m, pts, idx, stroke);
  } else {
    Triangles(m, outer, CentreFan(outer, {cx, cy}), fill);
  }
}

// Takes the top left corner in local units with y up, so the picture extends down to yTop - h.
// Without rotation it becomes a plain copy with unrounded edges; otherwise two textured triangles.
void Raster::AddPicture(void* t, const Affine& m, float x0, float yTop, float w, float h, Color mod) {
  Op op;
  op.texture = t;
  if (m.AxisAligned()) {
    Vec2 p0 = m.Apply({x0, yTop}), p1 = m.Apply({x0 + w, yTop - h});
    op.kind = Op::Kind::Copy;
    op.x = std::min(p0.x, p1.x);
    op.y = std::min(p0.y, p1.y);
    op.w = std::fabs(p1.x - p0.x);
    op.h = std::fabs(p1.y - p0.y);
    op.flipX = m.a < 0;
    // The canvas already turns y over, so an upright picture has a negative d; a positive one
    // means that the item itself is mirrored.
    op.flipY = m.d > 0;
    op.color = mod;
    Record(op, Reach(op.x, op.y, op.x + op.w, op.y + op.h));
    return;
  }
  Vec2 c[4] = {m.Apply({x0, yTop}), m.Apply({x0 + w, yTop}), m.Apply({x0 + w, yTop - h}), m.Apply({x0, yTop - h})};
  op.kind = Op::Kind::Triangles;
  op.first = static_cast<int>(verts_.size());
  op.count = 4;
  op.firstIndex = static_cast<int>(indices_.size());
  op.indexCount = 6;
  // Texture corners in the order of c: top left, top right, bottom right, bottom left, with v = 0
  // at the top.
  const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
  Vec2 lo = c[0], hi = c[0];
  for (int i = 0; i < 4; ++i) {
    verts_.push_back({{c[i].x, c[i].y}, mod, {u[i], v[i]}});
    lo = {std::min(lo.x, c[i].x), std::min(lo.y, c[i].y)};
    hi = {std::max(hi.x, c[i].x), std::max(hi.y, c[i].y)};
  }
  indices_.insert(indices_.end(), {0, 1, 2, 0, 2, 3});
  const std::size_t before = ops_.size();
  Record(op, Reach(lo.x, lo.y, hi.x, hi.y));
  if (ops_.size() == before) {
    verts_.resize(static_cast<std::size_t>(op.first));
    indices_.resize(static_cast<std::size_t>(op.firstIndex));
  }
}

void Raster::AddText(const DrawList& list, const DrawItem& item, const Affine& m, Textures& textures) {
  const TextRun& run = list.Text(item);
  const float scale = output_.scale;
  auto pixels = [&](float size) { return std::max(1, static_cast<int>(std::lround(size * scale))); };
  int wrapPx = run.wrapWidth > 0 ? std::max(1, static_cast<int>(std::lround(run.wrapWidth * scale))) : 0;
  // A size that differs from the run's own is fitted to the item's box: candidates are laid out as
  // textures in whole pixels and measured back in canvas units, so the fit accounts for rounding
  // of the font size.
  const float size = run.size == run.ownSize ? run.size
                     : FittedTextSize(run, item.local.right - item.local.left, item.local.top - item.local.bottom, [&](float at) {
                         const Texture probe = textures.Text(run, pixels(at), wrapPx);
                         return std::pair<float, float>{static_cast<float>(probe.w) / scale, static_cast<float>(probe.h) / scale};
                       });
  const Texture t = textures.Text(run, pixels(size), wrapPx);
  // Counted as failed and left out; the other items are still drawn.
  if (!t.handle) {
    ++failed_;
    return;
  }
  if (t.missingGlyphs) ++missingGlyphs_;
  const Rect& lr = item.local;
  const float tw = static_cast<float>(t.w) / scale, th = static_cast<float>(t.h) / scale;
  // In a box from 0 to 100, text 40 wide starts at 0, 60 or 30. Centred text of 120 starts at -10,
  // spilling over evenly on both sides.
  float x0 = run.align == HAlign::Left    ? lr.left
             : run.align == HAlign::Right ? lr.right - tw
                                          : (lr.left + lr.right - tw) / 2;
  // The top edge, as AddPicture expects. In a box from 0 to 50, text 20 high has its top at 50, 20
  // or 35.
  float yTop = run.valign == VAlign::Top      ? lr.top
               : run.valign == VAlign::Bottom ? lr.bottom + th
                                              : (lr.bottom + lr.top + th) / 2;
  AddPicture(t.handle, m, x0, yTop, tw, th, WithAlpha(run.color, item.alpha));
}

void Raster::AddImage(const DrawList& list, const DrawItem& item, const Affine& m, Textures& textures) {
  const Texture t = textures.Image(list.Image(item));
  if (!t.handle) {
    ++failed_;
    return;
  }
  const Rect& lr = item.local;
  // White leaves the picture's colours as they are; just its opacity follows the item's alpha. The
  // picture is stretched to the item's box, whatever its own size.
  Color mod{255, 255, 255, static_cast<std::uint8_t>(std::lround(255 * item.alpha))};
  AddPicture(t.handle, m, lr.left, lr.top, lr.right - lr.left, lr.top - lr.bottom, mod);
}

}  // namespace engine
