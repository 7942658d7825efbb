#include "platform/core/SceneLoader.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>

#include "platform/core/Content.h"
#include "platform/core/Instantiate.h"
#include "platform/core/MediaCheck.h"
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
    if (d->cancelled || !d->errors.empty() || d->objects == 0) return;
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

std::string At(const Where& w) { return std::string(w.file) + ":" + std::to_string(w.line) + ": error: "; }

// A sound catalogue as read, or what is wrong with it.
struct Catalogue {
  std::optional<SoundCatalogue> clips;
  std::string error;
};

std::mutex catalogueMutex;
std::map<std::string, std::pair<ContentSource::Version, std::shared_ptr<const Catalogue>>>& Catalogues() {
  static auto& kept = *new std::map<std::string, std::pair<ContentSource::Version, std::shared_ptr<const Catalogue>>>;
  return kept;
}

// The catalogue as its file stands: read again only when the file changes.
std::shared_ptr<const Catalogue> ReadCatalogue(const std::string& path) {
  std::mutex& mutex = catalogueMutex;
  auto& kept = Catalogues();
  const std::optional<ContentSource::Version> version = Content().VersionOf(path);
  if (version) {
    std::lock_guard lock(mutex);
    if (auto it = kept.find(path); it != kept.end() && it->second.first == *version) return it->second.second;
  }
  auto read = std::make_shared<Catalogue>();
  try {
    read->clips = SoundCatalogue::Load(path);
  } catch (const std::runtime_error& e) {
    read->error = e.what();
  }
  if (version) {
    std::lock_guard lock(mutex);
    kept[path] = {*version, read};
  }
  return read;
}

// The images and sound files the scene names, each checked where the scene
// names it: a scene that would fail to draw or play one does not start.
std::vector<std::string> CheckMedia(const SceneDescription& d, const LoadOptions& options, const Catalogue* read) {
  std::vector<std::string> errors;
  if (options.contentDir.empty()) return errors;
  const std::string folder = options.contentDir + "/";
  for (const auto& [image, at] : d.images)
    if (std::string why = CheckImageFile(folder + image); !why.empty())
      errors.push_back(At(at) + "image '" + image + "' " + why);
  // Without one, or with one that cannot be read (said by the load already), no clip plays a file.
  if (!read || !read->clips) return errors;
  const SoundCatalogue* catalogue = &*read->clips;
  for (const ControllerSpec& c : d.controllers) {
    if (!c.clips) continue;
    std::set<std::string> said;  // a clip listed twice is said once
    for (const std::string& name : *c.clips) {
      const ClipSpec* clip = catalogue->Find(name);
      if (!said.insert(name).second) continue;
      if (!clip || clip->file.empty()) continue;
      if (std::string why = CheckSoundFile(folder + clip->file); !why.empty())
        errors.push_back(At(c.clipsAt) + "clip '" + name + "' plays " + clip->file + " (" + options.catalogue + ":" +
                         std::to_string(clip->line) + "), which " + why);
    }
  }
  return errors;
}

// The objects of the last scenes made from a kept description, by path,
// once those scenes ended: the next load of the file sets them back instead
// of making them anew (a fuzzer's every input, a room entered again). Two
// are kept, as a scene loaded again while it is shown (a restart) ends only
// once its next instance is made. On the game's thread, as scenes are.
struct Spare {
  std::shared_ptr<const SceneDescription> from;
  std::unique_ptr<Node> root;
};
constexpr std::size_t kSparesPerFile = 2;
std::map<std::string, std::vector<Spare>>& Spares() {
  static auto& spares = *new std::map<std::string, std::vector<Spare>>;  // scenes may end after static destruction
  return spares;
}

LoadResult Make(const SceneDescription& d, const LoadOptions& options, std::unique_ptr<Node> spare = nullptr) {
  // The catalogue is read once for both: its clip names and its files.
  std::shared_ptr<const Catalogue> catalogue;
  LoadOptions named = options;
  if (!options.catalogue.empty()) {
    catalogue = ReadCatalogue(options.catalogue);
    named.catalogue.clear();
    if (catalogue->clips)
      for (const auto& [name, clip] : catalogue->clips->clips()) named.clipNames.insert(name);
  }
  std::vector<std::string> media = CheckMedia(d, options, catalogue.get());
  LoadResult r = Instantiate(d, named, std::move(spare));
  // Its error comes first: it may explain the unknown clips after it.
  if (catalogue && !catalogue->error.empty()) {
    r.scene.reset();
    r.errors.insert(r.errors.begin(), catalogue->error);
  }
  if (!media.empty()) {
    r.scene.reset();
    r.errors.insert(r.errors.end(), media.begin(), media.end());
  }
  return r;
}

// A kept description's scene, from its spare objects when it has some.
LoadResult MakeKept(const std::string& path, std::shared_ptr<const SceneDescription> d, const LoadOptions& options) {
  std::unique_ptr<Node> spare;
  if (auto it = Spares().find(path); it != Spares().end()) {
    // Those of an older description of the file go: it changed.
    std::erase_if(it->second, [&](const Spare& s) { return s.from != d; });
    if (!it->second.empty()) {
      spare = std::move(it->second.back().root);
      it->second.pop_back();
    }
  }
  LoadResult r = Make(*d, options, std::move(spare));
  if (r.scene)
    r.scene->giveBack = [path, d](std::unique_ptr<Node> root) {
      std::vector<Spare>& kept = Spares()[path];
      if (kept.size() == kSparesPerFile) kept.erase(kept.begin());  // the oldest goes
      kept.push_back({d, std::move(root)});
    };
  return r;
}

}  // namespace

void ReadPartsSideBySide(bool on) { spreadParts = on; }

void ForgetParsedFiles() {
  ParsedFiles::Instance().StopPreloading();
  Kept()->Clear();
  Spares().clear();
  {
    std::lock_guard lock(catalogueMutex);
    Catalogues().clear();
  }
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
  return Make(*DescribeScene(doc.root, file), options);
}

LoadResult LoadSceneFile(const std::string& path, const LoadOptions& options) {
  if (auto d = Kept()->Fresh(path)) return MakeKept(path, std::move(d), options);
  ParsedFiles::Entry top = ParsedFiles::Instance().Get(path);
  if (top.error == "cannot read") return {nullptr, {path + ": error: cannot read the scene file"}};
  if (!top.error.empty()) return {nullptr, {path + ":" + std::to_string(top.errorLine) + ": error: " + top.error}};
  // Each part parses the files it includes on its own thread.
  auto d = DescribeScene(top.root, path, kHelperThreads && spreadParts);
  Kept()->Keep(path, d);
  if (d->cancelled || !d->errors.empty() || d->objects == 0) return Make(*d, options);
  return MakeKept(path, std::move(d), options);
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
