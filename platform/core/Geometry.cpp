/*
 * Builds outlines as point lists and turns outlines and lines into triangle indices. RoundedRect
 * and Ellipse give closed outlines that do not repeat their first point, a form that both
 * Triangulate and a closed Stroke accept. Triangulate's indices refer to the caller's polygon,
 * while Stroke's refer to the points it writes itself. Nothing is kept between calls.
 */
#include "platform/core/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace engine::geom {

namespace {
constexpr float kPi = 3.14159265358979f;
}  // namespace

std::vector<Vec2> RoundedRect(float x0, float y0, float x1, float y1, float radius, int segments) {
  // The cap is half the shorter side: a 100 by 40 box asked for radius 30 gets 20. It needs x0 <=
  // x1 and y0 <= y1, since clamp's upper bound must not fall below 0.
  radius = std::clamp(radius, 0.0f, std::min(x1 - x0, y1 - y0) / 2);
  segments = std::max(segments, 1);
  std::vector<Vec2> pts;
  pts.reserve(static_cast<std::size_t>(segments) * 4);
  const Vec2 centres[4] = {{x1 - radius, y0 + radius}, {x1 - radius, y1 - radius}, {x0 + radius, y1 - radius}, {x0 + radius, y0 + radius}};
  for (int corner = 0; corner < 4; ++corner) {
    float start = -kPi / 2 + static_cast<float>(corner) * kPi / 2;
    for (int i = 0; i < segments; ++i) {
      // `segments` counts points per corner, so 5 points stand 22.5 degrees apart. A single point
      // sits mid-arc, which also avoids dividing by zero.
      float t = segments == 1 ? 0.5f : static_cast<float>(i) / static_cast<float>(segments - 1);
      float ang = start + t * kPi / 2;
      pts.push_back({centres[corner].x + radius * std::cos(ang), centres[corner].y + radius * std::sin(ang)});
    }
  }
  if (radius <= 0) {
    // Exact corners, whatever the segment count.
    const Vec2 corners[4] = {{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    // Each corner is repeated `segments` times, so the result has segments * 4 points whatever the
    // radius.
    for (int corner = 0; corner < 4; ++corner)
      for (int i = 0; i < segments; ++i) pts[static_cast<std::size_t>(corner * segments + i)] = corners[corner];
  }
  return pts;
}

std::vector<Vec2> Ellipse(float cx, float cy, float rx, float ry, int count) {
  std::vector<Vec2> pts;
  pts.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Dividing by `count` leaves the end out: 4 points fall at 0, 90, 180 and 270 degrees.
    float ang = 2 * kPi * static_cast<float>(i) / static_cast<float>(count);
    pts.push_back({cx + rx * std::cos(ang), cy + ry * std::sin(ang)});
  }
  return pts;
}

std::vector<int> Triangulate(std::span<const Vec2> poly) {
  std::vector<int> out;
  const std::size_t n = poly.size();
  if (n < 3) return out;
  float area = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2& p = poly[i];
    const Vec2& q = poly[(i + 1) % n];
    // This sums to twice the signed area, of which only the sign is used.
    area += p.x * q.y - q.x * p.y;
  }
  std::vector<int> v(n);
  // A clockwise polygon is walked backwards, so a positive cross product means a convex corner
  // from here on. The indices still name the caller's points.
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<int>(area >= 0 ? i : n - 1 - i);  // counter-clockwise
  auto cross = [&](int a, int b, int c) {
    const Vec2 &A = poly[static_cast<std::size_t>(a)], &B = poly[static_cast<std::size_t>(b)], &C = poly[static_cast<std::size_t>(c)];
    return (B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x);
  };
  auto inside = [&](int p, int a, int b, int c) {
    // Points on an edge count as inside, so an ear that touches another vertex is refused.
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
      // The erase shifted the positions after `i`, so the search starts again from the front.
      break;
    }
    if (!clipped) break;  // self-intersecting: fan the rest
  }
  // Three remaining vertices make the last triangle. As the fan takes whatever is left, the output
  // holds n - 2 triangles in every case.
  for (std::size_t i = 1; i + 1 < v.size(); ++i) out.insert(out.end(), {v[0], v[i], v[i + 1]});
  return out;
}

void Stroke(std::span<const Vec2> line, bool closed, float width, std::vector<Vec2>& pts, std::vector<int>& idx) {
  // The outputs are emptied even when nothing is drawn, so `line` must not be a view of `pts`.
  pts.clear();
  idx.clear();
  const std::size_t n = line.size();
  if (n < 2 || width <= 0) return;
  const float hw = width / 2;
  auto normal = [&](std::size_t i, std::size_t j) {
    float dx = line[j].x - line[i].x, dy = line[j].y - line[i].y;
    float len = std::sqrt(dx * dx + dy * dy);
    // Coinciding points have no direction; a zero normal lets the neighbouring segment decide.
    if (len < 1e-6f) return Vec2{0, 0};
    return Vec2{-dy / len, dx / len};
  };
  for (std::size_t i = 0; i < n; ++i) {
    bool hasPrev = closed || i > 0, hasNext = closed || i + 1 < n;
    // At an open end the only segment's normal serves for both sides, which cuts the end square.
    Vec2 n1 = hasPrev ? normal((i + n - 1) % n, i) : normal(i, i + 1);
    Vec2 n2 = hasNext ? normal(i, (i + 1) % n) : n1;
    Vec2 m{n1.x + n2.x, n1.y + n2.y};
    float ml = std::sqrt(m.x * m.x + m.y * m.y);
    // Where the line doubles back the normals cancel, so the next segment's normal is used.
    if (ml < 1e-6f) m = n2; else m = {m.x / ml, m.y / ml};
    float cosHalf = m.x * n2.x + m.y * n2.y;
    // At a right-angled bend cosHalf is about 0.71, so a width of 10 puts the points about 7.07
    // from the line instead of 5.
    float len = hw / std::max(cosHalf, 0.34f);  // miter, limited to about 3x the half width
    pts.push_back({line[i].x + m.x * len, line[i].y + m.y * len});
    pts.push_back({line[i].x - m.x * len, line[i].y - m.y * len});
  }
  const std::size_t segs = closed ? n : n - 1;
  for (std::size_t s = 0; s < segs; ++s) {
    // Point s owns entries 2s and 2s + 1, one on each side. In a closed line of 4 the last segment
    // joins 6 and 7 back to 0 and 1.
    int a = static_cast<int>(2 * s), b = static_cast<int>(2 * ((s + 1) % n));
    idx.insert(idx.end(), {a, a + 1, b + 1, a, b + 1, b});
  }
}

}  // namespace engine::geom
