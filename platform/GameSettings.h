#pragma once
// The game's text settings (content/settings.yaml, or the command line):
// identifiers and web addresses the controllers hand on.

#include <string>

namespace GameSettings {
// The setting's text; empty when it is not set.
std::string Get(const std::string& key);
}  // namespace GameSettings
