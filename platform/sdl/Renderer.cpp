#include "platform/sdl/Renderer.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace sdl {

using engine::Raster;

namespace {

constexpr std::size_t kMaxSolids = 32;
constexpr std::size_t kMaxTexts = 256;

SDL_Rect ToSdl(const engine::PixelRect& r) { return {r.x, r.y, r.w, r.h}; }

bool Holds(const engine::PixelRect& outer, const engine::PixelRect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w && inner.y + inner.h <= outer.y + outer.h;
}

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, Fonts& fonts, std::string contentDir)
    : r_(renderer), fonts_(fonts), contentDir_(std::move(contentDir)), ads_(renderer, fonts) {
  SDL_RendererInfo info;
  software_ = SDL_GetRendererInfo(r_, &info) == 0 && std::strcmp(info.name, "software") == 0;
}

Renderer::~Renderer() {
  for (auto& [k, e] : texts_)
    if (e.texture) SDL_DestroyTexture(e.texture);
  for (auto& [k, t] : images_)
    if (t) SDL_DestroyTexture(t);
  for (auto& [k, e] : solids_)
    if (e.texture) SDL_DestroyTexture(e.texture);
}

void Renderer::Draw(const engine::Scene* scene, const View& view) {
  ++frame_;
  SDL_RenderSetClipRect(r_, nullptr);
  applied_ = {0, 0, -1, -1};
  // The ops paint every pixel, so a clear changes none; but a renderer
  // that draws in tiles need not then read the last frame back. The
  // software renderer would only fill the window twice.
  if (!software_) {
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
  }
  DropSolids(view.outW);
  Prepare(scene, view);
  drawn_ = raster_.fingerprint();
  drawnOnce_ = true;
  linePhase_ = LinePhase();
  Execute();
  SDL_RenderSetClipRect(r_, nullptr);
  applied_ = {0, 0, -1, -1};
}

bool Renderer::Stale(const engine::Scene* scene, const engine::TestAdNetwork* network, const View& view) {
  Prepare(scene, view);
  // A picture's handle stays the same one while the frame that drew it was
  // the last drawn (texts go only once unused for frames drawn since).
  return !drawnOnce_ || raster_.fingerprint() != drawn_ || ads_.Stale(network);
}

void Renderer::Prepare(const engine::Scene* scene, const View& view) {
  int outW = 0, outH = 0;
  if (SDL_GetRendererOutputSize(r_, &outW, &outH) != 0) outW = view.outW, outH = view.outH;
  list_.Update(scene);
  if (!raster_.Update(list_, {outW, outH, view.scale, view.left, view.top}, *this)) return;
  verts_.clear();
  verts_.reserve(raster_.vertices().size());
  for (const engine::Vertex& v : raster_.vertices())
    verts_.push_back({{v.at.x, v.at.y}, {v.color.r, v.color.g, v.color.b, v.color.a}, {v.uv.x, v.uv.y}});
  DropTexts();
}

// Texts the raster just made no longer uses go when there are many:
// animated sizes would otherwise pile up.
void Renderer::DropTexts() {
  if (texts_.size() <= kMaxTexts) return;
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (it->second.used + 2 < frame_) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

// Solid strips of colours not drawn in the last frame go when there are
// many; all of them when the output's width changed.
void Renderer::DropSolids(int width) {
  const bool all = solidW_ != width;
  if (!all && solids_.size() <= kMaxSolids) return;
  for (auto it = solids_.begin(); it != solids_.end();) {
    if (all || it->second.used + 1 < frame_) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = solids_.erase(it);
    } else {
      ++it;
    }
  }
  solidW_ = width;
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

// Every change of clip ends the renderer's batch of calls: a call whose
// pixels all lie inside the clip in force keeps it, else the clip is lifted.
void Renderer::Hold(const engine::PixelRect& extent) {
  if (applied_.w < 0 || Holds({applied_.x, applied_.y, applied_.w, applied_.h}, extent)) return;
  SDL_RenderSetClipRect(r_, nullptr);
  applied_ = {0, 0, -1, -1};
}

void Renderer::Execute() {
  for (const Raster::Op& op : raster_.ops()) {
    if (op.skip) continue;
    if (op.kind != Raster::Op::Kind::Fill) {
      if (op.Clipped()) ApplyClip(ToSdl(op.clip));
      else Hold(op.area);
    }
    auto* texture = static_cast<SDL_Texture*>(op.texture);
    switch (op.kind) {
      case Raster::Op::Kind::Fill:
        FillRects(op);
        break;
      case Raster::Op::Kind::Triangles:
        if (texture) {
          SDL_SetTextureColorMod(texture, 255, 255, 255);
          SDL_SetTextureAlphaMod(texture, 255);
        } else {
          SDL_SetRenderDrawBlendMode(r_, op.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        }
        SDL_RenderGeometry(r_, texture, verts_.data() + op.first, op.count, raster_.indices().data() + op.firstIndex, op.indexCount);
        break;
      case Raster::Op::Kind::Copy: {
        SDL_SetTextureColorMod(texture, op.color.r, op.color.g, op.color.b);
        SDL_SetTextureAlphaMod(texture, op.color.a);
        const SDL_FRect dst{op.x, op.y, op.w, op.h};
        const int flip = (op.flipX ? SDL_FLIP_HORIZONTAL : 0) | (op.flipY ? SDL_FLIP_VERTICAL : 0);
        SDL_RenderCopyExF(r_, texture, nullptr, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
        break;
      }
    }
  }
}

void Renderer::FillRects(const Raster::Op& op) {
  // Cut to the clip here, so that the clip in force need not change.
  clipped_.clear();
  engine::PixelRect extent{0, 0, 0, 0};
  for (int k = op.first; k < op.first + op.count; ++k) {
    const engine::PixelRect& r = raster_.rects()[static_cast<std::size_t>(k)];
    const int x0 = std::max(r.x, op.clip.x), y0 = std::max(r.y, op.clip.y);
    const int x1 = std::min(r.x + r.w, op.clip.x + op.clip.w), y1 = std::min(r.y + r.h, op.clip.y + op.clip.h);
    if (x1 <= x0 || y1 <= y0) continue;
    clipped_.push_back({x0, y0, x1 - x0, y1 - y0});
    const engine::PixelRect& c = clipped_.back();
    if (extent.Empty()) extent = c;
    const int ex0 = std::min(extent.x, c.x), ey0 = std::min(extent.y, c.y);
    extent = {ex0, ey0, std::max(extent.x + extent.w, x1) - ex0, std::max(extent.y + extent.h, y1) - ey0};
  }
  if (clipped_.empty()) return;
  Hold(extent);
  const engine::PixelRect* rects = clipped_.data();
  const int count = static_cast<int>(clipped_.size());
  fills_.clear();
  if (op.blend) {
    // Blending a copy of a solid strip is several times faster than a
    // blended fill for the software renderer; others blend fills as fast.
    const engine::PixelRect& band = rects[0];
    const bool strip = software_ && count == 1 && band.w * band.h >= Raster::kBandMin && band.w <= solidW_ &&
                       band.h <= Raster::kBandRows;
    if (SDL_Texture* solid = strip ? Solid(op.color) : nullptr) {
      const SDL_Rect src{0, 0, band.w, band.h}, dst = ToSdl(band);
      SDL_SetTextureColorMod(solid, 255, 255, 255);
      SDL_SetTextureAlphaMod(solid, op.color.a);
      SDL_RenderCopy(r_, solid, &src, &dst);
      return;
    }
    for (int k = 0; k < count; ++k) fills_.push_back(ToSdl(rects[k]));
  } else {
    // SDL fills rows of 64 bytes and more with streaming stores, which on
    // some machines cost a hundred times as much as plain ones wherever they
    // write part of a cache line. Each row is cut into a body of whole lines
    // and a head and a tail too narrow to stream.
    constexpr int kLine = 64, kBytes = 4, kPerLine = kLine / kBytes;
    for (int k = 0; k < count; ++k) {
      const engine::PixelRect& r = rects[k];
      if (linePhase_ < 0 || r.w * kBytes < kLine) {
        fills_.push_back(ToSdl(r));
        continue;
      }
      const int phase = ((linePhase_ + r.x * kBytes) % kLine + kLine) % kLine;
      const int head = std::min(r.w, phase == 0 ? 0 : (kLine - phase) / kBytes);
      const int body = (r.w - head) / kPerLine * kPerLine;
      const int tail = r.w - head - body;
      if (head > 0) fills_.push_back({r.x, r.y, head, r.h});
      if (body > 0) fills_.push_back({r.x + head, r.y, body, r.h});
      if (tail > 0) fills_.push_back({r.x + head + body, r.y, tail, r.h});
    }
  }
  SDL_SetRenderDrawBlendMode(r_, op.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r_, op.color.r, op.color.g, op.color.b, op.color.a);
  SDL_RenderFillRects(r_, fills_.data(), static_cast<int>(fills_.size()));
}

SDL_Texture* Renderer::Solid(engine::Color c) {
  const std::uint32_t key = (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
  auto it = solids_.find(key);
  if (it != solids_.end()) {
    it->second.used = frame_;
    return it->second.texture;
  }
  SDL_Texture* t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, solidW_, Raster::kBandRows);
  if (t) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(solidW_) * Raster::kBandRows, 0xff000000u | key);
    SDL_UpdateTexture(t, nullptr, pixels.data(), solidW_ * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  }
  solids_[key] = {t, frame_};
  return t;
}

engine::Texture Renderer::Text(const engine::TextRun& run, int px, int wrapPx) {
  TextKey key{run.text, px, run.bold, wrapPx, static_cast<int>(run.align)};
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    TextEntry e;
    const bool covered = fonts_.Covers(run.text, run.bold);
    if (!covered) {
      TTF_Font* fb = fonts_.fallback().empty() ? nullptr : fonts_.Get(16, run.bold, true);
      e.missingGlyphs = fb == nullptr;
      if (fb)
        for (std::uint32_t cp : Fonts::Decode(run.text))
          if (cp != '\n' && !TTF_GlyphIsProvided32(fb, cp)) {
            e.missingGlyphs = true;
            break;
          }
    }
    bool fallback = !covered && !fonts_.fallback().empty();
    TTF_Font* font = fonts_.Get(px, run.bold, fallback);
    if (font) {
      TTF_SetFontWrappedAlign(font, run.align == engine::HAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                    : run.align == engine::HAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                         : TTF_WRAPPED_ALIGN_CENTER);
      SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, run.text.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<std::uint32_t>(wrapPx));
      if (s) {
        e.texture = SDL_CreateTextureFromSurface(r_, s);
        e.w = s->w;
        e.h = s->h;
        SDL_FreeSurface(s);
        if (e.texture) SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
      }
    }
    it = texts_.emplace(key, e).first;
  }
  it->second.used = frame_;
  return {it->second.texture, it->second.w, it->second.h, it->second.missingGlyphs};
}

engine::Texture Renderer::Image(const std::string& path) {
  auto it = images_.find(path);
  if (it == images_.end()) {
    std::string full = contentDir_ + "/" + path;
    SDL_Texture* t = IMG_LoadTexture(r_, full.c_str());
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    else std::fprintf(stderr, "escape-room: cannot load image %s: %s\n", path.c_str(), IMG_GetError());
    it = images_.emplace(path, t).first;
  }
  return {it->second};
}

}  // namespace sdl
