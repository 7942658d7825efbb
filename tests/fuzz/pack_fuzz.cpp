// Any bytes as a content pack, its checksums made good so that the reader's
// own checks are what is tried: opening and reading every file never
// crashes, and a tree read is one a reader can walk whole, within the
// parser's limits; every scene description read back names only objects
// and animation parts it holds, as an instance takes them by place, both in
// the objects read with it and in those read again for a second instance.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Scripts/Controllers.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/ContentPack.h"
#include "platform/core/SceneDescription.h"

namespace {

volatile unsigned g_sink = 0;

// Values walked, aliases expanded, as any reader of the tree would.
std::size_t Walk(const engine::Value& v, std::size_t depth) {
  if (depth > engine::kMaxDepth + 1) std::abort();  // the scalars below the deepest list
  std::size_t n = 1;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v.IsMap()) n += Walk(v.keys[i], depth + 1);
    n += Walk(v.items[i], depth + 1);
  }
  for (char c : v.text) g_sink = g_sink ^ static_cast<unsigned char>(c);  // every byte of every text touched
  return n;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

// What Instantiate indexes by, checked as it would use it, in the objects
// `root` (read with the description, whose references name them, or again).
void CheckScene(const engine::SceneDescription& d, const engine::Node& root, bool readWith) {
  std::vector<const engine::Node*> order;
  auto walk = [&](auto& self, const engine::Node& n) -> void {
    order.push_back(&n);
    for (char c : n.name) g_sink = g_sink ^ static_cast<unsigned char>(c);
    for (auto& c : n.children) {
      Check(c->parent == &n);
      self(self, *c);
    }
  };
  walk(walk, root);
  Check(order.size() == d.objects);
  auto at = [&](const engine::ObjectRef& r) {
    Check(r.index < order.size() && (!readWith || r.node == order[r.index]));
    return order[r.index];
  };
  auto found = [&](std::size_t f) { Check(f == engine::kNoObject || f < order.size()); };
  for (const engine::ActionsSpec& a : d.actions) {
    const engine::Node* n = at(a.on);
    Check(a.event >= -1 && (a.event < 0 || (n->animation && static_cast<std::size_t>(a.event) < n->animation->events.size())));
    for (const engine::ActionSpec& s : a.refs) found(s.found);
  }
  for (const engine::TrackSpec& t : d.tracks) {
    const engine::Node* n = at(t.on);
    Check(n->animation && t.track < n->animation->tracks.size());
    found(t.found);
  }
  for (const engine::ControllerSpec& c : d.controllers) {
    at(c.on);
    for (const auto& [name, f] : c.fields) found(f.found);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::ClassRegistry::Instance().Add(ControllerClasses());  // counters named by shown_if and shown_while
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = std::make_shared<std::string>(
      engine::SealContentPack(std::string(reinterpret_cast<const char*>(data), size)));
  std::string why;
  auto pack = engine::ContentPack::Open(*bytes, bytes, why);
  if (!pack) return 0;
  for (const std::string& p : pack->Paths())
    for (char c : p) g_sink = g_sink ^ static_cast<unsigned char>(c);
  for (std::uint32_t i = 0; i < pack->files(); ++i)
    if (auto t = pack->Read(i, nullptr, why)) {
      if (Walk(*t->root, 1) > engine::kMaxValues + 1) std::abort();
      for (const std::string& inc : *t->includes) (void)inc.size();
    }
  // The files a description names are taken as they are: what is tried is its bytes.
  for (std::uint32_t i = 0; i < pack->scenes(); ++i) {
    const std::optional<std::string_view> scene = pack->SceneAt(i, why);
    Check(scene.has_value());  // sealed: none is damaged
    auto d = engine::DecodeScene(*scene, "fuzz/scene.yaml", nullptr, why, nullptr, false, pack);
    if (!d) continue;
    CheckScene(*d, *d->root, true);
    // The first instance takes the objects, noted for it; the next is made from them read again.
    const std::unique_ptr<engine::Node> taken = d->TakeObjects();
    Check(taken && taken->playedOwn && taken->playedOwn->made.size() == d->objects &&
          taken->playedOwn->made.front() == taken.get());
    const engine::Node* again = d->Objects();
    Check(again && again != taken.get() && d->TakeObjects() == nullptr);
    CheckScene(*d, *again, false);
  }
  return 0;
}
