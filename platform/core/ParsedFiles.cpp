#include "platform/core/ParsedFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/core/SceneLoader.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

void StopAtExit() { ParsedFiles::Instance().StopPreloading(); }

void CollectIncludes(const Value& v, const fs::path& folder, std::vector<std::string>& out) {
  if (v.IsMap()) {
    const Value* inc = v.Find("include");
    if (inc && inc->IsScalar() && inc->text.find("${") == std::string::npos)
      out.push_back((folder / inc->text).string());
  }
  for (auto& i : v.items) CollectIncludes(i, folder, out);
}

}  // namespace

ParsedFiles& ParsedFiles::Instance() {
  // Registered after the cache exists, so it runs before the cache's destructor
  // (and before any static the worker could touch is gone).
  static ParsedFiles* files = [] {
    static ParsedFiles f;
    std::atexit(StopAtExit);
    return &f;
  }();
  return *files;
}

ParsedFiles::~ParsedFiles() { StopPreloading(); }

void ParsedFiles::StopPreloading() {
  std::thread worker;
  {
    std::lock_guard lock(mutex_);
    cancel_ = true;
    queue_.clear();
    worker = std::move(worker_);
  }
  wake_.notify_all();
  if (worker.joinable()) worker.join();
  std::lock_guard lock(mutex_);
  cancel_ = false;
}

ParsedFiles::Entry ParsedFiles::Get(const std::string& path) { return Slot(path, false, nullptr).get(); }

void ParsedFiles::Clear() {
  std::lock_guard lock(mutex_);
  cache_.clear();
}

void ParsedFiles::PrefetchScene(const std::string& path) {
  std::set<std::string> seen{path};
  std::vector<std::string> wave{path};
  while (!wave.empty()) {
    std::vector<std::shared_future<Entry>> jobs;
    for (auto& p : wave) jobs.push_back(Slot(p, wave.size() > 1, nullptr));
    std::vector<std::string> next;
    for (std::size_t i = 0; i < wave.size(); ++i) {
      const Entry& e = jobs[i].get();
      if (!e.root) continue;
      std::vector<std::string> found;
      CollectIncludes(*e.root, fs::path(wave[i]).parent_path(), found);
      for (auto& f : found)
        if (seen.insert(f).second) next.push_back(f);
    }
    wave = std::move(next);
  }
}

void ParsedFiles::Preload(std::vector<std::string> paths) {
  std::lock_guard lock(mutex_);
  for (auto& p : paths) queue_.push_back(std::move(p));
  if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
  wake_.notify_one();
}

void ParsedFiles::Work() {
  std::set<std::string> seen;
  std::unique_lock lock(mutex_);
  while (!cancel_) {
    if (queue_.empty()) {
      wake_.wait(lock, [this] { return cancel_ || !queue_.empty(); });
      continue;
    }
    std::string path = std::move(queue_.front());
    queue_.pop_front();
    if (!seen.insert(path).second) continue;
    lock.unlock();
    Entry e = Slot(path, false, &cancel_).get();
    std::vector<std::string> found;
    if (e.root) CollectIncludes(*e.root, fs::path(path).parent_path(), found);
    lock.lock();
    for (auto& f : found) queue_.push_back(std::move(f));
  }
}

std::shared_future<ParsedFiles::Entry> ParsedFiles::Slot(const std::string& path, bool async,
                                                         const std::atomic<bool>* cancel) {
  struct stat st{};
  Stamp stamp;
  if (::stat(path.c_str(), &st) == 0)
    stamp = {static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec,
             static_cast<long long>(st.st_size)};
  std::unique_lock lock(mutex_);
  auto it = cache_.find(path);
  if (it != cache_.end() && it->second.first == stamp) return it->second.second;
  std::shared_future<Entry> result;
  if (async) {
    result = std::async(std::launch::async, [path] { return ParseYamlFile(path); }).share();
    cache_[path] = {stamp, result};
    return result;
  }
  std::promise<Entry> promise;
  result = promise.get_future().share();
  cache_[path] = {stamp, result};
  lock.unlock();
  Entry e = ParseYamlFile(path, cancel);
  if (cancel && e.error == "cancelled") {
    // Not a fact about the file: the next reader parses it again.
    lock.lock();
    auto again = cache_.find(path);
    if (again != cache_.end() && again->second.second.valid() &&
        again->second.second.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
      cache_.erase(again);
    lock.unlock();
  }
  promise.set_value(std::move(e));
  return result;
}

std::vector<std::string> IncludesOf(const Value& tree, const std::string& file) {
  std::vector<std::string> out;
  CollectIncludes(tree, fs::path(file).parent_path(), out);
  return out;
}

void ForgetParsedFiles() { ParsedFiles::Instance().Clear(); }

void PreloadScenes(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(folder, ec))
    if (e.path().extension() == ".yaml") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  ParsedFiles::Instance().Preload(std::move(files));
}

}  // namespace engine
