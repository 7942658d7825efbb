// The text size on the desktop: the window draws at the engine's value as
// soon as it changes, keeps it beside the sound settings, starts from the
// kept value, and a --set on the command line wins over it.

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/core/DrawList.h"
#include "platform/core/Settings.h"
#include "platform/sdl/Audio.h"
#include "platform/sdl/DesktopApp.h"
#include "platform/sdl/Fonts.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A tap anywhere below the word steps the size.
const char* kScene = R"(
scene: T
root:
  children:
    - { name: all, size: [720, 1280], tap: [{ text_scale: next }], draw: { shape: rect, fill: "#ffffff" } }
    - { name: word, pos: [0, 300], size: [700, 300], draw: { shape: text, text: "Hello", font: 60, color: "#000000" } }
)";

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct SdlTextScale : ::testing::Test {
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    dir = fs::temp_directory_path() / ("sdl_text_scale_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    kept = sdl::DesktopPrefs::PathBeside((dir / "prefs.txt").string());
  }
  void TearDown() override { fs::remove_all(dir); }

  // `commandLine`: a text_scale given with --set.
  DesktopOptions Options(std::optional<const char*> commandLine = std::nullopt) {
    DesktopOptions o;
    o.settings.Set("content", ESCAPE_CONTENT_DIR);
    o.settings.Set("preload", "false");
    o.window = "360x640";
    o.prefsPath = (dir / "prefs.txt").string();
    if (commandLine) {
      EXPECT_EQ(o.settings.Override(std::string("text_scale=") + *commandLine), "");
      o.commandLineKeys = {"text_scale"};
    }
    return o;
  }

  fs::path dir;
  std::string kept;
};

void TapAndDraw(sdl::DesktopApp& app) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 180;
  e.button.y = 600;
  app.HandleEvent(e);
  for (int i = 0; i < 3; ++i) app.RunFrame();
  app.Draw();
}

// The dark pixels inside the word's box (canvas y 150..450): the word's ink,
// and nothing of a notice band the window may show elsewhere.
int Ink(sdl::DesktopApp& app) {
  SDL_Surface* s = app.Capture();
  if (!s) return -1;
  int n = 0;
  for (int y = s->h * (640 - 450) / 1280; y < s->h * (640 - 150) / 1280; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) n += (row[x] & 0xff) < 128;
  }
  SDL_FreeSurface(s);
  return n;
}

TEST_F(SdlTextScale, TheWindowDrawsTheChosenSizeAtOnceAndKeepsIt) {
  {
    sdl::DesktopApp app(Options());
    ASSERT_EQ(app.Init(), 0);
    ASSERT_EQ(app.StartText(kScene), 0);
    app.Draw();
    const int normal = Ink(app);
    ASSERT_GT(normal, 0);
    TapAndDraw(app);
    EXPECT_EQ(app.engine()->textScale(), 1.25f);
    // A quarter larger each way: about half as much ink again.
    EXPECT_GT(Ink(app), normal * 1.3) << "the renderer follows the engine";
    EXPECT_EQ(ReadAll(kept), "# escape-room sound settings\nmuted=0\ntext_scale=125\nvolume=80\n");
    // A sound change keeps the text size beside it.
    SDL_Event mute{};
    mute.type = SDL_KEYDOWN;
    mute.key.keysym.sym = SDLK_m;
    app.HandleEvent(mute);
    EXPECT_EQ(ReadAll(kept), "# escape-room sound settings\nmuted=1\ntext_scale=125\nvolume=80\n");
  }
  {
    sdl::DesktopApp app(Options());
    ASSERT_EQ(app.Init(), 0);
    EXPECT_EQ(app.engine()->textScale(), 1.25f) << "the kept size";
    ASSERT_EQ(app.StartText(kScene), 0);
    TapAndDraw(app);
    EXPECT_EQ(app.engine()->textScale(), 1.5f);
  }
  {
    sdl::DesktopApp app(Options("1"));
    ASSERT_EQ(app.Init(), 0);
    EXPECT_EQ(app.engine()->textScale(), 1.0f) << "the command line wins for this run";
    app.Draw();
    EXPECT_EQ(ReadAll(kept), "# escape-room sound settings\nmuted=1\ntext_scale=150\nvolume=80\n")
        << "and changes nothing kept by itself";
  }
}

// Someone else's file is left alone: the size lives for the session only.
TEST_F(SdlTextScale, AFileThatIsNotTheGamesIsNeitherReadNorReplaced) {
  std::ofstream(kept) << "buy milk\ntext_scale=150\n";
  sdl::DesktopApp app(Options());
  testing::internal::CaptureStderr();
  ASSERT_EQ(app.Init(), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(kept + " is not this game's sound settings file"), std::string::npos) << err;
  EXPECT_EQ(app.engine()->textScale(), 1.0f);
  ASSERT_EQ(app.StartText(kScene), 0);
  testing::internal::CaptureStderr();
  TapAndDraw(app);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("it is left alone"), std::string::npos);
  EXPECT_EQ(app.engine()->textScale(), 1.25f);
  EXPECT_EQ(ReadAll(kept), "buy milk\ntext_scale=150\n");
}

// A kept size is one of the three, as a percent; anything else there keeps no size.
TEST(DesktopPrefsTextScale, OnlyTheThreeSizesAreRead) {
  struct Case {
    const char* line;
    std::optional<float> scale;
  };
  const fs::path path = fs::temp_directory_path() / ("text_scale_prefs_" + std::to_string(getpid()) + ".txt");
  for (const Case& c : {Case{"text_scale=100", 1.0f}, Case{"text_scale=125", 1.25f}, Case{"text_scale=150", 1.5f},
                        Case{"text_scale=130", std::nullopt}, Case{"text_scale=1", std::nullopt},
                        Case{"text_scale=large", std::nullopt}, Case{"", std::nullopt}}) {
    SCOPED_TRACE(c.line);
    std::ofstream(path) << "# escape-room sound settings\nmuted=1\n" << c.line << "\nvolume=40\n";
    const sdl::DesktopPrefs p = sdl::DesktopPrefs::Load(path.string());
    EXPECT_TRUE(p.loaded);
    EXPECT_EQ(p.textScale, c.scale);
    EXPECT_TRUE(p.muted);
    EXPECT_FLOAT_EQ(p.volume, 0.4f);
  }
  fs::remove(path);
}

// The walkthrough's lints see the row at one name; each of the three fits at its own size.
TEST(MenuTextSizeRow, EveryNameFitsTheRowsLabel) {
  if (TTF_WasInit() == 0) {
    ASSERT_EQ(TTF_Init(), 0);
  }
  sdl::Fonts fonts;
  std::string error;
  ASSERT_TRUE(fonts.Find(&error)) << error;
  testing_support::ResetRegistry();
  testing_support::TestGame game;
  game.LoadShipped("Maine01");
  const engine::Node& label = game.Node("/menu/panel/card/text_size/label");
  for (float scale : engine::kTextScales) {
    game.engine->SetTextScale(scale);
    const engine::NodeExtra& d = *label.extra;
    SCOPED_TRACE(d.text);
    TTF_Font* font = fonts.Get(static_cast<int>(d.fontSize), d.bold);
    ASSERT_NE(font, nullptr);
    int w = 0, h = 0;
    ASSERT_EQ(TTF_SizeUTF8(font, d.text.c_str(), &w, &h), 0);
    EXPECT_LE(w, label.size.x);
    EXPECT_LE(h, label.size.y);
  }
}

}  // namespace
