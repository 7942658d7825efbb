#pragma once
// Writes a desktop session as a script for the headless runner: every
// engine frame, its tap, Back press and pointer move, so that a replay runs
// the same frames with the same input and reaches the same registry.

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/core/Engine.h"

namespace sdl {

class Recorder {
 public:
  explicit Recorder(std::ostream& out) : out_(out) {}

  // The scene the session starts in, and the settings a replay must use.
  void Begin(const std::string& scene, const std::string& platform);
  // One engine frame as it ran: at most one tap, or a Back press.
  void Frame(const engine::FrameInput& input);
  // Writes what is still pending; the script is complete after this.
  void Finish();

  std::int64_t frames() const { return frames_; }

  // The shortest text that reads back as the same float.
  static std::string Number(float v);

 private:
  void FlushIdle();

  std::ostream& out_;
  engine::Vec2 pointer_{engine::kCanvasWidth / 2, engine::kCanvasHeight / 2};  // the runner's pointer
  std::int64_t idle_ = 0;    // plain frames not yet written
  std::int64_t frames_ = 0;
};

}  // namespace sdl
