#pragma once
// A parsed content file: an immutable tree of scalars, lists and mappings,
// each with the line it starts on. Parsed once, shared read-only between
// threads; nothing in it changes after parsing.
//
// A tree lives in one arena: values are plain records pointing into it, so
// a file of tens of thousands of values costs a handful of allocations, and
// a copy of a value shares everything below it.

#include "platform/core/Internal.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

// Values laid out every `stride` slots: a list's elements, or a mapping's
// keys or values (stored interleaved, key first).
template <class T>
class Strided {
 public:
  class Iterator {
   public:
    using difference_type = std::ptrdiff_t;
    using value_type = T;
    Iterator(const T* at, std::uint32_t stride) : at_(at), stride_(stride) {}
    const T& operator*() const { return *at_; }
    const T* operator->() const { return at_; }
    Iterator& operator++() {
      at_ += stride_;
      return *this;
    }
    bool operator==(const Iterator& o) const { return at_ == o.at_; }
    bool operator!=(const Iterator& o) const { return at_ != o.at_; }

   private:
    const T* at_;
    std::uint32_t stride_;
  };

  Strided() = default;
  Strided(const T* first, std::uint32_t count, std::uint32_t stride) : first_(first), count_(count), stride_(stride) {}
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const T& operator[](std::size_t i) const { return first_[i * stride_]; }
  const T& front() const { return first_[0]; }
  const T& back() const { return first_[(count_ - 1) * stride_]; }
  Iterator begin() const { return {first_, stride_}; }
  Iterator end() const { return {first_ + static_cast<std::size_t>(count_) * stride_, stride_}; }

 private:
  const T* first_ = nullptr;
  std::uint32_t count_ = 0, stride_ = 1;
};

struct Value;
using Values = Strided<Value>;

struct Value {
  enum class Kind : std::uint8_t { Null, Scalar, List, Map };
  Kind kind = Kind::Null;
  // Whether this value or any below it holds "${": an include's
  // substitution copies the rest as it stands.
  bool placeholders = false;
  int line = 0;
  // The file the value was written in (interned: lives as long as the
  // process); null for parsed text. A parameter's value keeps its own file.
  const std::string* file = nullptr;
  std::string_view text;  // Scalar
  Values items;           // List: the elements; Map: the values
  Values keys;            // Map: the keys, one for each value, in file order

  bool IsNull() const { return kind == Kind::Null; }
  bool IsScalar() const { return kind == Kind::Scalar; }
  bool IsList() const { return kind == Kind::List; }
  bool IsMap() const { return kind == Kind::Map; }
  std::size_t size() const { return items.size(); }
  // The value of a key of a mapping whose keys are scalars; null when absent.
  const Value* Find(std::string_view key) const;
};
static_assert(std::is_trivially_copyable_v<Value> && std::is_trivially_destructible_v<Value>);

// Where the values and texts of one tree live. Append-only: nothing placed
// in it moves. It may keep other trees alive that its values point into.
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // Room for `n` values, copied from `from` when given.
  Value* Place(std::size_t n, const Value* from = nullptr);
  std::string_view Text(std::string_view text);
  // A copy of the list or mapping `v` whose elements (keys too) are `each(element)`.
  template <class F>
  Value Remap(const Value& v, F&& each);
  void Keep(std::shared_ptr<const void> other) { kept_.push_back(std::move(other)); }
  // Sizes the first blocks for a file of this many bytes.
  void Expect(std::size_t bytes);

  Value root;

 private:
  std::vector<std::unique_ptr<std::byte[]>> values_;  // raw storage for values
  std::size_t valuesFree_ = 0;
  Value* valuesNext_ = nullptr;
  std::vector<std::unique_ptr<char[]>> texts_;
  std::size_t textFree_ = 0;
  char* textNext_ = nullptr;
  std::size_t valueBlock_ = 1024, textBlock_ = 16384;
  std::vector<std::shared_ptr<const void>> kept_;
};

template <class F>
Value Arena::Remap(const Value& v, F&& each) {
  Value out = v;
  const std::size_t n = v.items.size();
  if (v.IsList()) {
    Value* at = Place(n);
    for (std::size_t i = 0; i < n; ++i) at[i] = each(v.items[i]);
    out.items = Values(at, static_cast<std::uint32_t>(n), 1);
  } else if (v.IsMap()) {
    Value* at = Place(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
      at[2 * i] = each(v.keys[i]);
      at[2 * i + 1] = each(v.items[i]);
    }
    out.keys = Values(at, static_cast<std::uint32_t>(n), 2);
    out.items = Values(at ? at + 1 : nullptr, static_cast<std::uint32_t>(n), 2);
  }
  return out;
}

// The root of an arena's tree, keeping the arena alive.
inline std::shared_ptr<const Value> RootOf(const std::shared_ptr<Arena>& arena) {
  return std::shared_ptr<const Value>(arena, &arena->root);
}

// A file's text by its hash and length, as the content pack knows files.
struct FileHash {
  std::uint64_t hash = 0, size = 0;
  friend bool operator==(const FileHash&, const FileHash&) = default;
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
  // The text it was read from, when read from a file.
  std::optional<FileHash> source;
};

// Limits that keep a malformed or hostile file from exhausting the stack or
// the memory: the nesting of lists and mappings, the values in one file, and
// the values that aliases may add by copying.
inline constexpr std::size_t kMaxDepth = 200;
inline constexpr std::size_t kMaxValues = 2'000'000;
inline constexpr std::size_t kMaxAliasValues = 100'000;

// The one copy of a file's path, kept for the life of the process: objects
// and values name their file by it.
const std::string& InternPath(const std::string& path);

// YAML (libyaml) into a tree; `cancel`, when set, stops the parse early with
// the error "cancelled". `file`, when given, is recorded in every value.
ParsedTree ParseYamlText(std::string_view text, const std::atomic<bool>* cancel = nullptr,
                         const std::string* file = nullptr);
// A file read through the content source; `path` is recorded in every value as its file.
ParsedTree ParseYamlFile(const std::string& path, const std::atomic<bool>* cancel = nullptr);

}  // namespace engine
