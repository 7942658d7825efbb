#pragma once
// Reads a scene file (YAML) into a scene tree with its controllers
// constructed and their fields bound: the file is described once
// (SceneDescription.h) and each load instantiates the description
// (Instantiate.h). Every error names file and line.

#include "platform/core/Internal.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Scene.h"

namespace engine {

struct LoadResult {
  std::unique_ptr<Scene> scene;  // null when there are errors
  std::vector<std::string> errors;
};

struct LoadOptions {
  // Clip names a clip list may use; empty: any name.
  std::set<std::string> clipNames;
  // A sound catalogue whose clip names are added to those: read by the
  // load, while the scene's files are parsed.
  std::string catalogue;
  // The content folder: when given, every image the scene names and every
  // sound file its clips play is checked to be there and of a known format.
  std::string contentDir;
};

LoadResult LoadSceneFile(const std::string& path, const LoadOptions& options);
LoadResult LoadSceneText(const std::string& yaml, const std::string& file, const LoadOptions& options);

// Files are parsed, and scenes described, once per process and read again
// only when they change; this forgets them all (a cold start, for benchmarks).
void ForgetParsedFiles();

// Whether a load reads the scene's top-level parts side by side on helper
// threads (on; a benchmark compares). Without ESCAPE_THREADS it never does.
void ReadPartsSideBySide(bool on);

// Parses and describes every scene file of a folder on a worker thread, so
// that a later load (the game scene, once the title is up) only makes it.
// Without threads, this is done now.
void PreloadScenes(const std::string& folder);

// The clip names of a sound catalogue (content/sounds/sounds.yaml).
std::set<std::string> ReadClipNames(const std::string& path, std::vector<std::string>* errors);

}  // namespace engine
