#pragma once
// Draws a scene with an SDL renderer: every drawable of the scene format,
// in tree order, with alpha multiplied down the tree, masks clipping their
// subtrees (nested masks intersect) and the whole canvas clipped to its
// letterboxed place in the window.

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

// Canvas-local coordinates (y up) to output pixels: x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  engine::Vec2 Apply(engine::Vec2 p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  Affine Then(const Affine& local) const;  // this * local
  bool AxisAligned() const;
};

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

  void DrawNode(const engine::Node& n, const Affine& parent, float alpha, SDL_Rect clip);
  void Band(const Affine& m, float x0, float y0, float x1, float y1, SDL_Color c);
  void Corners(const Affine& m, float x0, float y0, float x1, float y1, float r, float inner, SDL_Color c, float ppu);
  void FillRounded(const Affine& m, float x0, float y0, float x1, float y1, float r, SDL_Color c, float ppu);
  void StrokeRounded(const Affine& m, float x0, float y0, float x1, float y1, float r, float sw, SDL_Color c, float ppu);
  SDL_Texture* Solid(SDL_Color c);
  bool Visible(const engine::Node& n, const Affine& m, const SDL_Rect& clip) const;
  void DrawShape(const engine::Node& n, const Affine& m, float alpha);
  void DrawText(const engine::Node& n, const Affine& m, float alpha);
  void DrawImage(const engine::Node& n, const Affine& m, float alpha);
  void DrawTexture(SDL_Texture* t, const Affine& m, float x0, float yTop, float w, float h, SDL_Color mod);
  // Triangles of local points (`count` of them from `pts`), through `m`.
  void Fill(const Affine& m, const engine::Vec2* pts, std::size_t count, const std::vector<int>& indices, SDL_Color c);
  void Record(Op op, SDL_Rect reach);
  void Cull();
  void AppendFill(const SDL_Rect& r);
  void Execute();
  void ApplyClip(const SDL_Rect& clip);
  const TextEntry* Text(const std::string& text, int px, bool bold, int wrapPx, engine::HAlign align);
  SDL_Texture* Image(const std::string& path);

  SDL_Renderer* r_;
  Fonts& fonts_;
  std::string contentDir_;
  View view_;
  SDL_Rect applied_{0, 0, -1, -1};
  SDL_Rect clip_{};  // of the node being recorded
  std::map<TextKey, TextEntry> texts_;
  std::map<std::string, SDL_Texture*> images_;
  std::map<std::uint32_t, SDL_Texture*> solids_;
  int solidW_ = 0, solidH_ = 0;
  // The frame being recorded; kept between frames for their storage.
  std::vector<Op> ops_;
  std::vector<SDL_Rect> rects_;
  std::vector<SDL_Vertex> verts_;
  std::vector<int> indices_;
  std::vector<SDL_Rect> occluders_, pieces_;
  int linePhase_ = -1;  // where rows of the target start in a cache line, bytes; -1 unknown
  // Scratch geometry of one shape.
  std::vector<engine::Vec2> pts_;
  std::vector<int> idx_;
  std::uint64_t frame_ = 0;
  std::int32_t missingGlyphs_ = 0;
  std::int32_t failed_ = 0;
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
