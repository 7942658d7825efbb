#pragma once
// When, apart from the game's own flushes, pending writes reach the disk:
// a set time after the last write if no further write came (one flush per
// quiet period, not one per write), and at every scene load. Off with 0.

#include "platform/core/Internal.h"

#include <cstdint>
#include <optional>
#include <string>

namespace engine {

class FilePrefsStore;
class Settings;

class Autosave {
 public:
  Autosave(FilePrefsStore& store, double seconds) : store_(store), seconds_(seconds) {}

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
  // The error of the last flush this made, empty when it succeeded.
  const std::string& lastError() const { return lastError_; }

 private:
  void Flush();

  FilePrefsStore& store_;
  double seconds_;
  std::uint64_t seenWrites_ = 0;
  std::optional<double> lastWrite_;  // set while a flush waits for quiet
  std::int64_t flushes_ = 0;
  std::string lastError_;
};

}  // namespace engine
