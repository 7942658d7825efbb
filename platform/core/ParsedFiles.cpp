#include "platform/core/ParsedFiles.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/core/Content.h"
#include "platform/core/ContentPack.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

void StopAtExit() { ParsedFiles::Instance().StopPreloading(); }

void CollectIncludes(const ParsedTree& t, const std::string& file, std::vector<std::string>& out) {
  if (!t.includes) return;
  fs::path folder = fs::path(file).parent_path();
  for (auto& inc : *t.includes) out.push_back((folder / inc).string());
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
    tasks_.clear();
    worker = std::move(worker_);
    held_ = false;  // nothing is left queued to hold
  }
  wake_.notify_all();
  idle_.notify_all();
  if (worker.joinable()) worker.join();
  std::lock_guard lock(mutex_);
  cancel_ = false;
}

ParsedFiles::Entry ParsedFiles::Get(const std::string& path) { return Slot(path, nullptr).get(); }

std::optional<ParsedFiles::Entry> ParsedFiles::Cached(const std::string& path) {
  Stamp stamp = Content().VersionOf(path);
  std::lock_guard lock(mutex_);
  auto it = cache_.find(path);
  if (it == cache_.end() || it->second.first != stamp ||
      it->second.second.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return std::nullopt;
  return it->second.second.get();
}

std::optional<FileHash> ParsedFiles::HashOf(const std::string& path) {
  Stamp stamp = Content().VersionOf(path);
  if (!stamp) return std::nullopt;
  {
    std::lock_guard lock(mutex_);
    if (auto it = hashes_.find(path); it != hashes_.end() && it->second.first == stamp) return it->second.second;
  }
  std::optional<std::string> text = Content().Read(path);
  if (!text) return std::nullopt;
  const FileHash h = HashText(*text);
  std::lock_guard lock(mutex_);
  hashes_[path] = {stamp, h};
  return h;
}

void ParsedFiles::Clear() {
  std::lock_guard lock(mutex_);
  cache_.clear();
  hashes_.clear();
}

void ParsedFiles::Forget(const std::string& path) {
  std::lock_guard lock(mutex_);
  cache_.erase(path);
  hashes_.erase(path);
}

void ParsedFiles::Preload(std::vector<std::string> paths) {
  std::unique_lock lock(mutex_);
  for (auto& p : paths) queue_.push_back(std::move(p));
  Wake(lock);
}

void ParsedFiles::Later(Task task) {
  std::unique_lock lock(mutex_);
  tasks_.push_back(std::move(task));
  Wake(lock);
}

void ParsedFiles::HoldPreload() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

void ParsedFiles::ReleasePreload() {
  std::unique_lock lock(mutex_);
  if (!held_) return;
  held_ = false;
  if (!queue_.empty() || !tasks_.empty()) Wake(lock);
}

void ParsedFiles::Wake(std::unique_lock<std::mutex>& lock) {
  if (held_) return;
  if constexpr (!kHelperThreads) {
    // No threads: the work is done now, on this one.
    Drain(lock);
    return;
  }
  if (!worker_.joinable()) {
    try {
      worker_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
      Drain(lock);  // the system gives no thread: the work is done now all the same
      return;
    }
  }
  wake_.notify_one();
}


void ParsedFiles::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !worker_.joinable() || cancel_ || held_ || (queue_.empty() && tasks_.empty() && !busy_); });
}

void ParsedFiles::Work() {
  std::unique_lock lock(mutex_);
  while (!cancel_) {
    Drain(lock);
    idle_.notify_all();
    wake_.wait(lock, [this] { return cancel_ || (!held_ && (!queue_.empty() || !tasks_.empty())); });
  }
}

void ParsedFiles::Drain(std::unique_lock<std::mutex>& lock) {
  std::set<std::string> seen;  // this round's files: include cycles end here
  while (!cancel_ && !held_ && (!queue_.empty() || !tasks_.empty())) {
    if (queue_.empty()) {
      Task task = std::move(tasks_.front());
      tasks_.pop_front();
      busy_ = true;
      lock.unlock();
      task(cancel_);
      task = nullptr;  // what it holds goes here, not under the lock
      lock.lock();
      busy_ = false;
      continue;
    }
    std::string path = std::move(queue_.front());
    queue_.pop_front();
    if (!seen.insert(path).second) continue;
    busy_ = true;
    lock.unlock();
    std::vector<std::string> found;
    // A file the pack holds is read from it when asked for, in little time;
    // and a scene described there needs none of its parts' trees.
    if (!PackHolds(path)) CollectIncludes(Slot(path, &cancel_).get(), path, found);
    lock.lock();
    busy_ = false;
    for (auto& f : found) queue_.push_back(std::move(f));
  }
}

ParsedFiles::Entry ParsedFiles::Parse(const std::string& path, const std::atomic<bool>* cancel) {
  ++parses_;
  return ReadContentFile(path, cancel);
}

std::shared_future<ParsedFiles::Entry> ParsedFiles::Slot(const std::string& path, const std::atomic<bool>* cancel) {
  Stamp stamp = Content().VersionOf(path);
  std::unique_lock lock(mutex_);
  auto it = cache_.find(path);
  if (it != cache_.end() && it->second.first == stamp) return it->second.second;
  std::promise<Entry> promise;
  std::shared_future<Entry> result = promise.get_future().share();
  cache_[path] = {stamp, result};
  lock.unlock();
  Entry e = Parse(path, cancel);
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

}  // namespace engine
