#pragma once
// A parsed content file: an immutable tree of scalars, lists and mappings,
// each with the line it starts on. Parsed once, shared read-only between
// threads; nothing in it changes after parsing.

#include "platform/core/Internal.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Value {
  enum class Kind { Null, Scalar, List, Map };
  Kind kind = Kind::Null;
  int line = 0;
  // The file the value was written in (interned: lives as long as the
  // process); null for parsed text. A parameter's value keeps its own file.
  const std::string* file = nullptr;
  // Whether this value or any below it holds "${": an include's
  // substitution copies the rest as it stands.
  bool placeholders = false;
  std::string text;           // Scalar
  std::vector<Value> items;   // List: the elements; Map: the values
  std::vector<Value> keys;    // Map: the keys, one for each value, in file order

  bool IsNull() const { return kind == Kind::Null; }
  bool IsScalar() const { return kind == Kind::Scalar; }
  bool IsList() const { return kind == Kind::List; }
  bool IsMap() const { return kind == Kind::Map; }
  std::size_t size() const { return items.size(); }
  // The value of a key of a mapping whose keys are scalars; null when absent.
  const Value* Find(std::string_view key) const;
};

struct ParsedTree {
  std::shared_ptr<const Value> root;  // null on error
  std::string error;                  // the parser's message, or "cannot read"
  int errorLine = 0;
  // Noted while parsing, so a load need not walk the tree for them: whether
  // any scalar holds "${", and the files named by `include:` entries whose
  // name is no parameter, as written.
  bool placeholders = false;
  std::shared_ptr<const std::vector<std::string>> includes;
};

// Limits that keep a malformed or hostile file from exhausting the stack or
// the memory: the nesting of lists and mappings, the values in one file, and
// the values that aliases may add by copying.
inline constexpr std::size_t kMaxDepth = 200;
inline constexpr std::size_t kMaxValues = 2'000'000;
inline constexpr std::size_t kMaxAliasValues = 100'000;

// YAML (libyaml) into a tree; `cancel`, when set, stops the parse early with
// the error "cancelled".
ParsedTree ParseYamlText(const std::string& text, const std::atomic<bool>* cancel = nullptr);
// `path` is recorded in every value as its file.
ParsedTree ParseYamlFile(const std::string& path, const std::atomic<bool>* cancel = nullptr);

}  // namespace engine
