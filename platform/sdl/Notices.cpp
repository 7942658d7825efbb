#include "platform/sdl/Notices.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>

namespace sdl {

namespace {

// The part of a flush error a player can act on: "No space left on device",
// not the temporary file's name.
std::string Reason(const std::string& error) {
  std::size_t colon = error.rfind(": ");
  return colon == std::string::npos ? error : error.substr(colon + 2);
}

}  // namespace

Notices::~Notices() {
  if (texture_) SDL_DestroyTexture(texture_);
}

void Notices::Attach(const engine::Session& session, double now) {
  session_ = &session;
  if (!session.store().notice().empty()) Tell(session.store().notice(), now);
}

void Notices::Tell(const std::string& line, double now) { told_.emplace_back(line, now + kOpenSeconds); }

void Notices::SoundChanged(bool muted, float volume, double now) {
  const int percent = static_cast<int>(std::lround(volume * 100));
  sound_ = muted ? "Sound off (M turns it on)" : "Sound on, volume " + std::to_string(percent) + "%";
  soundUntil_ = now + kSoundSeconds;
}

bool Notices::Update(double now) {
  std::vector<std::string> lines = Lines(now);
  if (lines == shown_) return false;
  shown_ = std::move(lines);
  return true;
}

std::optional<double> Notices::NextWake(double now) const {
  std::optional<double> wake;
  auto consider = [&](double t) {
    if (t > now && (!wake || t < *wake)) wake = t;
  };
  consider(soundUntil_);
  for (const auto& [line, until] : told_) consider(until);
  return wake;
}

std::vector<std::string> Notices::Lines(double now) const {
  std::vector<std::string> lines;
  if (session_ && !session_->saveError().empty())
    lines.push_back("Progress could not be saved: " + Reason(session_->saveError()));
  if (now < soundUntil_) lines.push_back(sound_);
  for (const auto& [line, until] : told_)
    if (now < until) lines.push_back(line);
  return lines;
}

void Notices::Draw(SDL_Renderer* renderer, Fonts& fonts, const View& view, double now) {
  std::vector<std::string> lines = Lines(now);
  if (lines.empty()) return;
  std::string text;
  for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
  const int px = std::max(8, static_cast<int>(std::lround(22 * view.scale)));
  const int wrap = std::max(40, static_cast<int>(std::lround(660 * view.scale)));
  const std::string key = text + "|" + std::to_string(px) + "|" + std::to_string(wrap);
  if (key != textureKey_) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    textureKey_ = key;
    TTF_Font* font = fonts.Get(px, false);
    SDL_Surface* s = font ? TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                           static_cast<Uint32>(wrap))
                          : nullptr;
    if (s) {
      texture_ = SDL_CreateTextureFromSurface(renderer, s);
      textureW_ = s->w;
      textureH_ = s->h;
      SDL_FreeSurface(s);
    }
  }
  if (!texture_) return;
  // Unobtrusive: a dark strip at the top of the canvas, over whatever is there.
  const int pad = std::max(2, static_cast<int>(std::lround(10 * view.scale)));
  const int centre = static_cast<int>(std::lround(view.PixelX(0)));
  SDL_Rect box{centre - textureW_ / 2 - pad, static_cast<int>(std::lround(view.top)) + pad, textureW_ + 2 * pad,
               textureH_ + 2 * pad};
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer, 20, 20, 24, 210);
  SDL_RenderFillRect(renderer, &box);
  SDL_Rect at{box.x + pad, box.y + pad, textureW_, textureH_};
  SDL_RenderCopy(renderer, texture_, nullptr, &at);
}

}  // namespace sdl
