#pragma once
// Which settings there are and what each accepts. A setting that is not
// known, or a value it does not take, is an error naming it, where it was
// set and what it accepts: a typo never goes unnoticed.

#include "platform/core/Internal.h"

#include <string>
#include <vector>

#include "platform/core/Settings.h"

namespace engine {

// Empty when every setting is known and valid; otherwise one line per
// error, "WHERE: error: ...".
std::vector<std::string> CheckSettings(const Settings& settings);

// The names of every known setting, sorted.
std::vector<std::string> KnownSettings();

// Whether `text` is a window size: "WxH" with positive whole numbers, or
// "NN%" of the screen's height.
bool ValidWindowSize(const std::string& text);

}  // namespace engine
