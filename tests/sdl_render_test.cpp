// Drawing a scene with the desktop renderer, checked pixel by pixel on a
// software renderer: masks, cells of picture strips, shapes, order, alpha,
// text, and the letterbox.

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "platform/sdl/Renderer.h"
#include "tests/support/StripScene.h"
#include "tests/support/TestSupport.h"

namespace {

struct Px {
  int r, g, b;
  friend bool operator==(const Px&, const Px&) = default;
};
std::ostream& operator<<(std::ostream& o, const Px& p) { return o << "rgb(" << p.r << "," << p.g << "," << p.b << ")"; }

// A scene drawn onto a surface of W x H pixels.
class Canvas {
 public:
  Canvas(int w, int h) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (TTF_WasInit() == 0) TTF_Init();
    fonts_.Find(nullptr);
    drawer_ = std::make_unique<sdl::Renderer>(renderer_, fonts_, ESCAPE_CONTENT_DIR);
  }
  ~Canvas() {
    drawer_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
  }
  void Draw(const engine::Scene* scene) {
    drawer_->Draw(scene, sdl::View::Fit(surface_->w, surface_->h, surface_->w, surface_->h));
    SDL_RenderFlush(renderer_);
  }
  Px At(int x, int y) const {
    auto* row = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch;
    std::uint32_t v = reinterpret_cast<const std::uint32_t*>(row)[x];
    return {static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff), static_cast<int>(v & 0xff)};
  }
  // Canvas units to this surface's pixels.
  Px AtCanvas(float x, float y) const {
    sdl::View v = sdl::View::Fit(surface_->w, surface_->h, surface_->w, surface_->h);
    return At(static_cast<int>(v.PixelX(x)), static_cast<int>(v.PixelY(y)));
  }
  sdl::Renderer& drawer() { return *drawer_; }
  sdl::Fonts& fonts() { return fonts_; }

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  sdl::Fonts fonts_;
  std::unique_ptr<sdl::Renderer> drawer_;
};

// Cell (column c, row r) of the strip fixture has this colour.
Px CellColour(int c, int r) { return {40 + 80 * c, 10 + 16 * r, 200}; }

std::string Hex(Px p) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", p.r, p.g, p.b);
  return buf;
}

// The slot strip, each cell in a colour of its own.
std::string StripScene(float x, float y) {
  return SlotStripScene(x, y, [](int c, int r) { return Hex(CellColour(c, r)); });
}

struct SlotCase {
  const char* item;
  int row;  // y / 125 in the slot table
};

// Every item row of the slot table, each in its three columns (x 0, -125, -250).
const SlotCase kSlots[] = {{"HasamiToru", 13}, {"RedKagiToru", 0},     {"SaltToru", 10},   {"MusimeganeToru", 7},
                           {"TomatoToru", 8},  {"TomatoMemoToru", 12}, {"Musi01Toru", 1},  {"Musi02Toru", 11},
                           {"BlueAmiToru", 5}, {"HitodeToru", 2},      {"HitodeKagiToru", 3}, {"HanmerToru", 4},
                           {"Tana01Toru", 6},  {"Tana02Toru", 14}};

TEST(SdlRender, AMaskedStripShowsExactlyTheCellOfEachSlotTablePosition) {
  Canvas canvas(360, 640);  // half scale: a cell is 62.5 pixels
  for (const SlotCase& slot : kSlots) {
    for (int column = 0; column < 3; ++column) {
      SCOPED_TRACE(std::string(slot.item) + " column " + std::to_string(column));
      testing_support::TestGame game;
      game.Load(StripScene(-125.0f * static_cast<float>(column), 125.0f * static_cast<float>(slot.row)));
      canvas.Draw(game.engine->scene());
      // The window spans pixels 149 .. 211 across and 289 .. 351 down (canvas -62.5 .. 62.5).
      const Px want = CellColour(column, slot.row);
      for (int dy = 2; dy <= 59; dy += 3)
        for (int dx = 2; dx <= 59; dx += 3) ASSERT_EQ(canvas.At(149 + dx, 289 + dy), want) << "at +" << dx << ",+" << dy;
      // Just outside the window: nothing of the strip.
      for (int i = 2; i <= 59; i += 4) {
        EXPECT_EQ(canvas.At(149 + i, 287), (Px{0, 0, 0}));
        EXPECT_EQ(canvas.At(149 + i, 352), (Px{0, 0, 0}));
        EXPECT_EQ(canvas.At(147, 289 + i), (Px{0, 0, 0}));
        EXPECT_EQ(canvas.At(212, 289 + i), (Px{0, 0, 0}));
      }
    }
  }
}

TEST(SdlRender, NestedMasksClipToTheirIntersection) {
  testing_support::TestGame game;
  game.Load(R"(
scene: T
root:
  children:
    - name: outer
      size: [400, 400]
      mask: true
      children:
        - name: inner
          pos: [200, 200]
          size: [400, 400]
          mask: true
          children:
            - { name: paint, size: [720, 1280], draw: { shape: rect, fill: "#ffffff" } }
)");
  Canvas canvas(720, 1280);
  canvas.Draw(game.engine->scene());
  EXPECT_EQ(canvas.AtCanvas(100, 100), (Px{255, 255, 255}));  // in both
  EXPECT_EQ(canvas.AtCanvas(-100, -100), (Px{0, 0, 0}));      // outer only
  EXPECT_EQ(canvas.AtCanvas(300, 300), (Px{0, 0, 0}));        // inner only
  EXPECT_EQ(canvas.AtCanvas(190, 190), (Px{255, 255, 255}));
  EXPECT_EQ(canvas.AtCanvas(205, 100), (Px{0, 0, 0}));
}

TEST(SdlRender, LaterSiblingsDrawOnTopAlphaMultipliesDownAndHiddenObjectsDrawNothing) {
  testing_support::TestGame game;
  game.Load(R"(
scene: T
root:
  children:
    - { name: red, pos: [-100, 0], size: [300, 300], draw: { shape: rect, fill: "#ff0000" } }
    - { name: blue, pos: [100, 0], size: [300, 300], draw: { shape: rect, fill: "#0000ff" } }
    - name: half
      pos: [0, 400]
      alpha: 0.5
      size: [200, 200]
      children:
        - { name: white, size: [200, 200], alpha: 0.5, draw: { shape: rect, fill: "#ffffff" } }
    - { name: hidden, active: false, pos: [0, -400], size: [200, 200], draw: { shape: rect, fill: "#00ff00" } }
)");
  Canvas canvas(720, 1280);
  canvas.Draw(game.engine->scene());
  EXPECT_EQ(canvas.AtCanvas(-200, 0), (Px{255, 0, 0}));
  EXPECT_EQ(canvas.AtCanvas(0, 0), (Px{0, 0, 255}));  // overlap: the later one
  Px quarter = canvas.AtCanvas(0, 400);
  EXPECT_NEAR(quarter.r, 64, 2);
  EXPECT_EQ(quarter.r, quarter.b);
  EXPECT_EQ(canvas.AtCanvas(0, -400), (Px{0, 0, 0}));
}

TEST(SdlRender, RoundedRectanglesEllipsesPolygonsAndLinesCoverTheirShapes) {
  testing_support::TestGame game;
  game.Load(R"(
scene: T
root:
  children:
    - { name: card, pos: [0, 400], size: [400, 200], draw: { shape: rect, fill: "#ffffff", stroke: "#ff0000", width: 10, radius: 60 } }
    - { name: disc, pos: [0, 0], size: [300, 150], draw: { shape: ellipse, fill: "#00ff00" } }
    - { name: arrow, pos: [0, -300], draw: { shape: polygon, fill: "#0000ff", points: [[0, 100], [-100, -100], [0, -40], [100, -100]] } }
    - { name: rule, pos: [0, -500], draw: { shape: line, stroke: "#ffff00", width: 20, points: [[-200, 0], [200, 0]] } }
)");
  Canvas canvas(720, 1280);
  canvas.Draw(game.engine->scene());
  const Px black{0, 0, 0};
  // Rounded card: filled centre, stroked edge, cut corner.
  EXPECT_EQ(canvas.AtCanvas(0, 400), (Px{255, 255, 255}));
  EXPECT_EQ(canvas.AtCanvas(0, 496), (Px{255, 0, 0}));
  EXPECT_EQ(canvas.AtCanvas(-197, 497), black);
  EXPECT_EQ(canvas.AtCanvas(-197, 400), (Px{255, 0, 0}));
  // Ellipse: inside on its axes, outside in the corner of its box.
  EXPECT_EQ(canvas.AtCanvas(140, 0), (Px{0, 255, 0}));
  EXPECT_EQ(canvas.AtCanvas(0, 70), (Px{0, 255, 0}));
  EXPECT_EQ(canvas.AtCanvas(140, 70), black);
  // Concave arrow: the tip and the wings are filled, the notch is not.
  EXPECT_EQ(canvas.AtCanvas(0, -220), (Px{0, 0, 255}));
  EXPECT_EQ(canvas.AtCanvas(-70, -360), (Px{0, 0, 255}));
  EXPECT_EQ(canvas.AtCanvas(0, -380), black);
  // Line of width 20 along y = -500.
  EXPECT_EQ(canvas.AtCanvas(0, -492), (Px{255, 255, 0}));
  EXPECT_EQ(canvas.AtCanvas(0, -515), black);
}

TEST(SdlRender, AScaledAndRotatedObjectCarriesItsChildren) {
  testing_support::TestGame game;
  game.Load(R"(
scene: T
root:
  children:
    - name: turn
      children:
        - { name: bar, pos: [100, 0], size: [50, 20], draw: { shape: rect, fill: "#ffffff" } }
)");
  auto& turn = game.Node("/turn");
  // As an animation's rotation and scale tracks would leave it.
  turn.rotation = 90;
  turn.scaleX = turn.scaleY = 2;
  Canvas canvas(720, 1280);
  canvas.Draw(game.engine->scene());
  EXPECT_EQ(canvas.AtCanvas(0, 200), (Px{255, 255, 255}));   // (100, 0) turned a quarter and doubled
  EXPECT_EQ(canvas.AtCanvas(0, 245), (Px{255, 255, 255}));   // 50 wide, doubled, now along y
  EXPECT_EQ(canvas.AtCanvas(200, 0), (Px{0, 0, 0}));
}

int LitPixels(Canvas& c, float x0, float y0, float x1, float y1) {
  int lit = 0;
  for (float y = y0; y <= y1; y += 2)
    for (float x = x0; x <= x1; x += 2)
      if (c.AtCanvas(x, y).r > 128) ++lit;
  return lit;
}

TEST(SdlRender, TextIsDrawnWithAnInstalledFontAlignedInItsBox) {
  testing_support::TestGame game;
  game.Load(R"(
scene: T
root:
  children:
    - { name: left, pos: [0, 300], size: [600, 100], draw: { shape: text, text: "Tap the door", font: 40, color: "#ffffff", align: left } }
    - { name: right, pos: [0, 0], size: [600, 100], draw: { shape: text, text: "Tap the door", font: 40, color: "#ffffff", align: right } }
    - { name: wrapped, pos: [0, -300], size: [300, 300], draw: { shape: text, text: "one two three four five six seven", font: 40, color: "#ffffff", wrap: true } }
)");
  Canvas canvas(720, 1280);
  ASSERT_FALSE(canvas.fonts().regular().empty()) << "no font found";
  canvas.Draw(game.engine->scene());
  EXPECT_EQ(canvas.drawer().missingGlyphTexts(), 0);
  EXPECT_EQ(canvas.drawer().failedDrawables(), 0);
  // Left-aligned text sits in the left half of its box, right-aligned in the right half.
  EXPECT_GT(LitPixels(canvas, -300, 280, -50, 320), 50);
  EXPECT_EQ(LitPixels(canvas, 100, 280, 300, 320), 0);
  EXPECT_GT(LitPixels(canvas, 50, -20, 300, 20), 50);
  EXPECT_EQ(LitPixels(canvas, -300, -20, -100, 20), 0);
  // Wrapped text stays within its 300-unit width and takes several lines.
  EXPECT_EQ(LitPixels(canvas, 160, -450, 350, -150), 0);
  EXPECT_GT(LitPixels(canvas, -150, -260, 150, -220), 20);
  EXPECT_GT(LitPixels(canvas, -150, -380, 150, -340), 20);
}

// A font asked for that is no font is named on stderr, once, and the
// system's fonts draw the text instead.
TEST(SdlRender, AnUnreadableEscapeFontIsToldAndTheSystemFontsDraw) {
  testing_support::TestGame game;
  game.Load(R"(
scene: T
root:
  children:
    - { name: t, pos: [0, 0], size: [600, 100], draw: { shape: text, text: "Tap the door", font: 40, color: "#ffffff" } }
)");
  const std::string notFont = (std::filesystem::temp_directory_path() / "escape_not_a_font.ttf").string();
  std::ofstream(notFont) << "this is a text file, not a font\n";
  setenv("ESCAPE_FONT", notFont.c_str(), 1);
  testing::internal::CaptureStderr();
  Canvas canvas(720, 1280);
  canvas.Draw(game.engine->scene());
  const std::string err = testing::internal::GetCapturedStderr();
  unsetenv("ESCAPE_FONT");
  std::filesystem::remove(notFont);
  const std::string told = "escape-room: ESCAPE_FONT=" + notFont + " cannot be read as a font: ";
  const std::size_t at = err.find(told);
  ASSERT_NE(at, std::string::npos) << err;
  const std::size_t end = err.find("; using the system's fonts\n", at);
  ASSERT_NE(end, std::string::npos) << err;
  EXPECT_GT(end, at + told.size()) << "no reason given: " << err;
  EXPECT_EQ(err.find("escape-room:", at + 1), std::string::npos) << "told more than once: " << err;
  EXPECT_NE(canvas.fonts().regular(), notFont);
  EXPECT_NE(canvas.fonts().bold(), notFont);
  EXPECT_EQ(canvas.drawer().failedDrawables(), 0);
  EXPECT_GT(LitPixels(canvas, -300, -20, 300, 20), 50);
}

// A font file gone after it was found is told once, however many sizes ask.
TEST(SdlRender, AFontThatWillNotOpenIsToldOncePerFile) {
  if (TTF_WasInit() == 0) TTF_Init();
  sdl::Fonts system;
  ASSERT_TRUE(system.Find(nullptr));
  const std::string copy = (std::filesystem::temp_directory_path() / "escape_font_gone.ttf").string();
  std::filesystem::copy_file(system.regular(), copy, std::filesystem::copy_options::overwrite_existing);
  setenv("ESCAPE_FONT", copy.c_str(), 1);
  sdl::Fonts fonts;
  const bool found = fonts.Find(nullptr);
  unsetenv("ESCAPE_FONT");
  std::filesystem::remove(copy);
  ASSERT_TRUE(found);
  ASSERT_EQ(fonts.regular(), copy);
  testing::internal::CaptureStderr();
  EXPECT_EQ(fonts.Get(16, false), nullptr);
  EXPECT_EQ(fonts.Get(24, false), nullptr);
  EXPECT_EQ(fonts.Get(24, true), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string told = "escape-room: cannot open the font " + copy + ": ";
  const std::size_t at = err.find(told);
  ASSERT_NE(at, std::string::npos) << err;
  EXPECT_EQ(err.find("escape-room:", at + 1), std::string::npos) << "told more than once: " << err;
}

// Every text of the shipped scenes can be shown by an installed font.
TEST(SdlRender, EveryShippedTextHasItsGlyphs) {
  if (TTF_WasInit() == 0) TTF_Init();
  sdl::Fonts fonts;
  std::string error;
  ASSERT_TRUE(fonts.Find(&error)) << error;
  std::vector<std::string> texts;
  for (const char* scene : {"Opening", "Maine01", "Ending"}) {
    testing_support::TestGame game;
    game.LoadShipped(scene);
    if (!game.engine->scene()) continue;
    game.engine->scene()->ForEach([&](engine::Node& n) {
      if (n.drawable.shape == engine::Shape::Text && !n.extra->text.empty()) texts.push_back(n.extra->text);
    });
  }
  ASSERT_FALSE(texts.empty()) << "the shipped scenes hold no text";
  TTF_Font* fallback = fonts.fallback().empty() ? nullptr : fonts.Get(16, false, true);
  for (const std::string& t : texts) {
    if (fonts.Covers(t, false)) continue;
    ASSERT_NE(fallback, nullptr) << "'" << t << "' needs a glyph the main font lacks, and there is no fallback font";
    for (std::uint32_t cp : sdl::Fonts::Decode(t))
      EXPECT_TRUE(cp == '\n' || TTF_GlyphIsProvided32(fallback, cp)) << "'" << t << "': no font has U+" << std::hex << cp;
  }
}

TEST(SdlRender, TheCanvasIsLetterboxedAndNothingDrawsInTheBars) {
  testing_support::TestGame game;
  game.Load(R"(
scene: T
root:
  children:
    - { name: wide, size: [2000, 2000], draw: { shape: rect, fill: "#ffffff" } }
)");
  Canvas canvas(500, 640);  // wider than 9:16: bars left and right
  canvas.Draw(game.engine->scene());
  // The canvas is 360 pixels wide, centred: bars of 70 pixels.
  EXPECT_EQ(canvas.At(69, 320), (Px{0, 0, 0}));
  EXPECT_EQ(canvas.At(430, 320), (Px{0, 0, 0}));
  EXPECT_EQ(canvas.At(71, 320), (Px{255, 255, 255}));
  EXPECT_EQ(canvas.At(428, 320), (Px{255, 255, 255}));
}

// A pile of overlapping rectangles at whole pixels (the canvas at 720 x
// 1280 is one pixel a unit), opaque and translucent, of every width and
// offset modulo 16 pixels; now and then a text and a disc drawn over them.
struct Layer {
  int x, y, w, h;  // pixels, from the top left
  Px colour;
  bool translucent;  // alpha 128
};

std::vector<Layer> Pile() {
  std::vector<Layer> layers;
  std::uint32_t seed = 12345;
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(n));
  };
  for (int i = 0; i < 60; ++i) {
    int w = 1 + next(i % 3 == 0 ? 700 : 90), h = 1 + next(i % 4 == 0 ? 1200 : 300);
    int x = next(720 - w + 1), y = next(1280 - h + 1);
    layers.push_back({x, y, w, h, Px{next(256), next(256), next(256)}, i % 5 == 2});
  }
  return layers;
}

bool HasExtras(std::size_t layer) { return layer % 7 == 3; }
// Where the text and the disc drawn after a layer can paint, in pixels.
SDL_Rect ExtrasArea(const Layer& l) { return {l.x - 50, l.y, 220, 80}; }

std::string PileScene(const std::vector<Layer>& layers) {
  std::ostringstream s;
  s << "scene: T\nroot:\n  children:\n";
  for (std::size_t k = 0; k < layers.size(); ++k) {
    const Layer& l = layers[k];
    s << "    - { name: l" << k << ", pos: [" << l.x - 360 << ", " << 640 - l.y << "], size: [" << l.w << ", " << l.h
      << "], pivot: [0, 1], draw: { shape: rect, fill: \"" << Hex(l.colour) << (l.translucent ? "80" : "") << "\" } }\n";
    if (HasExtras(k))
      s << "    - { name: t" << k << ", pos: [" << l.x - 300 << ", " << 600 - l.y << "], size: [200, 60], "
        << "draw: { shape: text, text: \"under\", font: 30, color: \"#ffffff\" } }\n"
        << "    - { name: e" << k << ", pos: [" << l.x - 330 << ", " << 610 - l.y << "], size: [50, 40], "
        << "draw: { shape: ellipse, fill: \"#ff00ff\" } }\n";
  }
  return s.str();
}

bool Inside(int x, int y, const Layer& l) { return x >= l.x && x < l.x + l.w && y >= l.y && y < l.y + l.h; }

// Whatever the drawing leaves out of a covered layer, text or disc must be
// exactly what covers it: the picture is the pile painted in order.
TEST(SdlRender, OverlappingLayersShowExactlyWhatIsOnTop) {
  const std::vector<Layer> layers = Pile();
  testing_support::TestGame game;
  game.Load(PileScene(layers));
  Canvas canvas(720, 1280);
  canvas.Draw(game.engine->scene());

  std::vector<Px> want(720 * 1280, Px{0, 0, 0});
  for (const Layer& l : layers)
    for (int y = l.y; y < l.y + l.h; ++y)
      for (int x = l.x; x < l.x + l.w; ++x) {
        Px& p = want[static_cast<std::size_t>(y * 720 + x)];
        p = l.translucent ? Px{(l.colour.r + p.r) / 2, (l.colour.g + p.g) / 2, (l.colour.b + p.b) / 2} : l.colour;
      }
  // Texts and discs show where no later opaque layer covers them; those
  // pixels are left out, the rest must match.
  std::vector<bool> check(720 * 1280, true);
  int buried = 0;
  for (std::size_t k = 0; k < layers.size(); ++k) {
    if (!HasExtras(k)) continue;
    const SDL_Rect a = ExtrasArea(layers[k]);
    for (int y = std::max(a.y, 0); y < std::min(a.y + a.h, 1280); ++y)
      for (int x = std::max(a.x, 0); x < std::min(a.x + a.w, 720); ++x) {
        bool covered = false;
        for (std::size_t j = k + 1; j < layers.size() && !covered; ++j)
          covered = !layers[j].translucent && Inside(x, y, layers[j]);
        if (covered) ++buried;
        else check[static_cast<std::size_t>(y * 720 + x)] = false;
      }
  }
  ASSERT_GT(buried, 10000) << "the fixture buries too little to show anything";
  int wrong = 0;
  for (int y = 0; y < 1280; ++y)
    for (int x = 0; x < 720; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * 720 + x);
      if (!check[i]) continue;
      const Px got = canvas.At(x, y);
      const bool near = std::abs(got.r - want[i].r) <= 4 && std::abs(got.g - want[i].g) <= 4 && std::abs(got.b - want[i].b) <= 4;
      if (!near && ++wrong <= 5) ADD_FAILURE() << "at " << x << "," << y << ": " << got << ", want " << want[i];
    }
  EXPECT_EQ(wrong, 0);
}

// The software renderer drawing into a window fills its rows cut at cache
// lines; the picture is the one drawn onto a plain surface.
TEST(SdlRender, AWindowOfTheSoftwareRendererGetsTheSamePixels) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video driver: " << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("t", 0, 0, 720, 1280, SDL_WINDOW_HIDDEN);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (!renderer) {
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    GTEST_SKIP() << "no software renderer on a window: " << SDL_GetError();
  }
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer, &outW, &outH);
  testing_support::TestGame game;
  game.Load(PileScene(Pile()));
  Canvas canvas(outW, outH);
  canvas.Draw(game.engine->scene());
  {
    sdl::Fonts fonts;
    fonts.Find(nullptr);
    sdl::Renderer drawer(renderer, fonts, ESCAPE_CONTENT_DIR);
    drawer.Draw(game.engine->scene(), sdl::View::Fit(outW, outH, outW, outH));
    SDL_RenderFlush(renderer);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(outW) * static_cast<std::size_t>(outH));
    ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), outW * 4), 0) << SDL_GetError();
    int wrong = 0;
    for (int y = 0; y < outH; ++y)
      for (int x = 0; x < outW; ++x) {
        std::uint32_t v = pixels[static_cast<std::size_t>(y * outW + x)];
        Px got{static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff), static_cast<int>(v & 0xff)};
        if (got != canvas.At(x, y) && ++wrong <= 5) ADD_FAILURE() << "at " << x << "," << y << ": " << got << ", surface " << canvas.At(x, y);
      }
    EXPECT_EQ(wrong, 0);
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A translucent rounded card and disc, stroked: every pixel is painted once,
// in the fill or in the stroke. Painted twice, a fill pixel gets lighter and
// a stroke pixel takes on the fill's colour; a gap stays black.
TEST(SdlRender, TranslucentRoundedShapesPaintEachPixelOnce) {
  testing_support::TestGame game;
  game.Load(R"(
scene: T
root:
  children:
    - { name: card, pos: [0, 300], size: [400, 200], draw: { shape: rect, fill: "#ffffff80", stroke: "#ff000080", width: 10, radius: 60 } }
    - { name: disc, pos: [0, -200], size: [300, 150], draw: { shape: ellipse, fill: "#00ff0080", stroke: "#0000ff80", width: 8 } }
)");
  Canvas canvas(720, 1280);
  canvas.Draw(game.engine->scene());
  // Signed distances in canvas units, negative inside.
  auto rounded = [](float x, float y, float cx, float cy, float hw, float hh, float r) {
    const float qx = std::fabs(x - cx) - (hw - r), qy = std::fabs(y - cy) - (hh - r);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
  };
  auto ellipse = [](float x, float y, float cx, float cy, float a, float b) {
    float k = std::sqrt((x - cx) * (x - cx) / (a * a) + (y - cy) * (y - cy) / (b * b));
    return (k - 1) * std::min(a, b);  // close enough within a pixel or two of the outline
  };
  struct Shape {
    std::function<float(float, float)> outer, inner;
    Px fill, stroke;
  };
  const Shape shapes[] = {
      {[&](float x, float y) { return rounded(x, y, 0, 300, 200, 100, 60); },
       [&](float x, float y) { return rounded(x, y, 0, 300, 190, 90, 50); }, {128, 128, 128}, {128, 0, 0}},
      {[&](float x, float y) { return ellipse(x, y, 0, -200, 150, 75); },
       [&](float x, float y) { return ellipse(x, y, 0, -200, 142, 67); }, {0, 128, 0}, {0, 0, 128}},
  };
  int wrong = 0, fills = 0, strokes = 0;
  for (int py = 0; py < 1280; ++py)
    for (int px = 0; px < 720; ++px) {
      const float x = static_cast<float>(px) + 0.5f - 360, y = 640 - (static_cast<float>(py) + 0.5f);
      Px want{0, 0, 0};
      bool edge = false;
      for (const Shape& s : shapes) {
        const float o = s.outer(x, y), i = s.inner(x, y);
        if (std::fabs(o) < 1.5f || std::fabs(i) < 1.5f) edge = true;
        else if (i < 0) want = s.fill, ++fills;
        else if (o < 0) want = s.stroke, ++strokes;
      }
      if (edge) continue;
      const Px got = canvas.At(px, py);
      const bool near = std::abs(got.r - want.r) <= 2 && std::abs(got.g - want.g) <= 2 && std::abs(got.b - want.b) <= 2;
      if (!near && ++wrong <= 5) ADD_FAILURE() << "at " << px << "," << py << ": " << got << ", want " << want;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(fills, 50000);
  EXPECT_GT(strokes, 5000);
}

// Opaque, a stroked shape is painted another way (the stroke in whole rows,
// the fill over it); it must fill and stroke exactly the pixels that the
// translucent one, painted a piece a pixel, does.
TEST(SdlRender, OpaqueAndTranslucentStrokedShapesPaintTheSamePixels) {
  auto draw = [](const char* fillA, const char* strokeA) {
    testing_support::TestGame game;
    game.Load(std::string(R"(
scene: T
root:
  children:
    - { name: card, pos: [0.3, 300.6], size: [400, 200], draw: { shape: rect, fill: "#ffffff)") + fillA +
              R"(", stroke: "#ff0000)" + strokeA + R"(", width: 10, radius: 60 } }
    - { name: disc, pos: [0, -200.4], size: [301, 150], draw: { shape: ellipse, fill: "#00ff00)" + fillA +
              R"(", stroke: "#0000ff)" + strokeA + R"(", width: 8 } }
)");
    auto canvas = std::make_unique<Canvas>(720, 1280);
    canvas->Draw(game.engine->scene());
    return canvas;
  };
  const auto opaque = draw("", ""), translucent = draw("80", "80"), strokeOnly = draw("", "80");
  // What each pixel shows: 0 nothing, 1 a fill, 2 a stroke.
  auto kind = [](const Px& p) {
    if (p.r == 0 && p.g == 0 && p.b == 0) return 0;
    return (p.r > 0 && p.g > 0) || (p.g > 0 && p.r == 0 && p.b == 0) ? 1 : 2;
  };
  int wrong = 0, strokes = 0;
  for (int py = 0; py < 1280; ++py)
    for (int px = 0; px < 720; ++px) {
      const int want = kind(translucent->At(px, py));
      strokes += want == 2;
      for (const Canvas* c : {opaque.get(), strokeOnly.get()})
        if (kind(c->At(px, py)) != want && ++wrong <= 5)
          ADD_FAILURE() << "at " << px << "," << py << ": " << c->At(px, py) << " where the translucent shapes show "
                        << translucent->At(px, py);
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(strokes, 5000);
}

// A fade over a dimmer: the two translucent layers are blended as one, each
// pixel within a step of blending them one after the other.
TEST(SdlRender, StackedTranslucentLayersAreBlendedOnceToTheSameColour) {
  testing_support::TestGame game;
  game.Load(R"(
scene: T
root:
  children:
    - { name: floor, size: [720, 1280], draw: { shape: rect, fill: "#3c6e91" } }
    - { name: dim, size: [720, 1280], draw: { shape: rect, fill: "#14110ecc" } }
    - { name: fade, size: [720, 1280], draw: { shape: rect, fill: "#ffffff5a" } }
    - { name: badge, pos: [0, 300], size: [200, 100], draw: { shape: rect, fill: "#ff000080" } }
)");
  Canvas canvas(720, 1280);
  canvas.Draw(game.engine->scene());
  long blended = 0;
  const engine::Raster& raster = canvas.drawer().raster();
  for (const engine::Raster::Op& op : raster.ops())
    if (!op.skip && op.blend && op.kind == engine::Raster::Op::Kind::Fill)
      for (int k = op.first; k < op.first + op.count; ++k)
        blended += static_cast<long>(raster.rects()[static_cast<std::size_t>(k)].w) * raster.rects()[static_cast<std::size_t>(k)].h;
  EXPECT_EQ(blended, 720 * 1280 + 200 * 100) << "the fade and the dimmer blended apart";
  auto over = [](double below, double colour, double alpha) { return colour * alpha + below * (1 - alpha); };
  auto layered = [&](double floor, double dim, double badge, bool inBadge) {
    double v = over(over(floor, dim, 0xcc / 255.0), 255, 0x5a / 255.0);
    return inBadge ? over(v, badge, 0x80 / 255.0) : v;
  };
  const struct {
    float x, y;
    bool inBadge;
  } points[] = {{0, 0, false}, {-300, -600, false}, {0, 300, true}};
  for (const auto& p : points) {
    const Px got = canvas.AtCanvas(p.x, p.y);
    const Px want{static_cast<int>(std::lround(layered(0x3c, 0x14, 255, p.inBadge))),
                  static_cast<int>(std::lround(layered(0x6e, 0x11, 0, p.inBadge))),
                  static_cast<int>(std::lround(layered(0x91, 0x0e, 0, p.inBadge)))};
    EXPECT_LE(std::abs(got.r - want.r) + std::abs(got.g - want.g) + std::abs(got.b - want.b), 3) << "at " << p.x << "," << p.y << ": " << got << ", want " << want;
  }
}

struct FitCase {
  int outW, outH, winW, winH;
  float wx, wy;        // window point
  bool inCanvas;
  float sx, sy;        // reference screen point, when in the canvas
};

TEST(SdlView, WindowPointsMapToTheReferenceScreenAndBarsTakeNoTaps) {
  const FitCase cases[] = {
      {720, 1280, 720, 1280, 10, 20, true, 10, 20},
      {360, 640, 360, 640, 180, 320, true, 360, 640},
      {1000, 1280, 1000, 1280, 100, 640, false, 0, 0},   // left bar (140 wide)
      {1000, 1280, 1000, 1280, 900, 640, false, 0, 0},   // right bar
      {1000, 1280, 1000, 1280, 141, 640, true, 1, 640},
      {720, 1600, 720, 1600, 360, 100, false, 0, 0},     // top bar (160 high)
      {720, 1600, 720, 1600, 360, 170, true, 360, 10},
      {1440, 2560, 720, 1280, 360, 640, true, 360, 640},  // HiDPI: two pixels a point
      {1440, 2560, 720, 1280, 700, 10, true, 700, 10},
  };
  for (const FitCase& c : cases) {
    sdl::View v = sdl::View::Fit(c.outW, c.outH, c.winW, c.winH);
    auto at = v.TapToScreen(c.wx, c.wy);
    SCOPED_TRACE(std::to_string(c.outW) + "x" + std::to_string(c.outH) + " at " + std::to_string(c.wx) + "," + std::to_string(c.wy));
    ASSERT_EQ(at.has_value(), c.inCanvas);
    if (at) {
      EXPECT_NEAR(at->x, c.sx, 1e-3);
      EXPECT_NEAR(at->y, c.sy, 1e-3);
    }
  }
}

}  // namespace

TEST(SdlRender, ATurnedScaledControlIsDrawnExactlyWhereItTakesTaps) {
  testing_support::TestGame game;
  game.Load(R"(
scene: T
root:
  children:
    - name: turn
      pos: [40, -30]
      children:
        - { name: knob, pos: [60, 10], size: [80, 30], pivot: [0, 0.5], tap: [], draw: { shape: rect, fill: "#ffffff" } }
)");
  auto& turn = game.Node("/turn");
  turn.rotation = 30;
  turn.scaleX = 1.5f;
  turn.scaleY = 2;
  Canvas canvas(720, 1280);
  canvas.Draw(game.engine->scene());
  const engine::Scene& s = *game.engine->scene();
  const engine::Node* knob = &game.Node("/turn/knob");
  // Every pixel centre around the knob: lit exactly where a tap hits it,
  // give or take the edge pixels the rasteriser may round either way.
  int lit = 0, mismatched = 0;
  for (int y = 1280 / 2 - 300; y < 1280 / 2 + 100; ++y) {
    for (int x = 720 / 2 - 100; x < 720 / 2 + 300; ++x) {
      engine::Vec2 c = engine::ScreenToCanvas({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
      bool drawn = canvas.At(x, y).r > 128;
      bool hit = s.HitTest(c) == knob;
      lit += drawn;
      if (drawn != hit) {
        // Only on the outline: a pixel off either way agrees.
        bool near = false;
        for (float dx : {-1.f, 0.f, 1.f})
          for (float dy : {-1.f, 0.f, 1.f})
            near = near || ((s.HitTest({c.x + dx, c.y + dy}) == knob) == drawn);
        if (!near) ++mismatched;
      }
    }
  }
  EXPECT_GT(lit, 80 * 1.5 * 30 * 2 * 0.9);
  EXPECT_EQ(mismatched, 0);
}
