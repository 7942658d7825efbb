// The window's size as asked: pixels, shrunk to fit the screen keeping their
// shape, or a part of the screen's height.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/ClassRegistry.h"
#include "platform/sdl/DesktopApp.h"

namespace {

// Starts a real desktop app for a window text and compares the window SDL reports with the usable
// area of display 0. Asking names the SDL drivers in the environment first, because SDL reads them
// when Init starts it.
DesktopOptions Asking(const std::string& window) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  DesktopOptions o;
  o.settings.Set("content", ESCAPE_CONTENT_DIR);
  o.window = window;
  o.prefsPath = (std::filesystem::temp_directory_path() / ("window-" + std::to_string(::getpid()))).string();
  return o;
}

TEST(WindowSize, LargerThanTheScreenIsClampedToIt) {
  // The two numbers are the shape asked for, not a size: 3000x1000 must stay 3 to 1 however far it
  // shrinks.
  for (auto [asked, w, h] : {std::tuple{"100000x100000", 1, 1}, std::tuple{"3000x1000", 3, 1}}) {
    sdl::DesktopApp app(Asking(asked));
    ASSERT_EQ(app.Init(), 0);
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    int gotW = 0, gotH = 0;
    SDL_GetWindowSize(app.window(), &gotW, &gotH);
    EXPECT_LE(gotW, usable.w) << asked;
    EXPECT_LE(gotH, usable.h) << asked;
    EXPECT_NEAR(static_cast<double>(gotW) / gotH, static_cast<double>(w) / h, 0.01) << asked << ": the shape is kept";
  }
}

TEST(WindowSize, APercentIsThatPartOfTheScreensHeight) {
  // What the settings check refuses falls back on 80 %.
  for (auto [asked, part] : {std::tuple{"50%", 0.5}, std::tuple{"37.5%", 0.375}, std::tuple{"5%", 0.8}}) {
    sdl::DesktopApp app(Asking(asked));
    ASSERT_EQ(app.Init(), 0);
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    int gotW = 0, gotH = 0;
    SDL_GetWindowSize(app.window(), &gotW, &gotH);
    // One pixel of slack covers rounding: 37.5% of a height of 900 would be 337.5, which no window
    // can have. The 5% row expects 0.8 of the height, the fallback.
    EXPECT_NEAR(gotH, usable.h * part, 1.0) << asked;
  }
}

}  // namespace
