#pragma once
// Threads that share a piece of work with the thread that starts them.

#include "platform/core/Internal.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace engine {

// Up to `most` threads running `work`, never more than the other cores;
// joined when this goes. None may start (one core, or the system refuses):
// the caller runs `work` itself as well, and the result is the same.
class HelperThreads {
 public:
  HelperThreads(std::size_t most, const std::function<void()>& work) {
    unsigned cores = std::thread::hardware_concurrency();
    std::size_t n = std::min<std::size_t>(most, cores > 1 ? cores - 1 : 0);
    threads_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      try {
        threads_.emplace_back(work);
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  ~HelperThreads() {
    for (auto& t : threads_) t.join();
  }
  HelperThreads(const HelperThreads&) = delete;
  HelperThreads& operator=(const HelperThreads&) = delete;
  bool empty() const { return threads_.empty(); }

 private:
  std::vector<std::thread> threads_;
};

}  // namespace engine
