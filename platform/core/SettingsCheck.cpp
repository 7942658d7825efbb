/*
 * Checks stored settings against one table that pairs each known name with a test and a phrase for
 * the error message. CheckSettings looks up each setting and collects a line for each fault, so
 * one run reports them all. The parsers for window size, volume and text scale also serve as tests
 * in the table, so a value that passes the check is one they can convert.
 */
#include "platform/core/SettingsCheck.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "platform/Numbers.h"
#include "platform/core/Words.h"

namespace engine {

namespace {

std::optional<double> Number(std::string_view t) { return Numbers::ParseDouble(t); }

// The whole text must be a number between `lo` and `hi`, both included. std::from_chars skips no
// spaces and takes no plus sign, so " 5" and "+5" are refused.
std::optional<int> Whole(std::string_view t, int lo, int hi) {
  int v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || p != t.data() + t.size() || v < lo || v > hi) return std::nullopt;
  return v;
}

bool Flag(const std::string& v) { return ParseBool(v).has_value(); }

struct Rule {
  const char* name;
  const char* accepts;  // for the message: what a valid value is
  // A plain function pointer, so a lambda in the table can capture nothing.
  bool (*valid)(const std::string&);
};

bool AnyText(const std::string&) { return true; }

// Every setting the game reads. "content" is the content folder, set by the command line's --content.
const Rule kRules[] = {
    {"ads", kBoolWords, Flag},
    {"autosave_seconds", "a number of seconds, 0 or more (0: off)",
     [](const std::string& v) { return Number(v) && *Number(v) >= 0; }},
    {"banner_unit_id", "any text", AnyText},
    {"content", "a folder", AnyText},
    {"content_pack", kBoolWords, Flag},
    {"muted", kBoolWords, Flag},
    {"name", "any text", AnyText},
    {"package_id", "any text", AnyText},
    {"platform", "desktop or android", [](const std::string& v) { return v == "desktop" || v == "android"; }},
    {"preload", kBoolWords, Flag},
    {"privacy_page", "a web address", AnyText},
    {"rewarded_game_id", "any text", AnyText},
    {"store_page", "a web address", AnyText},
    {"text_scale", "1, 1.25 or 1.5 (how much larger every text is drawn)",
     [](const std::string& v) { return ParseTextScale(v).has_value(); }},
    {"volume", "a number from 0 to 100 (or a fraction from 0.0 to 1.0)",
     [](const std::string& v) { return ParseVolume(v).has_value(); }},
    {"window", "WxH in pixels (like 450x800) or NN% of the screen's height", ValidWindowSize},
};

// Set records no origin, so a setting stored only that way is reported under the word "settings".
std::string Where(const Settings& s, const std::string& key) {
  std::string origin = s.Origin(key);
  return origin.empty() ? "settings" : origin;
}

}  // namespace

std::optional<WindowSize> ParseWindowSize(std::string_view text) {
  if (!text.empty() && text.back() == '%') {
    auto v = Number(text.substr(0, text.size() - 1));
    if (!v || *v < 10 || *v > 100) return std::nullopt;
    // The zero width and height tell a caller that the size is a part of the screen: "50%" gives
    // {0, 0, 0.5}.
    return WindowSize{0, 0, static_cast<float>(*v / 100)};
  }
  auto x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  // The split is at the first 'x', so "450x800x2" leaves "800x2" as the height, which Whole
  // refuses.
  auto w = Whole(text.substr(0, x), 1, 1000000), h = Whole(text.substr(x + 1), 1, 1000000);
  if (!w || !h) return std::nullopt;
  return WindowSize{*w, *h, 0};
}

bool ValidWindowSize(const std::string& text) { return ParseWindowSize(text).has_value(); }

std::optional<float> ParseVolume(std::string_view text) {
  auto v = Number(text);
  if (!v || *v < 0 || *v > 100) return std::nullopt;
  // "80" is percent; "0.8" is a fraction.
  const bool fraction = text.find('.') != std::string_view::npos && *v <= 1;
  // The point decides near 1: "1" is one percent and gives 0.01, while "1.0" is full volume. Above
  // 1 the point no longer matters: "1.5" is percent and gives 0.015.
  return static_cast<float>(fraction ? *v : *v / 100);
}

std::optional<float> ParseTextScale(std::string_view text) {
  // The spellings are compared as text, not as numbers, so "1.250" is refused although it equals
  // 1.25.
  if (text == "1" || text == "1.0") return 1.0f;
  if (text == "1.25") return 1.25f;
  if (text == "1.5" || text == "1.50") return 1.5f;
  return std::nullopt;
}

std::vector<std::string> KnownSettings() {
  std::vector<std::string> names;
  for (const Rule& r : kRules) names.emplace_back(r.name);
  // Sorting here means a new rule may stand anywhere in the table.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> CheckSettings(const Settings& settings) {
  std::vector<std::string> errors;
  // The settings come from an ordered map, so the errors are sorted by name, not by their place in
  // the file.
  for (const auto& [key, value] : settings.values()) {
    const Rule* rule = nullptr;
    for (const Rule& r : kRules)
      if (key == r.name) rule = &r;
    if (!rule) {
      std::string all;
      for (const std::string& n : KnownSettings()) all += (all.empty() ? "" : ", ") + n;
      errors.push_back(Where(settings, key) + ": error: unknown setting '" + key + "'; the settings are " + all);
    } else if (!rule->valid(value)) {
      errors.push_back(Where(settings, key) + ": error: " + key + " is " + rule->accepts + ", got '" + value + "'");
    }
  }
  return errors;
}

}  // namespace engine
