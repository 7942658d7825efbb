#pragma once
// Fonts found at run time among the system's font packages (fonts-dejavu-core
// first), opened with SDL2_ttf at the pixel sizes the drawing asks for.

#include <SDL2/SDL_ttf.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace sdl {

class Fonts {
 public:
  Fonts() = default;
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // Finds the font files ($ESCAPE_FONT first, then known packages, then any
  // TrueType font under /usr/share/fonts). An $ESCAPE_FONT that does not open
  // as a font is warned of on stderr and passed over. False, with a message
  // naming the package to install, when there is none. Needs TTF_Init.
  bool Find(std::string* error);

  // A font at a pixel size; `fallback` asks for the wide-coverage face used
  // for text the main face lacks glyphs for. Null when it cannot be opened.
  TTF_Font* Get(int pixelSize, bool bold, bool fallback = false);
  // Whether the main face has a glyph for every character of the text.
  bool Covers(const std::string& utf8, bool bold);

  const std::string& regular() const { return regular_; }
  const std::string& bold() const { return bold_; }
  const std::string& fallback() const { return fallback_; }

  // Code points of UTF-8 text (malformed bytes become U+FFFD).
  static std::vector<std::uint32_t> Decode(const std::string& utf8);

 private:
  std::string regular_, bold_, fallback_;
  std::map<std::tuple<int, bool, bool>, TTF_Font*> open_;
  std::set<std::string> warned_;  // paths whose failure to open was told
};

}  // namespace sdl
