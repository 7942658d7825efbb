#include "platform/core/SceneLoader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unordered_map>

#include "platform/Numbers.h"
#include "platform/core/Binder.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Content.h"
#include "platform/core/Helpers.h"
#include "platform/core/ParsedFiles.h"
#include "platform/core/SoundCatalogue.h"
#include "platform/core/Tree.h"

namespace engine {

namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

// Lengths and positions beyond this are mistakes: the canvas is 720 x 1280.
constexpr float kFar = 100000;

// A name's entry in a table of names. Tables are constant arrays: they
// outlive everything, even a scene built on the worker while the process exits.
template <class E, std::size_t N>
std::optional<E> Lookup(const std::pair<std::string_view, E> (&table)[N], std::string_view name) {
  for (auto& [n, e] : table)
    if (n == name) return e;
  return std::nullopt;
}

// Siblings beyond this many are found by name through an index.
constexpr std::size_t kIndexedSiblings = 16;

// Deeper chains of included files are refused before they can exhaust the stack.
constexpr std::size_t kMaxIncludeDepth = 64;

// `file` is an interned path: it outlives the load.
struct Where {
  std::string_view file;
  int line = 0;
};

// A reference to an object or a handler, resolved once the whole tree exists.
struct ActionSpec {
  Where at;
  Action::Kind kind = Action::Kind::Call;
  std::string cls, handler, onPath;  // Call
  std::string path;                  // Show, Hide
  Node* owner = nullptr;             // Play: the clip list is found from here up
  int clip = 0;                      // Play
};

struct PendingActions {
  std::vector<Action>* dest;
  std::vector<ActionSpec> refs;
};

struct PendingTrack {
  Track* track;
  std::string path;
  Where at;
};

struct FieldSpec {
  std::string path;
  Where at;
};

struct ControllerSpec {
  Node* node;
  Where at;
  std::string cls;
  std::vector<std::pair<std::string, FieldSpec>> fields;
  std::optional<std::vector<std::string>> clips;
  Where clipsAt;
};

// An include's substituted tree depends only on the entry (with its
// parameters), the included tree and the included file's name. Kept, with
// both trees, so that loading the game scene again does not copy its parts
// again; only instances that substituted without errors are kept.
struct KeptInstance {
  std::shared_ptr<const Value> owner, source, instance;
  std::string file;
};
std::mutex g_instancesMutex;
std::unordered_map<const Value*, KeptInstance> g_instances;  // by include entry

std::shared_ptr<const Value> CachedInstance(const Value& item, const std::shared_ptr<const Value>& source,
                                            const std::string& file) {
  std::lock_guard lock(g_instancesMutex);
  auto it = g_instances.find(&item);
  if (it == g_instances.end() || it->second.source != source || it->second.file != file) return nullptr;
  return it->second.instance;
}

void KeepInstance(const Value& item, std::shared_ptr<const Value> owner, std::shared_ptr<const Value> source,
                  const std::string& file, std::shared_ptr<const Value> instance) {
  std::lock_guard lock(g_instancesMutex);
  // The entry lives in `owner`, kept here: its address is not reused while kept.
  g_instances[&item] = {std::move(owner), std::move(source), std::move(instance), file};
}

class Loader {
 public:
  Loader() = default;

  // The objects of a scene and what they name, read from its trees: no
  // controller is made, so this may run on any thread. `keep`: `tree` lives
  // as long as the process's caches, and the instances of its includes are
  // kept for the next load. `cancel`, when set, stops it early.
  // `spread`: the root's children are read on helper threads, each on its own.
  void Build(const std::shared_ptr<const Value>& tree, const std::string& file, bool keep,
             const std::atomic<bool>* cancel = nullptr, bool spread = false) {
    cancel_ = cancel;
    spread_ = spread;
    const Value& doc = *tree;
    tree_ = top_ = tree;
    topFile_ = file;
    if (keep) owner_ = tree;
    const std::string& path = InternPath(file);
    if (!doc.IsMap()) {
      Error({path, Line(doc)}, "a scene file must be a mapping with 'scene' and 'root'");
      return;
    }
    ForKeys(doc, path, [&](std::string_view key, const Value& k, const Value&) {
      if (key != "scene"sv && key != "root"sv) Error({path, Line(k)}, "unknown key '" + std::string(key) + "'");
    });
    const Value* name = doc.Find("scene");
    const Value* root = doc.Find("root");
    auto scene = std::make_unique<Scene>();
    if (!name || !name->IsScalar()) Error({path, Line(doc)}, "missing 'scene: NAME'");
    else scene->name = name->text;
    scene->root = std::make_unique<Node>();
    scene->root->file = path;
    if (!root || !root->IsMap()) {
      Error({path, Line(doc)}, "missing 'root:' object");
      return;
    }
    stack_.push_back(Canonical(path));
    ParseNode(*root, *scene->root, path, true);
    scene_ = std::move(scene);
  }

  // Whether the build was stopped, ended in errors, or read a file that has changed since.
  bool Stale() const {
    if (Cancelled() || !errors_.empty() || !scene_) return true;
    if (ParsedFiles::Instance().Get(topFile_).root != top_) return true;
    for (auto& [path, entry] : parsed_)
      if (ParsedFiles::Instance().Get(path).root != entry.root) return true;
    return false;
  }

  // Makes the controllers and resolves what the objects name: on the game's thread.
  LoadResult Complete(const LoadOptions& options) {
    LoadOptions withCatalogue;
    if (!options.catalogue.empty()) {
      // Its errors come first: they may explain the unknown clips below.
      std::vector<std::string> errors;
      withCatalogue.clipNames = ReadClipNames(options.catalogue, &errors);
      withCatalogue.clipNames.insert(options.clipNames.begin(), options.clipNames.end());
      errors_.insert(errors_.begin(), errors.begin(), errors.end());
    }
    if (!scene_) return Finish(nullptr);
    options_ = options.catalogue.empty() ? &options : &withCatalogue;
    Resolve();
    return Finish(errors_.empty() ? std::move(scene_) : nullptr);
  }

  void Error(const Where& w, const std::string& what) {
    errors_.push_back(std::string(w.file) + ":" + std::to_string(w.line) + ": error: " + what);
  }

 private:
  static int Line(const Value& n) { return n.line; }
  // The same file however its includes spell it ("parts/../a.yaml"), found
  // from the path alone; a cycle through links ends at the depth limit.
  const std::string& Canonical(const std::string& f) {
    auto [it, fresh] = canonical_.try_emplace(f);
    if (fresh) it->second = fs::path(f).lexically_normal().string();
    return it->second;
  }

  // A part included many times is looked up once per load.
  const ParsedFiles::Entry& Parsed(const std::string& path) {
    auto [it, fresh] = parsed_.try_emplace(path);
    if (fresh) it->second = ParsedFiles::Instance().Get(path);
    return it->second;
  }

  LoadResult Finish(std::unique_ptr<Scene> s) { return {std::move(s), std::move(errors_)}; }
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
        if (text == "true" || text == "yes") return true;
        if (text == "false" || text == "no") return false;
      } else if constexpr (std::is_floating_point_v<T>) {
        if (auto v = Numbers::ParseFloat(text)) return *v;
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

  // A number that must lie in [lo, hi]: out of range, nothing the player can
  // reach would show.
  std::optional<float> Number(const Value& n, const std::string& file, const char* what, float lo, float hi) {
    auto f = Scalar<float>(n, file, what);
    if (f && (*f < lo || *f > hi)) {
      Error({file, Line(n)}, std::string(what) + " must lie within " + Text(lo) + ".." + Text(hi) + ", got " + std::string(n.text));
      return std::nullopt;
    }
    return f;
  }

  static std::string Text(float v) { return Numbers::ShortestFixed(v); }

  // [x, y] or [x, y, z]
  // Up to three numbers, without an allocation: a scene has thousands.
  struct Floats {
    float v[3] = {0, 0, 0};
    std::size_t n = 0;
    float operator[](std::size_t i) const { return v[i]; }
    std::size_t size() const { return n; }
  };

  std::optional<Floats> Numbers(const Value& n, const std::string& file, std::size_t lo,
                                std::size_t hi, const char* what, float min = -kFar, float max = kFar) {
    if (!n.IsList() || n.size() < lo || n.size() > hi || n.size() > std::size(Floats{}.v)) {
      Error({file, Line(n)}, std::string("expected ") + what);
      return std::nullopt;
    }
    Floats out;
    for (auto& v : n.items) {
      auto f = Number(v, file, what, min, max);
      if (!f) return std::nullopt;
      out.v[out.n++] = *f;
    }
    return out;
  }

  std::optional<Color> ParseColor(const Value& n, const std::string& file) {
    auto s = Scalar<std::string>(n, file, "a colour #rrggbb or #rrggbbaa");
    if (!s) return std::nullopt;
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    if ((s->size() != 7 && s->size() != 9) || (*s)[0] != '#') {
      Error({file, Line(n)}, "expected a colour #rrggbb or #rrggbbaa, got '" + *s + "'");
      return std::nullopt;
    }
    std::uint8_t parts[4] = {0, 0, 0, 255};
    for (std::size_t i = 1; i < s->size(); i += 2) {
      int a = hex((*s)[i]), b = hex((*s)[i + 1]);
      if (a < 0 || b < 0) {
        Error({file, Line(n)}, "expected a colour #rrggbb or #rrggbbaa, got '" + *s + "'");
        return std::nullopt;
      }
      parts[(i - 1) / 2] = static_cast<std::uint8_t>(a * 16 + b);
    }
    return Color{parts[0], parts[1], parts[2], parts[3]};
  }

  void ParseChildren(const Value& list, Node& parent, const std::string& file) {
    if (!list.IsList()) {
      Error({file, Line(list)}, "'children' must be a list of objects");
      return;
    }
    parent.children.reserve(parent.children.size() + list.items.size());
    if (spread_ && !parent.parent && list.items.size() > 1) return Spread(list, parent, file);
    for (auto& item : list.items) ParseItem(item, parent, file);
  }

  void ParseItem(const Value& item, Node& parent, const std::string& file) {
    if (Cancelled()) return;
    if (item.IsMap() && item.Find("include")) {
      Include(item, parent, file);
      return;
    }
    auto child = std::make_unique<Node>();
    child->parent = &parent;
    if (ParseNode(item, *child, file, false)) AddChild(parent, std::move(child));
    else rejected_.push_back(std::move(child));
  }

  // The scene's top-level parts (the hub, each room, the inventory, the
  // menu) are independent trees: each is read by a loader of its own on a
  // helper thread, into a stand-in parent, and the results are joined in
  // file order, so the scene, its errors and its controllers' order are
  // those of a reading on one thread.
  void Spread(const Value& list, Node& parent, const std::string& file) {
    struct Part {
      Loader loader;
      Node holder;
    };
    std::vector<std::unique_ptr<Part>> parts;
    for (std::size_t i = 0; i < list.items.size(); ++i) {
      parts.push_back(std::make_unique<Part>());
      parts.back()->loader.ReadAsPartOf(*this);
    }
    std::atomic<std::size_t> next{0};
    auto work = [&] {
      for (std::size_t i; (i = next.fetch_add(1)) < parts.size();)
        parts[i]->loader.ParseItem(list.items[i], parts[i]->holder, file);
    };
    {
      HelperThreads helpers(parts.size() - 1, work);
      work();
    }
    for (auto& part : parts) Join(part->loader, part->holder, parent);
  }

  // The same tree, caching and chain of includes as `whole`.
  void ReadAsPartOf(const Loader& whole) {
    cancel_ = whole.cancel_;
    tree_ = whole.tree_;
    owner_ = whole.owner_;
    stack_ = whole.stack_;
  }

  // Takes over what a part's loader read into `holder`, as if read here into `parent`.
  void Join(Loader& l, Node& holder, Node& parent) {
    errors_.insert(errors_.end(), l.errors_.begin(), l.errors_.end());
    for (auto& child : holder.children) {
      child->parent = &parent;
      AddChild(parent, std::move(child));
    }
    for (auto& r : l.rejected_) {
      if (r->parent == &holder) r->parent = &parent;  // the stand-in goes when the join is done
      rejected_.push_back(std::move(r));
    }
    for (auto& a : l.actions_) actions_.push_back(std::move(a));
    for (auto& t : l.tracks_) tracks_.push_back(std::move(t));
    for (auto& c : l.controllers_) controllers_.push_back(std::move(c));
    for (auto& [path, entry] : l.parsed_) parsed_.try_emplace(path, std::move(entry));
  }

  void AddChild(Node& parent, std::unique_ptr<Node> child) {
    // A few siblings are compared in place; a long list gets an index.
    auto& kids = parent.children;
    const Node* other = nullptr;
    std::unordered_map<std::string_view, const Node*>* index = nullptr;
    if (kids.size() < kIndexedSiblings) {
      for (auto& c : kids)
        if (c->name == child->name) {
          other = c.get();
          break;
        }
    } else {
      index = &names_[&parent];
      if (index->empty())
        for (auto& c : kids) index->try_emplace(c->name, c.get());
      auto it = index->find(child->name);
      if (it != index->end()) other = it->second;
    }
    if (other) {
      Error({child->file, child->line}, "two objects named '" + child->name + "' under " + parent.Path() +
                                            " (the other at line " + std::to_string(other->line) + ")");
      // Kept alive: references into it are queued already, and the scene is refused anyway.
      rejected_.push_back(std::move(child));
      return;
    }
    if (index) index->try_emplace(child->name, child.get());
    kids.push_back(std::move(child));
  }

  // The parameters of one instance of an included file.
  struct Params {
    std::vector<std::pair<std::string, const Value*>> values;
    std::vector<bool> used;
    std::string file;  // the included file, for errors
    const Value* Get(const std::string& name, int line, Loader& l) {
      for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i].first == name) {
          used[i] = true;
          return values[i].second;
        }
      l.Error({file, line}, "parameter '" + name + "' is not given (add it to the include's 'with:')");
      return nullptr;
    }
  };

  // A copy of `v` with every line set to `line`, in `arena`.
  static Value Relined(const Value& v, int line, Arena& arena) {
    Value out = arena.Remap(v, [&](const Value& e) { return Relined(e, line, arena); });
    out.line = line;
    return out;
  }

  // A copy of an included tree with its ${name} placeholders replaced; what
  // holds none is shared with the included tree, not copied.
  Value Substitute(const Value& in, Params& p, Arena& arena) {
    if (!in.placeholders) return in;
    if (!in.IsScalar()) {
      Value out = arena.Remap(in, [&](const Value& e) { return Substitute(e, p, arena); });
      out.placeholders = false;
      return out;
    }
    std::string_view t = in.text;
    // A scalar that is a placeholder alone takes the value as written.
    if (t.size() > 3 && t.substr(0, 2) == "${" && t.back() == '}' && t.find('}') == t.size() - 1) {
      const Value* v = p.Get(std::string(t.substr(2, t.size() - 3)), in.line, *this);
      if (!v) return in;
      return Relined(*v, in.line, arena);
    }
    Value out = in;
    out.placeholders = false;
    std::string text;
    std::size_t at = 0;
    while (at < t.size()) {
      std::size_t open = t.find("${", at);
      if (open == std::string_view::npos) {
        text.append(t.substr(at));
        break;
      }
      text.append(t.substr(at, open - at));
      std::size_t close = t.find('}', open);
      if (close == std::string_view::npos) {
        Error({p.file, in.line}, "'${' without its closing '}' in '" + std::string(t) + "'");
        return in;
      }
      std::string name(t.substr(open + 2, close - open - 2));
      const Value* v = p.Get(name, in.line, *this);
      if (v && !v->IsScalar()) {
        Error({p.file, in.line}, "parameter '" + name + "' is a list or mapping; it can stand only alone, as '${" +
                                     name + "}'");
        v = nullptr;
      }
      if (v) text += v->text;
      at = close + 1;
    }
    out.text = arena.Text(text);
    return out;
  }

  void Include(const Value& item, Node& parent, const std::string& file) {
    const Value* with = nullptr;
    ForKeys(item, file, [&](std::string_view key, const Value& k, const Value& v) {
      if (key == "with"sv) with = &v;
      else if (key != "include"sv)
        Error({file, Line(k)}, "an include entry holds only 'include: FILE' and 'with: {PARAM: VALUE, ...}'");
    });
    auto rel = Scalar<std::string>(*item.Find("include"), file, "a file name after 'include'");
    if (!rel) return;
    Params params;
    // Relative to the file the entry was written in: an entry passed as a
    // parameter's value keeps its own folder.
    const std::string& base = item.file ? *item.file : file;
    params.file = (fs::path(base).parent_path() / *rel).string();
    if (with) {
      if (!with->IsMap()) {
        Error({file, Line(*with)}, "'with' maps parameter names to values");
        return;
      }
      bool ok = true;
      ForKeys(*with, file, [&](std::string_view key, const Value& k, const Value& v) {
        bool plain = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        });
        if (!plain) {
          Error({file, Line(k)}, "a parameter name is letters, digits and '_'; got '" + std::string(key) + "'");
          ok = false;
        }
        for (auto& [name, _] : params.values)
          if (name == key) {
            Error({file, Line(k)}, "parameter '" + std::string(key) + "' is given twice");
            ok = false;
          }
        params.values.push_back({std::string(key), &v});
        params.used.push_back(false);
      });
      if (!ok) return;
    }
    const std::string& path = InternPath(params.file);
    if (stack_.size() > kMaxIncludeDepth) {
      Error({file, Line(item)}, "includes nested more than " + std::to_string(kMaxIncludeDepth) + " files deep");
      return;
    }
    const std::string& canon = Canonical(path);
    if (std::find(stack_.begin(), stack_.end(), canon) != stack_.end()) {
      Error({file, Line(item)}, "'" + *rel + "' includes itself");
      return;
    }
    const ParsedFiles::Entry& entry = Parsed(path);
    if (entry.error == "cannot read") {
      Error({file, Line(item)}, "cannot read included file '" + *rel + "'");
      return;
    }
    if (!entry.error.empty()) {
      Error({path, entry.errorLine}, entry.error);
      return;
    }
    const Value* doc = entry.root.get();
    std::shared_ptr<const Value> owner = entry.root, tree = entry.root, instance;
    if (with || entry.placeholders) {
      if (owner_) instance = CachedInstance(item, entry.root, path);
      if (!instance) {
        std::size_t before = errors_.size();
        // The copy points into the included tree and, through the
        // parameters, into the tree being walked: it keeps both.
        auto arena = std::make_shared<Arena>();
        arena->Keep(entry.root);
        arena->Keep(tree_);
        arena->root = Substitute(*doc, params, *arena);
        std::shared_ptr<const Value> made = RootOf(arena);
        for (std::size_t i = 0; i < params.values.size(); ++i)
          if (!params.used[i])
            Error({file, Line(*with->Find(params.values[i].first))},
                  "unknown parameter '" + params.values[i].first + "': '" + *rel + "' has no ${" +
                      params.values[i].first + "}");
        if (errors_.size() != before) return;
        if (owner_) KeepInstance(item, owner_, entry.root, path, made);
        instance = std::move(made);
      }
      doc = instance.get();
      owner = owner_ ? instance : nullptr;
      tree = instance;
    }
    std::swap(owner_, owner);
    std::swap(tree_, tree);
    stack_.push_back(canon);
    if (doc->IsMap()) {
      auto child = std::make_unique<Node>();
      child->parent = &parent;
      if (ParseNode(*doc, *child, path, false)) AddChild(parent, std::move(child));
      else rejected_.push_back(std::move(child));
    } else if (doc->IsList()) {
      ParseChildren(*doc, parent, path);
    } else {
      Error({path, 1}, "an included file holds one object or a list of objects");
    }
    stack_.pop_back();
    std::swap(owner_, owner);
    std::swap(tree_, tree);
  }

  bool ParseNode(const Value& y, Node& n, const std::string& file, bool isRoot) {
    n.file = file;
    n.line = Line(y);
    if (!y.IsMap()) {
      Error({file, Line(y)}, "an object must be a mapping");
      return false;
    }
    // One pass over the keys; what needs the whole object comes after.
    const Value *draw = nullptr, *tap = nullptr, *anim = nullptr, *controllers = nullptr, *children = nullptr;
    bool named = false;
    ForKeys(y, file, [&](std::string_view key, const Value& k, const Value& v) {
      if (key == "name"sv) {
        if (auto s = Scalar<std::string>(v, file, "a name")) n.name = std::move(*s), named = true;
      } else if (key == "active"sv) {
        if (auto b = Scalar<bool>(v, file, "true or false")) n.active = *b;
      } else if (key == "pos"sv) {
        if (auto p = Numbers(v, file, 2, 3, "a position [x, y] or [x, y, z]"))
          n.position = {(*p)[0], (*p)[1], p->size() > 2 ? (*p)[2] : 0.f};
      } else if (key == "size"sv) {
        if (auto p = Numbers(v, file, 2, 2, "a size [w, h]", 0, kFar)) {
          n.size = {(*p)[0], (*p)[1]};
          n.hasSize = true;
        }
      } else if (key == "pivot"sv) {
        if (auto p = Numbers(v, file, 2, 2, "a pivot [px, py]", -100, 100)) n.pivot = {(*p)[0], (*p)[1]};
      } else if (key == "scale"sv) {
        if (v.IsList()) {
          if (auto p = Numbers(v, file, 2, 2, "a scale s or [sx, sy]", -1000, 1000)) n.scaleX = (*p)[0], n.scaleY = (*p)[1];
        } else if (auto f = Number(v, file, "a scale s or [sx, sy]", -1000, 1000)) {
          n.scaleX = n.scaleY = *f;
        }
      } else if (key == "alpha"sv) {
        if (auto f = Number(v, file, "an alpha", 0, 1)) n.alpha = *f;
      } else if (key == "rotation"sv) {
        if (auto f = Number(v, file, "a rotation in degrees", -kFar, kFar)) n.rotation = *f;
      } else if (key == "mask"sv) {
        if (auto b = Scalar<bool>(v, file, "true or false")) n.mask = *b;
      } else if (key == "cover"sv) {
        // `screen`: while shown it takes every tap, wherever it falls.
        if (auto t = Scalar<std::string>(v, file, "true, false or screen")) {
          if (*t == "screen") n.cover = n.screenCover = true;
          else if (*t == "true" || *t == "false") n.cover = *t == "true";
          else Error({file, v.line}, "expected true, false or screen, got '" + *t + "'");
        }
      } else if (key == "back"sv) {
        if (auto b = Scalar<bool>(v, file, "true or false")) n.back = *b;
      } else if (key == "shown_if"sv) {
        if (auto t = Scalar<std::string>(v, file, "a test \"CLASS.COUNTER == N\"")) ParseShownIf(*t, n, {file, v.line});
      } else if (key == "draw"sv) {
        draw = &v;
      } else if (key == "tap"sv) {
        tap = &v;
      } else if (key == "anim"sv) {
        anim = &v;
      } else if (key == "controllers"sv) {
        controllers = &v;
      } else if (key == "children"sv) {
        children = &v;
      } else {
        Error({file, Line(k)}, "unknown key '" + std::string(key) + "'");
      }
    });
    if (!named && !isRoot) {
      Error({file, Line(y)}, "an object needs a 'name'");
      return false;
    }
    if (!isRoot && (n.name.empty() || n.name.find_first_of("/@ ") != std::string::npos)) {
      Error({file, Line(y)}, "bad object name '" + n.name + "' (no '/', '@' or spaces)");
      return false;
    }
    if (draw) ParseDraw(*draw, n, file);
    if (tap) {
      n.isControl = true;
      ParseActions(*tap, n.tap, n, file);
    }
    if (n.back && !tap) Error({file, Line(y)}, "'back' marks a control; '" + n.name + "' has no 'tap'");
    if ((n.isControl || n.cover || n.mask) && !n.hasSize)
      Error({file, Line(y)}, "'" + n.name + "' is a control, cover or mask and needs a 'size'");
    if (anim) ParseAnim(*anim, n, file);
    if (controllers) ParseControllers(*controllers, n, file);
    if (children) ParseChildren(*children, n, file);
    return true;
  }

  // "CLASS.COUNTER == N": a class-level integer counter and a value.
  void ParseShownIf(const std::string& text, Node& n, const Where& at) {
    auto trim = [](std::string_view t) {
      while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
      while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      return t;
    };
    const std::size_t eq = text.find("==");
    const std::string_view left = trim(std::string_view(text).substr(0, std::min(eq, text.size())));
    const std::size_t dot = left.find('.');
    if (eq == std::string::npos || dot == std::string_view::npos) {
      Error(at, "expected \"CLASS.COUNTER == N\" in shown_if, got '" + text + "'");
      return;
    }
    const std::string_view right = trim(std::string_view(text).substr(eq + 2));
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(right.data(), right.data() + right.size(), value);
    if (right.empty() || ec != std::errc() || end != right.data() + right.size()) {
      Error(at, "shown_if needs a whole number after '==', got '" + std::string(right) + "'");
      return;
    }
    const std::string cls(left.substr(0, dot)), var(left.substr(dot + 1));
    const ClassInfo* info = ClassRegistry::Instance().Find(cls);
    if (!info) {
      Error(at, "unknown class " + cls);
      return;
    }
    const VarInfo* v = info->FindVar(var);
    if (!v) {
      Error(at, "unknown counter " + cls + "." + var);
      return;
    }
    if (v->kind != VarKind::Int) {
      Error(at, cls + "." + var + " is not a whole-number counter");
      return;
    }
    n.shownIfVar = v;
    n.shownIfValue = value;
  }

  void ParseDraw(const Value& d, Node& n, const std::string& file) {
    if (!d.IsMap()) {
      Error({file, Line(d)}, "'draw' must be a mapping with a 'shape'");
      return;
    }
    static constexpr std::pair<std::string_view, Shape> kShapes[] = {
        {"rect", Shape::Rect}, {"ellipse", Shape::Ellipse}, {"polygon", Shape::Polygon},
        {"line", Shape::Line}, {"text", Shape::Text},       {"image", Shape::Image}};
    Drawable& dr = n.drawable;
    std::string shape;
    ForKeys(d, file, [&](std::string_view key, const Value& k, const Value& v) {
      if (key == "shape"sv) {
        if (auto s = Scalar<std::string>(v, file, "a shape")) shape = *s;
      } else if (key == "fill"sv) {
        if (auto c = ParseColor(v, file)) dr.fill = *c;
      } else if (key == "stroke"sv) {
        if (auto c = ParseColor(v, file)) dr.stroke = *c;
      } else if (key == "color"sv) {
        if (auto c = ParseColor(v, file)) dr.textColor = *c;
      } else if (key == "width"sv) {
        if (auto f = Number(v, file, "a line width", 0, 1000)) dr.strokeWidth = *f;
      } else if (key == "radius"sv) {
        if (auto f = Number(v, file, "a corner radius", 0, kFar)) dr.radius = *f;
      } else if (key == "font"sv) {
        if (auto f = Number(v, file, "a font size", 1, 1000)) dr.fontSize = *f;
      } else if (key == "text"sv) {
        if (auto s = Scalar<std::string>(v, file, "a text")) dr.text = *s;
      } else if (key == "wrap"sv) {
        if (auto b = Scalar<bool>(v, file, "true or false")) dr.wrap = *b;
      } else if (key == "bold"sv) {
        if (auto b = Scalar<bool>(v, file, "true or false")) dr.bold = *b;
      } else if (key == "image"sv) {
        if (auto s = Scalar<std::string>(v, file, "an image path")) dr.image = *s;
      } else if (key == "align"sv) {
        auto s = Scalar<std::string>(v, file, "left, center or right");
        if (s && *s == "left") dr.align = HAlign::Left;
        else if (s && *s == "center") dr.align = HAlign::Center;
        else if (s && *s == "right") dr.align = HAlign::Right;
        else if (s) Error({file, Line(v)}, "align is left, center or right, got '" + *s + "'");
      } else if (key == "valign"sv) {
        auto s = Scalar<std::string>(v, file, "top, middle or bottom");
        if (s && *s == "top") dr.valign = VAlign::Top;
        else if (s && *s == "middle") dr.valign = VAlign::Middle;
        else if (s && *s == "bottom") dr.valign = VAlign::Bottom;
        else if (s) Error({file, Line(v)}, "valign is top, middle or bottom, got '" + *s + "'");
      } else if (key == "points"sv) {
        if (!v.IsList()) Error({file, Line(v)}, "points must be a list of [x, y]");
        else
          for (auto& p : v.items)
            if (auto xy = Numbers(p, file, 2, 2, "a point [x, y]")) dr.points.push_back({(*xy)[0], (*xy)[1]});
      } else {
        Error({file, Line(k)}, "unknown drawing key '" + std::string(key) + "'");
      }
    });
    auto found = Lookup(kShapes, shape);
    if (!found) {
      Error({file, Line(d)}, "'draw' needs a shape: rect, ellipse, polygon, line, text or image");
      return;
    }
    dr.shape = *found;
    bool needsPoints = dr.shape == Shape::Polygon || dr.shape == Shape::Line;
    if (needsPoints && dr.points.size() < 2) Error({file, Line(d)}, "a polygon or line needs at least two points");
    if (!needsPoints && !n.hasSize) Error({file, Line(d)}, "a " + shape + " fills the object's rectangle and needs a 'size'");
    if (dr.shape == Shape::Image && dr.image.empty()) Error({file, Line(d)}, "an image needs 'image: PATH'");
  }

  // `owner` is the object whose tap or animation runs the actions.
  void ParseActions(const Value& list, std::vector<Action>& dest, Node& owner, const std::string& file) {
    PendingActions pending{&dest, {}};
    if (!list.IsList()) {
      Error({file, Line(list)}, "expected a list of actions");
      return;
    }
    static const char* kForms = "expected an action Class.Handler[@PATH], show: PATH, hide: PATH or play: CLIP";
    for (auto& a : list.items) {
      ActionSpec s;
      s.at = {file, Line(a)};
      s.owner = &owner;
      if (a.IsScalar()) {
        const std::string text(a.text);
        auto at = text.find('@');
        std::string call = text.substr(0, at);
        if (at != std::string::npos) s.onPath = text.substr(at + 1);
        auto dot = call.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == call.size()) {
          Error(s.at, std::string(kForms) + "; got '" + text + "'");
          continue;
        }
        s.cls = call.substr(0, dot);
        s.handler = call.substr(dot + 1);
      } else if (a.IsMap() && a.size() == 1 && a.keys[0].IsScalar() &&
                 (a.keys[0].text == "show" || a.keys[0].text == "hide")) {
        s.kind = a.keys[0].text == "show" ? Action::Kind::Show : Action::Kind::Hide;
        auto p = Scalar<std::string>(a.items[0], file, "an object path");
        if (!p) continue;
        s.path = *p;
      } else if (a.IsMap() && a.size() == 1 && a.keys[0].IsScalar() && a.keys[0].text == "play") {
        s.kind = Action::Kind::Play;
        auto n = Scalar<int>(a.items[0], file, "a clip number 0, 1, ...");
        if (!n) continue;
        if (*n < 0) {
          Error(s.at, "a clip number cannot be negative");
          continue;
        }
        s.clip = *n;
      } else {
        Error(s.at, kForms);
        continue;
      }
      pending.refs.push_back(std::move(s));
    }
    actions_.push_back(std::move(pending));
  }

  void ParseAnim(const Value& y, Node& n, const std::string& file) {
    if (!y.IsMap()) {
      Error({file, Line(y)}, "'anim' must be a mapping");
      return;
    }
    ForKeys(y, file, [&](std::string_view key, const Value& k, const Value&) {
      if (key != "length"sv && key != "loop"sv && key != "tracks"sv && key != "events"sv)
        Error({file, Line(k)}, "unknown animation key '" + std::string(key) + "'");
    });
    auto a = std::make_unique<Animation>();
    const Value* length = y.Find("length");
    if (auto f = length ? Number(*length, file, "a length in seconds", 0, 3600) : std::nullopt) a->length = *f;
    else Error({file, Line(y)}, "an animation needs a 'length' in seconds");
    if (a->length < 0) Error({file, Line(y)}, "an animation's length cannot be negative");
    if (const Value* loop = y.Find("loop"))
      if (auto b = Scalar<bool>(*loop, file, "true or false")) a->loop = *b;
    if (const Value* tracks = y.Find("tracks")) {
      if (!tracks->IsList()) Error({file, Line(*tracks)}, "'tracks' must be a list of tracks");
      a->tracks.reserve(tracks->items.size());
      for (auto& t : tracks->items) {
        if (!t.IsMap()) {
          Error({file, Line(t)}, "a track is a mapping with prop and keys");
          continue;
        }
        Track tr;
        static constexpr std::pair<std::string_view, Prop> kProps[] = {
            {"x", Prop::X},           {"y", Prop::Y},           {"alpha", Prop::Alpha},      {"scale", Prop::Scale},
            {"scalex", Prop::ScaleX}, {"scaley", Prop::ScaleY}, {"rotation", Prop::Rotation}};
        const Value* propV = t.Find("prop");
        auto name = propV ? Scalar<std::string>(*propV, file, "a property") : std::nullopt;
        auto prop = name ? Lookup(kProps, *name) : std::nullopt;
        if (!prop) {
          Error({file, Line(t)}, "a track's prop is x, y, alpha, scale, scalex, scaley or rotation");
          continue;
        }
        tr.prop = *prop;
        const Value* keys = t.Find("keys");
        if (!keys || !keys->IsList() || keys->size() == 0) {
          Error({file, Line(t)}, "a track needs keys: [[time, value], ...]");
          continue;
        }
        for (auto& k : keys->items) {
          if (!k.IsList() || k.size() < 2 || k.size() > 3) {
            Error({file, Line(k)}, "a key is [time, value] or [time, value, ease]");
            continue;
          }
          Key key;
          auto tm = Number(k.items[0], file, "a key time", 0, 3600);
          auto v = Number(k.items[1], file, "a key value", -kFar, kFar);
          if (!tm || !v) continue;
          key.time = *tm;
          key.value = *v;
          if (k.size() == 3) {
            static constexpr std::pair<std::string_view, Ease> kEase[] = {
                {"linear", Ease::Linear}, {"in", Ease::In},     {"out", Ease::Out},
                {"inout", Ease::InOut},   {"step", Ease::Step}};
            auto e = Scalar<std::string>(k.items[2], file, "an ease");
            auto ease = e ? Lookup(kEase, *e) : std::nullopt;
            if (!ease) Error({file, Line(k)}, "ease is linear, in, out, inout or step");
            else key.ease = *ease;
          }
          if (!tr.keys.empty() && key.time < tr.keys.back().time)
            Error({file, Line(k)}, "keys must be in time order");
          tr.keys.push_back(key);
        }
        a->tracks.push_back(tr);
        if (const Value* target = t.Find("target"))
          if (auto p = Scalar<std::string>(*target, file, "an object path"))
            tracks_.push_back({&a->tracks.back(), *p, {file, Line(t)}});
      }
    }
    if (const Value* events = y.Find("events")) {
      if (!events->IsList()) Error({file, Line(*events)}, "'events' must be a list of { at: SECONDS, do: [actions] }");
      std::vector<std::pair<float, const Value*>> evs;
      for (auto& e : events->items) {
        const Value* atV = e.IsMap() ? e.Find("at") : nullptr;
        const Value* what = e.IsMap() ? e.Find("do") : nullptr;
        auto at = atV ? Scalar<float>(*atV, file, "a time") : std::nullopt;
        if (!at || !what) {
          Error({file, Line(e)}, "an event is { at: SECONDS, do: [actions] }");
          continue;
        }
        if (*at < 0 || *at > a->length) Error({file, Line(e)}, "an event's time must lie within the animation");
        evs.push_back({*at, what});
      }
      std::stable_sort(evs.begin(), evs.end(), [](auto& l, auto& r) { return l.first < r.first; });
      a->events.resize(evs.size());
      for (std::size_t i = 0; i < evs.size(); ++i) {
        a->events[i].time = evs[i].first;
        ParseActions(*evs[i].second, a->events[i].actions, n, file);
      }
    }
    n.animation = std::move(a);
  }

  void ParseControllers(const Value& list, Node& n, const std::string& file) {
    if (!list.IsList()) {
      Error({file, Line(list)}, "'controllers' must be a list");
      return;
    }
    for (auto& c : list.items) {
      ControllerSpec s{&n, {file, Line(c)}, {}, {}, {}, {}};
      const Value* cls = c.IsMap() ? c.Find("class") : nullptr;
      if (!cls) {
        Error(s.at, "a controller is { class: NAME, fields: {...}, clips: [...] }");
        continue;
      }
      ForKeys(c, file, [&](std::string_view key, const Value& k, const Value&) {
        if (key != "class"sv && key != "fields"sv && key != "clips"sv)
          Error({file, Line(k)}, "unknown controller key '" + std::string(key) + "'");
      });
      if (auto name = Scalar<std::string>(*cls, file, "a class name")) s.cls = *name;
      if (const Value* fields = c.Find("fields")) {
        if (!fields->IsMap()) Error({file, Line(*fields)}, "'fields' maps field names to object paths");
        else
          ForKeys(*fields, file, [&](std::string_view key, const Value& k, const Value& v) {
            if (auto p = Scalar<std::string>(v, file, "an object path")) s.fields.push_back({std::string(key), {*p, {file, Line(k)}}});
          });
      }
      if (const Value* clipsV = c.Find("clips")) {
        s.clipsAt = {file, Line(*clipsV)};
        std::vector<std::string> clips;
        if (!clipsV->IsList()) Error(s.clipsAt, "'clips' is a list of clip names");
        else
          for (auto& k : clipsV->items)
            if (auto name = Scalar<std::string>(k, file, "a clip name")) clips.push_back(*name);
        s.clips = std::move(clips);
      }
      controllers_.push_back(std::move(s));
    }
  }

  Node* FindPath(const std::string& path, const Where& at, const char* what) {
    Node* n = scene_->Find(path);
    if (!n) Error(at, std::string("no object at ") + path + (what[0] ? std::string(" (") + what + ")" : ""));
    return n;
  }

  void Resolve() {
    // Construction: every controller object is made and bound before anything names it.
    for (auto& s : controllers_) {
      const ClassInfo* info = ClassRegistry::Instance().Find(s.cls);
      if (!info) {
        Error(s.at, "unknown class " + s.cls);
        continue;
      }
      auto host = std::make_unique<ControllerHost>();
      host->info = info;
      host->node = s.node;
      host->order = scene_->hosts.size();
      host->controller = info->create();
      Binder::Bind(*host->controller, host.get());
      std::string owner = host->Label();
      for (auto& f : info->fields) {
        void* addr = f.address(*host->controller);
        std::string label = info->name + "." + f.name + "@" + s.node->Path();
        if (f.kind == FieldKind::Object) Binder::Bind(*static_cast<SceneObject*>(addr), nullptr, label);
        if (f.kind == FieldKind::Rect) Binder::Bind(*static_cast<UiRect*>(addr), nullptr, label);
        if (f.kind == FieldKind::Clips) Binder::Bind(*static_cast<SoundSet*>(addr), {}, owner);
      }
      for (auto& [name, ref] : s.fields) {
        const FieldInfo* f = info->FindField(name);
        if (!f) {
          Error(ref.at, "unknown field " + info->name + "." + name);
          continue;
        }
        if (f->kind == FieldKind::Clips) {
          Error(ref.at, info->name + "." + name + " is the clip list: give it with 'clips:'");
          continue;
        }
        Node* target = FindPath(ref.path, ref.at, "");
        if (!target) continue;
        void* addr = f->address(*host->controller);
        std::string label = info->name + "." + f->name + "@" + s.node->Path();
        if (f->kind == FieldKind::Object) {
          Binder::Bind(*static_cast<SceneObject*>(addr), target, label);
        } else if (!target->hasSize) {
          Error(ref.at, "field " + info->name + "." + name + " needs a UI element (an object with a size); " +
                             ref.path + " has none");
        } else {
          Binder::Bind(*static_cast<UiRect*>(addr), target, label);
        }
      }
      if (s.clips) {
        const FieldInfo* clipsField = nullptr;
        for (auto& f : info->fields)
          if (f.kind == FieldKind::Clips) clipsField = &f;
        if (!clipsField) {
          Error(s.clipsAt, info->name + " plays no sounds; it takes no 'clips'");
        } else {
          for (auto& c : *s.clips)
            if (!options_->clipNames.empty() && !options_->clipNames.count(c))
              Error(s.clipsAt, "unknown clip '" + c + "' (not in the sound catalogue)");
          if (s.clips->size() < clipsField->clipsNeeded)
            Error(s.clipsAt, info->name + " plays clip " + std::to_string(clipsField->clipsNeeded - 1) +
                                 " but this list holds " + std::to_string(s.clips->size()) + " clip(s)");
          auto* sounds = static_cast<SoundSet*>(clipsField->address(*host->controller));
          Binder::Bind(*sounds, *s.clips, owner);
          clipLists_[host.get()] = {sounds, s.clips->size()};
        }
      }
      s.node->controllers.push_back(host.get());
      scene_->hosts.push_back(std::move(host));
    }
    for (auto& p : actions_) {
      for (auto& s : p.refs) {
        Action a;
        a.kind = s.kind;
        if (s.kind == Action::Kind::Play) {
          if (ResolvePlay(s, a)) p.dest->push_back(a);
          continue;
        }
        if (s.kind != Action::Kind::Call) {
          a.node = FindPath(s.path, s.at, "");
          if (!a.node) continue;
          p.dest->push_back(a);
          continue;
        }
        const ClassInfo* info = ClassRegistry::Instance().Find(s.cls);
        if (!info) {
          Error(s.at, "unknown class " + s.cls);
          continue;
        }
        a.handler = info->FindHandler(s.handler);
        if (!a.handler) {
          Error(s.at, "unknown handler " + s.cls + "." + s.handler);
          continue;
        }
        if (!s.onPath.empty()) {
          Node* on = FindPath(s.onPath, s.at, "");
          if (!on) continue;
          a.target = scene_->FindHost(s.cls, on);
          if (!a.target) {
            Error(s.at, "no " + s.cls + " is attached to " + s.onPath);
            continue;
          }
        } else {
          int count = 0;
          for (auto& h : scene_->hosts)
            if (h->info == info) {
              if (!a.target) a.target = h.get();
              ++count;
            }
          if (count == 0) {
            Error(s.at, "no " + s.cls + " in the scene for " + s.cls + "." + s.handler);
            continue;
          }
          if (count > 1) {
            Error(s.at, "the scene has " + std::to_string(count) + " " + s.cls + " objects; name one with " + s.cls +
                            "." + s.handler + "@PATH");
            continue;
          }
        }
        p.dest->push_back(a);
      }
    }
    for (auto& t : tracks_) t.track->target = FindPath(t.path, t.at, "animation target");
  }

  // The nearest controller with a clip list, on the acting object or above it.
  bool ResolvePlay(const ActionSpec& s, Action& a) {
    for (const Node* n = s.owner; n; n = n->parent)
      for (ControllerHost* h : n->controllers) {
        auto it = clipLists_.find(h);
        if (it == clipLists_.end()) continue;
        if (static_cast<std::size_t>(s.clip) >= it->second.second) {
          Error(s.at, "play: " + std::to_string(s.clip) + " but the clip list of " + h->Label() + " holds " +
                          std::to_string(it->second.second) + " clip(s)");
          return false;
        }
        a.sounds = it->second.first;
        a.clip = s.clip;
        return true;
      }
    Error(s.at, "play: " + std::to_string(s.clip) + " needs a controller with 'clips:' on " + s.owner->Path() +
                    " or above it");
    return false;
  }

  const LoadOptions* options_ = nullptr;
  const std::atomic<bool>* cancel_ = nullptr;
  bool spread_ = false;
  std::unique_ptr<Scene> scene_;
  std::shared_ptr<const Value> top_;    // the scene file's tree
  std::string topFile_;
  std::shared_ptr<const Value> tree_;   // the tree being walked
  std::shared_ptr<const Value> owner_;  // the same, when it is kept
  std::map<const ControllerHost*, std::pair<SoundSet*, std::size_t>> clipLists_;
  std::vector<std::string> stack_;  // files being read, to refuse include cycles
  std::unordered_map<std::string, std::string> canonical_;
  std::unordered_map<std::string, ParsedFiles::Entry> parsed_;
  // Each parent's children by name (the names live in the nodes, which never move).
  std::unordered_map<const Node*, std::unordered_map<std::string_view, const Node*>> names_;
  std::vector<std::unique_ptr<Node>> rejected_;
  std::vector<PendingActions> actions_;
  std::vector<PendingTrack> tracks_;
  std::vector<ControllerSpec> controllers_;
  std::vector<std::string> errors_;
};

}  // namespace

// Scenes built ahead on the preload worker, each taken by the next load of
// its file: the game scene is ready by the time the title is left.
struct Prepared {
  std::mutex mutex;
  bool on = false;  // scenes are being prepared in this process
  std::map<std::string, std::unique_ptr<Loader>> ready;  // by path
};
Prepared& Ahead() {
  // Never destroyed: the worker may still reach it while the process exits.
  static auto* p = new Prepared;
  return *p;
}

void Prepare(const std::string& path) {
  ParsedFiles::Instance().Later([path](const std::atomic<bool>& cancel) {
    ParsedFiles::Entry top = ParsedFiles::Instance().Get(path);
    // Only scenes; the files they include are prepared as parts of them.
    if (!top.root || !top.root->IsMap() || !top.root->Find("scene") || !top.root->Find("root")) return;
    auto loader = std::make_unique<Loader>();
    loader->Build(top.root, path, true, &cancel);
    if (loader->Stale()) return;
    Prepared& p = Ahead();
    std::lock_guard lock(p.mutex);
    if (p.on) p.ready[path] = std::move(loader);
  });
}

void ForgetParsedFiles() {
  ParsedFiles::Instance().StopPreloading();
  {
    Prepared& p = Ahead();
    std::lock_guard lock(p.mutex);
    p.on = false;
    p.ready.clear();
  }
  ParsedFiles::Instance().Clear();
  std::lock_guard lock(g_instancesMutex);
  g_instances.clear();
}

void PreloadScenes(const std::string& folder) {
  std::vector<std::string> files = Content().List(folder, ".yaml");
  {
    Prepared& p = Ahead();
    std::lock_guard lock(p.mutex);
    p.on = true;
  }
  ParsedFiles::Instance().Preload(files);
  for (auto& f : files) Prepare(f);
}

LoadResult LoadSceneText(const std::string& yaml, const std::string& file, const LoadOptions& options) {
  ParsedTree doc = ParseYamlText(yaml);
  if (!doc.root) return {nullptr, {file + ":" + std::to_string(doc.errorLine) + ": error: " + doc.error}};
  Loader loader;
  loader.Build(doc.root, file, false);
  return loader.Complete(options);
}

LoadResult LoadSceneFile(const std::string& path, const LoadOptions& options) {
  std::unique_ptr<Loader> ready;
  {
    Prepared& p = Ahead();
    std::lock_guard lock(p.mutex);
    if (auto it = p.ready.find(path); it != p.ready.end()) {
      ready = std::move(it->second);
      p.ready.erase(it);
    }
    // Ready again for the next time, while the game goes on.
    if (p.on) Prepare(path);
  }
  if (ready && !ready->Stale()) return ready->Complete(options);
  LoadResult result;
  // The scene is read while the files it includes are still being parsed.
  std::vector<std::string> also;
  if (!options.catalogue.empty()) also.push_back(options.catalogue);
  ParsedFiles::Instance().PrefetchScene(path, also, [&] {
    ParsedFiles::Entry top = ParsedFiles::Instance().Get(path);
    if (top.error == "cannot read") {
      result = {nullptr, {path + ": error: cannot read the scene file"}};
    } else if (!top.error.empty()) {
      result = {nullptr, {path + ":" + std::to_string(top.errorLine) + ": error: " + top.error}};
    } else {
      Loader loader;
      loader.Build(top.root, path, true, nullptr, true);
      result = loader.Complete(options);
    }
  });
  return result;
}

std::set<std::string> ReadClipNames(const std::string& path, std::vector<std::string>* errors) {
  std::set<std::string> names;
  try {
    const SoundCatalogue catalogue = SoundCatalogue::Load(path);
    for (const auto& [name, clip] : catalogue.clips()) names.insert(name);
  } catch (const std::runtime_error& e) {
    if (errors) errors->push_back(e.what());
  }
  return names;
}

}  // namespace engine
