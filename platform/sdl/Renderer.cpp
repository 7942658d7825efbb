#include "platform/sdl/Renderer.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sdl {

using engine::Node;
using engine::Shape;
using engine::Vec2;

namespace {

constexpr float kPi = 3.14159265358979f;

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
  float x0 = -n.size.x * n.pivot.x, y0 = -n.size.y * n.pivot.y;
  return {x0, y0, x0 + n.size.x, y0 + n.size.y};
}

std::vector<int> Fan(std::size_t count) {
  std::vector<int> idx;
  for (std::size_t i = 1; i + 1 < count; ++i) {
    idx.push_back(0);
    idx.push_back(static_cast<int>(i));
    idx.push_back(static_cast<int>(i + 1));
  }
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

int CornerSegments(float radiusPx) { return std::clamp(static_cast<int>(radiusPx / 4) + 2, 2, 16); }
int EllipseSegments(float rxPx, float ryPx) {
  return std::clamp(static_cast<int>((rxPx + ryPx) * kPi / 6), 16, 128);
}

}  // namespace

Affine Affine::Then(const Affine& l) const {
  return {a * l.a + c * l.b, b * l.a + d * l.b, a * l.c + c * l.d, b * l.c + d * l.d,
          a * l.e + c * l.f + e, b * l.e + d * l.f + f};
}

bool Affine::AxisAligned() const { return std::fabs(b) < 1e-5f && std::fabs(c) < 1e-5f; }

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
  for (auto& [k, t] : solids_)
    if (t) SDL_DestroyTexture(t);
}

Affine Renderer::CanvasTransform(const View& v) {
  return {v.scale, 0, 0, -v.scale, v.left + engine::kCanvasWidth / 2 * v.scale, v.top + engine::kCanvasHeight / 2 * v.scale};
}

Affine Renderer::LocalTransform(const Node& n) {
  float rad = n.rotation * kPi / 180;
  float cs = std::cos(rad), sn = std::sin(rad);
  return {cs * n.scaleX, sn * n.scaleX, -sn * n.scaleY, cs * n.scaleY, n.position.x, n.position.y};
}

void Renderer::Draw(const engine::Scene* scene, const View& view) {
  view_ = view;
  ++frame_;
  missingGlyphs_ = 0;
  failed_ = 0;
  SDL_RenderSetClipRect(r_, nullptr);
  applied_ = {0, 0, -1, -1};
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
  SDL_RenderClear(r_);
  if (scene && scene->root) {
    SDL_Rect canvas = Bounds(CanvasTransform(view), -engine::kCanvasWidth / 2, -engine::kCanvasHeight / 2,
                             engine::kCanvasWidth / 2, engine::kCanvasHeight / 2);
    DrawNode(*scene->root, CanvasTransform(view), 1.0f, canvas);
  }
  SDL_RenderSetClipRect(r_, nullptr);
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

void Renderer::ApplyClip(const SDL_Rect& c) {
  if (c.x == applied_.x && c.y == applied_.y && c.w == applied_.w && c.h == applied_.h) return;
  SDL_RenderSetClipRect(r_, &c);
  applied_ = c;
}

void Renderer::DrawNode(const Node& n, const Affine& parent, float alpha, SDL_Rect clip) {
  if (!n.active) return;
  float a = alpha * std::clamp(n.alpha, 0.0f, 1.0f);
  if (a <= 0) return;
  Affine m = parent.Then(LocalTransform(n));
  if (n.drawable.shape != Shape::None && Visible(n, m, clip)) {
    ApplyClip(clip);
    switch (n.drawable.shape) {
      case Shape::Text: DrawText(n, m, a); break;
      case Shape::Image: DrawImage(n, m, a); break;
      default: DrawShape(n, m, a); break;
    }
  }
  if (n.children.empty()) return;
  if (n.mask && n.hasSize) {
    LocalRect lr = RectOf(n);
    clip = Intersect(clip, Bounds(m, lr.x0, lr.y0, lr.x1, lr.y1));
    if (clip.w <= 0 || clip.h <= 0) return;
  }
  for (const auto& c : n.children) DrawNode(*c, m, a, clip);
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

void Renderer::Fill(const std::vector<Vec2>& pts, const std::vector<int>& indices, SDL_Color c) {
  if (c.a == 0 || indices.empty()) return;
  // Opaque colour needs no blending, which costs the software renderer ten times as much.
  SDL_SetRenderDrawBlendMode(r_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  verts_.resize(pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) verts_[i] = {{pts[i].x, pts[i].y}, c, {0, 0}};
  SDL_RenderGeometry(r_, nullptr, verts_.data(), static_cast<int>(verts_.size()), indices.data(), static_cast<int>(indices.size()));
}

void Renderer::Band(const Affine& m, float x0, float y0, float x1, float y1, SDL_Color c) {
  if (c.a == 0 || x1 <= x0 || y1 <= y0) return;
  Vec2 p0 = m.Apply({x0, y0}), p1 = m.Apply({x1, y1});
  const int l = static_cast<int>(std::lround(std::min(p0.x, p1.x))), rr = static_cast<int>(std::lround(std::max(p0.x, p1.x)));
  const int t = static_cast<int>(std::lround(std::min(p0.y, p1.y))), b = static_cast<int>(std::lround(std::max(p0.y, p1.y)));
  SDL_Rect px{l, t, rr - l, b - t};
  if (px.w <= 0 || px.h <= 0) return;
  if (c.a < 255 && px.w * px.h > 40000) {
    // A large translucent area (a flash, a dimming panel): a copy of a solid
    // texture blends several times faster than a blended fill.
    if (SDL_Texture* solid = Solid(c)) {
      SDL_Rect src{0, 0, std::min(px.w, view_.outW), std::min(px.h, view_.outH)};
      SDL_SetTextureAlphaMod(solid, c.a);
      SDL_RenderCopy(r_, solid, &src, &px);
      return;
    }
  }
  SDL_SetRenderDrawBlendMode(r_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
  SDL_RenderFillRect(r_, &px);
}

SDL_Texture* Renderer::Solid(SDL_Color c) {
  const std::uint32_t key = (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
  if (solidW_ != view_.outW || solidH_ != view_.outH || solids_.size() > 8) {
    for (auto& [k, t] : solids_) SDL_DestroyTexture(t);
    solids_.clear();
    solidW_ = view_.outW;
    solidH_ = view_.outH;
  }
  auto it = solids_.find(key);
  if (it != solids_.end()) return it->second;
  SDL_Texture* t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, solidW_, solidH_);
  if (t) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(solidW_) * static_cast<std::size_t>(solidH_), 0xff000000u | key);
    SDL_UpdateTexture(t, nullptr, pixels.data(), solidW_ * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  }
  solids_[key] = t;
  return t;
}

void Renderer::Corners(const Affine& m, float x0, float y0, float x1, float y1, float r, float inner, SDL_Color c, float ppu) {
  if (c.a == 0 || r <= 0) return;
  const int seg = CornerSegments(r * ppu);
  const Vec2 centres[4] = {{x1 - r, y1 - r}, {x0 + r, y1 - r}, {x0 + r, y0 + r}, {x1 - r, y0 + r}};
  std::vector<Vec2> pts;
  std::vector<int> idx;
  for (int k = 0; k < 4; ++k) {
    const int base = static_cast<int>(pts.size());
    for (int i = 0; i <= seg; ++i) {
      float ang = (static_cast<float>(k) + static_cast<float>(i) / static_cast<float>(seg)) * kPi / 2;
      float cs = std::cos(ang), sn = std::sin(ang);
      pts.push_back(m.Apply({centres[k].x + r * cs, centres[k].y + r * sn}));
      pts.push_back(m.Apply({centres[k].x + inner * cs, centres[k].y + inner * sn}));
    }
    for (int i = 0; i < seg; ++i) {
      int a = base + 2 * i, b = a + 2;
      idx.insert(idx.end(), {a, b, b + 1, a, b + 1, a + 1});
    }
  }
  Fill(pts, idx, c);
}

void Renderer::FillRounded(const Affine& m, float x0, float y0, float x1, float y1, float r, SDL_Color c, float ppu) {
  if (c.a == 0 || x1 <= x0 || y1 <= y0) return;
  if (r <= 0) {
    Band(m, x0, y0, x1, y1, c);
    return;
  }
  const float e = 1 / std::max(ppu, 1e-3f);  // one pixel, in local units: the pieces overlap by it
  Band(m, x0 + r - e, y0, x1 - r + e, y1, c);
  Band(m, x0, y0 + r - e, x0 + r, y1 - r + e, c);
  Band(m, x1 - r, y0 + r - e, x1, y1 - r + e, c);
  Corners(m, x0, y0, x1, y1, r, 0, c, ppu);
}

void Renderer::StrokeRounded(const Affine& m, float x0, float y0, float x1, float y1, float r, float sw, SDL_Color c, float ppu) {
  if (r <= 0) {
    Band(m, x0, y1 - sw, x1, y1, c);
    Band(m, x0, y0, x1, y0 + sw, c);
    Band(m, x0, y0 + sw, x0 + sw, y1 - sw, c);
    Band(m, x1 - sw, y0 + sw, x1, y1 - sw, c);
    return;
  }
  const float e = 1 / std::max(ppu, 1e-3f);
  Band(m, x0 + r - e, y1 - sw, x1 - r + e, y1, c);
  Band(m, x0 + r - e, y0, x1 - r + e, y0 + sw, c);
  Band(m, x0, y0 + r - e, x0 + sw, y1 - r + e, c);
  Band(m, x1 - sw, y0 + r - e, x1, y1 - r + e, c);
  Corners(m, x0, y0, x1, y1, r, std::max(r - sw, 0.0f), c, ppu);
}

void Renderer::DrawShape(const Node& n, const Affine& m, float alpha) {
  const engine::Drawable& d = n.drawable;
  const SDL_Color fill = WithAlpha(d.fill, alpha);
  const SDL_Color stroke = WithAlpha(d.stroke, alpha);
  const float ppu = PixelsPerUnit(m);
  auto toPixels = [&](std::vector<Vec2> pts) {
    for (Vec2& p : pts) p = m.Apply(p);
    return pts;
  };
  const LocalRect lr = RectOf(n);
  const float w = lr.x1 - lr.x0, h = lr.y1 - lr.y0;
  const float sw = std::min(d.strokeWidth, std::min(w, h) / 2);

  switch (d.shape) {
    case Shape::Rect: {
      if (w <= 0 || h <= 0) return;
      const bool hasStroke = d.strokeWidth > 0 && stroke.a > 0;
      const float r = std::clamp(d.radius, 0.0f, std::min(w, h) / 2);
      // Axis-aligned rectangles are drawn as pixel rectangles, with only the
      // rounded corners as geometry: the software renderer fills rectangles
      // far faster than triangles. Rounded pieces overlap by a pixel, so that
      // path is for opaque colours; the rest goes through geometry.
      const bool opaque = (fill.a == 0 || fill.a == 255) && (!hasStroke || stroke.a == 255);
      if (m.AxisAligned() && (r <= 0 || opaque)) {
        const float in = hasStroke ? sw : 0;
        FillRounded(m, lr.x0 + in, lr.y0 + in, lr.x1 - in, lr.y1 - in, std::max(r - in, 0.0f), fill, ppu);
        if (hasStroke) StrokeRounded(m, lr.x0, lr.y0, lr.x1, lr.y1, r, sw, stroke, ppu);
        return;
      }
      int seg = r > 0 ? CornerSegments(r * ppu) : 1;
      auto outer = geom::RoundedRect(lr.x0, lr.y0, lr.x1, lr.y1, r, seg);
      if (hasStroke) {
        auto inner = geom::RoundedRect(lr.x0 + sw, lr.y0 + sw, lr.x1 - sw, lr.y1 - sw, std::max(r - sw, 0.0f), seg);
        Fill(toPixels(inner), Fan(inner.size()), fill);
        std::vector<Vec2> pts;
        std::vector<int> idx;
        Ring(outer, inner, pts, idx);
        Fill(toPixels(pts), idx, stroke);
      } else {
        Fill(toPixels(outer), Fan(outer.size()), fill);
      }
      return;
    }
    case Shape::Ellipse: {
      if (w <= 0 || h <= 0) return;
      float cx = (lr.x0 + lr.x1) / 2, cy = (lr.y0 + lr.y1) / 2;
      int count = EllipseSegments(w / 2 * ppu, h / 2 * ppu);
      auto outer = geom::Ellipse(cx, cy, w / 2, h / 2, count);
      if (d.strokeWidth > 0 && stroke.a > 0) {
        auto inner = geom::Ellipse(cx, cy, w / 2 - sw, h / 2 - sw, count);
        Fill(toPixels(inner), Fan(inner.size()), fill);
        std::vector<Vec2> pts;
        std::vector<int> idx;
        Ring(outer, inner, pts, idx);
        Fill(toPixels(pts), idx, stroke);
      } else {
        Fill(toPixels(outer), Fan(outer.size()), fill);
      }
      return;
    }
    case Shape::Polygon: {
      Fill(toPixels(d.points), geom::Triangulate(d.points), fill);
      if (d.strokeWidth > 0 && stroke.a > 0) {
        std::vector<Vec2> pts;
        std::vector<int> idx;
        geom::Stroke(d.points, true, d.strokeWidth, pts, idx);
        Fill(toPixels(pts), idx, stroke);
      }
      return;
    }
    case Shape::Line: {
      std::vector<Vec2> pts;
      std::vector<int> idx;
      geom::Stroke(d.points, false, d.strokeWidth > 0 ? d.strokeWidth : 2.0f, pts, idx);
      Fill(toPixels(pts), idx, stroke.a > 0 ? stroke : fill);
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
  bool fallback = !fonts_.Covers(text, bold) && !fonts_.fallback().empty();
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
  if (m.AxisAligned()) {
    Vec2 p0 = m.Apply({x0, yTop}), p1 = m.Apply({x0 + w, yTop - h});
    SDL_FRect dst{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x), std::fabs(p1.y - p0.y)};
    int flip = SDL_FLIP_NONE;
    if (m.a < 0) flip |= SDL_FLIP_HORIZONTAL;
    if (m.d > 0) flip |= SDL_FLIP_VERTICAL;
    SDL_SetTextureColorMod(t, mod.r, mod.g, mod.b);
    SDL_SetTextureAlphaMod(t, mod.a);
    SDL_RenderCopyExF(r_, t, nullptr, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
    return;
  }
  SDL_SetTextureColorMod(t, 255, 255, 255);
  SDL_SetTextureAlphaMod(t, 255);
  Vec2 c[4] = {m.Apply({x0, yTop}), m.Apply({x0 + w, yTop}), m.Apply({x0 + w, yTop - h}), m.Apply({x0, yTop - h})};
  SDL_Vertex v[4] = {{{c[0].x, c[0].y}, mod, {0, 0}}, {{c[1].x, c[1].y}, mod, {1, 0}},
                     {{c[2].x, c[2].y}, mod, {1, 1}}, {{c[3].x, c[3].y}, mod, {0, 1}}};
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(r_, t, v, 4, idx, 6);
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
  if (!fonts_.Covers(d.text, d.bold)) {
    TTF_Font* fb = fonts_.fallback().empty() ? nullptr : fonts_.Get(16, d.bold, true);
    bool covered = fb != nullptr;
    if (fb)
      for (std::uint32_t cp : Fonts::Decode(d.text))
        if (cp != '\n' && !TTF_GlyphIsProvided32(fb, cp)) { covered = false; break; }
    if (!covered) ++missingGlyphs_;
  }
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
