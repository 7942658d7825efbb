/*
 * Paints the test ad network's banner or rewarded video over the game, and caches each rendered
 * string as a texture. Draw picks the picture from the network's state and records its number,
 * which Stale later compares with the current one to tell whether a redraw is due. Both pictures
 * are built from Fill and Text, which turn canvas rectangles into pixels through Pixels. Draw
 * advances the frame counter first, Text stamps the entries it uses with it, and the closing sweep
 * relies on those stamps.
 */
#include "platform/sdl/AdsOverlay.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/ads/AdNetwork.h"

namespace sdl {

namespace {

using engine::Rect;

// Rounds the edges and derives the size from them, so rectangles sharing a canvas edge also share
// a pixel edge, with no gap or overlap.
SDL_Rect Pixels(const View& v, const Rect& r) {
  int x0 = static_cast<int>(std::lround(v.PixelX(r.left))), x1 = static_cast<int>(std::lround(v.PixelX(r.right)));
  int y0 = static_cast<int>(std::lround(v.PixelY(r.top))), y1 = static_cast<int>(std::lround(v.PixelY(r.bottom)));
  return {x0, y0, x1 - x0, y1 - y0};
}

void Fill(SDL_Renderer* r, const View& v, const Rect& rect, SDL_Color c) {
  SDL_SetRenderDrawBlendMode(r, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
  SDL_Rect px = Pixels(v, rect);
  SDL_RenderFillRect(r, &px);
}

constexpr SDL_Color kInk{32, 32, 36, 255};
constexpr SDL_Color kPaper{246, 246, 242, 255};
constexpr SDL_Color kBadge{255, 204, 51, 255};
constexpr SDL_Color kLine{170, 170, 160, 255};

// The countdown's texts, one a second, would otherwise pile up.
constexpr std::size_t kMaxTexts = 16;

}  // namespace

void AdsOverlay::DrawBanner(const View& v) {
  SDL_Renderer* r = r_;
  const Rect b = engine::ad_layout::kBanner;
  Fill(r, v, b, kPaper);
  Fill(r, v, {b.left, b.top - 4, b.right, b.top}, kLine);
  const Rect badge{b.left + 16, b.bottom + 22, b.left + 156, b.top - 22};
  Fill(r, v, badge, kBadge);
  Text(v, badge, "TEST AD", 26, true, kInk);
  Text(v, {badge.right + 10, b.bottom, b.right - 10, b.top}, "Banner of the local test network", 28, false, kInk);
}

void AdsOverlay::DrawVideo(const View& v, const engine::TestAdNetwork& ads) {
  SDL_Renderer* r = r_;
  const float w = engine::kCanvasWidth / 2, h = engine::kCanvasHeight / 2;
  // Opaque and canvas-sized, so it hides the game; everything after it is painted on top in call
  // order.
  Fill(r, v, {-w, -h, w, h}, {18, 22, 30, 255});
  const Rect badge{-110, 540, 110, 600};
  Fill(r, v, badge, kBadge);
  Text(v, badge, "TEST AD", 30, true, kInk);
  // The "video": a screen with a moving bar of its progress.
  const Rect screen{-300, -200, 300, 400};
  Fill(r, v, screen, {44, 62, 92, 255});
  Text(v, {screen.left, 200, screen.right, 300}, "Rewarded test video", 44, true, {240, 240, 240, 255});
  Text(v, {screen.left, 120, screen.right, 190}, "No real advertiser. Nothing to buy.", 28, false,
       {200, 210, 225, 255});
  int left = ads.VideoSecondsLeft();
  // With half the length left, done is 0.5 and the bar fills 260 of the track's 520 units, from
  // -260 to 0.
  double done = 1.0 - static_cast<double>(left) / engine::TestAdNetwork::kVideoLength;
  const Rect track{-260, -150, 260, -120};
  Fill(r, v, track, {80, 96, 124, 255});
  Fill(r, v, {track.left, track.bottom, track.left + static_cast<float>(done) * (track.right - track.left), track.top},
       kBadge);
  Text(v, {-w, -340, w, -260}, "Reward in " + std::to_string(left) + " s", 40, true, {240, 240, 240, 255});
  const Rect skip = engine::ad_layout::kSkip, more = engine::ad_layout::kLearnMore;
  Fill(r, v, skip, kPaper);
  Text(v, skip, "Skip", 40, true, kInk);
  Fill(r, v, more, {70, 84, 110, 255});
  Text(v, more, "Learn more", 36, false, {240, 240, 240, 255});
}

// Must run while the renderer still exists, since SDL frees a renderer's textures along with it.
AdsOverlay::~AdsOverlay() {
  for (auto& [k, e] : texts_)
    if (e.texture) SDL_DestroyTexture(e.texture);
}

int AdsOverlay::Shows(const engine::TestAdNetwork* network) {
  if (!network) return 0;
  // Starting at 2 keeps the video's last moment apart from the banner's 1: 5 seconds left gives 7,
  // 0 left gives 2.
  if (network->VideoPlaying()) return 2 + network->VideoSecondsLeft();
  return network->BannerOnScreen() ? 1 : 0;
}

void AdsOverlay::Draw(const View& view, const engine::TestAdNetwork* network) {
  ++frame_;
  drawn_ = Shows(network);
  if (drawn_ != 0) {
    SDL_Rect canvas = Pixels(view, {-engine::kCanvasWidth / 2, -engine::kCanvasHeight / 2, engine::kCanvasWidth / 2,
                                    engine::kCanvasHeight / 2});
    SDL_RenderSetClipRect(r_, &canvas);
    if (network->VideoPlaying()) DrawVideo(view, *network);
    else DrawBanner(view);
    SDL_RenderSetClipRect(r_, nullptr);
  }
  // Past the limit, entries not stamped in this frame go; those just drawn stay, even if they
  // alone exceed it.
  if (texts_.size() <= kMaxTexts) return;
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (it->second.used != frame_) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

// Text of `size` canvas units, centred in `rect`.
void AdsOverlay::Text(const View& v, const Rect& rect, const std::string& text, float size, bool bold, SDL_Color c) {
  // Size 28 at scale 0.5 gives 14 pixels; at 0.1 it would give 3 and is raised to 6.
  int px = std::max(6, static_cast<int>(std::lround(size * v.scale)));
  const TextKey key{text, px, bold, (std::uint32_t{c.r} << 24) | (std::uint32_t{c.g} << 16) | (std::uint32_t{c.b} << 8) | c.a};
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    TextEntry e;
    TTF_Font* font = fonts_.Get(px, bold);
    if (SDL_Surface* s = font ? TTF_RenderUTF8_Blended(font, text.c_str(), c) : nullptr) {
      e.texture = SDL_CreateTextureFromSurface(r_, s);
      e.w = s->w;
      e.h = s->h;
      SDL_FreeSurface(s);
    }
    // Stored even when rendering failed, so a null texture stops a new attempt each frame while
    // the entry lasts.
    it = texts_.emplace(key, e).first;
  }
  TextEntry& e = it->second;
  e.used = frame_;
  if (!e.texture) return;
  SDL_Rect box = Pixels(v, rect);
  // Text is never shrunk: if wider than the box, its offset turns negative and it overhangs both
  // sides equally.
  SDL_Rect dst{box.x + (box.w - e.w) / 2, box.y + (box.h - e.h) / 2, e.w, e.h};
  SDL_RenderCopy(r_, e.texture, nullptr, &dst);
}

}  // namespace sdl
