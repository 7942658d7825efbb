// The text scale: a setting of three values, every text's size multiplied by
// it in the draw list, and a text that would overflow its box drawn at the
// largest size that fits, never below its own.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/core/DrawList.h"
#include "platform/core/SettingsCheck.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(TextScale, OnlyTheThreeScalesAreASetting) {
  struct Case {
    const char* value;
    bool valid;
  };
  for (const Case& c : {Case{"1", true}, Case{"1.25", true}, Case{"1.5", true}, Case{"2", false}, Case{"1.3", false},
                        Case{"large", false}, Case{"", false}}) {
    engine::Settings s;
    ASSERT_EQ(s.Override(std::string("text_scale=") + c.value), "");
    const std::vector<std::string> errors = engine::CheckSettings(s);
    if (c.valid) {
      EXPECT_EQ(errors, std::vector<std::string>{}) << c.value;
    } else {
      ASSERT_EQ(errors.size(), 1u) << c.value;
      EXPECT_EQ(errors[0], std::string("the command line: error: text_scale is 1, 1.25 or 1.5 (how much larger every text "
                                       "is drawn), got '") + c.value + "'");
    }
  }
}

TEST(TextScale, TheDrawListMultipliesEveryTextsSize) {
  testing_support::TestGame game;
  game.Load(R"(
scene: T
root:
  children:
    - { name: a, size: [300, 60], draw: { shape: text, text: "Hello", font: 30 } }
    - { name: b, size: [300, 60], draw: { shape: text, text: "World", font: 20 } }
)");
  engine::DrawList list;
  for (float scale : engine::kTextScales) {
    list.SetTextScale(scale);
    EXPECT_TRUE(list.Update(game.engine->scene())) << "a new scale builds the list again";
    std::vector<std::pair<float, float>> sizes;
    for (const engine::TextRun& run : list.texts()) sizes.emplace_back(run.size, run.ownSize);
    EXPECT_EQ(sizes, (std::vector<std::pair<float, float>>{{30 * scale, 30}, {20 * scale, 20}})) << scale;
  }
}

// A measure where a text is 10 units wide per unit of size and as high as its size.
std::pair<float, float> Wide(float size) { return {size * 10, size}; }

TEST(TextScale, ATextTooBigForItsBoxShrinksNoFurtherThanItsOwnSize) {
  struct Case {
    float size, own, boxW;
    float drawn;
  };
  for (const Case& c : {Case{45, 30, 500, 45},     // room to spare: all of it
                        Case{45, 30, 400, 40},     // the largest whole step that fits (400 + 1 of slack)
                        Case{45, 30, 250, 30},     // not even its own fits: its own
                        Case{37.5f, 30, 355, 35.5f}}) {
    engine::TextRun run;
    run.size = c.size;
    run.ownSize = c.own;
    int measures = 0;
    auto counted = [&](float size) {
      ++measures;
      return Wide(size);
    };
    EXPECT_EQ(engine::FittedTextSize(run, c.boxW, 100, counted), c.drawn) << c.size << " in " << c.boxW;
    // The whole size, the smallest step, then halves of 14 steps at most.
    EXPECT_LE(measures, 6) << c.size << " in " << c.boxW;
  }
}

}  // namespace
