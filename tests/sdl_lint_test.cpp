// Every text of the shipped scenes fits its box in the installed font, at
// the canvas's own size (the window scales text and box alike).

#include <gtest/gtest.h>

#include <SDL2/SDL_ttf.h>

#include <cmath>
#include <string>

#include "platform/sdl/Fonts.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(SdlLint, EveryShippedTextFitsItsBox) {
  if (TTF_WasInit() == 0) TTF_Init();
  sdl::Fonts fonts;
  std::string error;
  ASSERT_TRUE(fonts.Find(&error)) << error;
  int checked = 0;
  for (const char* scene : {"Opening", "Maine01", "Ending"}) {
    testing_support::TestGame game;
    game.LoadShipped(scene);
    ASSERT_NE(game.engine->scene(), nullptr) << scene;
    game.engine->scene()->ForEach([&](engine::Node& n) {
      const engine::Drawable& d = n.drawable;
      if (d.shape != engine::Shape::Text || d.text.empty()) return;
      const std::string where = std::string(n.file) + ":" + std::to_string(n.line) + ": " + n.Path() + " \"" + d.text + "\"";
      ASSERT_TRUE(n.hasSize) << where << ": a text needs a box (size)";
      const int px = std::max(1, static_cast<int>(std::lround(d.fontSize)));
      TTF_Font* font = fonts.Get(px, d.bold, !fonts.Covers(d.text, d.bold));
      ASSERT_NE(font, nullptr) << where;
      const int wrap = d.wrap ? std::max(1, static_cast<int>(std::lround(n.size.x))) : 0;
      SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, d.text.c_str(), SDL_Color{255, 255, 255, 255},
                                                      static_cast<std::uint32_t>(wrap));
      ASSERT_NE(s, nullptr) << where << ": " << TTF_GetError();
      // One unit of slack for rounding.
      EXPECT_LE(s->w, n.size.x + 1) << where << ": " << s->w << " wide in a box of " << n.size.x;
      EXPECT_LE(s->h, n.size.y + 1) << where << ": " << s->h << " high in a box of " << n.size.y;
      SDL_FreeSurface(s);
      ++checked;
    });
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
