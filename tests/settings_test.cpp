// Settings read one way wherever they are written: the yes-or-no words, the
// window size and the volume mean the same in settings.yaml, on the command
// line and in the desktop.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Settings.h"
#include "platform/core/SettingsCheck.h"

namespace {

// Runs tables of setting texts through the readers and through the settings check, and expects the
// two to agree: a text the reader gives no meaning is one the check complains about. The yes-or-no
// and volume tests go through a Settings object filled by Override, as the command line does. The
// window test calls its parser and its validity test directly. In the tables an empty optional, or
// valid set to false, marks a text that must be refused.
TEST(Settings, EveryYesOrNoSettingTakesTheSameWords) {
  const std::vector<std::pair<std::string, std::optional<bool>>> words = {
      {"true", true},   {"yes", true},    {"on", true},     {"1", true},        {"false", false},
      {"no", false},    {"off", false},   {"0", false},     {"maybe", {}},      {"y", {}},
      {"2", {}},        {"", {}},         {"yes ", {}},     {"off-ish", {}},
  };
  for (const char* key : {"ads", "content_pack", "muted", "preload"}) {
    for (const auto& [word, meaning] : words) {
      SCOPED_TRACE(std::string(key) + "=" + word);
      engine::Settings s;
      ASSERT_EQ(s.Override(std::string(key) + "=" + word), "");
      // An unknown word reads as the fallback, whichever it is.
      EXPECT_EQ(s.GetBool(key, false), meaning.value_or(false));
      // Two opposite fallbacks tell a known word from an unknown one: "no" reads false both times,
      // while "maybe" reads false and then true.
      EXPECT_EQ(s.GetBool(key, true), meaning.value_or(true));
      EXPECT_EQ(engine::CheckSettings(s).empty(), meaning.has_value());
    }
  }
  engine::Settings s;
  s.Override("muted=maybe");
  EXPECT_EQ(engine::CheckSettings(s),
            std::vector<std::string>{"the command line: error: muted is true, false, yes, no, on, off, 1 or 0, got 'maybe'"});
}

TEST(Settings, AVolumeIsPercentOrAFractionWithAPoint) {
  // The point matters only up to 1: "1" is one percent, 0.01, but "1.0" is full volume, while
  // "50.5" is above 1 and so a percentage, 0.505.
  const std::vector<std::pair<std::string, std::optional<float>>> cases = {
      {"80", 0.8f},   {"0", 0.0f},    {"100", 1.0f},   {"1", 0.01f},  {"50.5", 0.505f}, {"0.5", 0.5f},
      {"1.0", 1.0f},  {"100.0", 1.0f}, {"101", {}},    {"-1", {}},    {"abc", {}},      {"", {}},
      {"80%", {}},    {" 80", {}},    {"nan", {}},     {"inf", {}},   {"1e3", {}},
  };
  for (const auto& [text, volume] : cases) {
    SCOPED_TRACE("volume=" + text);
    std::optional<float> got = engine::ParseVolume(text);
    ASSERT_EQ(got.has_value(), volume.has_value());
    if (got) {
      EXPECT_FLOAT_EQ(*got, *volume);
    }
    engine::Settings s;
    s.Override("volume=" + text);
    EXPECT_EQ(engine::CheckSettings(s).empty(), volume.has_value());
  }
}

TEST(Settings, AWindowIsPixelsOrAPartOfTheScreensHeight) {
  struct Case {
    const char* text;
    bool valid;
    int width, height;
    float part;
  };
  // A valid row fills either the pixels or the part and leaves the other at 0. The percent rows
  // pin the range: 10% and 100% pass, 5% and 101% do not.
  const Case cases[] = {
      {"450x800", true, 450, 800, 0},  {"1x1", true, 1, 1, 0},      {"50%", true, 0, 0, 0.5f},
      {"10%", true, 0, 0, 0.1f},       {"100%", true, 0, 0, 1.0f},  {"12.5%", true, 0, 0, 0.125f},
      {"5%", false, 0, 0, 0},          {"101%", false, 0, 0, 0},    {"0x800", false, 0, 0, 0},
      {"450X800", false, 0, 0, 0},     {"-450x800", false, 0, 0, 0}, {"450x800px", false, 0, 0, 0},
      {"1000001x5", false, 0, 0, 0},   {"%", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto size = engine::ParseWindowSize(c.text);
    ASSERT_EQ(size.has_value(), c.valid);
    EXPECT_EQ(engine::ValidWindowSize(c.text), c.valid);
    if (!size) continue;
    EXPECT_EQ(size->width, c.width);
    EXPECT_EQ(size->height, c.height);
    EXPECT_FLOAT_EQ(size->screenPart, c.part);
  }
}

}  // namespace
