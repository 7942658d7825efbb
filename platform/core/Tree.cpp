#include "platform/core/Tree.h"

#include <yaml.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace engine {

const Value* Value::Find(std::string_view key) const {
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i].IsScalar() && keys[i].text == key) return &items[i];
  return nullptr;
}

namespace {

std::size_t CountValues(const Value& v) {
  std::size_t n = 1;
  for (auto& k : v.keys) n += CountValues(k);
  for (auto& i : v.items) n += CountValues(i);
  return n;
}

bool IsNullScalar(const yaml_event_t& e) {
  if (e.data.scalar.style != YAML_PLAIN_SCALAR_STYLE) return false;
  std::string_view t(reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length);
  return t.empty() || t == "~" || t == "null" || t == "Null" || t == "NULL";
}

const std::string* Intern(const std::string& path) {
  static std::mutex mutex;
  static std::set<std::string> names;
  std::lock_guard lock(mutex);
  return &*names.insert(path).first;
}

struct Parser {
  yaml_parser_t parser;
  const std::atomic<bool>* cancel;
  const std::string* file = nullptr;
  ParsedTree result;

  explicit Parser(const std::atomic<bool>* c) : cancel(c) { yaml_parser_initialize(&parser); }
  ~Parser() { yaml_parser_delete(&parser); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  std::vector<std::string> includes;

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
    // The collections being read keep their elements on one scratch stack
    // and take them, in one exactly sized allocation each, when they close.
    struct Open {
      Value value;
      std::size_t first = 0;  // where its elements start on `scratch`
      std::string anchor;
    };
    std::vector<Open> stack;
    std::vector<Value> scratch;
    std::map<std::string, std::shared_ptr<const Value>> anchors;
    std::size_t values = 0, aliased = 0;
    std::optional<Value> doc;
    int documents = 0;

    // Places a finished value into the collection being read, or makes it the document.
    auto place = [&](Value v, const std::string& anchor) {
      if (!anchor.empty()) anchors[anchor] = std::make_shared<const Value>(v);
      if (stack.empty()) doc = std::move(v);
      else scratch.push_back(std::move(v));
    };
    auto close = [&](Open& o) {
      auto from = scratch.begin() + static_cast<std::ptrdiff_t>(o.first);
      std::size_t n = scratch.size() - o.first;
      for (auto it = from; it != scratch.end(); ++it) o.value.placeholders |= it->placeholders;
      if (o.value.IsList()) {
        o.value.items.reserve(n);
        std::move(from, scratch.end(), std::back_inserter(o.value.items));
      } else {
        o.value.keys.reserve(n / 2);
        o.value.items.reserve(n / 2);
        for (auto it = from; it != scratch.end(); ++it) {
          bool key = ((it - from) & 1) == 0;
          if (key) o.value.keys.push_back(std::move(*it));
          else o.value.items.push_back(std::move(*it));
        }
      }
      scratch.erase(from, scratch.end());
    };

    for (std::size_t events = 0;; ++events) {
      if (cancel && (events & 255) == 0 && cancel->load(std::memory_order_relaxed)) return Fail("cancelled", 0);
      yaml_event_t e;
      if (!yaml_parser_parse(&parser, &e)) {
        std::string what = parser.problem ? parser.problem : "bad YAML";
        if (parser.context) what = std::string(parser.context) + ": " + what;
        return Fail(what, parser.problem_mark.line);
      }
      struct Release {
        yaml_event_t* e;
        ~Release() { yaml_event_delete(e); }
      } release{&e};
      std::size_t line = e.start_mark.line;
      auto anchorOf = [](const yaml_char_t* a) { return a ? std::string(reinterpret_cast<const char*>(a)) : std::string(); };
      switch (e.type) {
        case YAML_STREAM_END_EVENT:
          result.root = std::make_shared<const Value>(doc ? std::move(*doc) : Value{});
          result.includes = std::make_shared<const std::vector<std::string>>(std::move(includes));
          return std::move(result);
        case YAML_DOCUMENT_START_EVENT:
          if (++documents > 1) return Fail("a content file holds one YAML document", line);
          break;
        case YAML_SCALAR_EVENT: {
          if (++values > kMaxValues) return Fail("the file expands to more than " + std::to_string(kMaxValues) + " values", line);
          Value v;
          v.line = static_cast<int>(line) + 1;
          v.file = file;
          if (!IsNullScalar(e)) {
            v.kind = Value::Kind::Scalar;
            v.text.assign(reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length);
            if (v.text.find("${") != std::string::npos) result.placeholders = v.placeholders = true;
          }
          place(std::move(v), anchorOf(e.data.scalar.anchor));
          break;
        }
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT: {
          if (stack.size() >= kMaxDepth)
            return Fail("lists and mappings nested deeper than " + std::to_string(kMaxDepth) + " levels", line);
          if (++values > kMaxValues) return Fail("the file expands to more than " + std::to_string(kMaxValues) + " values", line);
          Open o;
          o.value.line = static_cast<int>(line) + 1;
          o.value.file = file;
          bool list = e.type == YAML_SEQUENCE_START_EVENT;
          o.value.kind = list ? Value::Kind::List : Value::Kind::Map;
          o.anchor = anchorOf(list ? e.data.sequence_start.anchor : e.data.mapping_start.anchor);
          o.first = scratch.size();
          stack.push_back(std::move(o));
          break;
        }
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT: {
          Open o = std::move(stack.back());
          stack.pop_back();
          close(o);
          if (const Value* inc = o.value.IsMap() ? o.value.Find("include") : nullptr)
            if (inc->IsScalar() && inc->text.find("${") == std::string::npos) includes.push_back(inc->text);
          place(std::move(o.value), o.anchor);
          break;
        }
        case YAML_ALIAS_EVENT: {
          auto it = anchors.find(anchorOf(e.data.alias.anchor));
          if (it == anchors.end()) return Fail("unknown alias", line);
          // An alias is a copy: count what it adds, so nested aliases cannot blow up.
          std::size_t added = CountValues(*it->second);
          aliased += added;
          values += added;
          if (aliased > kMaxAliasValues || values > kMaxValues)
            return Fail("aliases expand to more than " + std::to_string(kMaxAliasValues) + " values", line);
          place(*it->second, "");
          break;
        }
        default:
          break;
      }
    }
  }
};

}  // namespace

ParsedTree ParseYamlText(const std::string& text, const std::atomic<bool>* cancel) {
  Parser p(cancel);
  yaml_parser_set_input_string(&p.parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return p.Run();
}

ParsedTree ParseYamlFile(const std::string& path, const std::atomic<bool>* cancel) {
  std::error_code ec;
  ParsedTree t;
  if (!std::filesystem::is_regular_file(path, ec)) {
    t.error = "cannot read";
    return t;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) {
    t.error = "cannot read";
    return t;
  }
  Parser p(cancel);
  p.file = Intern(path);
  yaml_parser_set_input_file(&p.parser, f.get());
  return p.Run();
}

}  // namespace engine
