#include "platform/core/SceneReader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/core/ContentPack.h"
#include "platform/core/Helpers.h"
#include "platform/core/Scene.h"

namespace engine {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

namespace {

// Siblings beyond this many are found by name through an index.
constexpr std::size_t kIndexedSiblings = 16;

// Deeper chains of included files are refused before they can exhaust the stack.
constexpr std::size_t kMaxIncludeDepth = 64;

std::string Text(float v) { return Numbers::ShortestFixed(v); }

}  // namespace

std::shared_ptr<const SceneDescription> DescribeScene(const std::shared_ptr<const Value>& tree,
                                                      const std::string& file, bool spread,
                                                      const std::atomic<bool>* cancel) {
  if (auto packed = PackedDescription(tree, file, cancel)) return packed;
  SceneReader reader;
  reader.Read(tree, file, spread, cancel);
  return reader.Take();
}

bool Stale(const SceneDescription& d) {
  if (d.cancelled || !d.errors.empty() || d.objects == 0) return true;
  for (auto& [path, root] : d.files)
    if (ParsedFiles::Instance().Get(path).root != root) return true;
  for (auto& [path, hash] : d.hashed)
    if (ParsedFiles::Instance().HashOf(path) != hash) return true;
  return false;
}

void SceneReader::Read(const std::shared_ptr<const Value>& tree, const std::string& file, bool spread,
                       const std::atomic<bool>* cancel) {
  cancel_ = cancel;
  spread_ = spread;
  const Value& doc = *tree;
  tree_ = tree;
  d_->files.push_back({file, tree});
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
  if (!name || !name->IsScalar()) Error({path, Line(doc)}, "missing 'scene: NAME'");
  else d_->name = name->text;
  if (!root || !root->IsMap()) {
    Error({path, Line(doc)}, "missing 'root:' object");
    return;
  }
  auto top = std::make_unique<Node>();
  top->file = path;
  stack_.push_back(Canonical(path));
  ParseNode(*root, *top, path, true);
  d_->root = std::move(top);
}

std::unique_ptr<SceneDescription> SceneReader::Take() {
  d_->cancelled = Cancelled();
  for (auto& [path, entry] : parsed_) d_->files.push_back({path, entry.root});
  Number();
  return std::move(d_);
}

// Numbers the objects, and finds what each path names, once here: each
// instance then takes its objects by index instead of walking paths.
void SceneReader::Number() {
  SceneDescription& d = *d_;
  std::vector<std::pair<const Node*, std::size_t>> order;  // sorted by node below
  auto walk = [&](auto& self, const Node& n) -> void {
    order.emplace_back(&n, order.size());
    for (auto& c : n.children) self(self, *c);
  };
  if (d.root) walk(walk, *d.root);
  for (auto& r : d.rejected) walk(walk, *r);
  d.objects = order.size();
  std::sort(order.begin(), order.end());
  auto indexOf = [&](const Node* n) -> std::optional<std::size_t> {
    auto it = std::lower_bound(order.begin(), order.end(), std::pair<const Node*, std::size_t>(n, 0));
    if (it == order.end() || it->first != n) return std::nullopt;
    return it->second;
  };
  auto index = [&](ObjectRef& ref) { ref.index = indexOf(ref.node).value(); };
  // Only the root's tree is searched, as an instance's Scene::Find would.
  auto find = [&](const std::string& path) {
    const Node* n = d.root ? FindBelow(*d.root, path) : nullptr;
    return n ? indexOf(n).value() : kNoObject;
  };
  for (auto& a : d.actions) {
    index(a.on);
    for (auto& s : a.refs) {
      if (s.kind == Action::Kind::Call && !s.onPath.empty()) s.found = find(s.onPath);
      else if (s.kind == Action::Kind::Show || s.kind == Action::Kind::Hide) s.found = find(s.path);
    }
  }
  for (auto& t : d.tracks) index(t.on), t.found = find(t.path);
  for (auto& c : d.controllers) {
    index(c.on);
    for (auto& [name, ref] : c.fields) ref.found = find(ref.path);
  }
  for (auto& r : d.rejected) d.rejectedParents.push_back(indexOf(r->parent));
}

// The same file however its includes spell it ("parts/../a.yaml"), found
// from the path alone; a cycle through links ends at the depth limit.
const std::string& SceneReader::Canonical(const std::string& f) {
  auto [it, fresh] = canonical_.try_emplace(f);
  if (fresh) it->second = fs::path(f).lexically_normal().string();
  return it->second;
}

// A part included many times is looked up once per load.
const ParsedFiles::Entry& SceneReader::Parsed(const std::string& path) {
  auto [it, fresh] = parsed_.try_emplace(path);
  if (fresh) it->second = ParsedFiles::Instance().Get(path);
  return it->second;
}

// A number that must lie in [lo, hi]: out of range, nothing the player can
// reach would show.
std::optional<float> SceneReader::Number(const Value& n, const std::string& file, const char* what, float lo, float hi) {
  auto f = Scalar<float>(n, file, what);
  if (f && (*f < lo || *f > hi)) {
    Error({file, Line(n)}, std::string(what) + " must lie within " + Text(lo) + ".." + Text(hi) + ", got " + std::string(n.text));
    return std::nullopt;
  }
  return f;
}


// [x, y] or [x, y, z]
std::optional<SceneReader::Floats> SceneReader::Numbers(const Value& n, const std::string& file, std::size_t lo,
                                                        std::size_t hi, const char* what, float min, float max) {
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

std::optional<Color> SceneReader::ParseColor(const Value& n, const std::string& file) {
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
void SceneReader::ParseChildren(const Value& list, Node& parent, const std::string& file) {
  if (!list.IsList()) {
    Error({file, Line(list)}, "'children' must be a list of objects");
    return;
  }
  parent.children.reserve(parent.children.size() + list.items.size());
  if (spread_ && !parent.parent && list.items.size() > 1) return Spread(list, parent, file);
  for (auto& item : list.items) ParseItem(item, parent, file);
}

void SceneReader::ParseItem(const Value& item, Node& parent, const std::string& file) {
  if (Cancelled()) return;
  if (item.IsMap() && item.Find("include")) {
    Include(item, parent, file);
    return;
  }
  auto child = std::make_unique<Node>();
  child->parent = &parent;
  if (ParseNode(item, *child, file, false)) AddChild(parent, std::move(child));
  else d_->rejected.push_back(std::move(child));
}

// The scene's top-level parts (the hub, each room, the inventory, the
// menu) are independent trees: each is read by a reader of its own on a
// helper thread, into a stand-in parent, and the results are joined in
// file order, so the scene, its errors and its controllers' order are
// those of a reading on one thread.
void SceneReader::Spread(const Value& list, Node& parent, const std::string& file) {
  struct Part {
    SceneReader reader;
    Node holder;
  };
  std::vector<std::unique_ptr<Part>> parts;
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    parts.push_back(std::make_unique<Part>());
    parts.back()->reader.ReadAsPartOf(*this);
  }
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < parts.size();)
      parts[i]->reader.ParseItem(list.items[i], parts[i]->holder, file);
  };
  {
    HelperThreads helpers(parts.size() - 1, work);
    work();
  }
  for (auto& part : parts) Join(part->reader, part->holder, parent);
}

// The same tree, caching and chain of includes as `whole`.
void SceneReader::ReadAsPartOf(const SceneReader& whole) {
  cancel_ = whole.cancel_;
  tree_ = whole.tree_;
  stack_ = whole.stack_;
}

// Takes over what a part's reader read into `holder`, as if read here into `parent`.
void SceneReader::Join(SceneReader& part, Node& holder, Node& parent) {
  SceneDescription& l = *part.d_;
  d_->errors.insert(d_->errors.end(), l.errors.begin(), l.errors.end());
  for (auto& child : holder.children) {
    child->parent = &parent;
    AddChild(parent, std::move(child));
  }
  for (auto& r : l.rejected) {
    if (r->parent == &holder) r->parent = &parent;  // the stand-in goes when the join is done
    d_->rejected.push_back(std::move(r));
  }
  for (auto& a : l.actions) d_->actions.push_back(std::move(a));
  for (auto& t : l.tracks) d_->tracks.push_back(std::move(t));
  for (auto& c : l.controllers) d_->controllers.push_back(std::move(c));
  for (auto& i : l.images) d_->images.push_back(std::move(i));
  for (auto& [path, entry] : part.parsed_) parsed_.try_emplace(path, std::move(entry));
}

void SceneReader::AddChild(Node& parent, std::unique_ptr<Node> child) {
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
    // Kept: references into it are queued already, and the scene is refused anyway.
    d_->rejected.push_back(std::move(child));
    return;
  }
  if (index) index->try_emplace(child->name, child.get());
  kids.push_back(std::move(child));
}

// The parameters of one instance of an included file.
struct SceneReader::Params {
  std::vector<std::pair<std::string, const Value*>> values;
  std::vector<bool> used;
  std::string file;  // the included file, for errors
  const Value* Get(const std::string& name, int line, SceneReader& l) {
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
Value SceneReader::Relined(const Value& v, int line, Arena& arena) {
  Value out = arena.Remap(v, [&](const Value& e) { return Relined(e, line, arena); });
  out.line = line;
  return out;
}

// A copy of an included tree with its ${name} placeholders replaced; what
// holds none is shared with the included tree, not copied.
Value SceneReader::Substitute(const Value& in, Params& p, Arena& arena) {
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

void SceneReader::Include(const Value& item, Node& parent, const std::string& file) {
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
  std::shared_ptr<const Value> tree = entry.root;
  if (with || entry.placeholders) {
    std::size_t before = d_->errors.size();
    // The copy points into the included tree and, through the parameters,
    // into the tree being walked: it keeps both.
    auto arena = std::make_shared<Arena>();
    arena->Keep(entry.root);
    arena->Keep(tree_);
    arena->root = Substitute(*entry.root, params, *arena);
    for (std::size_t i = 0; i < params.values.size(); ++i)
      if (!params.used[i])
        Error({file, Line(*with->Find(params.values[i].first))},
              "unknown parameter '" + params.values[i].first + "': '" + *rel + "' has no ${" +
                  params.values[i].first + "}");
    if (d_->errors.size() != before) return;
    tree = RootOf(arena);
  }
  std::swap(tree_, tree);
  stack_.push_back(canon);
  ReadIncluded(*tree_, parent, path);
  stack_.pop_back();
  std::swap(tree_, tree);
}

void SceneReader::ReadIncluded(const Value& doc, Node& parent, const std::string& path) {
  if (doc.IsMap()) {
    auto child = std::make_unique<Node>();
    child->parent = &parent;
    if (ParseNode(doc, *child, path, false)) AddChild(parent, std::move(child));
    else d_->rejected.push_back(std::move(child));
  } else if (doc.IsList()) {
    ParseChildren(doc, parent, path);
  } else {
    Error({path, 1}, "an included file holds one object or a list of objects");
  }
}
}  // namespace engine
