// A scene description as the content pack holds it: every object and what
// names it, written at build time, so that a start reads it back instead of
// reading the scene's trees. Paths are written relative to the scene file's
// folder, so a pack serves wherever the content folder is. Read back, every
// count, index and kind is checked: a malformed description is refused.

#include <cstring>
#include <filesystem>
#include <future>
#include <system_error>
#include <type_traits>

#include "platform/core/ClassRegistry.h"
#include "platform/core/ParsedFiles.h"
#include "platform/core/SceneDescription.h"

namespace engine {

namespace {

// Deeper object trees are refused before they can exhaust the stack.
constexpr std::size_t kMaxObjectDepth = 1000;
// The file of a place that names none (a controller without clips).
constexpr std::uint32_t kNoFile = static_cast<std::uint32_t>(-1);

// The parent folder with a trailing slash, ready to be joined to a relative path: "a/b/main" gives
// "a/b/". A bare file name gives an empty string and no slash, since "/" alone would turn relative
// paths into absolute ones.
std::string Folder(const std::string& file) {
  std::string folder = std::filesystem::path(file).parent_path().string();
  return folder.empty() ? folder : folder + "/";
}

// Appends values to `bytes` as they lie in memory, with no padding between them, no tags and no
// byte-order conversion. The reader has to ask for the same types in the same order, so a change
// to a Put here needs its match in Decoder.
class Out {
 public:
  std::string bytes;
  template <class T>
  void Put(T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  // Four bytes of length, then the characters with no terminator: "ab" takes six bytes.
  void Str(std::string_view s) {
    Put(static_cast<std::uint32_t>(s.size()));
    bytes.append(s);
  }
};

// A cursor over bytes it does not own. The first read that does not fit clears `ok`, and from then
// on every Get returns a zeroed value and moves nothing, so callers may read a whole run of fields
// and test `ok` once. Strings come back as views into the buffer, to be copied if they must
// outlive it.
class In {
 public:
  explicit In(std::string_view b) : b_(b) {}
  bool ok = true;
  template <class T>
  T Get() {
    T v{};
    // `at_` never passes the end, so the subtraction cannot wrap round.
    if (!ok || b_.size() - at_ < sizeof v) return ok = false, v;
    std::memcpy(&v, b_.data() + at_, sizeof v);
    at_ += sizeof v;
    return v;
  }
  std::string_view Str() {
    const auto n = Get<std::uint32_t>();
    if (!ok || b_.size() - at_ < n) return ok = false, std::string_view();
    std::string_view s = b_.substr(at_, n);
    at_ += n;
    return s;
  }
  // A count of things at least `least` bytes each: none can claim more than the bytes left.
  std::size_t Count(std::size_t least) {
    const auto n = Get<std::uint32_t>();
    // Dividing what is left avoids an overflowing product: with 40 bytes left and 16 a thing, a
    // count of 3 is refused, since 40 / 16 is 2. This bounds the resize that callers make from the
    // result, and a refused count is returned as 0, so their loops do not run.
    if (ok && n > (b_.size() - at_) / least) ok = false;
    return ok ? n : 0;
  }
  // Bytes left over count as a failure too: a description must use up its buffer exactly.
  bool Done() const { return ok && at_ == b_.size(); }

 private:
  std::string_view b_;
  std::size_t at_ = 0;
};

// Writes the objects and places in the order Decoder reads them. What cannot be expressed clears
// `ok` and writing goes on; EncodeScene looks at the flag at the end and drops the bytes.
struct Encoder {
  Out out;
  std::vector<std::string_view> files;  // interned paths, the scene file first
  std::vector<const Node*> order;
  bool ok = true;

  // A path's index in `files`, which must be filled before the first call. Comparing the data
  // pointers first settles the usual case, an interned path, without comparing characters. An
  // empty path becomes kNoFile; one that is not in the table fails the encoding.
  std::uint32_t File(std::string_view f) {
    if (f.empty()) return kNoFile;
    for (std::size_t i = 0; i < files.size(); ++i)
      if (files[i].data() == f.data() || files[i] == f) return static_cast<std::uint32_t>(i);
    ok = false;
    return 0;
  }
  void At(const Where& w) {
    out.Put(File(w.file));
    out.Put(static_cast<std::int32_t>(w.line));
  }
  // A counter test by its class's name and its own.
  void Test(const VarInfo* var, std::int32_t value) {
    // A VarInfo is an address in the running program, so it is found in the registry by address
    // and written as two names. No test is written as two empty names, which Decoder::Test takes
    // as none.
    std::string_view cls, name;
    if (var) {
      for (const ClassInfo* c : ClassRegistry::Instance().All())
        for (const VarInfo& v : c->vars)
          if (&v == var) cls = c->name, name = v.name;
      if (cls.empty()) ok = false;
    }
    out.Str(cls);
    out.Str(name);
    out.Put(value);
  }
  void Object(const Node& n) {
    // Noted before its children, so an object's index is its place in a parent-first walk. Decoder
    // numbers objects the same way, and every stored object index depends on that.
    order.push_back(&n);
    out.Put(File(n.file));
    out.Put(static_cast<std::int32_t>(n.line));
    const NodeExtra& x = *n.extra;
    out.Str(n.name);
    out.Str(x.label);
    const bool flags[] = {n.active, n.hasSize, n.mask,  n.cover,  n.screenCover,
                          n.isControl, n.back, n.menu, n.reveal};
    // Bit i holds flags[i]: an object that is just active and a mask has bits 0 and 2, so 5.
    // Decoder::Object lists the same flags in the same order, and a new flag goes at the same
    // place in both.
    std::uint16_t bits = 0;
    for (std::size_t i = 0; i < std::size(flags); ++i) bits |= static_cast<std::uint16_t>(flags[i] << i);
    out.Put(bits);
    for (float f : {n.position.x, n.position.y, n.position.z, n.size.x, n.size.y, n.pivot.x, n.pivot.y, n.scaleX,
                    n.scaleY, n.alpha, n.rotation})
      out.Put(f);
    Test(x.shownIfVar, x.shownIfValue);
    Test(x.shownWhileVar, x.shownWhileValue);
    const Drawable& d = n.drawable;
    out.Put(static_cast<std::uint8_t>(d.shape));
    for (Color c : {d.fill, d.stroke, x.textColor}) out.Put(c);
    for (float f : {d.strokeWidth, d.radius, x.fontSize}) out.Put(f);
    for (std::uint8_t b : {static_cast<std::uint8_t>(x.align), static_cast<std::uint8_t>(x.valign),
                           static_cast<std::uint8_t>(x.wrap), static_cast<std::uint8_t>(x.bold)})
      out.Put(b);
    out.Str(x.text);
    out.Str(x.image);
    out.Put(static_cast<std::uint32_t>(x.points.size()));
    for (Vec2 p : x.points) out.Put(p);
    out.Put(static_cast<std::uint8_t>(n.animation != nullptr));
    if (const Animation* a = n.animation.get()) {
      out.Put(a->length);
      out.Put(static_cast<std::uint8_t>(a->loop));
      out.Put(static_cast<std::uint32_t>(a->tracks.size()));
      for (const Track& t : a->tracks) {
        out.Put(static_cast<std::uint8_t>(t.prop));
        out.Put(static_cast<std::uint32_t>(t.keys.size()));
        for (const Key& k : t.keys) {
          out.Put(k.time);
          out.Put(k.value);
          out.Put(static_cast<std::uint8_t>(k.ease));
        }
      }
      out.Put(static_cast<std::uint32_t>(a->events.size()));
      // Just the times: an event's actions are written by EncodeScene among `d.actions`, which
      // name the event by its index here.
      for (const AnimEvent& e : a->events) out.Put(e.time);
    }
    out.Put(static_cast<std::uint32_t>(n.children.size()));
    for (auto& c : n.children) Object(*c);
  }
};

// Whether each file still hashes as it did, found on a helper thread where there are any.
std::future<bool> Unchanged(const std::vector<std::pair<std::string, FileHash>>& files) {
  // Holds `files` by reference, so the vector must stay in place and unchanged until the future is
  // done. In Decoder::Read the future is declared after the description that owns the vector, so
  // it is destroyed first, and the destructor of an async future waits for its thread.
  auto check = [&files] {
    for (auto& [path, h] : files)
      if (ParsedFiles::Instance().HashOf(path) != h) return false;
    return true;
  };
  if constexpr (kHelperThreads) {
    try {
      return std::async(std::launch::async, check);
    } catch (const std::system_error&) {
      // No thread to be had: checked when asked for, all the same.
    }
  }
  // Deferred, the check runs inside get() on the thread that asks, and not at all if nobody asks.
  return std::async(std::launch::deferred, check);
}

// Reads back what Encoder and EncodeScene wrote, field by field. Two kinds of failure are kept
// apart: bytes that make no sense clear `in_.ok`, while names the program does not know set
// `missing_`.
class Decoder {
 public:
  // `forInstance`: the objects are read for an instance to take, and noted as it notes them.
  Decoder(std::string_view bytes, const std::string& file, const std::atomic<bool>* cancel, bool checkFiles,
          bool forInstance = false)
      : in_(bytes), folder_(Folder(file)), cancel_(cancel), checkFiles_(checkFiles), forInstance_(forInstance) {}

  // Null with `why` empty when a file it was made from has changed, or
  // names what no longer exists (a class, a counter).
  std::shared_ptr<SceneDescription> Read(const std::string& file, const std::shared_ptr<const Value>& tree,
                                         std::string& why) {
    auto d = std::make_shared<SceneDescription>();
    std::unique_ptr<Played> played;
    // Set up before the tree is read, because Object notes each object as it goes. The record then
    // moves to the root; `note_` still points at it, as moving the owner leaves the record where
    // it is.
    if (forInstance_) {
      played = std::make_unique<Played>();
      played->from = d.get();
      note_ = played.get();
    }
    Head(file, *d);
    // The files it was made from are hashed meanwhile: the scene file's own
    // tree is known to match, the others are read from disk.
    std::future<bool> unchanged;
    // Started before the objects are read, so that the hashing can overlap with that work. A
    // broken head starts nothing.
    if (checkFiles_ && in_.ok) unchanged = Unchanged(d->hashed);
    d->root = Tree();
    d->root->playedOwn = std::move(played);
    d->files.push_back({file, tree});
    // After a cancel the children were dropped unread, so the cursor no longer stands at the
    // actions. The description is returned marked as cancelled, without reading further, rather
    // than reported as malformed.
    if (cancel_ && cancel_->load(std::memory_order_relaxed)) {
      d->cancelled = true;
      return d;
    }
    d->objects = order_.size();
    // Turns a stored index into an object. It works because the whole tree is in `order_` by now.
    // After a failure the node may be unset, which is why the uses below test `in_.ok` before
    // following it.
    auto ref = [&](ObjectRef& r) {
      r.index = in_.Get<std::uint64_t>();
      if (r.index < order_.size()) r.node = order_[r.index];
      else Malformed();
    };
    // An object found by path at build time, or kNoObject where there was none; any other index
    // outside the tree is refused.
    auto found = [&](std::size_t& f) {
      f = in_.Get<std::uint64_t>();
      if (f != kNoObject && f >= order_.size()) Malformed();
    };
    // The least an entry can take: an 8-byte object index, a 4-byte event and a 4-byte count of
    // actions. The sums in the counts below are made the same way, with 4 for an empty string and
    // 8 for a place, and must follow any change to the format.
    d->actions.resize(in_.Count(8 + 4 + 4));
    for (ActionsSpec& a : d->actions) {
      ref(a.on);
      a.event = in_.Get<std::int32_t>();
      const Animation* anim = in_.ok ? a.on.node->animation.get() : nullptr;
      // -1 stands for no animation event. From 0 up it must index an event of this very object's
      // animation, so an object without one accepts -1 alone.
      if (a.event < -1 || (a.event >= 0 && (!anim || static_cast<std::size_t>(a.event) >= anim->events.size())))
        Malformed();
      // 37 bytes at least: the place, the kind, four empty strings, the clip and the found object.
      a.refs.resize(in_.Count(8 + 1 + 16 + 4 + 8));
      for (ActionSpec& s : a.refs) {
        s.at = At();
        const auto kind = in_.Get<std::uint8_t>();
        // Checked against the last enumerator, so a kind added after NextTextScale has to be named
        // here as well.
        if (kind > static_cast<std::uint8_t>(Action::Kind::NextTextScale)) Malformed();
        s.kind = static_cast<Action::Kind>(kind);
        s.cls = in_.Str(), s.handler = in_.Str(), s.onPath = in_.Str(), s.path = in_.Str();
        s.clip = in_.Get<std::int32_t>();
        found(s.found);
      }
    }
    d->tracks.resize(in_.Count(8 + 8 + 4 + 8 + 8));
    for (TrackSpec& t : d->tracks) {
      ref(t.on);
      t.track = in_.Get<std::uint64_t>();
      const Animation* anim = in_.ok ? t.on.node->animation.get() : nullptr;
      if (!anim || t.track >= anim->tracks.size()) Malformed();
      t.path = in_.Str();
      t.at = At();
      found(t.found);
    }
    d->controllers.resize(in_.Count(8 + 8 + 4 + 4 + 1 + 8));
    for (ControllerSpec& c : d->controllers) {
      ref(c.on);
      c.at = At();
      c.cls = in_.Str();
      c.fields.resize(in_.Count(4 + 4 + 8 + 8));
      for (auto& [name, f] : c.fields) {
        name = in_.Str(), f.path = in_.Str();
        f.at = At();
        found(f.found);
      }
      // The flag keeps a controller without a clip list apart from one whose list is empty.
      if (in_.Get<std::uint8_t>()) {
        c.clips.emplace(in_.Count(4));
        for (std::string& clip : *c.clips) clip = in_.Str();
      }
      c.clipsAt = At();
    }
    d->images.resize(in_.Count(4 + 8));
    for (auto& [image, at] : d->images) image = in_.Str(), at = At();
    if (!in_.Done()) Malformed();
    // Tested before the other refusals, so that malformed bytes are reported with a reason; the
    // line below leaves `why` empty.
    if (!in_.ok) {
      why = "the description of " + file + " is malformed";
      return nullptr;
    }
    // A missing name is enough to refuse without asking for the hashes. The future is valid just
    // when files were to be checked.
    if (missing_ || (unchanged.valid() && !unchanged.get())) return nullptr;
    return d;
  }

  // The name, the files and the objects: all a description's objects need.
  std::unique_ptr<Node> Objects(const std::string& file, SceneDescription& d) {
    // Needed even where the name and hashes are thrown away: it fills `files_`, which every
    // object's place indexes, and moves the cursor on to the tree.
    Head(file, d);
    return Tree();
  }

 private:
  void Head(const std::string& file, SceneDescription& d) {
    d.name = in_.Str();
    const std::size_t files = in_.Count(4 + 16);
    for (std::size_t i = 0; i < files && in_.ok; ++i) {
      const std::string path = folder_ + std::string(in_.Str());
      // Braces evaluate their items from left to right, so the hash is read before the size, as
      // EncodeScene writes them.
      FileHash h{in_.Get<std::uint64_t>(), in_.Get<std::uint64_t>()};
      // The first entry is the scene file, taken under the path the caller gave; the rest are
      // joined to its folder. With a scene at "c/s/main", a stored "p/a" becomes "c/s/p/a".
      files_.push_back(InternPath(i == 0 ? file : path));
      if (i > 0) d.hashed.push_back({path, h});
    }
    // Without a scene file no place could be named. A count that was refused also arrives here as
    // 0.
    if (files == 0) in_.ok = false;
  }
  std::unique_ptr<Node> Tree() {
    auto root = std::make_unique<Node>();
    Object(*root, nullptr, 0);
    return root;
  }
  void Malformed() { in_.ok = false; }
  std::string_view FileAt() {
    const auto i = in_.Get<std::uint32_t>();
    if (i < files_.size()) return files_[i];
    if (i == kNoFile) return {};
    Malformed();
    return {};
  }
  Where At() {
    Where w;
    w.file = FileAt();
    w.line = in_.Get<std::int32_t>();
    return w;
  }
  // Both names and the value are read before the early return, so the cursor stays in step when
  // there is no test. A class or counter that is gone, or a counter that is not an Int, makes the
  // description outdated, not malformed.
  void Test(const VarInfo*& var, std::int32_t& value) {
    const std::string_view cls = in_.Str(), name = in_.Str();
    value = in_.Get<std::int32_t>();
    if (cls.empty()) return;
    const ClassInfo* info = ClassRegistry::Instance().Find(cls);
    var = info ? info->FindVar(name) : nullptr;
    if (!var || var->kind != VarKind::Int) missing_ = true;
  }
  // `last` must be the enum's last enumerator: a larger byte is refused. An enumerator added at
  // the end has to replace it at the calls.
  template <class E>
  E Enum(E last) {
    const auto v = in_.Get<std::uint8_t>();
    if (v > static_cast<std::uint8_t>(last)) Malformed();
    return static_cast<E>(v);
  }
  void Object(Node& n, Node* parent, std::size_t depth) {
    // The root is at depth 0, so an object at depth 1000 is still read and one at 1001 fails the
    // whole description.
    if (depth > kMaxObjectDepth) {
      Malformed();
      return;
    }
    // Before the children, to match Encoder's numbering. The pointer stays good because objects
    // live on the heap, not inside their parent's vector.
    order_.push_back(&n);
    n.parent = parent;
    n.file = FileAt();
    n.line = in_.Get<std::int32_t>();
    NodeExtra x;  // kept only by an object that has any of it
    n.name = in_.Str();
    x.label = in_.Str();
    const auto bits = in_.Get<std::uint16_t>();
    bool* flags[] = {&n.active, &n.hasSize, &n.mask, &n.cover, &n.screenCover,
                     &n.isControl, &n.back, &n.menu, &n.reveal};
    for (std::size_t i = 0; i < std::size(flags); ++i) *flags[i] = (bits >> i) & 1;
    for (float* f : {&n.position.x, &n.position.y, &n.position.z, &n.size.x, &n.size.y, &n.pivot.x, &n.pivot.y,
                     &n.scaleX, &n.scaleY, &n.alpha, &n.rotation})
      *f = in_.Get<float>();
    Test(x.shownIfVar, x.shownIfValue);
    Test(x.shownWhileVar, x.shownWhileValue);
    Drawable& d = n.drawable;
    d.shape = Enum(Shape::Image);
    for (Color* c : {&d.fill, &d.stroke, &x.textColor}) *c = in_.Get<Color>();
    for (float* f : {&d.strokeWidth, &d.radius, &x.fontSize}) *f = in_.Get<float>();
    x.align = Enum(HAlign::Right);
    x.valign = Enum(VAlign::Bottom);
    x.wrap = in_.Get<std::uint8_t>() != 0;
    x.bold = in_.Get<std::uint8_t>() != 0;
    x.text = in_.Str();
    x.image = in_.Str();
    x.points.resize(in_.Count(sizeof(Vec2)));
    for (Vec2& p : x.points) p = in_.Get<Vec2>();
    // An object whose values all equal the defaults keeps no NodeExtra and reads the shared
    // defaults instead, which saves an allocation for every plain shape.
    if (!(x == NodeExtra{})) n.extra.Edit() = std::move(x);
    if (in_.Get<std::uint8_t>()) {
      auto a = std::make_unique<Animation>();
      a->length = in_.Get<float>();
      a->loop = in_.Get<std::uint8_t>() != 0;
      a->tracks.resize(in_.Count(1 + 4));
      for (Track& t : a->tracks) {
        t.prop = Enum(Prop::Rotation);
        // A key is 9 bytes: two floats and the ease.
        t.keys.resize(in_.Count(9));
        for (Key& k : t.keys) k.time = in_.Get<float>(), k.value = in_.Get<float>(), k.ease = Enum(Ease::Step);
      }
      a->events.resize(in_.Count(4));
      for (AnimEvent& e : a->events) e.time = in_.Get<float>();
      n.animation = std::move(a);
    }
    // After `extra` is in place, because Note sorts objects by their text and counter tests, and
    // before the children, so that the record keeps the description's order.
    if (note_) note_->Note(n);
    n.children.resize(in_.Count(4 + 4 + 8 + 2));
    if (cancel_ && cancel_->load(std::memory_order_relaxed)) n.children.clear();  // read no further
    for (auto& c : n.children) {
      // Made even after a failure, so that no child pointer is left null; reading into it is what
      // stops.
      c = std::make_unique<Node>();
      if (in_.ok) Object(*c, &n, depth + 1);
    }
  }

  In in_;
  std::string folder_;
  std::vector<std::string_view> files_;
  // Objects by index, parents first: what the stored indices are looked up in.
  std::vector<Node*> order_;
  bool missing_ = false;
  const std::atomic<bool>* cancel_;
  bool checkFiles_;
  bool forInstance_;
  // Not owned; null unless the objects are read for an instance.
  Played* note_ = nullptr;
};

}  // namespace

std::optional<std::string> EncodeScene(const SceneDescription& d, const std::string& file) {
  const Node* objects = d.Objects();
  // Nothing is packed from a description that was cancelled, has errors or rejected entries, or
  // lacks its objects or files. Objects() may have to read the tree again first, if an instance
  // took it.
  if (d.cancelled || !d.errors.empty() || !objects || !d.rejected.empty() || d.files.empty()) return std::nullopt;
  Encoder e;
  const std::string folder = Folder(file);
  e.out.Str(d.name);
  // The files read, or for a description from the pack, the scene file and those it names by hash.
  std::vector<std::pair<std::string, std::optional<FileHash>>> files;
  for (auto& [path, tree] : d.files) files.push_back({path, ParsedFiles::Instance().HashOf(path)});
  for (auto& [path, hash] : d.hashed) files.push_back({path, hash});
  e.out.Put(static_cast<std::uint32_t>(files.size()));
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& [path, h] = files[i];
    // The scene file must come first, as Head relies on that. The others must lie under its
    // folder: for "c/s/main", a file "c/s/p/a" is written as "p/a", while "c/t/b" means no pack at
    // all.
    if (i == 0 ? path != file : path.compare(0, folder.size(), folder) != 0) return std::nullopt;
    if (!h) return std::nullopt;
    e.out.Str(i == 0 ? std::filesystem::path(path).filename().string() : path.substr(folder.size()));
    e.out.Put(h->hash);
    e.out.Put(h->size);
    // The table has to be complete before any object or place is written, since Encoder::File
    // looks paths up in it.
    e.files.push_back(InternPath(path));
  }
  // The objects go before everything that refers to them, because Decoder checks each index
  // against the tree it has already read.
  e.Object(*objects);
  auto at = [&](const ObjectRef& r) { e.out.Put(static_cast<std::uint64_t>(r.index)); };
  e.out.Put(static_cast<std::uint32_t>(d.actions.size()));
  for (const ActionsSpec& a : d.actions) {
    at(a.on);
    e.out.Put(static_cast<std::int32_t>(a.event));
    e.out.Put(static_cast<std::uint32_t>(a.refs.size()));
    for (const ActionSpec& s : a.refs) {
      e.At(s.at);
      e.out.Put(static_cast<std::uint8_t>(s.kind));
      for (const std::string* t : {&s.cls, &s.handler, &s.onPath, &s.path}) e.out.Str(*t);
      e.out.Put(static_cast<std::int32_t>(s.clip));
      e.out.Put(static_cast<std::uint64_t>(s.found));
    }
  }
  e.out.Put(static_cast<std::uint32_t>(d.tracks.size()));
  for (const TrackSpec& t : d.tracks) {
    at(t.on);
    e.out.Put(static_cast<std::uint64_t>(t.track));
    e.out.Str(t.path);
    e.At(t.at);
    e.out.Put(static_cast<std::uint64_t>(t.found));
  }
  e.out.Put(static_cast<std::uint32_t>(d.controllers.size()));
  for (const ControllerSpec& c : d.controllers) {
    at(c.on);
    e.At(c.at);
    e.out.Str(c.cls);
    e.out.Put(static_cast<std::uint32_t>(c.fields.size()));
    for (const auto& [name, f] : c.fields) {
      e.out.Str(name);
      e.out.Str(f.path);
      e.At(f.at);
      e.out.Put(static_cast<std::uint64_t>(f.found));
    }
    e.out.Put(static_cast<std::uint8_t>(c.clips.has_value()));
    if (c.clips) {
      e.out.Put(static_cast<std::uint32_t>(c.clips->size()));
      for (const std::string& clip : *c.clips) e.out.Str(clip);
    }
    e.At(c.clipsAt);
  }
  e.out.Put(static_cast<std::uint32_t>(d.images.size()));
  for (const auto& [image, where] : d.images) {
    e.out.Str(image);
    e.At(where);
  }
  // A differing count of objects would mean that the indices in the actions, tracks and
  // controllers were made for another tree.
  if (!e.ok || e.order.size() != d.objects) return std::nullopt;
  return std::move(e.out.bytes);
}

std::shared_ptr<const SceneDescription> DecodeScene(std::string_view bytes, const std::string& file,
                                                    const std::shared_ptr<const Value>& tree, std::string& why,
                                                    const std::atomic<bool>* cancel, bool checkFiles,
                                                    std::shared_ptr<const void> owner) {
  // An owner means that the bytes will stay available, so the objects are read as an instance's
  // own, with a Played record.
  std::shared_ptr<SceneDescription> d =
      Decoder(bytes, file, cancel, checkFiles, owner != nullptr).Read(file, tree, why);
  // Keeps the bytes and what holds them alive, so that Objects() can read the tree again after it
  // was taken. Without an owner `packed` stays empty and TakeObjects gives nothing away.
  if (d && owner && !d->cancelled) {
    d->packed = bytes;
    d->packedOwner = std::move(owner);
  }
  return d;
}

// Hands the tree that was read to the first caller, which saves it a copy; later callers get null.
// The lock makes sure that two threads cannot both take it.
std::unique_ptr<Node> SceneDescription::TakeObjects() const {
  std::lock_guard lock(objectsMutex_);
  // Once taken, the objects read again are what later instances copy and set back from.
  if (packed.empty() || taken_) return nullptr;
  taken_ = true;
  return std::move(root);
}

// The description's own tree, read again from the packed bytes on the first call after it was
// taken and kept from then on. It shares TakeObjects' lock, so it never sees a tree half handed
// over. Null if there never was a root.
const Node* SceneDescription::Objects() const {
  std::lock_guard lock(objectsMutex_);
  if (!root && taken_) {
    // The same bytes read the same way: they were read whole once already.
    SceneDescription again;
    // `again` just receives the name and hashes that Head reads and is dropped. With no cancel
    // flag the tree is read whole, and its objects come in the same order as those taken, so
    // stored indices fit both.
    root = Decoder(packed, files.front().first, nullptr, false).Objects(files.front().first, again);
  }
  return root.get();
}

}  // namespace engine
