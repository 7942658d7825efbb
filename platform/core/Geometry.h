#pragma once
// Plane geometry of the drawables, in an object's own units (y up): the
// outlines of rounded rectangles and ellipses, polygons as triangles, and
// lines as strips of a width.

#include "platform/core/Internal.h"

#include <span>
#include <vector>

#include "platform/core/Node.h"

namespace engine::geom {

// A rounded rectangle's outline, counter-clockwise; `segments` points per corner arc.
std::vector<Vec2> RoundedRect(float x0, float y0, float x1, float y1, float radius, int segments);
std::vector<Vec2> Ellipse(float cx, float cy, float rx, float ry, int count);
// Triangles (index triples) covering a simple polygon, convex or not.
std::vector<int> Triangulate(std::span<const Vec2> polygon);
// A stroke of `width` centred on the polyline: points and triangle indices.
void Stroke(std::span<const Vec2> line, bool closed, float width, std::vector<Vec2>& points,
            std::vector<int>& indices);

}  // namespace engine::geom
