#include "platform/core/ParsedFiles.h"

#include <algorithm>
#include <fstream>
#include <regex>

#include "platform/core/SceneLoader.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

std::pair<fs::file_time_type, std::uintmax_t> StampOf(const std::string& path) {
  std::error_code ec;
  auto t = fs::last_write_time(path, ec);
  auto n = fs::file_size(path, ec);
  return {ec ? fs::file_time_type{} : t, ec ? 0 : n};
}

ParsedFiles::Entry Parse(const std::string& path) { return ParseYamlFile(path); }

void CollectIncludes(const std::string& path, std::vector<std::string>& files) {
  if (std::find(files.begin(), files.end(), path) != files.end()) return;
  files.push_back(path);
  std::ifstream in(path);
  static const std::regex kInclude(R"(^\s*-?\s*\{?\s*include:\s*["']?([^"'\s#}]+))");
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (line.find("include:") != std::string::npos && std::regex_search(line, m, kInclude))
      CollectIncludes((fs::path(path).parent_path() / m[1].str()).string(), files);
}

}  // namespace

ParsedFiles& ParsedFiles::Instance() {
  static ParsedFiles files;
  return files;
}

ParsedFiles::~ParsedFiles() {
  for (auto& job : background_) job.wait();
}

ParsedFiles::Entry ParsedFiles::Get(const std::string& path) { return Slot(path, false).get(); }

void ParsedFiles::Clear() {
  std::lock_guard lock(mutex_);
  cache_.clear();
}

void ParsedFiles::Prefetch(const std::vector<std::string>& paths) {
  std::vector<std::shared_future<Entry>> jobs;
  for (auto& p : paths) jobs.push_back(Slot(p, true));
  for (auto& j : jobs) j.wait();
}

void ParsedFiles::Preload(std::vector<std::string> paths) {
  std::lock_guard lock(mutex_);
  background_.push_back(std::async(std::launch::async, [this, paths = std::move(paths)] {
    for (auto& p : paths) Get(p);
  }));
}

std::shared_future<ParsedFiles::Entry> ParsedFiles::Slot(const std::string& path, bool async) {
  Stamp stamp = StampOf(path);
  std::unique_lock lock(mutex_);
  auto it = cache_.find(path);
  if (it != cache_.end() && it->second.first == stamp) return it->second.second;
  std::shared_future<Entry> result;
  if (async) {
    result = std::async(std::launch::async, [path] { return Parse(path); }).share();
    cache_[path] = {stamp, result};
    return result;
  }
  std::promise<Entry> promise;
  result = promise.get_future().share();
  cache_[path] = {stamp, result};
  lock.unlock();
  promise.set_value(Parse(path));
  return result;
}

std::vector<std::string> FilesOfScene(const std::string& path) {
  std::vector<std::string> files;
  CollectIncludes(path, files);
  return files;
}

void ForgetParsedFiles() { ParsedFiles::Instance().Clear(); }

void PreloadScenes(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(folder, ec))
    if (e.path().extension() == ".yaml") CollectIncludes(e.path().string(), files);
  std::sort(files.begin(), files.end());
  ParsedFiles::Instance().Preload(std::move(files));
}

}  // namespace engine
