#include "platform/prefs/Autosave.h"

#include <cmath>

#include "platform/Numbers.h"
#include "platform/core/Settings.h"
#include "platform/prefs/FilePrefsStore.h"

namespace engine {

double Autosave::Seconds(const Settings& settings, double fallback) {
  const std::string text = settings.Get("autosave_seconds", "");
  const std::optional<double> v = Numbers::ParseDouble(text);
  if (!v || *v < 0) return fallback;
  return *v;
}

void Autosave::Tick(double now, bool hold) {
  if (seconds_ <= 0) return;
  if (store_.writes() != seenWrites_) {
    seenWrites_ = store_.writes();
    // A failed flush is tried again at the next write, not every frame.
    lastWrite_ = now;
  }
  // A tiny margin so that N seconds of fixed frames count as N seconds.
  if (hold) return;
  if (lastWrite_ && now - *lastWrite_ >= seconds_ - 1e-9) {
    lastWrite_.reset();
    if (store_.HasPending()) Flush();
  }
}

void Autosave::SceneLoaded() {
  if (seconds_ <= 0) return;
  seenWrites_ = store_.writes();
  lastWrite_.reset();
  if (store_.HasPending()) Flush();
}

std::optional<double> Autosave::Due() const {
  if (seconds_ <= 0 || !lastWrite_) return std::nullopt;
  return *lastWrite_ + seconds_;
}

void Autosave::Flush() {
  ++flushes_;
  std::string error = store_.Flush();
  if (!error.empty() && failed_) failed_(error);
}

}  // namespace engine
