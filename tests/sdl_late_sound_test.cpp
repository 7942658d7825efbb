// The window's sound opens after the title's first frame: a clip asked for
// before then plays once the device is open, and what the opening says
// (no device) comes then.

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/sdl/Audio.h"
#include "platform/sdl/DesktopApp.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// Gives each test its own content folder holding a catalogue with one synthesized clip, `long`.
struct LateSound : ::testing::Test {
  void SetUp() override {
    // These are set before SDL starts, as it reads them when its subsystems open. The last
    // argument overwrites, so a driver name left behind by an earlier test is replaced here.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    dir = fs::temp_directory_path() / ("sdl_late_sound_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sounds");
    // The temporary stream closes at the end of the statement, so the catalogue is on disk before
    // a test builds its Audio.
    std::ofstream(dir / "sounds" / "sounds.yaml")
        << "sounds:\n  long: { layers: [ { wave: sine, freq: 300, hold: 2.0, release: 0.1 } ] }\n";
  }
  void TearDown() override { fs::remove_all(dir); }
  double Now() const {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
  }
  fs::path dir;
};

TEST_F(LateSound, ClipsAskedForBeforeTheDeviceOpensPlayThenAndTheRestAreDropped) {
  sdl::Audio audio(dir.string());
  audio.OpenLater();
  // Five more than may wait. Play returns -1 for a clip that waits and for one that is dropped, so
  // only the count of playing channels after Open tells them apart.
  const int asked = static_cast<int>(sdl::Audio::kMostWaiting) + 5;
  for (int i = 0; i < asked; ++i) EXPECT_EQ(audio.Play("long"), -1) << "nothing plays before the device is open";
  EXPECT_FALSE(audio.isOpen());
  std::string error;
  ASSERT_TRUE(audio.Open(&error)) << error;
  EXPECT_FALSE(audio.waiting());
  // Two seconds long each: every clip that waited plays now, no more.
  EXPECT_EQ(Mix_Playing(-1), static_cast<int>(sdl::Audio::kMostWaiting));
  EXPECT_GE(audio.Play("long"), 0) << "once open, a clip plays at once";
}

TEST_F(LateSound, ClipsThatWaitedForADeviceThatDoesNotOpenAreDropped) {
  // Replaces the dummy driver from SetUp, and must come before Open, which is where the device is
  // looked for.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  sdl::Audio audio(dir.string());
  audio.OpenLater();
  EXPECT_EQ(audio.Play("long"), -1);
  EXPECT_FALSE(audio.Open(nullptr));
  // A failed open ends the waiting as well.
  EXPECT_FALSE(audio.waiting());
  EXPECT_EQ(audio.Play("long"), -1);
}

// The window: the sound is opened by the first present, not by Init.
TEST_F(LateSound, TheWindowOpensTheSoundOnceTheFirstFrameIsOnScreen) {
  for (const bool device : {true, false}) {
    SCOPED_TRACE(device ? "dummy device" : "no device");
    setenv("SDL_AUDIODRIVER", device ? "dummy" : "no-such-driver", 1);
    DesktopOptions o;
    o.settings.Set("content", ESCAPE_CONTENT_DIR);
    o.window = "360x640";
    o.prefsPath = (dir / "prefs.txt").string();
    o.soundAfterFirstFrame = true;
    // The callback goes into the options before the app exists, so it reaches the app through this
    // pointer, which must be filled before the first Draw.
    sdl::DesktopApp* self = nullptr;
    // Empty until the callback runs: a callback that never came would fail the comparison with
    // false below, where a plain bool would pass.
    std::optional<bool> openAtFirstFrame;
    o.onFirstPresent = [&] { openAtFirstFrame = self->audio().isOpen(); };
    sdl::DesktopApp app(o);
    self = &app;
    ASSERT_EQ(app.Init(), 0);
    EXPECT_TRUE(app.audio().waiting());
    EXPECT_EQ(app.notices().Lines(Now()), Lines{}) << "nothing is said of the sound before it is opened";
    ASSERT_EQ(app.StartText("scene: T\nroot:\n  children:\n    - { name: all, size: [720, 1280], draw: { shape: rect } }\n"),
              0);
    // Within this one call the frame is presented, the callback runs and the sound is then opened,
    // or fails to.
    app.Draw();
    EXPECT_EQ(openAtFirstFrame, std::optional<bool>(false)) << "the first frame is drawn before the sound opens";
    EXPECT_FALSE(app.audio().waiting());
    EXPECT_EQ(app.audio().isOpen(), device);
    EXPECT_EQ(app.notices().Lines(Now()), device ? Lines{} : Lines{"No sound device: playing silently"});
  }
}

}  // namespace
