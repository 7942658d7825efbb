#pragma once
// Writes a desktop session as a script for the headless runner: every
// engine frame, its tap, Back press and pointer move, so that a replay runs
// the same frames with the same input and reaches the same registry.

#include <cstdint>
#include <sstream>
#include <string>

#include "platform/core/Engine.h"

namespace sdl {

class Recorder {
 public:
  Recorder() = default;

  // The scene the session starts in, and the settings a replay must use.
  void Begin(const std::string& scene, const std::string& platform);
  // One engine frame as it ran: at most one tap, or a Back press.
  void Frame(const engine::FrameInput& input);
  // Writes what is still pending; the script is complete after this.
  void Finish();
  // The script so far.
  std::string Text() const { return out_.str(); }
  // Puts the finished script at `path` in one step. An existing file is
  // replaced only when `force` is set. An error message, empty on success.
  std::string Save(const std::string& path, bool force);
  // Why a recording cannot go to `path`, in this file's words; empty when it can.
  static std::string CheckTarget(const std::string& path, bool force);

  std::int64_t frames() const { return frames_; }

  // The shortest text that reads back as the same float.
  static std::string Number(float v);

 private:
  void FlushIdle();

  std::ostringstream out_;
  engine::Vec2 pointer_{engine::kCanvasWidth / 2, engine::kCanvasHeight / 2};  // the runner's pointer
  std::int64_t idle_ = 0;    // plain frames not yet written
  std::int64_t frames_ = 0;
};

}  // namespace sdl
