#include "platform/sdl/Renderer.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace sdl {

using engine::Node;
using engine::Shape;
using engine::Vec2;

namespace {

constexpr float kPi = 3.14159265358979f;
// Translucent fills of this many pixels and more blend a solid texture in.
constexpr int kSolidMin = 1024;
constexpr int kSolidRows = 64;
constexpr std::size_t kMaxSolids = 32;

SDL_Color WithAlpha(engine::Color c, float alpha) {
  float a = static_cast<float>(c.a) * alpha;
  return {c.r, c.g, c.b, static_cast<std::uint8_t>(std::clamp(std::lround(a), 0L, 255L))};
}

float PixelsPerUnit(const Affine& m) { return std::sqrt(std::fabs(m.a * m.d - m.b * m.c)); }

SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
  int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The pixel rectangle that a transformed local rectangle covers, edges rounded
// to the nearest pixel boundary so that abutting masks share their edge.
SDL_Rect Bounds(const Affine& m, float x0, float y0, float x1, float y1) {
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

struct LocalRect {
  float x0, y0, x1, y1;
};

LocalRect RectOf(const Node& n) {
  engine::Rect r = engine::LocalRect(n);
  return {r.left, r.bottom, r.right, r.top};
}

// Triangles from the centre to each edge of a convex outline, which gets
// the centre appended. The rasteriser walks the box of every triangle: a fan
// from a point on the outline has long thin ones whose boxes are all large.
std::vector<int> CentreFan(std::vector<Vec2>& outline, Vec2 centre) {
  const int n = static_cast<int>(outline.size());
  outline.push_back(centre);
  std::vector<int> idx;
  idx.reserve(static_cast<std::size_t>(n) * 3);
  for (int i = 0; i < n; ++i) idx.insert(idx.end(), {n, i, (i + 1) % n});
  return idx;
}

// Triangles between two rings with the same number of points.
void Ring(const std::vector<Vec2>& outer, const std::vector<Vec2>& inner, std::vector<Vec2>& pts, std::vector<int>& idx) {
  const int n = static_cast<int>(outer.size());
  pts = outer;
  pts.insert(pts.end(), inner.begin(), inner.end());
  for (int i = 0; i < n; ++i) {
    int j = (i + 1) % n;
    idx.insert(idx.end(), {i, j, n + j, i, n + j, n + i});
  }
}

bool Empty(const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }

// The pixels a float box can touch, with a pixel to spare on each side.
SDL_Rect Reach(float x0, float y0, float x1, float y1) {
  auto lo = [](float v) { return static_cast<int>(std::floor(std::clamp(v, -1e6f, 1e6f))) - 1; };
  auto hi = [](float v) { return static_cast<int>(std::ceil(std::clamp(v, -1e6f, 1e6f))) + 1; };
  int l = lo(x0), t = lo(y0);
  return {l, t, hi(x1) - l, hi(y1) - t};
}

bool Overlap(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h && !Empty(a) && !Empty(b);
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  if (Empty(a)) return b;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  return {x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

// The parts of `p` outside `o`: up to four rectangles, appended to `out`.
void Outside(const SDL_Rect& p, const SDL_Rect& o, std::vector<SDL_Rect>& out) {
  const int px1 = p.x + p.w, py1 = p.y + p.h, ox1 = o.x + o.w, oy1 = o.y + o.h;
  if (!Overlap(p, o)) {
    out.push_back(p);
    return;
  }
  const int top = std::max(p.y, o.y), bottom = std::min(py1, oy1);
  if (o.y > p.y) out.push_back({p.x, p.y, p.w, o.y - p.y});
  if (oy1 < py1) out.push_back({p.x, oy1, p.w, py1 - oy1});
  if (o.x > p.x) out.push_back({p.x, top, o.x - p.x, bottom - top});
  if (ox1 < px1) out.push_back({ox1, top, px1 - ox1, bottom - top});
}

// Takes the occluders (largest first) out of `pieces`. Past a few dozen
// pieces it stops: what is left still holds every uncovered pixel.
void Uncover(std::vector<SDL_Rect>& pieces, const std::vector<SDL_Rect>& occluders, std::vector<SDL_Rect>& spare) {
  constexpr std::size_t kMaxPieces = 32;
  for (const SDL_Rect& o : occluders) {
    if (std::none_of(pieces.begin(), pieces.end(), [&](const SDL_Rect& p) { return Overlap(p, o); })) continue;
    spare.clear();
    for (const SDL_Rect& p : pieces) Outside(p, o, spare);
    pieces.swap(spare);
    if (pieces.empty() || pieces.size() > kMaxPieces) return;
  }
}

SDL_Rect BoundingBox(const std::vector<SDL_Rect>& rects) {
  SDL_Rect box{0, 0, 0, 0};
  for (const SDL_Rect& r : rects) box = Union(box, r);
  return box;
}

int CornerSegments(float radiusPx) { return std::clamp(static_cast<int>(radiusPx / 4) + 2, 2, 16); }
int EllipseSegments(float rxPx, float ryPx) {
  return std::clamp(static_cast<int>((rxPx + ryPx) * kPi / 6), 16, 128);
}

}  // namespace

namespace geom {

std::vector<Vec2> RoundedRect(float x0, float y0, float x1, float y1, float radius, int segments) {
  radius = std::clamp(radius, 0.0f, std::min(x1 - x0, y1 - y0) / 2);
  segments = std::max(segments, 1);
  std::vector<Vec2> pts;
  pts.reserve(static_cast<std::size_t>(segments) * 4);
  const Vec2 centres[4] = {{x1 - radius, y0 + radius}, {x1 - radius, y1 - radius}, {x0 + radius, y1 - radius}, {x0 + radius, y0 + radius}};
  for (int corner = 0; corner < 4; ++corner) {
    float start = -kPi / 2 + static_cast<float>(corner) * kPi / 2;
    for (int i = 0; i < segments; ++i) {
      float t = segments == 1 ? 0.5f : static_cast<float>(i) / static_cast<float>(segments - 1);
      float ang = start + t * kPi / 2;
      pts.push_back({centres[corner].x + radius * std::cos(ang), centres[corner].y + radius * std::sin(ang)});
    }
  }
  if (radius <= 0) {
    // Exact corners, whatever the segment count.
    const Vec2 corners[4] = {{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int corner = 0; corner < 4; ++corner)
      for (int i = 0; i < segments; ++i) pts[static_cast<std::size_t>(corner * segments + i)] = corners[corner];
  }
  return pts;
}

std::vector<Vec2> Ellipse(float cx, float cy, float rx, float ry, int count) {
  std::vector<Vec2> pts;
  pts.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    float ang = 2 * kPi * static_cast<float>(i) / static_cast<float>(count);
    pts.push_back({cx + rx * std::cos(ang), cy + ry * std::sin(ang)});
  }
  return pts;
}

std::vector<int> Triangulate(const std::vector<Vec2>& poly) {
  std::vector<int> out;
  const std::size_t n = poly.size();
  if (n < 3) return out;
  float area = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2& p = poly[i];
    const Vec2& q = poly[(i + 1) % n];
    area += p.x * q.y - q.x * p.y;
  }
  std::vector<int> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<int>(area >= 0 ? i : n - 1 - i);  // counter-clockwise
  auto cross = [&](int a, int b, int c) {
    const Vec2 &A = poly[static_cast<std::size_t>(a)], &B = poly[static_cast<std::size_t>(b)], &C = poly[static_cast<std::size_t>(c)];
    return (B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x);
  };
  auto inside = [&](int p, int a, int b, int c) {
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
  };
  std::size_t guard = 0;
  while (v.size() > 3 && guard++ < n * n) {
    bool clipped = false;
    for (std::size_t i = 0; i < v.size(); ++i) {
      int a = v[(i + v.size() - 1) % v.size()], b = v[i], c = v[(i + 1) % v.size()];
      if (cross(a, b, c) <= 0) continue;  // reflex or flat
      bool ear = true;
      for (int p : v)
        if (p != a && p != b && p != c && inside(p, a, b, c)) { ear = false; break; }
      if (!ear) continue;
      out.insert(out.end(), {a, b, c});
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      break;
    }
    if (!clipped) break;  // self-intersecting: fan the rest
  }
  for (std::size_t i = 1; i + 1 < v.size(); ++i) out.insert(out.end(), {v[0], v[i], v[i + 1]});
  return out;
}

void Stroke(const std::vector<Vec2>& line, bool closed, float width, std::vector<Vec2>& pts, std::vector<int>& idx) {
  pts.clear();
  idx.clear();
  const std::size_t n = line.size();
  if (n < 2 || width <= 0) return;
  const float hw = width / 2;
  auto normal = [&](std::size_t i, std::size_t j) {
    float dx = line[j].x - line[i].x, dy = line[j].y - line[i].y;
    float len = std::sqrt(dx * dx + dy * dy);
    if (len < 1e-6f) return Vec2{0, 0};
    return Vec2{-dy / len, dx / len};
  };
  for (std::size_t i = 0; i < n; ++i) {
    bool hasPrev = closed || i > 0, hasNext = closed || i + 1 < n;
    Vec2 n1 = hasPrev ? normal((i + n - 1) % n, i) : normal(i, i + 1);
    Vec2 n2 = hasNext ? normal(i, (i + 1) % n) : n1;
    Vec2 m{n1.x + n2.x, n1.y + n2.y};
    float ml = std::sqrt(m.x * m.x + m.y * m.y);
    if (ml < 1e-6f) m = n2; else m = {m.x / ml, m.y / ml};
    float cosHalf = m.x * n2.x + m.y * n2.y;
    float len = hw / std::max(cosHalf, 0.34f);  // miter, limited to about 3x the half width
    pts.push_back({line[i].x + m.x * len, line[i].y + m.y * len});
    pts.push_back({line[i].x - m.x * len, line[i].y - m.y * len});
  }
  const std::size_t segs = closed ? n : n - 1;
  for (std::size_t s = 0; s < segs; ++s) {
    int a = static_cast<int>(2 * s), b = static_cast<int>(2 * ((s + 1) % n));
    idx.insert(idx.end(), {a, a + 1, b + 1, a, b + 1, b});
  }
}

}  // namespace geom

Renderer::Renderer(SDL_Renderer* renderer, Fonts& fonts, std::string contentDir)
    : r_(renderer), fonts_(fonts), contentDir_(std::move(contentDir)) {}

Renderer::~Renderer() {
  for (auto& [k, e] : texts_)
    if (e.texture) SDL_DestroyTexture(e.texture);
  for (auto& [k, t] : images_)
    if (t) SDL_DestroyTexture(t);
  for (auto& [k, e] : solids_)
    if (e.texture) SDL_DestroyTexture(e.texture);
}

Affine Renderer::CanvasTransform(const View& v) {
  return {v.scale, 0, 0, -v.scale, v.left + engine::kCanvasWidth / 2 * v.scale, v.top + engine::kCanvasHeight / 2 * v.scale};
}

Affine Renderer::LocalTransform(const Node& n) { return n.Local(); }

void Renderer::Draw(const engine::Scene* scene, const View& view) {
  view_ = view;
  ++frame_;
  missingGlyphs_ = 0;
  failed_ = 0;
  SDL_RenderSetClipRect(r_, nullptr);
  applied_ = {0, 0, -1, -1};
  DropSolids();
  linePhase_ = LinePhase();
  ops_.clear();
  rects_.clear();
  verts_.clear();
  indices_.clear();
  // The clear is an opaque fill like any other, so that what covers the
  // whole canvas leaves only the bars of it.
  int outW = 0, outH = 0;
  if (SDL_GetRendererOutputSize(r_, &outW, &outH) != 0) outW = view.outW, outH = view.outH;
  clip_ = {0, 0, outW, outH};
  Op clear;
  clear.color = {0, 0, 0, 255};
  clear.first = 0;
  clear.count = 1;
  rects_.push_back(clip_);
  Record(clear, clip_);
  if (scene && scene->root) {
    SDL_Rect canvas = Bounds(CanvasTransform(view), -engine::kCanvasWidth / 2, -engine::kCanvasHeight / 2,
                             engine::kCanvasWidth / 2, engine::kCanvasHeight / 2);
    DrawScene(*scene, CanvasTransform(view), canvas);
  }
  Cull();
  Execute();
  SDL_RenderSetClipRect(r_, nullptr);
  applied_ = {0, 0, -1, -1};
  // Texts not drawn for a while go; animated sizes would otherwise pile up.
  if (texts_.size() > 256) {
    for (auto it = texts_.begin(); it != texts_.end();) {
      if (it->second.used + 2 < frame_) {
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        it = texts_.erase(it);
      } else {
        ++it;
      }
    }
  }
}

// Solid textures of colours not drawn in the last frame go when there are
// many; all of them when the output's width changed.
void Renderer::DropSolids() {
  const bool all = solidW_ != view_.outW;
  if (!all && solids_.size() <= kMaxSolids) return;
  for (auto it = solids_.begin(); it != solids_.end();) {
    if (all || it->second.used + 1 < frame_) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = solids_.erase(it);
    } else {
      ++it;
    }
  }
  solidW_ = view_.outW;
}

int Renderer::LinePhase() const {
  SDL_Window* window = SDL_RenderGetWindow(r_);
  SDL_RendererInfo info;
  if (!window || SDL_GetRenderTarget(r_) || SDL_GetRendererInfo(r_, &info) != 0 || std::strcmp(info.name, "software") != 0)
    return -1;
  // The software renderer draws into the window's surface.
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (!target || target->format->BytesPerPixel != 4 || target->pitch % 64 != 0) return -1;
  return static_cast<int>(reinterpret_cast<std::uintptr_t>(target->pixels) % 64);
}

void Renderer::ApplyClip(const SDL_Rect& c) {
  if (c.x == applied_.x && c.y == applied_.y && c.w == applied_.w && c.h == applied_.h) return;
  SDL_RenderSetClipRect(r_, &c);
  applied_ = c;
}

void Renderer::DrawScene(const engine::Scene& scene, const Affine& canvas, SDL_Rect canvasClip) {
  // The scene's placement, as hit-testing sees it; masks become pixel clips
  // here, each worked out once, before the objects it clips.
  const auto& shown = scene.Shown();
  maskClips_.resize(shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const engine::Placed& p = shown[i];
    const Node& n = *p.node;
    SDL_Rect clip = p.clipBy < 0 ? canvasClip : maskClips_[static_cast<std::size_t>(p.clipBy)];
    maskClips_[i] = {0, 0, 0, 0};  // what it clips is not drawn unless it is
    if (n.worldAlpha <= 0 || clip.w <= 0 || clip.h <= 0) continue;
    Affine m = canvas.Then(n.world);
    if (n.mask && n.hasSize) {
      LocalRect lr = RectOf(n);
      maskClips_[i] = Intersect(clip, Bounds(m, lr.x0, lr.y0, lr.x1, lr.y1));
    }
    if (n.drawable.shape == Shape::None || !Visible(n, m, clip)) continue;
    clip_ = clip;
    switch (n.drawable.shape) {
      case Shape::Text: DrawText(n, m, n.worldAlpha); break;
      case Shape::Image: DrawImage(n, m, n.worldAlpha); break;
      default: DrawShape(n, m, n.worldAlpha); break;
    }
  }
}

// Whether any of the node's own drawing can fall inside the clip; most of a
// strip behind its window, and walls slid off the canvas, cannot.
bool Renderer::Visible(const Node& n, const Affine& m, const SDL_Rect& clip) const {
  const engine::Drawable& d = n.drawable;
  float x0, y0, x1, y1;
  if (d.shape == Shape::Polygon || d.shape == Shape::Line) {
    if (d.points.empty()) return false;
    x0 = x1 = d.points[0].x;
    y0 = y1 = d.points[0].y;
    for (const Vec2& p : d.points) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    float pad = std::max(d.strokeWidth, 2.0f) * 2;
    x0 -= pad, y0 -= pad, x1 += pad, y1 += pad;
  } else if (d.shape == Shape::Text) {
    return true;  // may overflow its box; SDL clips the copy
  } else {
    LocalRect lr = RectOf(n);
    x0 = lr.x0, y0 = lr.y0, x1 = lr.x1, y1 = lr.y1;
  }
  SDL_Rect b = Bounds(m, x0, y0, x1, y1);
  b = {b.x - 1, b.y - 1, b.w + 2, b.h + 2};
  SDL_Rect i = Intersect(b, clip);
  return i.w > 0 && i.h > 0;
}

void Renderer::Record(Op op, SDL_Rect reach) {
  op.clip = clip_;
  op.area = Intersect(reach, clip_);
  if (!Empty(op.area)) ops_.push_back(op);
}

void Renderer::Triangles(const Affine& m, const Vec2* pts, std::size_t count, const std::vector<int>& indices, SDL_Color c) {
  if (c.a == 0 || indices.empty() || count == 0) return;
  Op op;
  op.kind = Op::Kind::Geometry;
  // Opaque colour needs no blending, which costs the software renderer ten times as much.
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
  if (ops_.size() == before) {
    verts_.resize(static_cast<std::size_t>(op.first));
    indices_.resize(static_cast<std::size_t>(op.firstIndex));
  }
}

void Renderer::Band(const Affine& m, float x0, float y0, float x1, float y1, SDL_Color c) {
  if (c.a == 0 || x1 <= x0 || y1 <= y0) return;
  Vec2 p0 = m.Apply({x0, y0}), p1 = m.Apply({x1, y1});
  const int l = static_cast<int>(std::lround(std::min(p0.x, p1.x))), rr = static_cast<int>(std::lround(std::max(p0.x, p1.x)));
  const int t = static_cast<int>(std::lround(std::min(p0.y, p1.y))), b = static_cast<int>(std::lround(std::max(p0.y, p1.y)));
  FillPixels({l, t, rr - l, b - t}, c);
}

void Renderer::FillPixels(SDL_Rect px, SDL_Color c) {
  if (c.a == 0) return;
  px = Intersect(px, clip_);
  if (Empty(px)) return;
  Op op;
  if (c.a < 255 && px.w * px.h >= kSolidMin && px.w <= solidW_) {
    // Blending a copy of a solid texture is several times faster than a blended fill.
    if (SDL_Texture* solid = Solid(c)) {
      op.kind = Op::Kind::Copy;
      op.texture = solid;
      op.color = {255, 255, 255, c.a};
      for (int y = px.y; y < px.y + px.h; y += kSolidRows) {
        const int rows = std::min(kSolidRows, px.y + px.h - y);
        op.src = {0, 0, px.w, rows};
        op.dst = {px.x, y, px.w, rows};
        Record(op, op.dst);
      }
      return;
    }
  }
  op.blend = c.a < 255;
  op.color = c;
  op.first = static_cast<int>(rects_.size());
  op.count = 1;
  rects_.push_back(px);
  Record(op, px);
}

void Renderer::FillPixels(const std::vector<SDL_Rect>& rects, SDL_Color c) {
  if (c.a == 0) return;
  Op op;
  op.blend = c.a < 255;
  op.color = c;
  op.first = static_cast<int>(rects_.size());
  SDL_Rect box{0, 0, 0, 0};
  for (const SDL_Rect& r : rects) {
    const SDL_Rect px = Intersect(r, clip_);
    if (Empty(px)) continue;
    if (op.blend && px.w * px.h >= kSolidMin) {
      FillPixels(px, c);
      continue;
    }
    box = Union(box, px);
    rects_.push_back(px);
  }
  op.count = static_cast<int>(rects_.size()) - op.first;
  if (op.count > 0) Record(op, box);
}

// Each row's span is where the pixel centres fall inside the outline, its
// ends rounded as a band's are, so that the rows meet straight bands exactly.
void Renderer::Spans(const Affine& m, float x0, float y0, float x1, float y1, float rx, float ry, float sw, SDL_Color fill, SDL_Color stroke) {
  struct Box {
    float x0, y0, x1, y1, rx, ry;
  };
  const float sx = std::fabs(m.a), sy = std::fabs(m.d);
  auto box = [&](float inset, float irx, float iry) {
    const Vec2 p0 = m.Apply({x0 + inset, y0 + inset}), p1 = m.Apply({x1 - inset, y1 - inset});
    return Box{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x), std::max(p0.y, p1.y), irx * sx, iry * sy};
  };
  const bool stroked = sw > 0 && stroke.a > 0;
  if (!stroked) sw = 0;
  const Box outer = box(0, rx, ry);
  const Box inner = box(sw, std::max(rx - sw, 0.0f), std::max(ry - sw, 0.0f));
  auto px = [](float v) { return static_cast<int>(std::lround(v)); };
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
  const int firstStraight = std::max(static_cast<int>(std::ceil(straightTop)), innerTop);
  const int lastStraight = std::min(static_cast<int>(std::floor(straightBottom)), innerBottom - 1);
  // The fill, the stroke left of it (or the whole row), the stroke right of
  // it; a run of rows with the same span becomes one rectangle.
  fillRects_.clear();
  strokeRects_.clear();
  std::vector<SDL_Rect>* out[3] = {&fillRects_, &strokeRects_, &strokeRects_};
  std::pair<int, int> prev[3] = {}, now[3] = {};
  int start[3] = {top, top, top};
  for (int y = top; y <= bottom; ++y) {
    for (auto& s : now) s = {0, 0};
    if (y < bottom) {
      const float yc = static_cast<float>(y) + 0.5f;
      const auto [ol, orr] = span(outer, yc);
      if (y >= innerTop && y < innerBottom) {
        auto [il, irr] = span(inner, yc);
        il = std::clamp(il, ol, orr);
        irr = std::clamp(irr, il, orr);
        now[0] = {il, irr};
        if (stroked) now[1] = {ol, il}, now[2] = {irr, orr};
      } else if (stroked) {
        now[1] = {ol, orr};
      }
    }
    for (int k = 0; k < 3; ++k) {
      if (now[k] == prev[k]) continue;
      if (prev[k].first < prev[k].second && y > start[k])
        out[k]->push_back({prev[k].first, start[k], prev[k].second - prev[k].first, y - start[k]});
      prev[k] = now[k];
      start[k] = y;
    }
    if (y == firstStraight) y = std::max(y, lastStraight);
  }
  FillPixels(fillRects_, fill);
  FillPixels(strokeRects_, stroke);
}

SDL_Texture* Renderer::Solid(SDL_Color c) {
  const std::uint32_t key = (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
  auto it = solids_.find(key);
  if (it != solids_.end()) {
    it->second.used = frame_;
    return it->second.texture;
  }
  SDL_Texture* t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, solidW_, kSolidRows);
  if (t) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(solidW_) * kSolidRows, 0xff000000u | key);
    SDL_UpdateTexture(t, nullptr, pixels.data(), solidW_ * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  }
  solids_[key] = {t, frame_};
  return t;
}

// From the top down: what later opaque fills cover is left out; opaque fills
// keep only their uncovered parts, other calls a clip shrunk to theirs.
void Renderer::Cull() {
  constexpr int kMinOccluder = 1024;  // pixels; smaller fills cover too little to pay
  constexpr std::size_t kMaxOccluders = 48;
  occluders_.clear();
  auto addOccluder = [&](const SDL_Rect& r) {
    const int area = r.w * r.h;
    if (area < kMinOccluder) return;
    auto at = std::find_if(occluders_.begin(), occluders_.end(), [&](const SDL_Rect& o) { return o.w * o.h < area; });
    if (occluders_.size() >= kMaxOccluders) {
      if (at == occluders_.end()) return;
      occluders_.pop_back();
    }
    occluders_.insert(at, r);
  };
  for (std::size_t i = ops_.size(); i-- > 0;) {
    Op& op = ops_[i];
    near_.clear();
    for (const SDL_Rect& o : occluders_)
      if (Overlap(o, op.area)) near_.push_back(o);
    if (!near_.empty()) {
      pieces_.assign(1, op.area);
      Uncover(pieces_, near_, spare_);
      if (pieces_.empty()) {
        op.skip = true;
        continue;
      }
    }
    if (op.kind != Op::Kind::Rects || op.blend) {
      if (!near_.empty()) op.clip = Intersect(op.clip, BoundingBox(pieces_));
      continue;
    }
    const int first = static_cast<int>(rects_.size());
    for (int k = op.first; k < op.first + op.count; ++k) {
      const SDL_Rect r = Intersect(rects_[static_cast<std::size_t>(k)], op.clip);
      if (Empty(r)) continue;
      pieces_.assign(1, r);
      Uncover(pieces_, near_, spare_);
      for (const SDL_Rect& piece : pieces_) AppendFill(piece);
    }
    for (int k = op.first; k < op.first + op.count; ++k) addOccluder(Intersect(rects_[static_cast<std::size_t>(k)], op.clip));
    op.first = first;
    op.count = static_cast<int>(rects_.size()) - first;
    op.skip = op.count == 0;
  }
}

// SDL fills rows of 64 bytes and more with streaming stores, which on some
// machines cost a hundred times as much as plain ones wherever they write
// part of a cache line. Each row is cut into a body of whole lines and a
// head and a tail too narrow to stream.
void Renderer::AppendFill(const SDL_Rect& r) {
  constexpr int kLine = 64, kBytes = 4, kPerLine = kLine / kBytes;
  if (linePhase_ < 0 || r.w * kBytes < kLine) {
    rects_.push_back(r);
    return;
  }
  const int phase = ((linePhase_ + r.x * kBytes) % kLine + kLine) % kLine;
  const int head = std::min(r.w, phase == 0 ? 0 : (kLine - phase) / kBytes);
  const int body = (r.w - head) / kPerLine * kPerLine;
  const int tail = r.w - head - body;
  if (head > 0) rects_.push_back({r.x, r.y, head, r.h});
  if (body > 0) rects_.push_back({r.x + head, r.y, body, r.h});
  if (tail > 0) rects_.push_back({r.x + head + body, r.y, tail, r.h});
}

void Renderer::Execute() {
  for (const Op& op : ops_) {
    if (op.skip) continue;
    ApplyClip(op.clip);
    switch (op.kind) {
      case Op::Kind::Rects:
        SDL_SetRenderDrawBlendMode(r_, op.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r_, op.color.r, op.color.g, op.color.b, op.color.a);
        SDL_RenderFillRects(r_, rects_.data() + op.first, op.count);
        break;
      case Op::Kind::Geometry:
        if (op.texture) {
          SDL_SetTextureColorMod(op.texture, 255, 255, 255);
          SDL_SetTextureAlphaMod(op.texture, 255);
        } else {
          SDL_SetRenderDrawBlendMode(r_, op.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        }
        SDL_RenderGeometry(r_, op.texture, verts_.data() + op.first, op.count, indices_.data() + op.firstIndex, op.indexCount);
        break;
      case Op::Kind::Copy:
        SDL_SetTextureColorMod(op.texture, op.color.r, op.color.g, op.color.b);
        SDL_SetTextureAlphaMod(op.texture, op.color.a);
        SDL_RenderCopy(r_, op.texture, &op.src, &op.dst);
        break;
      case Op::Kind::CopyEx:
        SDL_SetTextureColorMod(op.texture, op.color.r, op.color.g, op.color.b);
        SDL_SetTextureAlphaMod(op.texture, op.color.a);
        SDL_RenderCopyExF(r_, op.texture, nullptr, &op.fdst, 0, nullptr, op.flip);
        break;
    }
  }
}

void Renderer::DrawShape(const Node& n, const Affine& m, float alpha) {
  const engine::Drawable& d = n.drawable;
  const SDL_Color fill = WithAlpha(d.fill, alpha);
  const SDL_Color stroke = WithAlpha(d.stroke, alpha);
  const float ppu = PixelsPerUnit(m);
  auto geometry = [&](const std::vector<Vec2>& pts, const std::vector<int>& idx, SDL_Color c) {
    Triangles(m, pts.data(), pts.size(), idx, c);
  };
  const LocalRect lr = RectOf(n);
  const float w = lr.x1 - lr.x0, h = lr.y1 - lr.y0;
  const float sw = std::min(d.strokeWidth, std::min(w, h) / 2);

  switch (d.shape) {
    case Shape::Rect: {
      if (w <= 0 || h <= 0) return;
      const bool hasStroke = d.strokeWidth > 0 && stroke.a > 0;
      const float r = std::clamp(d.radius, 0.0f, std::min(w, h) / 2);
      // Axis-aligned, a rectangle is drawn as pixel rectangles: the software
      // renderer fills them far faster than triangles.
      if (m.AxisAligned() && r > 0) {
        Spans(m, lr.x0, lr.y0, lr.x1, lr.y1, r, r, hasStroke ? sw : 0, fill, stroke);
        return;
      }
      if (m.AxisAligned()) {
        const float in = hasStroke ? sw : 0;
        Band(m, lr.x0 + in, lr.y0 + in, lr.x1 - in, lr.y1 - in, fill);
        if (!hasStroke) return;
        Band(m, lr.x0, lr.y1 - sw, lr.x1, lr.y1, stroke);
        Band(m, lr.x0, lr.y0, lr.x1, lr.y0 + sw, stroke);
        Band(m, lr.x0, lr.y0 + sw, lr.x0 + sw, lr.y1 - sw, stroke);
        Band(m, lr.x1 - sw, lr.y0 + sw, lr.x1, lr.y1 - sw, stroke);
        return;
      }
      int seg = r > 0 ? CornerSegments(r * ppu) : 1;
      const Vec2 centre{(lr.x0 + lr.x1) / 2, (lr.y0 + lr.y1) / 2};
      auto outer = geom::RoundedRect(lr.x0, lr.y0, lr.x1, lr.y1, r, seg);
      if (hasStroke) {
        auto inner = geom::RoundedRect(lr.x0 + sw, lr.y0 + sw, lr.x1 - sw, lr.y1 - sw, std::max(r - sw, 0.0f), seg);
        std::vector<Vec2> pts;
        std::vector<int> idx;
        Ring(outer, inner, pts, idx);
        geometry(inner, CentreFan(inner, centre), fill);
        geometry(pts, idx, stroke);
      } else {
        geometry(outer, CentreFan(outer, centre), fill);
      }
      return;
    }
    case Shape::Ellipse: {
      if (w <= 0 || h <= 0) return;
      const bool hasStroke = d.strokeWidth > 0 && stroke.a > 0;
      if (m.AxisAligned()) {
        Spans(m, lr.x0, lr.y0, lr.x1, lr.y1, w / 2, h / 2, hasStroke ? sw : 0, fill, stroke);
        return;
      }
      float cx = (lr.x0 + lr.x1) / 2, cy = (lr.y0 + lr.y1) / 2;
      int count = EllipseSegments(w / 2 * ppu, h / 2 * ppu);
      auto outer = geom::Ellipse(cx, cy, w / 2, h / 2, count);
      if (hasStroke) {
        auto inner = geom::Ellipse(cx, cy, w / 2 - sw, h / 2 - sw, count);
        std::vector<Vec2> pts;
        std::vector<int> idx;
        Ring(outer, inner, pts, idx);
        geometry(inner, CentreFan(inner, {cx, cy}), fill);
        geometry(pts, idx, stroke);
      } else {
        geometry(outer, CentreFan(outer, {cx, cy}), fill);
      }
      return;
    }
    case Shape::Polygon: {
      geometry(d.points, geom::Triangulate(d.points), fill);
      if (d.strokeWidth > 0 && stroke.a > 0) {
        std::vector<Vec2> pts;
        std::vector<int> idx;
        geom::Stroke(d.points, true, d.strokeWidth, pts, idx);
        geometry(pts, idx, stroke);
      }
      return;
    }
    case Shape::Line: {
      std::vector<Vec2> pts;
      std::vector<int> idx;
      geom::Stroke(d.points, false, d.strokeWidth > 0 ? d.strokeWidth : 2.0f, pts, idx);
      geometry(pts, idx, stroke.a > 0 ? stroke : fill);
      return;
    }
    default:
      return;
  }
}

const Renderer::TextEntry* Renderer::Text(const std::string& text, int px, bool bold, int wrapPx, engine::HAlign align) {
  TextKey key{text, px, bold, wrapPx, static_cast<int>(align)};
  auto it = texts_.find(key);
  if (it != texts_.end()) {
    it->second.used = frame_;
    return &it->second;
  }
  TextEntry e;
  e.used = frame_;
  const bool covered = fonts_.Covers(text, bold);
  if (!covered) {
    TTF_Font* fb = fonts_.fallback().empty() ? nullptr : fonts_.Get(16, bold, true);
    e.missingGlyphs = fb == nullptr;
    if (fb)
      for (std::uint32_t cp : Fonts::Decode(text))
        if (cp != '\n' && !TTF_GlyphIsProvided32(fb, cp)) {
          e.missingGlyphs = true;
          break;
        }
  }
  bool fallback = !covered && !fonts_.fallback().empty();
  TTF_Font* font = fonts_.Get(px, bold, fallback);
  if (font) {
    TTF_SetFontWrappedAlign(font, align == engine::HAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                  : align == engine::HAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                   : TTF_WRAPPED_ALIGN_CENTER);
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<std::uint32_t>(wrapPx));
    if (s) {
      e.texture = SDL_CreateTextureFromSurface(r_, s);
      e.w = s->w;
      e.h = s->h;
      SDL_FreeSurface(s);
      if (e.texture) SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    }
  }
  return &texts_.emplace(key, e).first->second;
}

void Renderer::DrawTexture(SDL_Texture* t, const Affine& m, float x0, float yTop, float w, float h, SDL_Color mod) {
  Op op;
  op.texture = t;
  if (m.AxisAligned()) {
    Vec2 p0 = m.Apply({x0, yTop}), p1 = m.Apply({x0 + w, yTop - h});
    op.kind = Op::Kind::CopyEx;
    op.fdst = {std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x), std::fabs(p1.y - p0.y)};
    int flip = SDL_FLIP_NONE;
    if (m.a < 0) flip |= SDL_FLIP_HORIZONTAL;
    if (m.d > 0) flip |= SDL_FLIP_VERTICAL;
    op.flip = static_cast<SDL_RendererFlip>(flip);
    op.color = mod;
    Record(op, Reach(op.fdst.x, op.fdst.y, op.fdst.x + op.fdst.w, op.fdst.y + op.fdst.h));
    return;
  }
  Vec2 c[4] = {m.Apply({x0, yTop}), m.Apply({x0 + w, yTop}), m.Apply({x0 + w, yTop - h}), m.Apply({x0, yTop - h})};
  op.kind = Op::Kind::Geometry;
  op.first = static_cast<int>(verts_.size());
  op.count = 4;
  op.firstIndex = static_cast<int>(indices_.size());
  op.indexCount = 6;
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

void Renderer::DrawText(const Node& n, const Affine& m, float alpha) {
  const engine::Drawable& d = n.drawable;
  if (d.text.empty()) return;
  int px = std::max(1, static_cast<int>(std::lround(d.fontSize * view_.scale)));
  int wrapPx = d.wrap && n.size.x > 0 ? std::max(1, static_cast<int>(std::lround(n.size.x * view_.scale))) : 0;
  const TextEntry* e = Text(d.text, px, d.bold, wrapPx, d.align);
  if (!e->texture) {
    ++failed_;
    return;
  }
  if (e->missingGlyphs) ++missingGlyphs_;
  const LocalRect lr = RectOf(n);
  const float tw = static_cast<float>(e->w) / view_.scale, th = static_cast<float>(e->h) / view_.scale;
  float x0 = d.align == engine::HAlign::Left    ? lr.x0
             : d.align == engine::HAlign::Right ? lr.x1 - tw
                                                : (lr.x0 + lr.x1 - tw) / 2;
  float yTop = d.valign == engine::VAlign::Top      ? lr.y1
               : d.valign == engine::VAlign::Bottom ? lr.y0 + th
                                                    : (lr.y0 + lr.y1 + th) / 2;
  DrawTexture(e->texture, m, x0, yTop, tw, th, WithAlpha(d.textColor, alpha));
}

SDL_Texture* Renderer::Image(const std::string& path) {
  auto it = images_.find(path);
  if (it != images_.end()) return it->second;
  std::string full = contentDir_ + "/" + path;
  SDL_Texture* t = IMG_LoadTexture(r_, full.c_str());
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  else std::fprintf(stderr, "escape-room: cannot load image %s: %s\n", path.c_str(), IMG_GetError());
  images_[path] = t;
  return t;
}

void Renderer::DrawImage(const Node& n, const Affine& m, float alpha) {
  if (n.drawable.image.empty() || n.size.x <= 0 || n.size.y <= 0) return;
  SDL_Texture* t = Image(n.drawable.image);
  if (!t) {
    ++failed_;
    return;
  }
  const LocalRect lr = RectOf(n);
  SDL_Color mod{255, 255, 255, static_cast<std::uint8_t>(std::lround(255 * alpha))};
  DrawTexture(t, m, lr.x0, lr.y1, lr.x1 - lr.x0, lr.y1 - lr.y0, mod);
}

}  // namespace sdl
