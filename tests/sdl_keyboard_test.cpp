// Keyboard play in a real (offscreen) window: the desktop's keys reach the
// engine's focus, Enter taps, and the focus ring and the reveal are drawn.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/ClassRegistry.h"
#include "platform/sdl/DesktopApp.h"
#include "platform/sdl/Recorder.h"
#include "tests/support/Probe.h"

namespace fs = std::filesystem;

namespace {

struct SdlKeyboard : ::testing::Test {
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    dir = fs::temp_directory_path() / ("sdl_keyboard_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine::ClassRegistry::Instance().Add(Probe::Info());
    Probe::calls.clear();
  }
  void TearDown() override { fs::remove_all(dir); }

  DesktopOptions Options() {
    DesktopOptions o;
    o.settings.Set("content", ESCAPE_CONTENT_DIR);
    o.settings.Set("ads", "off");
    o.window = "360x640";
    o.prefsPath = (dir / "prefs.txt").string();
    return o;
  }

  fs::path dir;
};

SDL_Event Key(SDL_Keycode k, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = k;
  e.key.keysym.mod = mod;
  return e;
}

// Two grey buttons on black, one above the other.
const char* const kTwoButtons = R"(
scene: T
root:
  controllers: [{ class: Probe }]
  children:
    - { name: bg, size: [720, 1280], draw: { shape: rect, fill: "#000000" } }
    - { name: top, pos: [0, 200], size: [300, 120], tap: [Probe.A], draw: { shape: rect, fill: "#808080" } }
    - { name: bottom, pos: [0, -200], size: [300, 120], tap: [Probe.B], draw: { shape: rect, fill: "#808080" } }
)";

std::vector<std::string> Taps() {
  std::vector<std::string> out;
  for (auto& c : Probe::calls)
    if (c != "Update" && c != "Start") out.push_back(c);
  return out;
}

// The pixel drawn at a point of the 720 x 1280 screen, as 0xRRGGBB.
std::uint32_t PixelAt(sdl::DesktopApp& app, float x, float y) {
  app.Render();
  SDL_Surface* s = app.Capture();
  EXPECT_NE(s, nullptr);
  if (!s) return 0;
  const sdl::View& v = app.view();
  const int px = static_cast<int>(v.left + x * v.scale), py = static_cast<int>(v.top + y * v.scale);
  EXPECT_TRUE(px >= 0 && py >= 0 && px < s->w && py < s->h) << px << "," << py << " in " << s->w << " x " << s->h;
  const auto* row = static_cast<const std::uint8_t*>(s->pixels) + py * s->pitch;
  const std::uint32_t colour = reinterpret_cast<const std::uint32_t*>(row)[px] & 0xffffff;
  SDL_FreeSurface(s);
  return colour;
}

TEST_F(SdlKeyboard, TabShiftTabAndEnterPlayTheControlsAndTheRingIsDrawn) {
  sdl::DesktopApp app(Options());
  ASSERT_EQ(app.Init(), 0);
  ASSERT_EQ(app.StartText(kTwoButtons), 0);
  // The top button's left edge is screen x 210, its middle y 440; the ring lies just outside.
  const float ringX = 210 - 10, ringY = 440;
  EXPECT_EQ(PixelAt(app, ringX, ringY), 0x000000u) << "no ring before a key";
  app.HandleEvent(Key(SDLK_TAB));
  app.RunFrame();
  EXPECT_NE(PixelAt(app, ringX, ringY), 0x000000u) << "the ring round the focused control";
  app.HandleEvent(Key(SDLK_RETURN));
  app.RunFrame();
  app.HandleEvent(Key(SDLK_TAB, KMOD_LSHIFT));
  app.HandleEvent(Key(SDLK_TAB, KMOD_LSHIFT));
  app.HandleEvent(Key(SDLK_SPACE));
  for (int i = 0; i < 4; ++i) app.RunFrame();
  EXPECT_EQ(Taps(), (std::vector<std::string>{"A", "A"})) << "Shift+Tab twice goes round to the top one again";
  app.HandleEvent(Key(SDLK_TAB));
  app.HandleEvent(Key(SDLK_KP_ENTER));
  for (int i = 0; i < 2; ++i) app.RunFrame();
  EXPECT_EQ(Taps(), (std::vector<std::string>{"A", "A", "B"}));
}

TEST_F(SdlKeyboard, HDrawsAnOutlineAndADotOnEveryControl) {
  sdl::DesktopApp app(Options());
  ASSERT_EQ(app.Init(), 0);
  ASSERT_EQ(app.StartText(kTwoButtons), 0);
  // The bottom button spans screen x 210..510, y 780..900: grey inside, black round it.
  EXPECT_EQ(PixelAt(app, 216, 786), 0x808080u);
  EXPECT_EQ(PixelAt(app, 210, 840), 0x808080u);
  EXPECT_EQ(PixelAt(app, 360, 840), 0x808080u);
  app.HandleEvent(Key(SDLK_h));
  app.RunFrame();
  EXPECT_NE(PixelAt(app, 216, 786), 0x808080u) << "a dot on its top-left corner";
  EXPECT_NE(PixelAt(app, 210, 840), 0x808080u) << "an outline on the edge";
  EXPECT_EQ(PixelAt(app, 360, 840), 0x808080u) << "its middle, where a text would be, stays as it was";
  EXPECT_TRUE(Taps().empty()) << "the reveal taps nothing";
}

// A recording keeps the runner's frames: a Tab takes none there, so the
// desktop's frame with it is an idle one.
TEST(SdlKeyboardRecord, KeysAreRecordedAsTheRunnersKeyLines) {
  sdl::Recorder r;
  r.Begin("T", "desktop");
  engine::FrameInput tab, enter, idle;
  tab.keys = {engine::KeyName::ShiftTab};
  enter.keys = {engine::KeyName::Enter};
  for (const engine::FrameInput& in : {tab, enter, idle, idle}) r.Frame(in);
  r.Finish();
  const std::string text = r.Text();
  EXPECT_NE(text.find("scene T\nkey shift+tab\nframes\nkey enter\nframes 2\n"), std::string::npos) << text;
}

}  // namespace
