// The fingerprint of what is drawn, on which the tap-feedback check rests:
// it must change with every change a player could see, and stay put while
// only a looping animation moves.

#include <gtest/gtest.h>

#include "tests/support/Screen.h"
#include "tests/support/TestSupport.h"

namespace {

// Loads one small scene into a test game, takes a fingerprint of what it draws before and after a
// change, and compares the two numbers. The scene holds a looping alpha fade, an inactive object
// with a control that shows it, plain drawn objects to alter, and one object with no drawing. Each
// baseline is taken after a first frame, and at least one more frame runs before the next
// fingerprint.
const char* kScene = R"(
scene: T
root:
  children:
    - { name: wall, size: [720, 1040], draw: { shape: rect, fill: "#ddccbb" } }
    - { name: word, pos: [0, 100], size: [300, 60], draw: { shape: text, text: "Locked", font: 32 } }
    - { name: hidden, active: false, size: [100, 100], draw: { shape: rect, fill: "#ff0000" } }
    - name: pulse
      pos: [200, -200]
      size: [80, 80]
      draw: { shape: ellipse, fill: "#ffffff" }
      anim: { length: 0.5, loop: true, tracks: [ { prop: alpha, keys: [[0, 1], [0.25, 0.2], [0.5, 1]] } ] }
    - { name: empty, pos: [-200, 0] }
    - name: show
      pos: [0, -400]
      size: [200, 100]
      tap: [{ show: /hidden }]
)";

std::uint64_t Print(testing_support::TestGame& g) { return testing_support::ScreenFingerprint(*g.engine->scene()); }

TEST(ScreenFingerprint, StaysPutWhileOnlyALoopingAnimationMoves) {
  testing_support::TestGame g;
  g.Load(kScene);
  g.Frames(1);
  const std::uint64_t before = Print(g);
  for (int i = 0; i < 20; ++i) {
    g.Frames(1);
    EXPECT_EQ(Print(g), before) << "frame " << i;
  }
}

// Each row changes one thing a player sees.
TEST(ScreenFingerprint, ChangesWithEverythingDrawn) {
  struct Case {
    const char* what;
    void (*change)(testing_support::TestGame&);
  };
  const Case cases[] = {
      {"a text", [](testing_support::TestGame& g) { g.Node("/word").extra.Edit().text = "Open"; }},
      {"a colour", [](testing_support::TestGame& g) { g.Node("/wall").drawable.fill.r = 0; }},
      {"a move", [](testing_support::TestGame& g) {
         g.Node("/word").position.x += 5;
         // World placement is kept between walks, so a write to position or alpha needs Changed()
         // to have it worked out again.
         g.engine->scene()->Changed();
       }},
      {"an alpha", [](testing_support::TestGame& g) {
         g.Node("/wall").alpha = 0.5f;
         g.engine->scene()->Changed();
       }},
      {"an object shown", [](testing_support::TestGame& g) { g.Tap("/show"); }},
  };
  // A new game for each row keeps one change from hiding another. The pulse fades on during the
  // second frame, but the test above shows that this alone leaves the number as it was.
  for (const Case& c : cases) {
    testing_support::TestGame g;
    g.Load(kScene);
    g.Frames(1);
    const std::uint64_t before = Print(g);
    c.change(g);
    g.Frames(1);
    EXPECT_NE(Print(g), before) << c.what;
  }
}

TEST(ScreenFingerprint, AnObjectThatDrawsNothingIsNoChange) {
  testing_support::TestGame g;
  g.Load(kScene);
  g.Frames(1);
  const std::uint64_t before = Print(g);
  // The object goes from x -200 to -150 and is placed again, but it has no draw entry, so its
  // place must not count.
  g.Node("/empty").position.x += 50;
  g.engine->scene()->Changed();
  g.Frames(1);
  EXPECT_EQ(Print(g), before);
}

}  // namespace
