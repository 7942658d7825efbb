/*
 * Turns a flat YAML mapping into two string maps under the same names, one holding the text of
 * each setting and one where it was written. Load fills both and Override replaces entries in
 * both, so the latest writer wins. Values stay text until a getter converts them, and whether a
 * name or value makes sense is not judged here.
 */
#include "platform/core/Settings.h"

#include <charconv>
#include <stdexcept>

#include "platform/core/Tree.h"
#include "platform/core/Words.h"

namespace engine {

Settings Settings::Load(const std::string& path) {
  Settings s;
  ParsedTree t = ParseYamlFile(path);
  if (t.error == "cannot read") throw std::runtime_error(path + ": error: cannot read the settings file");
  if (!t.root) throw std::runtime_error(path + ":" + std::to_string(t.errorLine) + ": error: " + t.error);
  const Value& root = *t.root;
  // An empty file parses to a null root: it gives no settings, not an error.
  if (root.IsNull()) return s;
  if (!root.IsMap()) throw std::runtime_error(path + ":1: error: settings must be a mapping of names to values");
  for (std::size_t i = 0; i < root.keys.size(); ++i) {
    const Value& k = root.keys[i];
    const Value& v = root.items[i];
    std::string where = path + ":" + std::to_string(k.line);
    if (!k.IsScalar()) throw std::runtime_error(where + ": error: a setting's name must be a plain name");
    if (!v.IsScalar() && !v.IsNull())
      throw std::runtime_error(path + ":" + std::to_string(v.line) + ": error: setting '" + std::string(k.text) +
                               "' must be a single value");
    // The tree's text lives in its arena, which goes with `t`, so it is copied. A null value is
    // stored as "" and counts as present, so Get returns "" and not the fallback.
    s.values_[std::string(k.text)] = std::string(v.text);
    s.origins_[std::string(k.text)] = path + ":" + std::to_string(v.line);
  }
  return s;
}

std::string Settings::Get(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

int Settings::GetInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  int v = 0;
  const std::string& t = it->second;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The number must reach the end of the text: "12" gives 12, while "12px" gives the fallback, as
  // does a value too large for int.
  return ec == std::errc() && p == t.data() + t.size() ? v : fallback;
}

bool Settings::GetBool(const std::string& key, bool fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : ParseBool(it->second).value_or(fallback);
}

std::string Settings::Override(const std::string& assignment) {
  auto eq = assignment.find('=');
  // Only the first '=' splits: "a=b=c" sets a to "b=c", and "a=" sets it to the empty string.
  if (eq == std::string::npos || eq == 0) return "expected NAME=VALUE, got '" + assignment + "'";
  values_[assignment.substr(0, eq)] = assignment.substr(eq + 1);
  origins_[assignment.substr(0, eq)] = "the command line";
  return "";
}

std::string Settings::Origin(const std::string& key) const {
  auto it = origins_.find(key);
  return it == origins_.end() ? "" : it->second;
}

}  // namespace engine
