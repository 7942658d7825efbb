#pragma once
// Which settings there are and what each accepts. A setting that is not
// known, or a value it does not take, is an error naming it, where it was
// set and what it accepts: a typo never goes unnoticed.

#include "platform/core/Internal.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Settings.h"

namespace engine {

// Empty when every setting is known and valid; otherwise one line per
// error, "WHERE: error: ...".
std::vector<std::string> CheckSettings(const Settings& settings);

// The names of every known setting, sorted.
std::vector<std::string> KnownSettings();

// A window size as the settings and the command line write it: "WxH" in
// pixels (whole numbers from 1), or "NN%" of the screen's height (10 to 100).
struct WindowSize {
  int width = 0, height = 0;  // pixels; 0 when a part of the screen is asked
  float screenPart = 0;       // 0.1..1 of the screen's height; 0 for pixels
};
std::optional<WindowSize> ParseWindowSize(std::string_view text);
bool ValidWindowSize(const std::string& text);

// The volume from 0 to 1: "80" is percent, "0.8" (with a point, at most 1)
// a fraction; nullopt for anything else or outside 0..100.
std::optional<float> ParseVolume(std::string_view text);

// How much larger every text is drawn: "1", "1.25" or "1.5"; nullopt for
// anything else.
std::optional<float> ParseTextScale(std::string_view text);

}  // namespace engine
