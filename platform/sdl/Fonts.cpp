/*
 * Locates font files on the system and hands out SDL_ttf fonts opened from them. Find has to run
 * first, since it fills the three paths that Get opens; until then Get returns null. Get keeps
 * what it opens in open_, and the destructor closes it. Covers combines Get and Decode to tell
 * whether the main face can show a text, so that a caller can choose the fallback face instead.
 */
#include "platform/sdl/Fonts.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace sdl {

namespace fs = std::filesystem;

namespace {

const char* const kRegular[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",          // fonts-dejavu-core
    "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",      // fonts-noto-core
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
};
// Searched apart from kRegular, so the two weights can come from different families when a package
// is only partly installed.
const char* const kBold[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSansBold.ttf",
};
// Wide coverage (CJK among others) for text the main face cannot show.
const char* const kFallback[] = {
    "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",  // fonts-droid-fallback
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/unifont/unifont.ttf",
};

// Checks only that the path names a regular file; opening it as a font can still fail later, in
// Get. The error_code overload turns a file system error into false instead of an exception.
bool Readable(const std::string& p) {
  std::error_code ec;
  return !p.empty() && fs::is_regular_file(p, ec);
}

template <std::size_t N>
std::string First(const char* const (&list)[N]) {
  for (const char* p : list)
    if (Readable(p)) return p;
  return "";
}

// The last resort for the regular face: directory order is unspecified, so which font wins can
// differ between machines. The extension must be exactly ".ttf", and a missing font directory
// gives an empty string.
std::string AnyTrueType() {
  std::error_code ec;
  fs::recursive_directory_iterator it("/usr/share/fonts", fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    auto ext = it->path().extension().string();
    if (ext == ".ttf" && it->is_regular_file(ec)) return it->path().string();
  }
  return "";
}

// Whether a file opens as a font; if not, SDL_ttf's reason.
bool Opens(const std::string& path, std::string* reason) {
  if (TTF_Font* f = TTF_OpenFont(path.c_str(), 16)) {
    TTF_CloseFont(f);
    return true;
  }
  *reason = TTF_GetError();
  return false;
}

}  // namespace

Fonts::~Fonts() {
  for (auto& [key, font] : open_)
    if (font) TTF_CloseFont(font);
}

bool Fonts::Find(std::string* error) {
  // A font asked for by name that will not open would draw empty boxes: say so.
  const char* env = std::getenv("ESCAPE_FONT");
  std::string reason;
  const bool envOpens = env && *env && Opens(env, &reason);
  if (env && *env && !envOpens)
    std::cerr << "escape-room: ESCAPE_FONT=" << env << " cannot be read as a font: " << reason
              << "; using the system's fonts\n";
  if (envOpens) {
    // One file serves both weights here, so bold text looks the same as regular.
    regular_ = bold_ = env;
  } else {
    regular_ = First(kRegular);
    bold_ = First(kBold);
    if (regular_.empty()) regular_ = AnyTrueType();
    if (bold_.empty()) bold_ = regular_;
  }
  // Optional: without a fallback face Find still succeeds, and Get serves the main face instead.
  fallback_ = First(kFallback);
  if (regular_.empty()) {
    if (error) *error = "no TrueType font found under /usr/share/fonts (install fonts-dejavu-core, or set ESCAPE_FONT)";
    return false;
  }
  return true;
}

// The cache keeps ownership of the returned font, so callers must not close it.
TTF_Font* Fonts::Get(int pixelSize, bool bold, bool fallback) {
  if (pixelSize < 1) pixelSize = 1;
  // Done before the key is built, so that such a request shares the main face's cache entry.
  if (fallback && fallback_.empty()) fallback = false;
  auto key = std::make_tuple(pixelSize, bold, fallback);
  auto it = open_.find(key);
  if (it != open_.end()) return it->second;
  const std::string& path = fallback ? fallback_ : (bold ? bold_ : regular_);
  TTF_Font* f = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), pixelSize);
  // Each size of a font is opened apart; a file that fails is told once.
  if (!f && !path.empty() && warned_.insert(path).second)
    std::cerr << "escape-room: cannot open the font " << path << ": " << TTF_GetError() << "\n";
  // The fallback has a single file, so its bold is synthesized. The style stays on this handle
  // alone, because bold is part of the key.
  if (f && fallback && bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
  // A null is stored too, so a font that failed is not tried again at this size.
  open_[key] = f;
  return f;
}

bool Fonts::Covers(const std::string& utf8, bool bold) {
  // Which glyphs a face has does not depend on the size, so one small size answers for all.
  TTF_Font* f = Get(16, bold);
  if (!f) return false;
  for (std::uint32_t cp : Decode(utf8)) {
    if (cp == '\n' || cp == '\r' || cp == '\t') continue;
    if (!TTF_GlyphIsProvided32(f, cp)) return false;
  }
  return true;
}

// The lead byte gives the length and the first bits, and each continuation byte adds six more. For
// C3 A9, C3 gives cp = 3 and n = 2, then 3 << 6 | 0x29 = 0xE9.
std::vector<std::uint32_t> Fonts::Decode(const std::string& s) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp = 0xFFFD;
    std::size_t n = 1;
    if (c < 0x80) cp = c;
    else if ((c >> 5) == 0x6) { cp = c & 0x1Fu; n = 2; }
    else if ((c >> 4) == 0xE) { cp = c & 0x0Fu; n = 3; }
    else if ((c >> 3) == 0x1E) { cp = c & 0x07u; n = 4; }
    else { out.push_back(0xFFFD); ++i; continue; }
    // A sequence cut off by the end of the text yields one U+FFFD for all that is left.
    if (i + n > s.size()) { out.push_back(0xFFFD); break; }
    bool ok = true;
    for (std::size_t k = 1; k < n; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 0x2) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    // Moves on by one byte only, so that the byte that broke the sequence is decoded in its own
    // right.
    if (!ok) { out.push_back(0xFFFD); ++i; continue; }
    out.push_back(cp);
    i += n;
  }
  return out;
}

}  // namespace sdl
