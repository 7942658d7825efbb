#pragma once
// Draws a scene with an SDL renderer: every drawable of the scene format,
// in tree order, with alpha multiplied down the tree, masks clipping their
// subtrees (nested masks intersect) and the whole canvas clipped to its
// letterboxed place in the window. A frame is recorded as drawing calls
// first; what later opaque fills cover is then left out.

#include <SDL2/SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/View.h"

namespace sdl {

// Canvas-local coordinates (y up) to output pixels.
using Affine = engine::Affine;

class Renderer {
 public:
  Renderer(SDL_Renderer* renderer, Fonts& fonts, std::string contentDir);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Clears the output, then draws the scene (nothing but the bars when null).
  void Draw(const engine::Scene* scene, const View& view);

  // Texts of the last Draw that no installed font could show in full.
  std::int32_t missingGlyphTexts() const { return missingGlyphs_; }
  // Texts and images of the last Draw that could not be drawn at all.
  std::int32_t failedDrawables() const { return failed_; }

  // The world transform of the root of the canvas (canvas units to pixels).
  static Affine CanvasTransform(const View& view);
  // A node's own transform relative to its parent's pivot.
  static Affine LocalTransform(const engine::Node& n);

 private:
  struct TextEntry {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    std::uint64_t used = 0;
    bool missingGlyphs = false;  // not even the fallback face has them all
  };
  using TextKey = std::tuple<std::string, int, bool, int, int>;  // text, px, bold, wrap px, align

  // One drawing call. A frame is recorded first and drawn afterwards, so that
  // whatever a later opaque fill paints over can be left out or trimmed:
  // the software renderer spends most of a frame filling and blending pixels.
  struct Op {
    enum class Kind : std::uint8_t { Rects, Geometry, Copy, CopyEx };
    Kind kind = Kind::Rects;
    bool blend = false;
    bool skip = false;
    SDL_Rect clip{};
    SDL_Rect area{};          // the pixels it may change, inside the clip
    SDL_Color color{};        // Rects: the colour; Copy, CopyEx: the texture's colour and alpha mod
    SDL_Texture* texture = nullptr;
    int first = 0, count = 0;           // Rects: in rects_; Geometry: vertices in verts_
    int firstIndex = 0, indexCount = 0;  // Geometry: in indices_, relative to `first`
    SDL_Rect src{}, dst{};    // Copy
    SDL_FRect fdst{};         // CopyEx
    SDL_RendererFlip flip = SDL_FLIP_NONE;
  };

  struct SolidEntry {
    SDL_Texture* texture = nullptr;
    std::uint64_t used = 0;
  };

  // Recording: the scene tree becomes ops.
  void DrawScene(const engine::Scene& scene, const Affine& canvas, SDL_Rect canvasClip);
  bool Visible(const engine::Node& n, const Affine& m, const SDL_Rect& clip) const;
  void DrawShape(const engine::Node& n, const Affine& m, float alpha);
  void DrawText(const engine::Node& n, const Affine& m, float alpha);
  void DrawImage(const engine::Node& n, const Affine& m, float alpha);
  void DrawTexture(SDL_Texture* t, const Affine& m, float x0, float yTop, float w, float h, SDL_Color mod);
  // A local rectangle as the pixels whose centres it holds.
  void Band(const Affine& m, float x0, float y0, float x1, float y1, SDL_Color c);
  // An axis-aligned rectangle with elliptic corners of local radii rx, ry
  // (an ellipse when they are half its sides), painted row by row: each
  // pixel once, in the fill or in the stroke of width sw.
  void Spans(const Affine& m, float x0, float y0, float x1, float y1, float rx, float ry, float sw, SDL_Color fill, SDL_Color stroke);
  // Pixels (clipped) in a colour: a fill, or a blended copy of a solid texture.
  void FillPixels(SDL_Rect px, SDL_Color c);
  void FillPixels(const std::vector<SDL_Rect>& rects, SDL_Color c);
  // Triangles of local points (`count` of them from `pts`), through `m`.
  void Triangles(const Affine& m, const engine::Vec2* pts, std::size_t count, const std::vector<int>& indices, SDL_Color c);
  // Adds an op that can change no pixel outside `reach`, in the current clip.
  void Record(Op op, SDL_Rect reach);
  SDL_Texture* Solid(SDL_Color c);
  const TextEntry* Text(const std::string& text, int px, bool bold, int wrapPx, engine::HAlign align);
  SDL_Texture* Image(const std::string& path);

  void DropSolids();
  // Where the rows of the output start in a cache line, bytes; -1 unknown.
  int LinePhase() const;

  // Drawing the recorded ops.
  void Cull();
  void AppendFill(const SDL_Rect& r);
  void Execute();
  void ApplyClip(const SDL_Rect& clip);

  SDL_Renderer* r_;
  Fonts& fonts_;
  std::string contentDir_;
  View view_;
  std::uint64_t frame_ = 0;
  std::int32_t missingGlyphs_ = 0;
  std::int32_t failed_ = 0;
  SDL_Rect applied_{0, 0, -1, -1};
  SDL_Rect clip_{};     // of the node being recorded
  int linePhase_ = -1;

  std::map<TextKey, TextEntry> texts_;
  std::map<std::string, SDL_Texture*> images_;
  std::map<std::uint32_t, SolidEntry> solids_;  // by colour: as wide as the output, a strip of rows high
  int solidW_ = 0;

  // The frame being recorded, and scratch space; kept for their storage.
  std::vector<Op> ops_;
  std::vector<SDL_Rect> rects_;
  std::vector<SDL_Vertex> verts_;
  std::vector<int> indices_;
  std::vector<SDL_Rect> occluders_, near_, pieces_, spare_;
  std::vector<SDL_Rect> fillRects_, strokeRects_;
  std::vector<SDL_Rect> maskClips_;  // by index in the scene's shown list
};

// Geometry in local canvas units (y up), exposed for tests.
namespace geom {
// A rounded rectangle's outline, counter-clockwise; `segments` points per corner arc.
std::vector<engine::Vec2> RoundedRect(float x0, float y0, float x1, float y1, float radius, int segments);
std::vector<engine::Vec2> Ellipse(float cx, float cy, float rx, float ry, int count);
// Triangles (index triples) covering a simple polygon, convex or not.
std::vector<int> Triangulate(const std::vector<engine::Vec2>& polygon);
// A stroke of `width` centred on the polyline: points and triangle indices.
void Stroke(const std::vector<engine::Vec2>& line, bool closed, float width,
            std::vector<engine::Vec2>& points, std::vector<int>& indices);
}  // namespace geom

}  // namespace sdl
