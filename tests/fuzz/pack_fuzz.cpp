// Any bytes as a content pack, its checksum made good so that the reader's
// own checks are what is tried: opening and reading every file never
// crashes, and a tree read is one a reader can walk whole, within the
// parser's limits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "platform/core/ContentPack.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = std::make_shared<std::string>(reinterpret_cast<const char*>(data), size);
  constexpr std::size_t kHeader = 56, kSumAt = 48;
  if (bytes->size() >= kHeader) {
    const std::uint64_t sum = XXH3_64bits(bytes->data() + kHeader, bytes->size() - kHeader);
    std::memcpy(bytes->data() + kSumAt, &sum, sizeof sum);
  }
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
  return 0;
}
