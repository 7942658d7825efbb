#pragma once
// What the game calls settings: identifiers, web addresses, the platform to
// report, sound volume. Read from content/settings.yaml; any of them can be
// overridden from the command line.

#include "platform/core/Internal.h"

#include <map>
#include <string>

namespace engine {

class Settings {
 public:
  // Throws std::runtime_error naming the file and line on a bad file.
  static Settings Load(const std::string& path);

  std::string Get(const std::string& key, const std::string& fallback = "") const;
  int GetInt(const std::string& key, int fallback) const;
  // A yes-or-no word (ParseBool); `fallback` when absent or another word.
  bool GetBool(const std::string& key, bool fallback) const;
  void Set(const std::string& key, std::string value) { values_[key] = std::move(value); }
  // Where a setting came from, for messages: "FILE:LINE", "the command line" or "".
  std::string Origin(const std::string& key) const;
  // "key=value" from the command line; returns an error message, empty on success.
  std::string Override(const std::string& assignment);

  const std::map<std::string, std::string>& values() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
  std::map<std::string, std::string> origins_;
};

}  // namespace engine
