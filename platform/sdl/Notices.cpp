/*
 * Collects short messages for the player and draws them as one text block on a dark strip. Hear
 * pulls the store's notice from the attached session, Tell and SoundChanged add lines with a
 * deadline, and Lines works out which of them still hold at a given time. Update and NextWake let
 * the caller redraw only when the lines change, while Draw caches the rendered text in a texture.
 * The times passed in must all come from the same clock.
 */
#include "platform/sdl/Notices.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>

namespace sdl {

namespace {

// The part of a flush error a player can act on: "No space left on device",
// not the temporary file's name.
std::string Reason(const std::string& error) {
  // The last ": " counts, so with several prefixes only the final part remains; an error without
  // one is shown whole.
  std::size_t colon = error.rfind(": ");
  return colon == std::string::npos ? error : error.substr(colon + 2);
}

}  // namespace

Notices::~Notices() {
  if (texture_) SDL_DestroyTexture(texture_);
}

// Keeps only a pointer, so the session must outlive its use here or be replaced by another Attach.
void Notices::Attach(const engine::Session& session, double now) {
  session_ = &session;
  heardBoot_ = 0;
  Hear(now);
}

void Notices::Hear(double now) {
  if (!session_) return;
  const std::string& notice = session_->store().notice();
  // A restart opens the store again: what it says then is new even when the words are not.
  if (session_->boots() == heardBoot_ && notice == heard_) return;
  heardBoot_ = session_->boots();
  // An empty notice is remembered as well, so the same words coming back after it are told again.
  heard_ = notice;
  if (!notice.empty()) Tell(notice, now);
}

void Notices::Tell(const std::string& line, double now) { told_.emplace_back(line, now + kOpenSeconds); }

// Replaces the previous sound line and restarts its second, so repeated key presses do not stack
// up lines.
void Notices::SoundChanged(bool muted, float volume, double now) {
  const int percent = static_cast<int>(std::lround(volume * 100));
  sound_ = muted ? "Sound off (M turns it on)" : "Sound on, volume " + std::to_string(percent) + "%";
  soundUntil_ = now + kSoundSeconds;
}

bool Notices::Update(double now) {
  Hear(now);
  std::vector<std::string> lines = Lines(now);
  // A line that ran out counts as a change too, which gets the strip redrawn without it.
  if (lines == shown_) return false;
  shown_ = std::move(lines);
  return true;
}

// Finds the earliest deadline still ahead. With the sound due to end at 5 and a told line at 9, it
// gives 5 at time 4, 9 at time 5 and nothing at time 9. A save error has no deadline and so sets
// no wake-up.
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
  Hear(now);
  std::vector<std::string> lines = Lines(now);
  if (lines.empty()) return;
  std::string text;
  for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
  const int px = std::max(8, static_cast<int>(std::lround(18 * view.scale)));
  const int pad = std::max(2, static_cast<int>(std::lround(10 * view.scale)));
  const int bandW = static_cast<int>(std::lround((kRight - kLeft) * view.scale));
  const int bandH = static_cast<int>(std::lround((kTop - kBottom) * view.scale));
  const int wrap = std::max(40, bandW - 2 * pad);
  // Size and wrap width are part of the key, so a resized window renders the text afresh instead
  // of stretching it.
  const std::string key = text + "|" + std::to_string(px) + "|" + std::to_string(wrap);
  if (key != textureKey_) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    // Set before rendering, so a failure is not retried on every draw, only once the text or the
    // scale changes.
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
  // Unobtrusive: a dark strip in the top band, over whatever is there but
  // never over a control; what does not fit is cut.
  const int w = std::min(textureW_, bandW - 2 * pad);
  // Three pads: one above the box and two inside it. At scale 1 the band is 120 high and the pad
  // 10, so the text gets at most 90 and the box ends at the band's lower edge.
  const int h = std::min(textureH_, bandH - 3 * pad);
  const int centre = static_cast<int>(std::lround(view.PixelX((kLeft + kRight) / 2)));
  SDL_Rect box{centre - w / 2 - pad, static_cast<int>(std::lround(view.PixelY(kTop))) + pad, w + 2 * pad, h + 2 * pad};
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer, 20, 20, 24, 210);
  SDL_RenderFillRect(renderer, &box);
  SDL_Rect from{0, 0, w, h};
  SDL_Rect at{box.x + pad, box.y + pad, w, h};
  SDL_RenderCopy(renderer, texture_, &from, &at);
}

}  // namespace sdl
