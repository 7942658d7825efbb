#pragma once
// Content files parsed into trees, kept for the life of the process: the
// game scene is loaded again after every return from the title, and its
// files do not change while the game runs (a changed file is read again).

#include "platform/core/Internal.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/Tree.h"

namespace engine {

// Whether the loader may start threads of its own; without, every piece of
// its work is done on the thread that asks for it.
#ifdef ESCAPE_THREADS
inline constexpr bool kHelperThreads = true;
#else
inline constexpr bool kHelperThreads = false;
#endif

class ParsedFiles {
 public:
  using Entry = ParsedTree;

  static ParsedFiles& Instance();
  ~ParsedFiles();

  // The parsed file, parsing it now unless it is parsed (or being parsed) already.
  Entry Get(const std::string& path);
  // The file's tree if it is parsed already and unchanged; never parses.
  std::optional<Entry> Cached(const std::string& path);
  // The hash of the file's text as it stands, read again only when it
  // changes; none when it cannot be read.
  std::optional<FileHash> HashOf(const std::string& path);
  // Parses these files and what they include on a worker thread while the
  // game goes on; those the content pack holds (with scene descriptions) are
  // left to be read from it when asked for.
  void Preload(std::vector<std::string> paths);
  // Runs `task` on the worker once every file asked for is parsed; the task
  // should return soon once `cancel` is set. Without threads, both run now.
  using Task = std::function<void(const std::atomic<bool>& cancel)>;
  void Later(Task task);
  // Returns once the worker has nothing left to do (or is stopped, or held).
  void WaitIdle();
  // While held, what Preload and Later ask for waits in the queue: a window
  // holds it until its first frame is shown, which then needs none of it.
  void HoldPreload();
  void ReleasePreload();
  // How many times a file was parsed in this process.
  long long Parses() const { return parses_; }
  // Stops the worker at once (a parse under way is abandoned, not awaited).
  // Runs by itself before static destruction; safe to call any number of times.
  void StopPreloading();
  void Clear();
  // Forgets one file: it is parsed again when next asked for.
  void Forget(const std::string& path);

 private:
  ParsedFiles() = default;
  // What the content source says of the file's version; none when it is not there.
  using Stamp = std::optional<std::pair<long long, long long>>;
  std::shared_future<Entry> Slot(const std::string& path, const std::atomic<bool>* cancel);
  // Every parse of a file goes through here.
  Entry Parse(const std::string& path, const std::atomic<bool>* cancel);
  void Wake(std::unique_lock<std::mutex>& lock);
  void Work();
  void Drain(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::map<std::string, std::pair<Stamp, std::shared_future<Entry>>> cache_;
  std::map<std::string, std::pair<Stamp, FileHash>> hashes_;

  // The preload worker.
  std::condition_variable wake_, idle_;
  bool busy_ = false;  // the worker is parsing or running a task
  bool held_ = false;
  std::atomic<long long> parses_{0};
  std::deque<std::string> queue_;
  std::deque<Task> tasks_;
  std::thread worker_;
  std::atomic<bool> cancel_{false};
};

}  // namespace engine
