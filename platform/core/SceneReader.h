#pragma once
// Reads a scene's trees into its description: the objects and what they
// name, with includes expanded and every value checked. Makes no
// controller, so it may run on any thread.

#include "platform/core/Internal.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/Numbers.h"
#include "platform/core/ParsedFiles.h"
#include "platform/core/SceneDescription.h"
#include "platform/core/Tree.h"
#include "platform/core/Words.h"

namespace engine {

// Lengths and positions beyond this are mistakes: the canvas is 720 x 1280.
inline constexpr float kFar = 100000;

class SceneReader {
 public:
  SceneReader() : d_(std::make_unique<SceneDescription>()) {}
  void Read(const std::shared_ptr<const Value>& tree, const std::string& file, bool spread,
            const std::atomic<bool>* cancel);
  std::unique_ptr<SceneDescription> Take();

  void Error(const Where& w, const std::string& what) {
    d_->errors.push_back(std::string(w.file) + ":" + std::to_string(w.line) + ": error: " + what);
  }

 private:
  struct Params;
  // Up to three numbers, without an allocation: a scene has thousands.
  struct Floats {
    float v[3] = {0, 0, 0};
    std::size_t n = 0;
    float operator[](std::size_t i) const { return v[i]; }
    std::size_t size() const { return n; }
  };

  static int Line(const Value& n) { return n.line; }
  void Number();
  const std::string& Canonical(const std::string& f);
  const ParsedFiles::Entry& Parsed(const std::string& path);
  bool Cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }

  // Calls fn(key, keyValue, value) for each entry of a mapping whose key is a
  // plain name; any other key is an error.
  template <class Fn>
  void ForKeys(const Value& map, const std::string& file, Fn&& fn) {
    for (std::size_t i = 0; i < map.keys.size(); ++i) {
      if (!map.keys[i].IsScalar()) {
        Error({file, Line(map.keys[i])}, "a key must be a plain name, not a list or mapping");
        continue;
      }
      fn(map.keys[i].text, map.keys[i], map.items[i]);
    }
  }

  // Scalars are converted by hand, without streams: a large scene has many.
  template <class T>
  std::optional<T> Scalar(const Value& n, const std::string& file, const char* what) {
    if (n.IsScalar()) {
      std::string_view text = n.text;
      if constexpr (std::is_same_v<T, std::string>) {
        return std::string(text);
      } else if constexpr (std::is_same_v<T, bool>) {
        if (auto b = ParseBool(text)) return b;
      } else if constexpr (std::is_floating_point_v<T>) {
        if (auto v = ::Numbers::ParseFloat(text)) return *v;
      } else {
        T v{};
        const char* end = text.data() + text.size();
        auto [p, ec] = std::from_chars(text.data(), end, v);
        if (ec == std::errc() && p == end && !text.empty()) return v;
      }
    }
    Error({file, Line(n)}, std::string("expected ") + what);
    return std::nullopt;
  }
  std::optional<bool> Bool(const Value& n, const std::string& file) { return Scalar<bool>(n, file, kBoolWords); }
  std::optional<float> Number(const Value& n, const std::string& file, const char* what, float lo, float hi);
  std::optional<Floats> Numbers(const Value& n, const std::string& file, std::size_t lo, std::size_t hi,
                                const char* what, float min = -kFar, float max = kFar);
  std::optional<Color> ParseColor(const Value& n, const std::string& file);

  // Expansion: children, parts read side by side, includes and their parameters.
  void ParseChildren(const Value& list, Node& parent, const std::string& file);
  void ParseItem(const Value& item, Node& parent, const std::string& file);
  void Spread(const Value& list, Node& parent, const std::string& file);
  void ReadAsPartOf(const SceneReader& whole);
  void Join(SceneReader& part, Node& holder, Node& parent);
  void AddChild(Node& parent, std::unique_ptr<Node> child);
  static Value Relined(const Value& v, int line, Arena& arena);
  Value Substitute(const Value& in, Params& p, Arena& arena);
  void Include(const Value& item, Node& parent, const std::string& file);
  void ReadIncluded(const Value& doc, Node& parent, const std::string& path);

  // One object and what it holds.
  bool ParseNode(const Value& y, Node& n, const std::string& file, bool isRoot);
  // What the pass over an object's keys leaves for after it, and each key's reader.
  struct NodeKeys;
  struct NodeKey {
    std::string_view name;
    void (*read)(SceneReader& r, const Value& v, Node& n, NodeKeys& keys, const std::string& file);
  };
  static const NodeKey kNodeKeys[];
  bool FinishNode(const Value& y, Node& n, const NodeKeys& keys, const std::string& file, bool isRoot);
  void ParseShownWhile(const Value& v, Node& n, const std::string& file);
  void ParseCover(const Value& v, Node& n, const std::string& file);
  void ParseShownIf(const std::string& text, Node& n, const Where& at);
  void ParseDraw(const Value& d, Node& n, const std::string& file);
  void ParseActions(const Value& list, const Node& owner, int event, const std::string& file);
  void ParseAnim(const Value& y, Node& n, const std::string& file);
  void ParseTrack(const Value& t, Node& n, Animation& a, const std::string& file);
  void ParseEvents(const Value& events, Node& n, Animation& a, const std::string& file);
  void ParseControllers(const Value& list, Node& n, const std::string& file);

  std::unique_ptr<SceneDescription> d_;
  const std::atomic<bool>* cancel_ = nullptr;
  bool spread_ = false;
  std::shared_ptr<const Value> tree_;  // the tree being walked
  std::vector<std::string> stack_;     // files being read, to refuse include cycles
  std::unordered_map<std::string, std::string> canonical_;
  std::unordered_map<std::string, ParsedFiles::Entry> parsed_;
  // Each parent's children by name (the names live in the nodes, which never move).
  std::unordered_map<const Node*, std::unordered_map<std::string_view, const Node*>> names_;
};

}  // namespace engine
