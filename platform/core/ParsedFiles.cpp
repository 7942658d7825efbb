#include "platform/core/ParsedFiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/core/Content.h"
#include "platform/core/Helpers.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Helpers that parse a scene's files while it is being read.
constexpr std::size_t kPrefetchThreads = 3;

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
  }
  wake_.notify_all();
  idle_.notify_all();
  if (worker.joinable()) worker.join();
  std::lock_guard lock(mutex_);
  cancel_ = false;
}

ParsedFiles::Entry ParsedFiles::Get(const std::string& path) { return Slot(path, nullptr).get(); }

void ParsedFiles::Clear() {
  std::lock_guard lock(mutex_);
  cache_.clear();
}

void ParsedFiles::Forget(const std::string& path) {
  std::lock_guard lock(mutex_);
  cache_.erase(path);
}

void ParsedFiles::PrefetchScene(const std::string& path, const std::vector<std::string>& also,
                                const std::function<void()>& meanwhile) {
  // A few helper threads share the include graph while this thread goes on
  // with `meanwhile` (a reader of a file still being parsed waits for it, one
  // not yet taken parses it itself), then helps them finish. A thread per
  // file made the load twice as slow on a busy machine.
  //
  // Includes are known only once their file is parsed, so the files beside
  // the scene are parsed meanwhile too, the largest first, after whatever is
  // known to be needed: a scene's parts are most often there, and the rest
  // is parsed ahead.
  std::mutex m;
  std::condition_variable more;
  std::set<std::string> seen{path};
  std::deque<std::string> todo{path}, beside;
  std::vector<std::pair<long long, std::string>> sized;
  for (auto& f : also)
    if (seen.insert(f).second) todo.push_back(f);
  for (auto& f : Content().List(fs::path(path).parent_path().string(), ".yaml"))
    if (auto v = Content().VersionOf(f); v && !seen.count(f)) sized.push_back({v->second, std::move(f)});
  std::sort(sized.begin(), sized.end(), [](auto& a, auto& b) { return a.first > b.first; });
  for (auto& [size, f] : sized)
    if (seen.insert(f).second) beside.push_back(std::move(f));
  if (!kHelperThreads || !parallel_) {
    if (meanwhile) meanwhile();
    return;
  }
  int busy = 0;
  auto work = [&] {
    std::unique_lock lock(m);
    for (;;) {
      more.wait(lock, [&] { return !todo.empty() || !beside.empty() || busy == 0; });
      if (todo.empty() && beside.empty()) return;
      std::deque<std::string>& from = todo.empty() ? beside : todo;
      std::string file = std::move(from.front());
      from.pop_front();
      ++busy;
      lock.unlock();
      std::vector<std::string> found;
      CollectIncludes(Get(file), file, found);
      lock.lock();
      --busy;
      for (auto& f : found)
        if (seen.insert(f).second) todo.push_back(std::move(f));
      more.notify_all();
    }
  };
  HelperThreads helpers(kPrefetchThreads, work);
  if (helpers.empty()) work();
  if (meanwhile) meanwhile();
  work();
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

void ParsedFiles::Wake(std::unique_lock<std::mutex>& lock) {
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

void ParsedFiles::UseHelperThreads(bool on) { parallel_ = on; }

void ParsedFiles::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !worker_.joinable() || cancel_ || (queue_.empty() && tasks_.empty() && !busy_); });
}

void ParsedFiles::Work() {
  std::unique_lock lock(mutex_);
  while (!cancel_) {
    Drain(lock);
    idle_.notify_all();
    wake_.wait(lock, [this] { return cancel_ || !queue_.empty() || !tasks_.empty(); });
  }
}

void ParsedFiles::Drain(std::unique_lock<std::mutex>& lock) {
  std::set<std::string> seen;  // this round's files: include cycles end here
  while (!cancel_ && (!queue_.empty() || !tasks_.empty())) {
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
    Entry e = Slot(path, &cancel_).get();
    std::vector<std::string> found;
    CollectIncludes(e, path, found);
    lock.lock();
    busy_ = false;
    for (auto& f : found) queue_.push_back(std::move(f));
  }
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

}  // namespace engine
