#pragma once
// Content files parsed into trees, kept for the life of the process: the game
// scene is loaded again after every return from the title, and its files do
// not change while the game runs (a changed file is read again).

#include "platform/core/Internal.h"

#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Tree.h"

namespace engine {

class ParsedFiles {
 public:
  using Entry = ParsedTree;

  static ParsedFiles& Instance();
  ~ParsedFiles();

  // The parsed file, parsing it now unless it is parsed (or being parsed) already.
  Entry Get(const std::string& path);
  // Parses files side by side and waits for them.
  void Prefetch(const std::vector<std::string>& paths);
  // Parses files on a worker thread while the game goes on.
  void Preload(std::vector<std::string> paths);
  void Clear();

 private:
  using Stamp = std::pair<std::filesystem::file_time_type, std::uintmax_t>;
  std::shared_future<Entry> Slot(const std::string& path, bool async);

  std::mutex mutex_;
  std::map<std::string, std::pair<Stamp, std::shared_future<Entry>>> cache_;
  std::vector<std::future<void>> background_;
};

// The file and every file it includes, found by a glance at the text (the
// parse proper checks each include again), so they can be parsed together.
std::vector<std::string> FilesOfScene(const std::string& path);

}  // namespace engine
