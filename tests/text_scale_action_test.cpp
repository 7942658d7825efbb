// The text size a player steps through: the `text_scale: next` action, the
// "{text_scale}" mark that names it, and the shipped menu's row. Headless,
// the engine's value is all there is: nothing is stored.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/DrawList.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::TestGame;

const char* kScene = R"(
scene: T
root:
  children:
    - name: size
      size: [400, 120]
      tap: [{ text_scale: next }]
      draw: { shape: rect, fill: "#e4dccd" }
      children:
        - { name: label, size: [380, 100], draw: { shape: text, text: "Text size: {text_scale}", font: 30 } }
    - { name: both, pos: [0, 300], size: [600, 60], draw: { shape: text, text: "{text_scale}/{saved}/{text_scale}", font: 20 } }
)";

engine::Settings WithScale(const char* scale) {
  engine::Settings s;
  s.Set("preload", "false");
  if (scale) {
    EXPECT_EQ(s.Override(std::string("text_scale=") + scale), "");
  }
  return s;
}

TEST(TextScaleAction, EachTapStepsToTheNextSizeAndTheLastWrapsToTheFirst) {
  struct Step {
    float scale;
    const char* says;
  };
  struct Case {
    const char* setting;  // null: not set
    std::vector<Step> steps;  // the first before any tap, then one per tap
  };
  const Case cases[] = {
      {nullptr, {{1, "normal"}, {1.25f, "large"}, {1.5f, "largest"}, {1, "normal"}, {1.25f, "large"}}},
      {"1.25", {{1.25f, "large"}, {1.5f, "largest"}, {1, "normal"}}},
      {"1.5", {{1.5f, "largest"}, {1, "normal"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "unset");
    TestGame game("", WithScale(c.setting));
    game.Load(kScene);
    engine::DrawList list;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      if (i > 0) game.Tap("/size");
      SCOPED_TRACE("after " + std::to_string(i) + " taps");
      EXPECT_EQ(game.engine->textScale(), c.steps[i].scale);
      EXPECT_EQ(game.Node("/size/label").extra->text, std::string("Text size: ") + c.steps[i].says);
      // What a front end draws from the engine's value.
      list.SetTextScale(game.engine->textScale());
      list.Update(game.engine->scene());
      EXPECT_EQ(list.Text(*list.Find(game.Node("/size/label"))).size, 30 * c.steps[i].scale);
    }
    EXPECT_FALSE(game.prefs.HasPending()) << "the text size is not the game's progress";
  }
}

TEST(TextScaleAction, TheMarkIsFilledWhereverItStandsBesideTheSaveState) {
  TestGame game;
  game.Load(kScene);
  EXPECT_EQ(game.Node("/both").extra->text, "normal/Your progress is saved./normal");
  game.Tap("/size");
  EXPECT_EQ(game.Node("/both").extra->text, "large/Your progress is saved./large");
  // A new scene starts from the engine's value, not the setting.
  game.Load(kScene);
  EXPECT_EQ(game.Node("/size/label").extra->text, "Text size: large");
}

TEST(TextScaleAction, AnythingButNextIsALoadErrorWithItsLine) {
  for (const char* value : {"bigger", "[next]", "1.5"}) {
    SCOPED_TRACE(value);
    TestGame game;
    const auto errors = game.TryLoad(std::string(R"(
scene: T
root:
  children:
    - name: size
      size: [400, 120]
      tap: [{ text_scale: )") + value + " }]\n");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "test.yaml:7: error: text_scale: takes next (the next text size)");
  }
}

// The menu's row names the size and steps it; the rows stay apart at every size.
TEST(TextScaleAction, TheMenuRowStepsTheSizeAndSaysWhich) {
  testing_support::ResetRegistry();
  TestGame game;
  game.LoadShipped("Maine01");
  game.Frames(30);
  game.Tap("/menu/icon");
  game.Frames(20);
  const std::string row = "/menu/panel/card/text_size";
  EXPECT_EQ(game.Node(row + "/label").extra->text, "Text size: normal");
  for (const char* says : {"large", "largest", "normal"}) {
    game.Tap(row);
    EXPECT_EQ(game.Node(row + "/label").extra->text, std::string("Text size: ") + says);
  }
  EXPECT_TRUE(game.Active("/menu/panel")) << "the menu stays open";
}

}  // namespace
