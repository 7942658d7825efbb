#include "platform/sdl/AdsOverlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ads/AdNetwork.h"

namespace sdl {

namespace {

using engine::Rect;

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

// Text of `size` canvas units, centred in `rect`.
void Text(SDL_Renderer* r, Fonts& fonts, const View& v, const Rect& rect, const std::string& text, float size,
          bool bold, SDL_Color c) {
  int px = std::max(6, static_cast<int>(std::lround(size * v.scale)));
  TTF_Font* font = fonts.Get(px, bold);
  if (!font) return;
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), c);
  if (!s) return;
  if (SDL_Texture* t = SDL_CreateTextureFromSurface(r, s)) {
    SDL_Rect box = Pixels(v, rect);
    SDL_Rect dst{box.x + (box.w - s->w) / 2, box.y + (box.h - s->h) / 2, s->w, s->h};
    SDL_RenderCopy(r, t, nullptr, &dst);
    SDL_DestroyTexture(t);
  }
  SDL_FreeSurface(s);
}

constexpr SDL_Color kInk{32, 32, 36, 255};
constexpr SDL_Color kPaper{246, 246, 242, 255};
constexpr SDL_Color kBadge{255, 204, 51, 255};
constexpr SDL_Color kLine{170, 170, 160, 255};

void DrawBanner(SDL_Renderer* r, Fonts& f, const View& v) {
  const Rect b = engine::ad_layout::kBanner;
  Fill(r, v, b, kPaper);
  Fill(r, v, {b.left, b.top - 4, b.right, b.top}, kLine);
  const Rect badge{b.left + 16, b.bottom + 22, b.left + 156, b.top - 22};
  Fill(r, v, badge, kBadge);
  Text(r, f, v, badge, "TEST AD", 26, true, kInk);
  Text(r, f, v, {badge.right + 10, b.bottom, b.right - 10, b.top}, "Banner of the local test network", 28, false, kInk);
}

void DrawVideo(SDL_Renderer* r, Fonts& f, const View& v, const engine::TestAdNetwork& ads) {
  const float w = engine::kCanvasWidth / 2, h = engine::kCanvasHeight / 2;
  Fill(r, v, {-w, -h, w, h}, {18, 22, 30, 255});
  const Rect badge{-110, 540, 110, 600};
  Fill(r, v, badge, kBadge);
  Text(r, f, v, badge, "TEST AD", 30, true, kInk);
  // The "video": a screen with a moving bar of its progress.
  const Rect screen{-300, -200, 300, 400};
  Fill(r, v, screen, {44, 62, 92, 255});
  Text(r, f, v, {screen.left, 200, screen.right, 300}, "Rewarded test video", 44, true, {240, 240, 240, 255});
  Text(r, f, v, {screen.left, 120, screen.right, 190}, "No real advertiser. Nothing to buy.", 28, false,
       {200, 210, 225, 255});
  int left = ads.VideoSecondsLeft();
  double done = 1.0 - static_cast<double>(left) / engine::TestAdNetwork::kVideoLength;
  const Rect track{-260, -150, 260, -120};
  Fill(r, v, track, {80, 96, 124, 255});
  Fill(r, v, {track.left, track.bottom, track.left + static_cast<float>(done) * (track.right - track.left), track.top},
       kBadge);
  Text(r, f, v, {-w, -340, w, -260}, "Reward in " + std::to_string(left) + " s", 40, true, {240, 240, 240, 255});
  const Rect skip = engine::ad_layout::kSkip, more = engine::ad_layout::kLearnMore;
  Fill(r, v, skip, kPaper);
  Text(r, f, v, skip, "Skip", 40, true, kInk);
  Fill(r, v, more, {70, 84, 110, 255});
  Text(r, f, v, more, "Learn more", 36, false, {240, 240, 240, 255});
}

}  // namespace

void DrawAds(SDL_Renderer* r, Fonts& fonts, const View& view, const engine::TestAdNetwork* network) {
  if (!network) return;
  const engine::TestAdNetwork& ads = *network;
  if (!ads.VideoPlaying() && !ads.BannerOnScreen()) return;
  SDL_Rect canvas = Pixels(view, {-engine::kCanvasWidth / 2, -engine::kCanvasHeight / 2, engine::kCanvasWidth / 2,
                                  engine::kCanvasHeight / 2});
  SDL_RenderSetClipRect(r, &canvas);
  if (ads.VideoPlaying()) DrawVideo(r, fonts, view, ads);
  else DrawBanner(r, fonts, view);
  SDL_RenderSetClipRect(r, nullptr);
}

}  // namespace sdl
