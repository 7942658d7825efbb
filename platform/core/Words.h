#pragma once
// Words the game reads the same way wherever they appear: in scene files, in
// settings files and on the command line.

#include <optional>
#include <string_view>

namespace engine {

// What a yes-or-no value may be written as, for error messages.
inline constexpr const char* kBoolWords = "true, false, yes, no, on, off, 1 or 0";

// A yes-or-no value, or nullopt for any other word.
inline std::optional<bool> ParseBool(std::string_view word) {
  for (std::string_view yes : {"true", "yes", "on", "1"})
    if (word == yes) return true;
  for (std::string_view no : {"false", "no", "off", "0"})
    if (word == no) return false;
  return std::nullopt;
}

}  // namespace engine
