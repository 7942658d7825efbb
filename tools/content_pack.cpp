// Builds the content pack: every .yaml file under a content folder, parsed
// once at build time, so that the game maps their trees in place of parsing
// them at every start; and every scene file's description, read from those
// trees, so that a start need not read them either.
//
//   content_pack CONTENT_DIR OUT
//
// A file that does not parse is left out: the game parses it and reports
// its error, with its file and line, as it would without a pack; so is a
// scene whose description holds errors.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Content.h"
#include "Scripts/Controllers.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/ContentPack.h"
#include "platform/core/ParsedFiles.h"
#include "platform/core/SceneDescription.h"
#include "platform/core/Tree.h"
#include "platform/files/AtomicFile.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: content_pack CONTENT_DIR OUT\n");
    return 2;
  }
  const fs::path root = argv[1];
  std::vector<std::string> paths;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".yaml")
      paths.push_back(it->path().lexically_relative(root).generic_string());
  if (ec) {
    std::fprintf(stderr, "content_pack: %s: %s\n", root.c_str(), ec.message().c_str());
    return 1;
  }
  std::sort(paths.begin(), paths.end());

  std::vector<std::string> texts;
  std::vector<engine::ParsedTree> trees;
  texts.reserve(paths.size());
  trees.reserve(paths.size());
  for (const std::string& p : paths) {
    std::optional<std::string> text = engine::Content().Read((root / p).string());
    if (!text) {
      std::fprintf(stderr, "content_pack: %s: cannot read\n", (root / p).c_str());
      return 1;
    }
    texts.push_back(std::move(*text));
    trees.push_back(engine::ParseYamlText(texts.back()));
  }
  std::vector<engine::PackedFile> files;
  for (std::size_t i = 0; i < paths.size(); ++i) files.push_back({paths[i], texts[i], &trees[i]});
  // The descriptions are read from the files themselves, as the game would read them without a pack.
  engine::UseContentPack(false);
  engine::ClassRegistry::Instance().Add(ControllerClasses());
  std::vector<engine::PackedSceneEntry> scenes;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const engine::Value* doc = trees[i].root.get();
    if (!doc || !doc->IsMap() || !doc->Find("scene") || !doc->Find("root")) continue;
    const std::string path = (root / paths[i]).string();
    engine::ParsedFiles::Entry top = engine::ParsedFiles::Instance().Get(path);
    if (!top.root) continue;
    if (std::optional<std::string> bytes = engine::EncodeScene(*engine::DescribeScene(top.root, path), path))
      scenes.push_back({engine::HashText(texts[i]), std::move(*bytes)});
  }
  engine::AtomicWrite how;
  how.mode = 0644;
  if (std::string why = engine::WriteFileAtomically(argv[2], engine::WriteContentPack(files, scenes), how); !why.empty()) {
    std::fprintf(stderr, "content_pack: %s: %s\n", argv[2], why.c_str());
    return 1;
  }
  return 0;
}
