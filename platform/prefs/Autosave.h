#pragma once
// When, apart from the game's own flushes, pending writes reach the disk:
// a set time after the last write if no further write came (one flush per
// quiet period, not one per write), and at every scene load. Off with 0.

#include "platform/core/Internal.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace engine {

class FilePrefsStore;
class Settings;

class Autosave {
 public:
  // `failed` hears the error of a flush that failed.
  Autosave(FilePrefsStore& store, double seconds, std::function<void(const std::string&)> failed = {})
      : store_(store), seconds_(seconds), failed_(std::move(failed)) {}

  // The setting "autosave_seconds", or `fallback` when it is not set.
  static double Seconds(const Settings& settings, double fallback);

  // After every frame, with the front end's clock in seconds. While `hold`
  // (a change under way) a due flush waits, so that no half-made change
  // reaches the disk.
  void Tick(double now, bool hold = false);
  // A scene was loaded.
  void SceneLoaded();
  // When the next flush is due, if one is waiting for a quiet period.
  std::optional<double> Due() const;

  double seconds() const { return seconds_; }
  std::int64_t flushes() const { return flushes_; }

 private:
  void Flush();

  FilePrefsStore& store_;
  double seconds_;
  std::function<void(const std::string&)> failed_;
  std::uint64_t seenWrites_ = 0;
  std::optional<double> lastWrite_;  // set while a flush waits for quiet
  std::int64_t flushes_ = 0;
};

}  // namespace engine
