/*
 * Writes and reads a binary pack of parsed content files and scene descriptions, found by the hash
 * and size of the source text, so an edited file misses and is parsed again. WriteContentPack
 * flattens value trees into records and SealContentPack fills in the checksums. ContentPack::Open
 * checks the header and tables, while Read and SceneAt check one entry's bytes when it is asked
 * for. ReadContentFile and PackedDescription get the pack from CurrentPack, which opens it once
 * under a lock, and drop it if it proves malformed.
 */
#include "platform/core/ContentPack.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "platform/core/Content.h"
#include "platform/core/ParsedFiles.h"
#include "platform/core/SceneDescription.h"
#include "platform/files/MappedFile.h"

namespace engine {

namespace {

// The layout, native byte order throughout (a pack is built on the machine
// that runs it; another order reads as another version). After the header:
// the files sorted by hash, the include lists, the values, the scene
// descriptions sorted by their scene file's hash, the texts, the
// descriptions' bytes. The header's checksum covers all but the values and
// the descriptions' bytes; a file's values and a description have each
// their own, checked when they are read: a start reads a small part of it.
constexpr char kMagic[8] = {'E', 'S', 'C', 'P', 'A', 'C', 'K', '\x1a'};

// Copied to and from the pack as raw bytes, so its layout is the format: a changed field needs a
// new kContentPackVersion. The unused word brings the first part to 32 bytes, which leaves no
// padding before the 64-bit fields.
struct Header {
  char magic[8];
  std::uint32_t version;
  std::uint32_t files, includes, records, scenes, unused;
  std::uint64_t texts, sceneBytes;
  std::uint64_t tablesHash;  // of the entries, the include lists and the texts
};

struct SceneEntry {
  std::uint64_t hash, size;  // of the scene file's text
  std::uint64_t at, length;  // in the descriptions' bytes
  std::uint64_t bytesHash;
};

// Ranges are a start and a count: first and count index the pack's records, include and
// includeCount its include list, path and pathLength its texts.
struct FileEntry {
  std::uint64_t hash, size;            // of the file's text
  std::uint32_t path, pathLength;      // in the texts
  std::uint32_t first, count;          // its values; the last is the root
  std::uint32_t include, includeCount; // its include list
  std::uint64_t valuesHash;
};

struct TextRef {
  std::uint32_t at, length;
};

// A value as the arena holds it, pointers made indices. A scalar's `a` and
// `b` are its text's place and length; a list's are its first element and
// count, a mapping's its first key and count of pairs (keys and values
// interleaved). Elements always come before the values that hold them.
struct Record {
  std::uint8_t kind;
  // Named so that these bytes are zeroed with the rest; indeterminate padding would make the
  // checksums differ between identical builds.
  std::uint8_t unused[3];
  std::int32_t line;
  std::uint32_t a, b;
};

// The structs go to the file byte for byte, so a compiler that laid them out differently must fail
// here and not write another format.
static_assert(sizeof(Header) == 56 && sizeof(SceneEntry) == 40 && sizeof(FileEntry) == 48 && sizeof(TextRef) == 8 && sizeof(Record) == 16);

// Copies because a position in the pack need not be aligned for T. The caller must have checked
// that offset plus sizeof(T) lies within bytes.
template <class T>
T At(std::string_view bytes, std::size_t offset) {
  T t;
  std::memcpy(&t, bytes.data() + offset, sizeof(T));
  return t;
}

std::uint64_t Hash(std::string_view text) { return XXH3_64bits(text.data(), text.size()); }

constexpr const char* kDamaged = "damaged (its checksum does not match)";

// Where each part is, from the header's counts; none when they do not add
// up to the pack's size (`need`, when asked for, is what they add up to).
struct Parts {
  std::size_t files, includes, records, scenes, texts, sceneBytes;
  // One file, no includes, three records, no scenes and 10 bytes of text need 56 + 48 + 48 + 10 =
  // 162 bytes; the records then start at 104 and the texts at 152.
  static std::optional<Parts> Of(std::string_view bytes, const Header& h, std::uint64_t* need = nullptr) {
    // Sizes in 64 bits: no count in the header can wrap them.
    const std::uint64_t size = sizeof(Header) + std::uint64_t{h.files} * sizeof(FileEntry) +
                               std::uint64_t{h.includes} * sizeof(TextRef) +
                               std::uint64_t{h.records} * sizeof(Record) +
                               std::uint64_t{h.scenes} * sizeof(SceneEntry) + h.texts + h.sceneBytes;
    if (need) *need = size;
    // The two 64-bit lengths come from the header and could wrap the sum, so each is first held to
    // the real size.
    if (h.texts > bytes.size() || h.sceneBytes > bytes.size() || size != bytes.size()) return std::nullopt;
    Parts p{};
    p.files = sizeof(Header);
    p.includes = p.files + std::size_t{h.files} * sizeof(FileEntry);
    p.records = p.includes + std::size_t{h.includes} * sizeof(TextRef);
    p.scenes = p.records + std::size_t{h.records} * sizeof(Record);
    p.texts = p.scenes + std::size_t{h.scenes} * sizeof(SceneEntry);
    p.sceneBytes = p.texts + h.texts;
    return p;
  }
  // What the header's checksum covers: all but the values and the descriptions' bytes.
  std::uint64_t TablesHash(std::string_view bytes) const {
    // Two spans, with the values between them left out. The first one's hash seeds the second's,
    // so a single number depends on both.
    const std::string_view before = bytes.substr(files, records - files), after = bytes.substr(scenes, sceneBytes - scenes);
    return XXH3_64bits_withSeed(after.data(), after.size(), Hash(before));
  }
};

// Gathers the records and texts of the whole pack. Texts are shared between files, while shared
// blocks are tracked per file.
class Writer {
 public:
  std::vector<Record> records;
  std::string texts;

  // Returns the text's offset and stores equal texts once: "ab", "cd", "ab" give 0, 2, 0. An empty
  // text is 0 with length 0 and adds nothing.
  std::uint32_t Text(std::string_view t) {
    if (t.empty()) return 0;
    auto [it, fresh] = textAt_.try_emplace(std::string(t), static_cast<std::uint32_t>(texts.size()));
    if (fresh) texts += t;
    return it->second;
  }

  // A block shared by several values (an alias) is written once.
  Record Emit(const Value& v) {
    // The record of v itself is returned, not stored; only the blocks of its children are appended
    // here. The caller decides where the returned record goes.
    Record r{};
    r.kind = static_cast<std::uint8_t>(v.kind);
    r.line = v.line;
    if (v.IsScalar()) {
      r.a = Text(v.text);
      r.b = static_cast<std::uint32_t>(v.text.size());
    } else if ((v.IsList() || v.IsMap()) && !v.items.empty()) {
      // The address of the first child identifies a block, which is how an alias is recognised. A
      // mapping's block starts at its first key and covers keys and values, hence twice the size.
      const Value* first = v.IsList() ? &v.items[0] : &v.keys[0];
      const std::size_t n = v.IsList() ? v.size() : 2 * v.size();
      auto it = blocks_.find(first);
      if (it == blocks_.end()) {
        // Children are gathered apart because emitting them appends their own blocks to records.
        // For [1, [2, 3]] that stores 2, 3 at 0 and 1, then 1 and the inner list at 2 and 3; the
        // root refers to 2 with count 2.
        std::vector<Record> block;
        block.reserve(n);
        for (std::size_t i = 0; i < n; ++i) block.push_back(Emit(first[i]));
        // Relative to the file's first record, as Read counts from there too.
        it = blocks_.emplace(first, static_cast<std::uint32_t>(records.size() - base)).first;
        records.insert(records.end(), block.begin(), block.end());
      }
      r.a = it->second;
      // For a mapping this is the number of pairs, not of records.
      r.b = static_cast<std::uint32_t>(v.size());
    }
    return r;
  }

  void StartFile() {
    // Indices restart with each file, so a block remembered from the former file would point at
    // the wrong records.
    base = records.size();
    blocks_.clear();
  }
  std::size_t base = 0;

 private:
  std::unordered_map<std::string, std::uint32_t> textAt_;
  std::unordered_map<const Value*, std::uint32_t> blocks_;
};

}  // namespace

FileHash HashText(std::string_view text) { return {Hash(text), text.size()}; }

std::string WriteContentPack(const std::vector<PackedFile>& files, const std::vector<PackedSceneEntry>& scenes) {
  Writer w;
  std::vector<FileEntry> entries;
  std::vector<TextRef> includes;
  for (const PackedFile& f : files) {
    // A file without a tree gets no entry, so ReadContentFile will miss it and parse its text.
    if (!f.tree || !f.tree->root) continue;
    FileEntry e{};
    e.hash = Hash(f.text);
    e.size = f.text.size();
    e.path = w.Text(f.path);
    e.pathLength = static_cast<std::uint32_t>(f.path.size());
    w.StartFile();
    Record root = w.Emit(*f.tree->root);
    // The root goes last, where Read expects it; the file's count is therefore at least 1, which
    // Open requires.
    w.records.push_back(root);
    e.first = static_cast<std::uint32_t>(w.base);
    e.count = static_cast<std::uint32_t>(w.records.size() - w.base);
    e.include = static_cast<std::uint32_t>(includes.size());
    if (f.tree->includes)
      for (const std::string& inc : *f.tree->includes)
        includes.push_back({w.Text(inc), static_cast<std::uint32_t>(inc.size())});
    e.includeCount = static_cast<std::uint32_t>(includes.size() - e.include);
    entries.push_back(e);
  }
  // FindSorted does a binary search on the hash and Open refuses entries out of this order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const FileEntry& a, const FileEntry& b) { return a.hash < b.hash; });
  std::vector<SceneEntry> sceneEntries;
  std::string sceneBytes;
  for (const PackedSceneEntry& s : scenes) {
    // Two scene files of the same text have the same description.
    if (std::any_of(sceneEntries.begin(), sceneEntries.end(),
                    [&](const SceneEntry& e) { return e.hash == s.file.hash && e.size == s.file.size; }))
      continue;
    // The offset is taken before the bytes are appended. The zero is the checksum's place, filled
    // in by SealContentPack.
    sceneEntries.push_back({s.file.hash, s.file.size, sceneBytes.size(), s.bytes.size(), 0});
    sceneBytes += s.bytes;
  }
  std::stable_sort(sceneEntries.begin(), sceneEntries.end(),
                   [](const SceneEntry& a, const SceneEntry& b) { return a.hash < b.hash; });
  std::string body;
  auto put = [&](const void* p, std::size_t n) { body.append(static_cast<const char*>(p), n); };
  // The order of these writes has to match the offsets worked out in Parts::Of.
  put(entries.data(), entries.size() * sizeof(FileEntry));
  put(includes.data(), includes.size() * sizeof(TextRef));
  put(w.records.data(), w.records.size() * sizeof(Record));
  put(sceneEntries.data(), sceneEntries.size() * sizeof(SceneEntry));
  body += w.texts;
  body += sceneBytes;
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.version = kContentPackVersion;
  h.files = static_cast<std::uint32_t>(entries.size());
  h.includes = static_cast<std::uint32_t>(includes.size());
  h.records = static_cast<std::uint32_t>(w.records.size());
  h.texts = w.texts.size();
  h.scenes = static_cast<std::uint32_t>(sceneEntries.size());
  h.sceneBytes = sceneBytes.size();
  std::string out(reinterpret_cast<const char*>(&h), sizeof h);
  out += body;
  return SealContentPack(std::move(out));
}

// Works on the finished bytes alone and recomputes each checksum, so it can also seal a pack whose
// bytes were changed. Bytes whose size does not fit their header come back as they were.
std::string SealContentPack(std::string bytes) {
  if (bytes.size() < sizeof(Header)) return bytes;
  auto h = At<Header>(bytes, 0);
  const std::optional<Parts> p = Parts::Of(bytes, h);
  if (!p) return bytes;
  for (std::uint32_t i = 0; i < h.files; ++i) {
    const std::size_t at = p->files + std::size_t{i} * sizeof(FileEntry);
    auto e = At<FileEntry>(bytes, at);
    // An entry pointing outside the records has nothing to hash and is left alone; Open refuses it
    // as malformed.
    if (std::uint64_t{e.first} + e.count > h.records) continue;
    e.valuesHash = Hash(std::string_view(bytes).substr(p->records + std::size_t{e.first} * sizeof(Record),
                                                       std::size_t{e.count} * sizeof(Record)));
    std::memcpy(bytes.data() + at, &e, sizeof e);
  }
  for (std::uint32_t i = 0; i < h.scenes; ++i) {
    const std::size_t at = p->scenes + std::size_t{i} * sizeof(SceneEntry);
    auto e = At<SceneEntry>(bytes, at);
    // Compared by subtraction, since at plus length could wrap in 64 bits.
    if (e.at > h.sceneBytes || e.length > h.sceneBytes - e.at) continue;
    e.bytesHash = Hash(std::string_view(bytes).substr(p->sceneBytes + e.at, e.length));
    std::memcpy(bytes.data() + at, &e, sizeof e);
  }
  // Has to come after both loops: the entries they wrote their checksums into are covered by this
  // one.
  h.tablesHash = p->TablesHash(bytes);
  std::memcpy(bytes.data(), &h, sizeof h);
  return bytes;
}

// The pack keeps a view of bytes, so owner must be what keeps them alive. Each refusal returns
// null and sets why.
std::shared_ptr<const ContentPack> ContentPack::Open(std::string_view bytes, std::shared_ptr<const void> owner,
                                                     std::string& why) {
  // The size is tested first because both the magic and the header are read from these bytes.
  if (bytes.size() < sizeof(Header) || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    why = "not a content pack";
    return nullptr;
  }
  const auto h = At<Header>(bytes, 0);
  // Checked before the sizes, as the counts of another version may mean something else.
  if (h.version != kContentPackVersion) {
    why = "format version " + std::to_string(h.version) + ", this program reads version " +
          std::to_string(kContentPackVersion);
    return nullptr;
  }
  std::uint64_t need = 0;
  const std::optional<Parts> parts = Parts::Of(bytes, h, &need);
  if (!parts) {
    why = "truncated or overlong (" + std::to_string(bytes.size()) + " bytes, the header says " +
          std::to_string(need) + ")";
    return nullptr;
  }
  if (parts->TablesHash(bytes) != h.tablesHash) {
    why = kDamaged;
    return nullptr;
  }
  std::shared_ptr<ContentPack> p(new ContentPack);
  p->bytes_ = bytes;
  p->owner_ = std::move(owner);
  p->files_ = h.files;
  p->includes_ = h.includes;
  p->records_ = h.records;
  p->filesAt_ = parts->files;
  p->includesAt_ = parts->includes;
  p->recordsAt_ = parts->records;
  p->scenes_ = h.scenes;
  p->scenesAt_ = parts->scenes;
  p->textsAt_ = parts->texts;
  p->texts_ = h.texts;
  p->sceneBytesAt_ = parts->sceneBytes;
  // The values passed in are 32-bit fields widened to 64 bits, so this sum cannot wrap.
  auto inTexts = [&](std::uint64_t at, std::uint64_t n) { return at + n <= h.texts; };
  std::uint64_t last = 0;
  for (std::uint32_t i = 0; i < h.files; ++i) {
    const auto e = At<FileEntry>(bytes, p->filesAt_ + std::size_t{i} * sizeof(FileEntry));
    // A count of 0 is refused because Read takes the last value as the root. A hash below the one
    // before would break the binary search, while equal hashes are allowed.
    if (!inTexts(e.path, e.pathLength) || e.count == 0 || std::uint64_t{e.first} + e.count > h.records ||
        std::uint64_t{e.include} + e.includeCount > h.includes || e.hash < last) {
      why = "file entry " + std::to_string(i) + " is malformed";
      return nullptr;
    }
    last = e.hash;
  }
  last = 0;
  for (std::uint32_t i = 0; i < h.scenes; ++i) {
    const auto e = At<SceneEntry>(bytes, p->scenesAt_ + std::size_t{i} * sizeof(SceneEntry));
    if (e.at > h.sceneBytes || e.length > h.sceneBytes - e.at || e.hash < last) {
      why = "scene entry " + std::to_string(i) + " is malformed";
      return nullptr;
    }
    last = e.hash;
  }
  for (std::uint32_t i = 0; i < h.includes; ++i) {
    const auto r = At<TextRef>(bytes, p->includesAt_ + std::size_t{i} * sizeof(TextRef));
    if (!inTexts(r.at, r.length)) {
      why = "include entry " + std::to_string(i) + " is malformed";
      return nullptr;
    }
  }
  return p;
}

// The paths come in the order of the files' hashes, not the order they were packed in, and are
// copies independent of the pack's bytes.
std::vector<std::string> ContentPack::Paths() const {
  std::vector<std::string> out;
  for (std::uint32_t i = 0; i < files_; ++i) {
    const auto e = At<FileEntry>(bytes_, filesAt_ + std::size_t{i} * sizeof(FileEntry));
    out.emplace_back(bytes_.substr(textsAt_ + e.path, e.pathLength));
  }
  return out;
}

std::optional<std::string_view> ContentPack::SceneAt(std::uint32_t index, std::string& why) const {
  // A miss leaves why untouched and damage fills it; callers tell the two apart by that.
  if (index >= scenes_) return std::nullopt;
  const auto e = At<SceneEntry>(bytes_, scenesAt_ + std::size_t{index} * sizeof(SceneEntry));
  const std::string_view bytes = bytes_.substr(sceneBytesAt_ + e.at, e.length);  // bounds checked by Open
  if (Hash(bytes) != e.bytesHash) {
    why = kDamaged;
    return std::nullopt;
  }
  return bytes;
}

namespace {

// Entries are sorted by hash; the index of the one with this hash and size.
template <typename Entry>
std::optional<std::uint32_t> FindSorted(std::string_view bytes, std::size_t at, std::uint32_t count,
                                        const FileHash& file) {
  auto entry = [&](std::uint32_t i) { return At<Entry>(bytes, at + std::size_t{i} * sizeof(Entry)); };
  std::uint32_t lo = 0, hi = count;
  // Finds the first entry whose hash is not below the wanted one. With hashes 10, 20, 30 and 20
  // wanted, mid 1 sets hi to 1, mid 0 sets lo to 1, and the search ends at 1.
  while (lo < hi) {
    std::uint32_t mid = lo + (hi - lo) / 2;
    if (entry(mid).hash < file.hash) lo = mid + 1;
    else
      hi = mid;
  }
  // An equal hash with another size counts as a miss, so two texts must agree in both to be taken
  // for the same.
  if (lo == count || entry(lo).hash != file.hash || entry(lo).size != file.size) return std::nullopt;
  return lo;
}

}  // namespace

std::optional<std::string_view> ContentPack::Scene(const FileHash& file, std::string& why) const {
  const auto index = FindSorted<SceneEntry>(bytes_, scenesAt_, scenes_, file);
  if (!index) return std::nullopt;
  return SceneAt(*index, why);
}

std::optional<std::uint32_t> ContentPack::IndexOf(const FileHash& file) const {
  return FindSorted<FileEntry>(bytes_, filesAt_, files_, file);
}

bool ContentPack::Holds(const FileHash& file) const { return IndexOf(file).has_value(); }

// Gives nothing and leaves why alone when the text is not in the pack; gives nothing and fills why
// when its entry is malformed.
std::optional<ParsedTree> ContentPack::Find(std::string_view text, const std::string* file, std::string& why) const {
  std::optional<std::uint32_t> index = IndexOf(HashText(text));
  if (!index) return std::nullopt;
  return Read(*index, file, why);
}

// The pointer file is stored in each value as it is, so the string has to outlive the tree.
std::optional<ParsedTree> ContentPack::Read(std::uint32_t index, const std::string* file, std::string& why) const {
  if (index >= files_) return std::nullopt;
  const auto e = At<FileEntry>(bytes_, filesAt_ + std::size_t{index} * sizeof(FileEntry));
  const std::string_view texts = bytes_.substr(textsAt_, texts_);
  auto fail = [&](std::uint32_t i, const char* what) {
    why = "value " + std::to_string(i) + " of " + std::string(bytes_.substr(textsAt_ + e.path, e.pathLength)) +
          " " + what;
    return std::nullopt;
  };
  const std::size_t records = recordsAt_ + std::size_t{e.first} * sizeof(Record);
  // Checked before decoding, over just this file's records, so reading one file does not touch the
  // values of the others.
  if (Hash(bytes_.substr(records, std::size_t{e.count} * sizeof(Record))) != e.valuesHash) {
    why = kDamaged;
    return std::nullopt;
  }

  // Every index is checked, and elements must come before what holds them:
  // no value can reach outside the file or hold itself. Depth and the
  // values walked (aliases expanded) are held to the parser's own limits.
  auto arena = std::make_shared<Arena>();
  Value* values = arena->Place(e.count);
  // Levels below each value: 0 for a scalar, 1 for a list of scalars.
  std::vector<std::uint32_t> depth(e.count, 0);
  // Size of each value with aliases counted every time they appear: a list of two scalars is 3, a
  // list holding that one twice is 7, the next such level 15. A few records can thus stand for a
  // huge tree.
  std::vector<std::uint64_t> expanded(e.count, 1);
  std::uint64_t walked = 0;
  for (std::uint32_t i = 0; i < e.count; ++i) {
    const auto r = At<Record>(bytes_, records + std::size_t{i} * sizeof(Record));
    Value& v = values[i];
    v.line = r.line;
    v.file = file;
    switch (static_cast<Value::Kind>(r.kind)) {
      case Value::Kind::Null: break;
      case Value::Kind::Scalar:
        if (std::uint64_t{r.a} + r.b > texts.size()) return fail(i, "has its text outside the pack");
        v.kind = Value::Kind::Scalar;
        // A view into the pack, not a copy, which is why the arena is handed the pack's owner
        // below.
        v.text = texts.substr(r.a, r.b);
        v.placeholders = v.text.find("${") != std::string_view::npos;
        break;
      case Value::Kind::List:
      case Value::Kind::Map: {
        const bool list = r.kind == static_cast<std::uint8_t>(Value::Kind::List);
        v.kind = list ? Value::Kind::List : Value::Kind::Map;
        // A mapping counts pairs, and each pair takes two records.
        const std::uint64_t n = list ? std::uint64_t{r.b} : 2 * std::uint64_t{r.b};
        if (n == 0) break;
        // With a = 2 and n = 2, value 4 passes, since 2 + 2 is not above 4; with a = 3 it would
        // reach itself and is refused. This also means that depth and expanded are already set for
        // the children.
        if (r.a + n > i) return fail(i, "holds values that do not come before it");
        // Limits the loop below as well: many lists may share one large block, so the steps are
        // not limited by the count of records.
        walked += n;
        if (walked > kMaxValues) return fail(i, "makes the file too large");
        std::uint32_t d = 0;
        std::uint64_t count = 1;
        for (std::uint64_t j = r.a; j < r.a + n; ++j) {
          d = std::max(d, depth[j]);
          count += expanded[j];
          // Passed upwards, so the root's flag tells whether a placeholder occurs anywhere in the
          // file.
          v.placeholders |= values[j].placeholders;
        }
        depth[i] = d + 1;
        expanded[i] = std::min<std::uint64_t>(count, kMaxValues + 1);
        if (depth[i] > kMaxDepth) return fail(i, "is nested too deep");
        if (expanded[i] > kMaxValues) return fail(i, "makes the file too large");
        const Value* block = values + r.a;
        if (list) {
          v.items = Values(block, r.b, 1);
        } else {
          // Pairs lie as key, value, key, value: keys start at the block, values one further, and
          // both step by 2.
          v.keys = Values(block, r.b, 2);
          v.items = Values(block + 1, r.b, 2);
        }
        break;
      }
      default: return fail(i, "is of no known kind");
    }
  }
  arena->root = values[e.count - 1];
  // The scalars' texts point into the pack's bytes, so these must last as long as the tree, even
  // after the pack is dropped.
  arena->Keep(owner_);
  ParsedTree t;
  t.root = RootOf(arena);
  t.placeholders = arena->root.placeholders;
  auto includes = std::make_shared<std::vector<std::string>>();
  for (std::uint32_t i = 0; i < e.includeCount; ++i) {
    const auto ref = At<TextRef>(bytes_, includesAt_ + std::size_t{e.include + i} * sizeof(TextRef));
    includes->emplace_back(texts.substr(ref.at, ref.length));
  }
  t.includes = std::move(includes);
  return t;
}

namespace {

// A set opened with a null pack means that the attempt was made and there is none; it is not
// repeated.
struct PackState {
  std::mutex mutex;
  bool opened = false;
  std::string path;  // as set; empty: the usual place
  std::shared_ptr<const ContentPack> pack;
};

PackState& State() {
  static auto* state = new PackState;  // never destroyed: helper threads may read at exit
  return *state;
}

// Relaxed order is enough, as the flag publishes no other data; the pack itself is guarded by the
// mutex.
std::atomic<bool> g_use{true};

void Warn(const std::string& path, const std::string& why) {
  std::fprintf(stderr, "warning: the content pack %s is ignored: %s\n", path.c_str(), why.c_str());
}

// Returns a shared pointer, so a caller can finish with its pack while another thread drops or
// replaces it.
std::shared_ptr<const ContentPack> CurrentPack() {
  if (!g_use.load(std::memory_order_relaxed)) return nullptr;
  PackState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.opened) return s.pack;
  // Set before the attempt, so a failure is remembered too and warned about once, until
  // SetContentPackFile clears it.
  s.opened = true;
  const std::string path = s.path.empty() ? ContentPackPath() : s.path == "off" ? "" : s.path;
  if (path.empty()) return nullptr;
  std::string why;
  std::shared_ptr<const MappedFile> file = MappedFile::Open(path, why);
  if (!file) {
    if (why != "does not exist") Warn(path, why);  // a build without a pack is no fault
    return nullptr;
  }
  // The mapping is passed as owner and so lives as long as the pack that views it.
  s.pack = ContentPack::Open(file->bytes(), file, why);
  if (!s.pack) Warn(path, why);
  return s.pack;
}

// A pack found malformed while in use is dropped whole, with its one warning.
void Drop(const std::shared_ptr<const ContentPack>& pack, const std::string& why) {
  PackState& s = State();
  std::lock_guard lock(s.mutex);
  // Another thread may have dropped this pack already, or a new file may have been set; in both
  // cases there is nothing to drop or warn about.
  if (s.pack != pack) return;
  // opened stays true, so the same file is not opened again and later reads go to the parser.
  s.pack.reset();
  Warn(s.path.empty() ? ContentPackPath() : s.path, why);
}

}  // namespace

void UseContentPack(bool on) { g_use.store(on, std::memory_order_relaxed); }

// Takes effect at the next CurrentPack call. Trees already read stay valid, since they hold on to
// their pack's bytes.
void SetContentPackFile(std::string path) {
  PackState& s = State();
  std::lock_guard lock(s.mutex);
  s.path = std::move(path);
  s.opened = false;
  s.pack.reset();
}

std::string ContentPackPath() {
  // The environment comes first, then a pack beside the executable, then the path set at build
  // time; an empty result means no pack. A path from the environment is returned without a test
  // that it exists.
  if (const char* env = std::getenv("ESCAPE_CONTENT_PACK"); env && *env)
    return std::string_view(env) == "off" ? "" : env;
  namespace fs = std::filesystem;
  // With an error code a system without this link does not throw, and the search goes on to the
  // build's path.
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path beside = self.parent_path() / kContentPackName;
    if (fs::exists(beside, ec)) return beside.string();
  }
#ifdef ESCAPE_CONTENT_PACK_FILE
  return ESCAPE_CONTENT_PACK_FILE;
#else
  return "";
#endif
}

// The text is read even when a pack is in use, because its hash decides whether the packed tree
// still applies.
ParsedTree ReadContentFile(const std::string& path, const std::atomic<bool>* cancel) {
  std::optional<std::string> text = Content().Read(path);
  if (!text) {
    ParsedTree t;
    t.error = "cannot read";
    return t;
  }
  const std::string* file = &InternPath(path);
  const FileHash source = HashText(*text);
  if (std::shared_ptr<const ContentPack> pack = CurrentPack()) {
    std::string why;
    // Three outcomes: a tree is returned at once, a miss leaves why empty and goes on to the
    // parser, and a malformed entry drops the pack and is parsed as well.
    if (std::optional<ParsedTree> t = pack->Find(*text, file, why)) {
      t->source = source;
      return std::move(*t);
    }
    if (!why.empty()) Drop(pack, why);
  }
  ParsedTree t = ParseYamlText(*text, cancel, file);
  t.source = source;
  return t;
}

bool PackHolds(const std::string& path) {
  std::shared_ptr<const ContentPack> pack = CurrentPack();
  // A pack without scene descriptions answers no, even for a file whose values it holds.
  if (!pack || pack->scenes() == 0) return false;
  std::optional<FileHash> h = ParsedFiles::Instance().HashOf(path);
  return h && pack->Holds(*h);
}

std::shared_ptr<const SceneDescription> PackedDescription(const std::shared_ptr<const Value>& tree,
                                                          const std::string& file, const std::atomic<bool>* cancel) {
  std::shared_ptr<const ContentPack> pack = CurrentPack();
  if (!pack || pack->scenes() == 0) return nullptr;
  // Only the file's own tree: a scene read from a text in memory is not the file.
  std::optional<ParsedTree> top = ParsedFiles::Instance().Cached(file);
  // Compares the roots by pointer, so an equal tree from elsewhere is turned away. Without the
  // source hash there is no key to look the scene up by.
  if (!top || top->root != tree || !top->source) return nullptr;
  std::string why;
  std::optional<std::string_view> bytes = pack->Scene(*top->source, why);
  if (!bytes) {
    // An empty why only means that the pack has no description for this text.
    if (!why.empty()) Drop(pack, why);
    return nullptr;
  }
  // The pack goes along because bytes is a view into it.
  std::shared_ptr<const SceneDescription> d = DecodeScene(*bytes, file, tree, why, cancel, true, pack);
  if (!why.empty()) Drop(pack, why);
  return d;
}

}  // namespace engine
