// The content pack: trees and scene descriptions read back exactly as
// read, a file edited after the build read from disk, and a pack that is
// damaged, foreign or forged ignored with one warning.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Scripts/Controllers.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/ContentPack.h"
#include "platform/core/ParsedFiles.h"
#include "platform/core/SceneDescription.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/Tree.h"

namespace {

namespace fs = std::filesystem;
using engine::ContentPack;
using engine::ParsedTree;
using engine::Value;

// Every field a reader can see, below every value.
void ExpectSame(const Value& a, const Value& b, const std::string& where) {
  ASSERT_EQ(a.kind, b.kind) << where;
  EXPECT_EQ(a.line, b.line) << where;
  EXPECT_EQ(a.file, b.file) << where;
  EXPECT_EQ(a.placeholders, b.placeholders) << where;
  EXPECT_EQ(a.text, b.text) << where;
  ASSERT_EQ(a.size(), b.size()) << where;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a.IsMap()) ExpectSame(a.keys[i], b.keys[i], where + "/key" + std::to_string(i));
    ExpectSame(a.items[i], b.items[i], where + "/" + std::to_string(i));
  }
}

// The header's size, and where its fields are.
constexpr std::size_t kHeader = 56, kVersionAt = 8, kFilesAt = 12, kIncludesAt = 16, kRecordsAt = 20;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::shared_ptr<const ContentPack> OpenBytes(const std::string& bytes, std::string& why) {
  auto keep = std::make_shared<std::string>(bytes);
  return ContentPack::Open(*keep, keep, why);
}

// Aliases (a shared block), placeholders, an include, nulls, nesting.
const char* kFixture = R"(name: fixture
base: &base
  color: [1, 0, 0]
  label: "${who}"
again: *base
empty: {}
none: []
nothing: ~
children:
  - include: parts/door.yaml
  - include: "${part}.yaml"
  - deep: [[[x]]]
)";

struct Packed {
  std::string text;
  ParsedTree tree;
  std::string bytes;
};

Packed PackOf(std::string text, const ParsedTree* tree = nullptr) {
  Packed p{std::move(text), {}, {}};
  p.tree = engine::ParseYamlText(p.text);
  p.bytes = engine::WriteContentPack({{"fixture.yaml", p.text, tree ? tree : &p.tree}});
  return p;
}

TEST(ContentPack, EveryShippedFileReadsBackAsParsed) {
  std::vector<std::string> paths, texts;
  for (auto& e : fs::recursive_directory_iterator(ESCAPE_CONTENT_DIR))
    if (e.path().extension() == ".yaml") paths.push_back(e.path().string()), texts.push_back(Slurp(e.path()));
  texts.push_back(kFixture);
  paths.push_back("fixture.yaml");
  ASSERT_GT(paths.size(), 10u);
  std::vector<ParsedTree> trees;
  std::vector<engine::PackedFile> files;
  for (std::size_t i = 0; i < paths.size(); ++i) trees.push_back(engine::ParseYamlText(texts[i], nullptr, &engine::InternPath(paths[i])));
  for (std::size_t i = 0; i < paths.size(); ++i) files.push_back({paths[i], texts[i], &trees[i]});
  std::string why;
  auto pack = OpenBytes(engine::WriteContentPack(files), why);
  ASSERT_TRUE(pack) << why;
  EXPECT_EQ(pack->files(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    ASSERT_TRUE(trees[i].root) << paths[i] << ": " << trees[i].error;
    auto t = pack->Find(texts[i], &engine::InternPath(paths[i]), why);
    ASSERT_TRUE(t) << paths[i] << ": " << why;
    ExpectSame(*t->root, *trees[i].root, paths[i]);
    EXPECT_EQ(t->placeholders, trees[i].placeholders) << paths[i];
    EXPECT_EQ(*t->includes, *trees[i].includes) << paths[i];
  }
  // An alias still shares its block, as parsed.
  auto t = pack->Find(kFixture, nullptr, why);
  EXPECT_EQ(&t->root->Find("base")->items[0], &t->root->Find("again")->items[0]);
  EXPECT_EQ(*t->includes, std::vector<std::string>{"parts/door.yaml"});
  // A text the pack does not hold is no error: the file is parsed.
  why.clear();
  EXPECT_FALSE(pack->Find("name: other\n", nullptr, why));
  EXPECT_EQ(why, "");
}

// The pack's bytes with one field changed and the checksums made good again:
// what only a forged pack holds, caught by the reader's own checks.
std::string Forge(std::string bytes, std::size_t at, const void* value, std::size_t n) {
  std::memcpy(bytes.data() + at, value, n);
  return engine::SealContentPack(std::move(bytes));
}

TEST(ContentPack, ADamagedOrForeignPackIsRefused) {
  const Packed p = PackOf(kFixture);
  std::string why;
  ASSERT_TRUE(OpenBytes(p.bytes, why)) << why;
  auto flipped = [&](std::size_t at) {
    std::string b = p.bytes;
    b[at] = static_cast<char>(b[at] ^ 0x10);
    return b;
  };
  std::uint32_t version = engine::kContentPackVersion + 1, huge = 0x7fffffff;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "not a content pack"},
      {"name: not a pack\n", "not a content pack"},
      {p.bytes.substr(0, kHeader - 1), "not a content pack"},
      {p.bytes.substr(0, p.bytes.size() - 1), "truncated or overlong"},
      {p.bytes.substr(0, p.bytes.size() / 2), "truncated or overlong"},
      {p.bytes + "x", "truncated or overlong"},
      {Forge(p.bytes, kVersionAt, &version, 4), "format version"},
      {Forge(p.bytes, kFilesAt, &huge, 4), "truncated or overlong"},
      {flipped(0), "not a content pack"},
      // The file entries, the texts: what the header's checksum covers.
      {flipped(kHeader + 5), "damaged"},
      {flipped(p.bytes.size() - 1), "damaged"},
      // The first file's path runs past the texts.
      {Forge(p.bytes, kHeader + 20, &huge, 4), "file entry 0 is malformed"},
  };
  for (const auto& [bytes, expected] : cases) {
    SCOPED_TRACE(expected + " (" + std::to_string(bytes.size()) + " bytes)");
    why.clear();
    EXPECT_FALSE(OpenBytes(bytes, why));
    EXPECT_NE(why.find(expected), std::string::npos) << why;
  }
}

// A file's values and a description are checked as each is read: a pack
// damaged there opens, and what is damaged is refused when it is read.
TEST(ContentPack, ADamagedPartIsRefusedWhenRead) {
  const Packed p = PackOf(kFixture);
  const ParsedTree other = engine::ParseYamlText("name: other\n");
  const std::string scene = "the description's bytes";
  const std::string bytes = engine::WriteContentPack({{"fixture.yaml", p.text, &p.tree}, {"other.yaml", "name: other\n", &other}},
                                                     {{engine::HashText("scene: S\n"), scene}});
  std::uint32_t files, includes;
  std::memcpy(&files, bytes.data() + kFilesAt, 4);
  std::memcpy(&includes, bytes.data() + kIncludesAt, 4);
  const std::size_t firstValue = kHeader + files * 48 + includes * 8;
  auto flipped = [&](std::size_t at) {
    std::string b = bytes;
    b[at] = static_cast<char>(b[at] ^ 0x10);
    return b;
  };
  std::string why;
  auto intact = OpenBytes(bytes, why);
  ASSERT_TRUE(intact) << why;
  ASSERT_TRUE(intact->SceneAt(0, why)) << why;
  EXPECT_EQ(*intact->SceneAt(0, why), scene);
  for (std::uint32_t i = 0; i < 2; ++i) EXPECT_TRUE(intact->Read(i, nullptr, why)) << why;

  // The first value belongs to one file: only that one is refused.
  auto values = OpenBytes(flipped(firstValue + 4), why);
  ASSERT_TRUE(values) << why;
  int refused = 0;
  for (std::uint32_t i = 0; i < 2; ++i) {
    why.clear();
    if (!values->Read(i, nullptr, why)) {
      ++refused;
      EXPECT_EQ(why, "damaged (its checksum does not match)");
    }
  }
  EXPECT_EQ(refused, 1);
  EXPECT_TRUE(values->SceneAt(0, why));

  auto described = OpenBytes(flipped(bytes.size() - 1), why);
  ASSERT_TRUE(described) << why;
  why.clear();
  EXPECT_FALSE(described->SceneAt(0, why));
  EXPECT_EQ(why, "damaged (its checksum does not match)");
  for (std::uint32_t i = 0; i < 2; ++i) EXPECT_TRUE(described->Read(i, nullptr, why)) << why;
}

TEST(ContentPack, AForgedValueIsRefusedWhenRead) {
  const Packed p = PackOf(kFixture);
  std::uint32_t files, includes, records;
  std::memcpy(&files, p.bytes.data() + kFilesAt, 4);
  std::memcpy(&includes, p.bytes.data() + kIncludesAt, 4);
  std::memcpy(&records, p.bytes.data() + kRecordsAt, 4);
  const std::size_t recordsAt = kHeader + files * 48 + includes * 8, root = recordsAt + (records - 1) * 16;
  std::uint8_t kind = 9;
  std::uint32_t pairs;
  std::memcpy(&pairs, p.bytes.data() + root + 12, 4);
  // The root's block moved to end at the root itself.
  std::uint32_t self = records - 2 * pairs, far = 0x7fffff00;
  std::uint8_t scalar = 1;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {Forge(p.bytes, root, &kind, 1), "is of no known kind"},
      // The root (a mapping) holding itself: a reader would never finish.
      {Forge(p.bytes, root + 8, &self, 4), "do not come before it"},
      {Forge(Forge(p.bytes, root, &scalar, 1), root + 8, &far, 4), "text outside the pack"},
  };
  for (const auto& [bytes, expected] : cases) {
    SCOPED_TRACE(expected);
    std::string why;
    auto pack = OpenBytes(bytes, why);
    ASSERT_TRUE(pack) << why;
    EXPECT_FALSE(pack->Find(p.text, nullptr, why));
    EXPECT_NE(why.find(expected), std::string::npos) << why;
  }
}

// A chain nested deeper than the parser allows, and an alias bomb: each
// refused before a reader walks them.
TEST(ContentPack, ATreeBeyondTheParsersLimitsIsRefused) {
  // Built by hand: the parser itself refuses both.
  std::string deep = "[";
  for (std::size_t i = 0; i < engine::kMaxDepth; ++i) deep += "[";
  deep += std::string(engine::kMaxDepth + 1, ']');
  EXPECT_FALSE(engine::ParseYamlText(deep).root);
  std::string bomb = "a0: &a0 [x, x]\n";
  for (int i = 1; i < 30; ++i)
    bomb += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [*a" + std::to_string(i - 1) + ", *a" +
            std::to_string(i - 1) + "]\n";
  EXPECT_FALSE(engine::ParseYamlText(bomb).root);

  // The same shapes as trees, packed as though they had parsed.
  auto arena = std::make_shared<engine::Arena>();
  Value leaf;
  leaf.kind = Value::Kind::Scalar;
  leaf.text = arena->Text("x");
  Value chain = leaf, doubling = leaf;
  for (std::size_t i = 0; i <= engine::kMaxDepth; ++i) {
    Value* at = arena->Place(1, &chain);
    chain = Value{};
    chain.kind = Value::Kind::List;
    chain.items = engine::Values(at, 1, 1);
  }
  for (int i = 0; i < 25; ++i) {
    Value pair[2] = {doubling, doubling};
    Value* at = arena->Place(2, pair);
    doubling = Value{};
    doubling.kind = Value::Kind::List;
    doubling.items = engine::Values(at, 2, 1);
  }
  for (const auto& [root, expected] : {std::pair{chain, "nested too deep"}, std::pair{doubling, "too large"}}) {
    SCOPED_TRACE(expected);
    ParsedTree t;
    arena->root = root;
    t.root = engine::RootOf(arena);
    std::string why;
    auto pack = OpenBytes(engine::WriteContentPack({{"x.yaml", "x", &t}}), why);
    ASSERT_TRUE(pack) << why;
    EXPECT_FALSE(pack->Find("x", nullptr, why));
    EXPECT_NE(why.find(expected), std::string::npos) << why;
  }
}

// The object at a place in a description's order (its tree depth first).
const engine::Node* FindByIndex(const engine::SceneDescription& d, std::size_t index) {
  std::vector<const engine::Node*> order;
  auto walk = [&](auto& self, const engine::Node& n) -> void {
    order.push_back(&n);
    for (auto& c : n.children) self(self, *c);
  };
  walk(walk, *d.root);
  return index < order.size() ? order[index] : nullptr;
}

// A scene as the build reads it: from its files.
std::shared_ptr<const engine::SceneDescription> ReadScene(const std::string& path) {
  engine::UseContentPack(false);
  auto d = engine::DescribeScene(engine::ParsedFiles::Instance().Get(path).root, path);
  engine::UseContentPack(true);
  return d;
}

// Every value the reader sets on an object, below every object.
void ExpectSameObjects(const engine::Node& a, const engine::Node& b, const std::string& where) {
  EXPECT_EQ(a.name, b.name) << where;
  EXPECT_EQ(a.file, b.file) << where;
  EXPECT_EQ(a.line, b.line) << where;
  const engine::NodeExtra &xa = *a.extra, &xb = *b.extra;
  EXPECT_EQ(xa.label, xb.label) << where;
  const bool fa[] = {a.active, a.hasSize, a.mask, a.cover, a.screenCover, a.isControl, a.back, a.menu, a.reveal};
  const bool fb[] = {b.active, b.hasSize, b.mask, b.cover, b.screenCover, b.isControl, b.back, b.menu, b.reveal};
  EXPECT_TRUE(std::equal(std::begin(fa), std::end(fa), std::begin(fb))) << where;
  EXPECT_EQ(a.position, b.position) << where;
  const float va[] = {a.size.x, a.size.y, a.pivot.x, a.pivot.y, a.scaleX, a.scaleY, a.alpha, a.rotation};
  const float vb[] = {b.size.x, b.size.y, b.pivot.x, b.pivot.y, b.scaleX, b.scaleY, b.alpha, b.rotation};
  EXPECT_TRUE(std::equal(std::begin(va), std::end(va), std::begin(vb))) << where;
  EXPECT_EQ(xa.shownIfVar, xb.shownIfVar) << where;
  EXPECT_EQ(xa.shownIfValue, xb.shownIfValue) << where;
  EXPECT_EQ(xa.shownWhileVar, xb.shownWhileVar) << where;
  EXPECT_EQ(xa.shownWhileValue, xb.shownWhileValue) << where;
  const engine::Drawable &da = a.drawable, &db = b.drawable;
  EXPECT_EQ(da.shape, db.shape) << where;
  EXPECT_EQ(std::memcmp(&da.fill, &db.fill, 4) | std::memcmp(&da.stroke, &db.stroke, 4) |
                std::memcmp(&xa.textColor, &xb.textColor, 4),
            0)
      << where;
  EXPECT_EQ(da.strokeWidth, db.strokeWidth) << where;
  EXPECT_EQ(da.radius, db.radius) << where;
  EXPECT_EQ(xa.fontSize, xb.fontSize) << where;
  EXPECT_EQ(xa.text, xb.text) << where;
  EXPECT_EQ(xa.image, xb.image) << where;
  EXPECT_EQ(xa.align, xb.align) << where;
  EXPECT_EQ(xa.valign, xb.valign) << where;
  EXPECT_EQ(xa.wrap, xb.wrap) << where;
  EXPECT_EQ(xa.bold, xb.bold) << where;
  ASSERT_EQ(xa.points.size(), xb.points.size()) << where;
  for (std::size_t i = 0; i < xa.points.size(); ++i)
    EXPECT_TRUE(xa.points[i].x == xb.points[i].x && xa.points[i].y == xb.points[i].y) << where;
  ASSERT_EQ(!a.animation, !b.animation) << where;
  if (a.animation) {
    const engine::Animation &x = *a.animation, &y = *b.animation;
    EXPECT_EQ(x.length, y.length) << where;
    EXPECT_EQ(x.loop, y.loop) << where;
    ASSERT_EQ(x.tracks.size(), y.tracks.size()) << where;
    for (std::size_t i = 0; i < x.tracks.size(); ++i) {
      EXPECT_EQ(x.tracks[i].prop, y.tracks[i].prop) << where;
      ASSERT_EQ(x.tracks[i].keys.size(), y.tracks[i].keys.size()) << where;
      for (std::size_t k = 0; k < x.tracks[i].keys.size(); ++k) {
        const engine::Key &p = x.tracks[i].keys[k], &q = y.tracks[i].keys[k];
        EXPECT_TRUE(p.time == q.time && p.value == q.value && p.ease == q.ease) << where;
      }
    }
    ASSERT_EQ(x.events.size(), y.events.size()) << where;
    for (std::size_t i = 0; i < x.events.size(); ++i) EXPECT_EQ(x.events[i].time, y.events[i].time) << where;
  }
  ASSERT_EQ(a.children.size(), b.children.size()) << where;
  for (std::size_t i = 0; i < a.children.size(); ++i) {
    EXPECT_EQ(b.children[i]->parent, &b) << where;
    ExpectSameObjects(*a.children[i], *b.children[i], where + "/" + a.children[i]->name);
  }
}

TEST(ContentPack, EveryShippedSceneDescriptionReadsBackAsRead) {
  engine::ClassRegistry::Instance().Add(ControllerClasses());
  int scenes = 0;
  for (const char* name : {"Opening", "Maine01", "Ending"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string(ESCAPE_CONTENT_DIR) + "/scenes/" + name + ".yaml";
    auto d = ReadScene(path);
    ASSERT_TRUE(d->root && d->errors.empty());
    std::optional<std::string> bytes = engine::EncodeScene(*d, path);
    ASSERT_TRUE(bytes);
    std::string why;
    auto back = engine::DecodeScene(*bytes, path, d->files[0].second, why);
    ASSERT_TRUE(back) << why;
    ++scenes;
    EXPECT_EQ(back->name, d->name);
    EXPECT_EQ(back->objects, d->objects);
    ExpectSameObjects(*d->root, *back->root, "");
    // Every reference, by its place: the encoding holds them all, so equal bytes are equal references.
    EXPECT_TRUE(engine::EncodeScene(*back, path) == bytes);
    EXPECT_EQ(back->actions.size(), d->actions.size());
    EXPECT_EQ(back->controllers.size(), d->controllers.size());
    EXPECT_EQ(back->images.size(), d->images.size());
    ASSERT_EQ(back->hashed.size() + 1, d->files.size());
    for (std::size_t i = 0; i < back->hashed.size(); ++i) EXPECT_EQ(back->hashed[i].first, d->files[i + 1].first);
    for (const auto& a : back->actions) EXPECT_EQ(a.on.node, FindByIndex(*back, a.on.index));
    // An object read back holds the out-of-line part only when it has any of it.
    std::size_t plain = 0, heldEmpty = 0;
    auto walk = [&](auto& self, const engine::Node& n) -> void {
      plain += !n.extra.held();
      heldEmpty += n.extra.held() && *n.extra == engine::NodeExtra{};
      for (auto& c : n.children) self(self, *c);
    };
    walk(walk, *back->root);
    EXPECT_EQ(heldEmpty, 0u);
    EXPECT_GT(plain, back->objects / 2);
  }
  EXPECT_EQ(scenes, 3);
}

// The loader's own path through the pack, on a folder of its own.
class LoaderWithPack : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("content_pack_test." + std::to_string(::getpid()));
    fs::create_directories(dir_);
    file_ = (dir_ / "room.yaml").string();
    pack_ = (dir_ / "content.pack").string();
  }
  void TearDown() override {
    engine::SetContentPackFile("");
    engine::UseContentPack(true);
    fs::remove_all(dir_);
  }
  // The pack holds "a: 1" with a tree that says 2: what is read tells where it came from.
  void PackMarked() {
    Write(file_, "a: 1\n");
    ParsedTree two = engine::ParseYamlText("a: 2\n");
    Write(pack_, engine::WriteContentPack({{"room.yaml", "a: 1\n", &two}}));
    engine::SetContentPackFile(pack_);
  }
  // A scene including a part; its packed description named "Packed" and
  // its bytes cut to `keep` when given: what is read tells where it came from.
  void PackScene(std::optional<std::size_t> keep = std::nullopt) {
    fs::create_directories(dir_ / "parts");
    Write(file_, kRoom);
    Write(dir_ / "parts" / "door.yaml", kDoor);
    auto d = ReadScene(file_);
    ASSERT_TRUE(d->root && d->errors.empty());
    const_cast<engine::SceneDescription&>(*d).name = "Packed";
    std::optional<std::string> bytes = engine::EncodeScene(*d, file_);
    ASSERT_TRUE(bytes);
    described_ = bytes->size();
    if (keep) bytes->resize(*keep);
    const ParsedTree room = engine::ParseYamlText(kRoom), door = engine::ParseYamlText(kDoor);
    Write(pack_, engine::WriteContentPack({{"room.yaml", kRoom, &room}, {"parts/door.yaml", kDoor, &door}},
                                          {{engine::HashText(kRoom), *bytes}}));
    engine::SetContentPackFile(pack_);
    engine::ParsedFiles::Instance().Clear();
  }
  static std::shared_ptr<const engine::SceneDescription> Describe(const std::string& file) {
    return engine::DescribeScene(engine::ParsedFiles::Instance().Get(file).root, file);
  }
  static constexpr const char* kRoom = "scene: Room\nroot:\n  children:\n    - include: parts/door.yaml\n";
  static constexpr const char* kDoor = "name: door\nsize: [10, 10]\n";
  static std::string A(const ParsedTree& t) {
    return t.root && t.root->Find("a") ? std::string(t.root->Find("a")->text) : "(" + t.error + ")";
  }
  fs::path dir_;
  std::string file_, pack_;
  std::size_t described_ = 0;  // the description's bytes
};

TEST_F(LoaderWithPack, UsesThePackUntilTheFileIsEdited) {
  PackMarked();
  ParsedTree t = engine::ReadContentFile(file_);
  EXPECT_EQ(A(t), "2");
  EXPECT_EQ(t.root->file, &engine::InternPath(file_));
  Write(file_, "a: 3\n");
  EXPECT_EQ(A(engine::ReadContentFile(file_)), "3");
  Write(file_, "a: 1\n");
  engine::UseContentPack(false);
  EXPECT_EQ(A(engine::ReadContentFile(file_)), "1");
  engine::UseContentPack(true);
  EXPECT_EQ(A(engine::ReadContentFile(file_)), "2");
  fs::remove(file_);
  EXPECT_EQ(A(engine::ReadContentFile(file_)), "(cannot read)");
}

TEST_F(LoaderWithPack, UsesThePackedSceneUntilAFileItNamesIsEdited) {
  PackScene();
  const std::string door = (dir_ / "parts" / "door.yaml").string();
  auto d = Describe(file_);
  EXPECT_EQ(d->name, "Packed");
  ASSERT_EQ(d->objects, 2u);
  EXPECT_EQ(d->root->children[0]->file, engine::InternPath(door));
  EXPECT_EQ(d->root->children[0]->line, 1);
  EXPECT_FALSE(engine::Stale(*d));
  // The part edited: the packed description is stale, and the scene is read from its files.
  // The edit changes the size too: a file's version is its time and size, and node's file
  // system keeps times to the millisecond, within which this test writes twice.
  Write(door, "name: door\nsize: [10, 120]\n");
  EXPECT_TRUE(engine::Stale(*d));
  auto edited = Describe(file_);
  EXPECT_EQ(edited->name, "Room");
  EXPECT_EQ(edited->root->children[0]->size.y, 120);
  Write(door, kDoor);
  EXPECT_EQ(Describe(file_)->name, "Packed");
  engine::UseContentPack(false);
  EXPECT_EQ(Describe(file_)->name, "Room");
  engine::UseContentPack(true);
  // Moved elsewhere, the folder's files are found where they now are.
  const fs::path moved = dir_ / "moved";
  fs::create_directories(moved / "parts");
  fs::copy(file_, moved / "room.yaml");
  fs::copy(door, moved / "parts" / "door.yaml");
  auto there = Describe((moved / "room.yaml").string());
  EXPECT_EQ(there->name, "Packed");
  EXPECT_EQ(there->root->children[0]->file, engine::InternPath((moved / "parts" / "door.yaml").string()));
  // A scene read from a text, not from its file, is never the packed one.
  ParsedTree text = engine::ParseYamlText(kRoom);
  EXPECT_EQ(engine::DescribeScene(text.root, file_)->name, "Room");
}

// A packed scene's first instance keeps the objects read with its
// description; one made while it is shown copies them, read again; both are
// set back for the loads after them, as instances of a scene read from its
// files are.
TEST_F(LoaderWithPack, ThePackedScenesFirstInstanceKeepsTheObjectsReadTheNextCopiesThemReadAgain) {
  PackScene();
  engine::ForgetParsedFiles();
  engine::LoadResult first = engine::LoadSceneFile(file_, {});
  engine::LoadResult second = engine::LoadSceneFile(file_, {});
  ASSERT_TRUE(first.scene && second.scene) << testing::PrintToString(first.errors);
  EXPECT_EQ(first.scene->name, "Packed");
  EXPECT_EQ(first.scene->root->madeFrom, nullptr);
  const engine::Node* objects = second.scene->root->madeFrom;
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(second.scene->root->children[0]->madeFrom, objects->children[0].get());
  const std::set<const engine::Node*> made{first.scene->root.get(), second.scene->root.get()};
  for (engine::LoadResult* r : {&first, &second}) {
    engine::Node& door = *r->scene->root->children[0];
    door.Touch();
    door.position.x = 50;
    door.active = false;
    r->scene.reset();
  }
  engine::LoadResult third = engine::LoadSceneFile(file_, {});
  engine::LoadResult fourth = engine::LoadSceneFile(file_, {});
  ASSERT_TRUE(third.scene && fourth.scene);
  EXPECT_EQ((std::set<const engine::Node*>{third.scene->root.get(), fourth.scene->root.get()}), made);
  for (engine::LoadResult* r : {&third, &fourth}) {
    const engine::Node& door = *r->scene->root->children[0];
    EXPECT_EQ(door.position.x, 0);
    EXPECT_TRUE(door.active);
    EXPECT_EQ(door.size.y, 10);
    EXPECT_EQ(door.madeFrom, objects->children[0].get());
  }
}

TEST_F(LoaderWithPack, APreloadLeavesWhatThePackHoldsToBeReadWhenAskedFor) {
  PackScene();
  Write(dir_ / "other.yaml", "a: 1\n");
  auto& files = engine::ParsedFiles::Instance();
  const long long before = files.Parses();
  files.Preload({file_, (dir_ / "other.yaml").string()});
  files.WaitIdle();
  EXPECT_EQ(files.Parses(), before + 1);  // the file the pack does not hold
  EXPECT_EQ(Describe(file_)->name, "Packed");
  files.StopPreloading();
}

TEST_F(LoaderWithPack, AMalformedSceneDescriptionIsRefusedWithOneWarning) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "node's file system does not redirect the standard error stream by its descriptor";
#endif
  PackScene();
  ASSERT_EQ(Describe(file_)->name, "Packed");
  const std::size_t n = described_;
  // Cut short anywhere, or with a byte more after its end.
  for (std::size_t keep : {std::size_t{0}, std::size_t{5}, n / 3, n / 2, n - 1, n + 1}) {
    SCOPED_TRACE(keep);
    PackScene(keep);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Describe(file_)->name, "Room");
    engine::ParsedFiles::Instance().Clear();
    EXPECT_EQ(Describe(file_)->name, "Room");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "warning: the content pack " + pack_ +
                                                           " is ignored: the description of " + file_ +
                                                           " is malformed\n");
  }
}

TEST_F(LoaderWithPack, ADamagedPackIsIgnoredWithOneWarning) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "node's file system does not redirect the standard error stream by its descriptor";
#endif
  PackMarked();
  std::string bytes = Slurp(pack_);
  bytes[bytes.size() - 1] ^= 1;
  Write(pack_, bytes);
  engine::SetContentPackFile(pack_);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(A(engine::ReadContentFile(file_)), "1");
  EXPECT_EQ(A(engine::ReadContentFile(file_)), "1");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "warning: the content pack " + pack_ + " is ignored: damaged (its checksum does not match)\n");
  // No pack at all is no fault: nothing said.
  engine::SetContentPackFile((dir_ / "none.pack").string());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(A(engine::ReadContentFile(file_)), "1");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// The whole program: a pack gone bad says so once and the scene loads from
// the files; with the setting off the pack is not even opened.
TEST(ContentPackProcess, ABadPackWarnsOnceAndTheSettingTurnsItOff) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "starts the program as a process of its own";
#endif
  const fs::path dir = fs::temp_directory_path() / ("content_pack_process." + std::to_string(::getpid()));
  fs::create_directories(dir);
  Write(dir / "bad.pack", "ESCPACK\x1a but nothing more");
  Write(dir / "maine.script", "scene Maine01\nscene Opening\nscene Maine01\n");
  auto run = [&](const std::string& set) {
    std::string cmd = "ESCAPE_CONTENT_PACK='" + (dir / "bad.pack").string() + "' '" ESCAPE_BINARY "' --headless " +
                      set + " --content '" ESCAPE_CONTENT_DIR "' --prefs '" + (dir / "prefs").string() +
                      "' --fresh-prefs --script '" + (dir / "maine.script").string() + "' 2>&1 >/dev/null";
    std::string out;
    FILE* f = ::popen(cmd.c_str(), "r");
    char buf[4096];
    for (std::size_t n; f && (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    const int status = f ? ::pclose(f) : -1;
    EXPECT_EQ(status, 0) << out;
    return out;
  };
  EXPECT_EQ(run(""), "warning: the content pack " + (dir / "bad.pack").string() +
                         " is ignored: not a content pack\n");
  EXPECT_EQ(run("--set content_pack=off"), "");
  fs::remove_all(dir);
}

}  // namespace
