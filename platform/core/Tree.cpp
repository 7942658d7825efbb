/*
 * Builds a tree from libyaml's stream of events, with all its values and texts in one arena.
 * Parser::Run takes one event at a time: finished values wait on a scratch stack, and closing a
 * collection copies its elements into one arena block, so children are in place before the parent
 * that points at them. A refused event leaves its reason in `problem` and ends the parse through
 * Fail, which drops the tree. The returned root shares ownership of the arena, so its pointers and
 * views hold for as long as the root is kept.
 */
#include "platform/core/Tree.h"

#include <yaml.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

#include "platform/core/Content.h"

namespace engine {

// Searches in file order and skips keys that are lists, mappings or null. On a list or scalar
// `keys` is empty, so the answer is null.
const Value* Value::Find(std::string_view key) const {
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i].IsScalar() && keys[i].text == key) return &items[i];
  return nullptr;
}

// Hands out slots from the current block and opens a new one when `n` do not fit. A request is
// never split, because Strided steps through one continuous run; what was left of the old block
// stays unused. Older blocks do not move, so pointers into them remain good.
Value* Arena::Place(std::size_t n, const Value* from) {
  if (n == 0) return nullptr;
  if (n > valuesFree_) {
    std::size_t size = std::max(n, valueBlock_);
    // Raw storage: the values are copied in whole, so nothing is initialised twice.
    values_.emplace_back(new std::byte[size * sizeof(Value)]);
    valuesNext_ = reinterpret_cast<Value*>(values_.back().get());
    valuesFree_ = size;
    // Block sizes double up to 65536 values. A larger first block asked for through Expect is
    // followed by blocks of that cap, while a single larger request still gets a block of its own
    // size.
    valueBlock_ = std::min<std::size_t>(valueBlock_ * 2, 1 << 16);
  }
  Value* at = valuesNext_;
  // A byte copy is enough because Value is trivially copyable, which the header asserts. Without a
  // source each slot is constructed, since the storage is raw and Remap then assigns to it.
  if (from) std::memcpy(static_cast<void*>(at), from, n * sizeof(Value));
  else
    for (std::size_t i = 0; i < n; ++i) new (at + i) Value();
  valuesNext_ += n;
  valuesFree_ -= n;
  return at;
}

// Copies the text so that the view outlives the caller's buffer. No terminating zero is added, so
// it must be read by its length.
std::string_view Arena::Text(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > textFree_) {
    std::size_t size = std::max(text.size(), textBlock_);
    texts_.emplace_back(new char[size]);
    textNext_ = texts_.back().get();
    textFree_ = size;
    textBlock_ = std::min<std::size_t>(textBlock_ * 2, 1 << 20);
  }
  char* at = textNext_;
  std::memcpy(at, text.data(), text.size());
  textNext_ += text.size();
  textFree_ -= text.size();
  return {at, text.size()};
}

// Only raises the sizes, and only for blocks not yet opened, so it has to be called before
// anything is placed. A file of 100 bytes keeps the defaults of 1024 values and 16384 characters.
void Arena::Expect(std::size_t bytes) {
  // About one value for every three bytes of YAML, and never more text than the file.
  valueBlock_ = std::max<std::size_t>(valueBlock_, bytes / 2);
  textBlock_ = std::max<std::size_t>(textBlock_, bytes + 1);
}

const std::string& InternPath(const std::string& path) {
  // Never destroyed: objects torn down during exit still name their files.
  static auto* mutex = new std::mutex;
  static auto* names = new std::set<std::string, std::less<>>;
  std::lock_guard lock(*mutex);
  // Elements of a std::set stay put when others are inserted, so the reference remains valid. A
  // path already present yields the same string object again.
  return *names->insert(path).first;
}

namespace {

bool IsNullScalar(const yaml_event_t& e) {
  // Only plain scalars can be null: a quoted "null" or "" stays text, while a key with nothing
  // after it has an empty plain scalar and is null.
  if (e.data.scalar.style != YAML_PLAIN_SCALAR_STYLE) return false;
  std::string_view t(reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length);
  return t.empty() || t == "~" || t == "null" || t == "Null" || t == "NULL";
}

// Serves a single parse: Run moves the result out when it ends. Copying is disabled because the
// destructor frees what the libyaml parser owns.
struct Parser {
  yaml_parser_t parser;
  const std::atomic<bool>* cancel;
  const std::string* file = nullptr;
  std::shared_ptr<Arena> arena = std::make_shared<Arena>();
  ParsedTree result;

  explicit Parser(const std::atomic<bool>* c) : cancel(c) { yaml_parser_initialize(&parser); }
  ~Parser() { yaml_parser_delete(&parser); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // Filled as mappings close, so an inner mapping's include comes before that of the one around
  // it.
  std::vector<std::string> includes;

  // `line` counts from 0 as libyaml does, and is stored counting from 1. Dropping the root
  // matters, as callers take a null root to mean failure.
  ParsedTree Fail(std::string what, std::size_t line) {
    result.root.reset();
    result.includes.reset();
    result.error = std::move(what);
    result.errorLine = static_cast<int>(line) + 1;
    return std::move(result);
  }

  // Builds the tree from the parser's events without recursion, so the depth
  // of a file costs heap, not stack; the depth is limited all the same.
  ParsedTree Run() {
    for (std::size_t events = 0;; ++events) {
      // The flag is read at events 0, 256, 512 and so on, to keep its cost low. Relaxed order is
      // enough because no other data is handed over with it.
      if (cancel && (events & 255) == 0 && cancel->load(std::memory_order_relaxed)) return Fail("cancelled", 0);
      yaml_event_t e;
      if (!yaml_parser_parse(&parser, &e)) {
        std::string what = parser.problem ? parser.problem : "bad YAML";
        if (parser.context) what = std::string(parser.context) + ": " + what;
        return Fail(what, parser.problem_mark.line);
      }
      // A libyaml event owns its buffers, so it is released on every way out of this round, the
      // early returns included.
      struct Release {
        yaml_event_t* e;
        ~Release() { yaml_event_delete(e); }
      } release{&e};
      const std::size_t line = e.start_mark.line;
      bool ok = true;
      switch (e.type) {
        case YAML_STREAM_END_EVENT:
          // Without a document the root is a null value, not a null pointer, so an empty file
          // stays distinct from an error.
          arena->root = doc ? *doc : Value{};
          result.root = RootOf(arena);
          result.includes = std::make_shared<const std::vector<std::string>>(std::move(includes));
          return std::move(result);
        case YAML_DOCUMENT_START_EVENT:
          if (++documents > 1) return Fail("a content file holds one YAML document", line);
          break;
        case YAML_SCALAR_EVENT: ok = OnScalar(e); break;
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT: ok = OnOpen(e); break;
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT: ok = OnClose(); break;
        case YAML_ALIAS_EVENT: ok = OnAlias(e); break;
        default: break;
      }
      // `problemLine` counts from 1 and 0 means unset, so one is taken off before Fail adds it
      // back.
      if (!ok) return Fail(std::move(problem), problemLine > 0 ? static_cast<std::size_t>(problemLine - 1) : line);
    }
  }

 private:
  // The collections being read keep their elements on one scratch stack and
  // take them into the arena, in one block each, when they close. Each
  // element's count is the values it stands for, aliases expanded.
  struct Open {
    Value value;
    std::size_t first = 0;  // where its elements start on `scratch`
    // Kept until the collection closes, since only then is there a finished value to record under
    // it.
    std::string anchor;
  };
  struct Anchored {
    Value value;
    std::size_t count;
  };
  std::vector<Open> stack;
  std::vector<Value> scratch;
  // Runs parallel to `scratch`: both must grow and shrink together.
  std::vector<std::size_t> counts;
  std::map<std::string, Anchored, std::less<>> anchors;
  std::size_t values = 0, aliased = 0;
  std::optional<Value> doc;
  int documents = 0;
  std::string problem;  // why the last event was refused
  int problemLine = 0;  // the line it is about, when not the event's own

  static std::string AnchorOf(const yaml_char_t* a) {
    return a ? std::string(reinterpret_cast<const char*>(a)) : std::string();
  }
  bool Refuse(std::string what) {
    problem = std::move(what);
    return false;
  }
  // Called before a value is built, so the limit stops the parse before more memory is spent.
  bool Count(std::size_t n) {
    values += n;
    return values <= kMaxValues || Refuse("the file expands to more than " + std::to_string(kMaxValues) + " values");
  }

  // Places a finished value into the collection being read, or makes it the document.
  void Place(const Value& v, std::size_t count, const std::string& anchor) {
    // Only finished values are recorded, so an alias inside the collection it names cannot reach
    // it and no cycle can form. An anchor name used again replaces the earlier value.
    if (!anchor.empty()) anchors[anchor] = {v, count};
    if (stack.empty()) {
      doc = v;
    } else {
      scratch.push_back(v);
      counts.push_back(count);
    }
  }

  bool OnScalar(const yaml_event_t& e) {
    if (!Count(1)) return false;
    Value v;
    v.line = static_cast<int>(e.start_mark.line) + 1;
    v.file = file;
    if (!IsNullScalar(e)) {
      v.kind = Value::Kind::Scalar;
      v.text = arena->Text({reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length});
      // Marks both the value and the whole result; OnClose carries the mark up to the enclosing
      // collections.
      if (v.text.find("${") != std::string_view::npos) result.placeholders = v.placeholders = true;
    }
    Place(v, 1, AnchorOf(e.data.scalar.anchor));
    return true;
  }

  bool OnOpen(const yaml_event_t& e) {
    // Tested before the push, so 200 open collections are allowed and the next one is refused.
    if (stack.size() >= kMaxDepth)
      return Refuse("lists and mappings nested deeper than " + std::to_string(kMaxDepth) + " levels");
    if (!Count(1)) return false;
    Open o;
    o.value.line = static_cast<int>(e.start_mark.line) + 1;
    o.value.file = file;
    bool list = e.type == YAML_SEQUENCE_START_EVENT;
    o.value.kind = list ? Value::Kind::List : Value::Kind::Map;
    o.anchor = AnchorOf(list ? e.data.sequence_start.anchor : e.data.mapping_start.anchor);
    o.first = scratch.size();
    stack.push_back(std::move(o));
    return true;
  }

  // A key given twice would silently lose one of its values: refused, naming both lines.
  bool UniqueKeys(std::size_t first, std::size_t n) {
    const std::size_t keys = n / 2;
    // Keys and values alternate on `scratch`: with `n` of 6, the three keys lie at offsets 0, 2
    // and 4.
    auto key = [&](std::size_t i) -> const Value& { return scratch[first + 2 * i]; };
    auto twice = [&](const Value& a, const Value& b) {
      problemLine = b.line;
      return Refuse("the key '" + std::string(b.text) + "' is given twice in one mapping (lines " +
                    std::to_string(a.line) + " and " + std::to_string(b.line) + ")");
    };
    // Small mappings are compared pair by pair, at most 105 comparisons for 15 keys, which spares
    // them a hash table.
    if (keys < 16) {
      for (std::size_t i = 1; i < keys; ++i)
        if (key(i).IsScalar())
          for (std::size_t j = 0; j < i; ++j)
            if (key(j).IsScalar() && key(j).text == key(i).text) return twice(key(j), key(i));
      return true;
    }
    // The views may serve as keys because the texts already lie in the arena and do not move.
    std::unordered_map<std::string_view, std::size_t> seen;
    seen.reserve(keys);
    for (std::size_t i = 0; i < keys; ++i)
      if (key(i).IsScalar())
        if (auto [it, fresh] = seen.try_emplace(key(i).text, i); !fresh) return twice(key(it->second), key(i));
    return true;
  }

  bool OnClose() {
    Open o = std::move(stack.back());
    stack.pop_back();
    Value& v = o.value;
    const std::size_t n = scratch.size() - o.first;
    if (v.IsMap() && !UniqueKeys(o.first, n)) return false;
    // Starts at 1 for the collection itself: a list of three scalars counts 4.
    std::size_t count = 1;
    for (std::size_t i = o.first; i < scratch.size(); ++i) {
      v.placeholders |= scratch[i].placeholders;
      count += counts[i];
    }
    Value* block = arena->Place(n, scratch.data() + o.first);
    if (v.IsList()) {
      v.items = Values(block, static_cast<std::uint32_t>(n), 1);
    } else {
      v.keys = Values(block, static_cast<std::uint32_t>(n / 2), 2);
      // The values begin one slot after the keys, both with a stride of 2. An empty mapping has no
      // block, and its null pointer must not be advanced.
      v.items = Values(block ? block + 1 : nullptr, static_cast<std::uint32_t>(n / 2), 2);
    }
    // The elements have been copied by now. They must leave the stack before Place pushes this
    // collection, which then becomes an element of its parent.
    scratch.resize(o.first);
    counts.resize(o.first);
    if (const Value* inc = v.IsMap() ? v.Find("include") : nullptr)
      if (inc->IsScalar() && inc->text.find("${") == std::string_view::npos) includes.emplace_back(inc->text);
    Place(v, count, o.anchor);
    return true;
  }

  bool OnAlias(const yaml_event_t& e) {
    auto it = anchors.find(AnchorOf(e.data.alias.anchor));
    if (it == anchors.end()) return Refuse("unknown alias");
    // An alias shares what it names, but a reader walks it as a copy: count
    // what it adds, so nested aliases cannot blow up.
    std::size_t added = it->second.count;
    aliased += added;
    values += added;
    if (aliased > kMaxAliasValues || values > kMaxValues)
      return Refuse("aliases expand to more than " + std::to_string(kMaxAliasValues) + " values");
    // The copied value points at the same elements, and keeps the line of the anchored value, not
    // that of the alias.
    Place(it->second.value, added, "");
    return true;
  }
};

}  // namespace

ParsedTree ParseYamlText(std::string_view text, const std::atomic<bool>* cancel, const std::string* file) {
  Parser p(cancel);
  p.file = file;
  p.arena->Expect(text.size());
  // libyaml reads from `text` in place, so it must stay alive until Run returns. After that the
  // tree holds its own copies.
  yaml_parser_set_input_string(&p.parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return p.Run();
}

ParsedTree ParseYamlFile(const std::string& path, const std::atomic<bool>* cancel) {
  std::optional<std::string> text = Content().Read(path);
  if (!text) {
    ParsedTree t;
    // Settings::Load and SoundCatalogue::Load compare against this exact wording to tell an
    // unreadable file from bad YAML, so it must change in all of them together.
    t.error = "cannot read";
    return t;
  }
  // The values store a pointer to the path, so they are given the interned copy and not the
  // caller's string.
  return ParseYamlText(*text, cancel, &InternPath(path));
}

}  // namespace engine
