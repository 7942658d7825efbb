#include "platform/core/SceneLoader.h"

#include <map>
#include <mutex>
#include <stdexcept>

#include "platform/core/Content.h"
#include "platform/core/Instantiate.h"
#include "platform/core/ParsedFiles.h"
#include "platform/core/SceneDescription.h"
#include "platform/core/SoundCatalogue.h"
#include "platform/core/Tree.h"

namespace engine {

namespace {

// The descriptions of the scenes read so far, by path. Shared with the
// preload worker's tasks, which keep it alive while they run.
class Descriptions {
 public:
  // The description of the file as it stands; null when none was kept or a file changed.
  std::shared_ptr<const SceneDescription> Fresh(const std::string& path) {
    std::shared_ptr<const SceneDescription> d;
    {
      std::lock_guard lock(mutex_);
      if (auto it = kept_.find(path); it != kept_.end()) d = it->second;
    }
    return d && !Stale(*d) ? d : nullptr;
  }
  // Only a description without errors is kept: one with errors is read again, to say them again.
  void Keep(const std::string& path, std::shared_ptr<const SceneDescription> d) {
    if (d->cancelled || !d->errors.empty() || !d->root) return;
    std::lock_guard lock(mutex_);
    kept_[path] = std::move(d);
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    kept_.clear();
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const SceneDescription>> kept_;
};

const std::shared_ptr<Descriptions>& Kept() {
  static const auto kept = std::make_shared<Descriptions>();
  return kept;
}

bool spreadParts = true;

}  // namespace

void ReadPartsSideBySide(bool on) { spreadParts = on; }

void ForgetParsedFiles() {
  ParsedFiles::Instance().StopPreloading();
  Kept()->Clear();
  ParsedFiles::Instance().Clear();
}

void PreloadScenes(const std::string& folder) {
  std::vector<std::string> files = Content().List(folder, ".yaml");
  ParsedFiles::Instance().Preload(files);
  for (auto& f : files)
    ParsedFiles::Instance().Later([f, kept = Kept()](const std::atomic<bool>& cancel) {
      if (kept->Fresh(f)) return;
      ParsedFiles::Entry top = ParsedFiles::Instance().Get(f);
      // Only scenes; the files they include are read as parts of them.
      if (!top.root || !top.root->IsMap() || !top.root->Find("scene") || !top.root->Find("root")) return;
      kept->Keep(f, DescribeScene(top.root, f, false, &cancel));
    });
}

LoadResult LoadSceneText(const std::string& yaml, const std::string& file, const LoadOptions& options) {
  ParsedTree doc = ParseYamlText(yaml);
  if (!doc.root) return {nullptr, {file + ":" + std::to_string(doc.errorLine) + ": error: " + doc.error}};
  return Instantiate(*DescribeScene(doc.root, file), options);
}

LoadResult LoadSceneFile(const std::string& path, const LoadOptions& options) {
  if (auto d = Kept()->Fresh(path)) return Instantiate(*d, options);
  ParsedFiles::Entry top = ParsedFiles::Instance().Get(path);
  if (top.error == "cannot read") return {nullptr, {path + ": error: cannot read the scene file"}};
  if (!top.error.empty()) return {nullptr, {path + ":" + std::to_string(top.errorLine) + ": error: " + top.error}};
  // Each part parses the files it includes on its own thread.
  auto d = DescribeScene(top.root, path, kHelperThreads && spreadParts);
  Kept()->Keep(path, d);
  return Instantiate(*d, options);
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
