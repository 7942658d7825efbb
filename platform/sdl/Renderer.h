#pragma once
// Draws a scene with an SDL renderer. The core makes the scene into a draw
// list, and the list into a raster of calls for this output
// (platform/core/DrawList.h, Raster.h), each again only when it changed;
// this makes the calls, and keeps the pictures they need: texts, images, and
// solid strips for large translucent fills.

#include <SDL2/SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/DrawList.h"
#include "platform/core/Raster.h"
#include "platform/core/Scene.h"
#include "platform/sdl/AdsOverlay.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/View.h"

namespace sdl {

class Renderer : private engine::Textures {
 public:
  Renderer(SDL_Renderer* renderer, Fonts& fonts, std::string contentDir);
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Clears the output, then draws the scene (nothing but the bars when null).
  void Draw(const engine::Scene* scene, const View& view);
  // What the test ad network shows, over the scene just drawn.
  void DrawAds(const View& view, const engine::TestAdNetwork* network) { ads_.Draw(view, network); }
  // True when the scene and the ads would draw other than they last did:
  // an unchanged picture need not be drawn and presented again.
  bool Stale(const engine::Scene* scene, const engine::TestAdNetwork* network, const View& view);
  // How much larger every text is drawn (the text_scale setting).
  void SetTextScale(float scale) { list_.SetTextScale(scale); }

  // Texts of the last Draw that no installed font could show in full.
  std::int32_t missingGlyphTexts() const { return raster_.missingGlyphs(); }
  // Texts and images of the last Draw that could not be drawn at all.
  std::int32_t failedDrawables() const { return raster_.failed(); }
  // The calls of the last Draw.
  const engine::Raster& raster() const { return raster_; }

 private:
  struct TextEntry {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    std::uint64_t used = 0;
    bool missingGlyphs = false;  // not even the fallback face has them all
  };
  using TextKey = std::tuple<std::string, int, bool, int, int>;  // text, px, bold, wrap px, align

  struct SolidEntry {
    SDL_Texture* texture = nullptr;
    std::uint64_t used = 0;
  };

  // The pictures a raster asks for while it is made.
  engine::Texture Text(const engine::TextRun& run, int px, int wrapPx) override;
  engine::Texture Image(const std::string& path) override;
  SDL_Texture* Solid(engine::Color c);
  void DropTexts();
  void DropSolids(int width);
  // Where the rows of the output start in a cache line, bytes; -1 unknown.
  int LinePhase() const;

  // Makes the draw list and its raster again where they changed.
  void Prepare(const engine::Scene* scene, const View& view);
  void Execute();
  void FillRects(const engine::Raster::Op& op);
  void ApplyClip(const SDL_Rect& clip);
  void Hold(const engine::PixelRect& extent);

  SDL_Renderer* r_;
  Fonts& fonts_;
  std::string contentDir_;
  std::uint64_t frame_ = 0;
  SDL_Rect applied_{0, 0, -1, -1};
  int linePhase_ = -1;
  bool software_ = false;
  std::uint64_t drawn_ = 0;  // the fingerprint of the raster last drawn
  bool drawnOnce_ = false;

  engine::DrawList list_;
  engine::Raster raster_;
  std::vector<SDL_Vertex> verts_;  // the raster's, as SDL takes them
  std::vector<SDL_Rect> fills_;    // scratch: one op's rectangles
  std::vector<engine::PixelRect> clipped_;  // scratch: the same, cut to its clip

  std::map<TextKey, TextEntry> texts_;
  std::map<std::string, SDL_Texture*> images_;
  std::map<std::uint32_t, SolidEntry> solids_;  // by colour: as wide as the output, a band of rows high
  int solidW_ = 0;

  AdsOverlay ads_;
};

}  // namespace sdl
