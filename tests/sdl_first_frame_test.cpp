// The title is drawn before the other scenes are read: the window's first
// frame parses only what its first scene includes, and the rest is read once
// that frame is on screen.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/ParsedFiles.h"
#include "platform/core/SceneLoader.h"
#include "platform/sdl/DesktopApp.h"

namespace fs = std::filesystem;

namespace {

TEST(SdlFirstFrame, NoRoomIsParsedBeforeTheTitlesFirstFrame) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  fs::path dir = fs::temp_directory_path() / ("sdl_first_frame_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "content" / "scenes" / "parts");
  auto write = [&](const char* name, const char* text) { std::ofstream(dir / "content" / "scenes" / name) << text; };
  write("Opening.yaml",
        "scene: Opening\nroot:\n  children:\n    - include: parts/logo.yaml\n");
  write("parts/logo.yaml", "name: logo\nsize: [200, 100]\ndraw: { shape: rect, fill: \"#336699\" }\n");
  write("Room.yaml", "scene: Room\nroot:\n  children:\n    - { name: wall, size: [720, 1280], draw: { shape: rect } }\n");

  engine::ForgetParsedFiles();
  auto& files = engine::ParsedFiles::Instance();
  long long started = -1, atFirstFrame = -1;
  DesktopOptions o;
  o.settings.Set("content", (dir / "content").string());
  o.window = "360x640";
  o.prefsPath = (dir / "prefs.txt").string();
  o.onFirstPresent = [&] {
    files.WaitIdle();  // whatever the preload was let do by now, it has done
    atFirstFrame = files.Parses();
  };
  {
    sdl::DesktopApp app(o);
    ASSERT_EQ(app.Init(), 0);
    ASSERT_EQ(app.Start(), 0);
    started = files.Parses();  // the title, its part and the (absent) sound catalogue
    app.Draw();
    EXPECT_EQ(atFirstFrame, started) << "a file parsed between the title's load and its first frame";
    files.WaitIdle();
    EXPECT_EQ(files.Parses(), started + 1) << "the room, read once the title is up";
  }
  engine::ForgetParsedFiles();
  fs::remove_all(dir);
}

}  // namespace
