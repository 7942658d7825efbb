// The window draws and presents a frame only when its picture changed: the
// renderer says whether the scene would paint other than it last did.

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/sdl/Renderer.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kW = 360, kH = 640;

// A blue card, and a red one under an opaque cover that hides it whole.
constexpr const char* kScene = R"(
scene: T
root:
  children:
    - { name: card, size: [200, 200], draw: { shape: rect, fill: "#3366cc" } }
    - { name: hidden, pos: [0, 400], size: [100, 100], draw: { shape: rect, fill: "#cc3333" } }
    - { name: cover, pos: [0, 400], size: [300, 300], draw: { shape: rect, fill: "#222222" } }
    - { name: label, pos: [0, -400], size: [400, 100], draw: { shape: text, text: "Frames", font: 40, color: "#ffffff" } }
)";

class FrameSkip : public ::testing::Test {
 protected:
  void SetUp() override {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (TTF_WasInit() == 0) TTF_Init();
    fonts_.Find(nullptr);
    drawer_ = std::make_unique<sdl::Renderer>(renderer_, fonts_, ESCAPE_CONTENT_DIR);
    game_.Load(kScene);
  }
  void TearDown() override {
    drawer_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
  }
  sdl::View view() const { return sdl::View::Fit(kW, kH, kW, kH); }
  bool Stale() { return drawer_->Stale(game_.engine->scene(), nullptr, view()); }
  void Draw() { drawer_->Draw(game_.engine->scene(), view()); }
  void Move(const std::string& path, float dx) {
    game_.Node(path).position.x += dx;
    game_.engine->scene()->Changed();
  }

  testing_support::TestGame game_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  sdl::Fonts fonts_;
  std::unique_ptr<sdl::Renderer> drawer_;
};

TEST_F(FrameSkip, StaleUntilDrawnThenOnlyWhenThePicturePaintsOtherwise) {
  EXPECT_TRUE(Stale());  // nothing drawn yet
  Draw();
  EXPECT_FALSE(Stale());
  // The placement is worked out again, but every object stays where it was.
  game_.engine->scene()->Changed();
  EXPECT_FALSE(Stale());

  struct Case {
    const char* path;
    float dx;
    bool stale;
  };
  const Case cases[] = {
      {"/card", 10, true},     // a shown object moves
      {"/hidden", 10, false},  // one the cover hides moves under it
      {"/label", -20, true},   // a text moves
      {"/cover", 200, true},   // the cover moves and uncovers what it hid
  };
  for (const Case& c : cases) {
    Move(c.path, c.dx);
    EXPECT_EQ(Stale(), c.stale) << c.path;
    Draw();
    EXPECT_FALSE(Stale()) << c.path << ": drawn";
  }
}

TEST_F(FrameSkip, AnotherOutputIsStale) {
  Draw();
  sdl::View wider = sdl::View::Fit(kW * 2, kH, kW * 2, kH);
  EXPECT_TRUE(drawer_->Stale(game_.engine->scene(), nullptr, wider));
}

}  // namespace
