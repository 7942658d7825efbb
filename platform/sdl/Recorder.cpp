/*
 * Turns engine frames into script lines as they happen. Begin writes the header, Frame writes a
 * line for each input but only counts plain frames in idle_, and Finish writes the last count, so
 * it comes before Save. pointer_ mirrors where the replaying runner's pointer stands, so that only
 * real moves are written.
 */
#include "platform/sdl/Recorder.h"

#include <sys/stat.h>

#include "platform/Numbers.h"
#include "platform/files/AtomicFile.h"
#include "platform/headless/RecordTarget.h"

namespace sdl {

std::string Recorder::Number(float v) { return Numbers::Shortest(v); }

void Recorder::Begin(const std::string& scene, const std::string& platform) {
  out_ << "# A desktop session, recorded frame by frame. Replay it with\n"
       << "#   escape-room --headless --platform " << platform << " --prefs FILE --script THIS\n"
       << "# starting from the store the session started with.\n"
       << "scene " << scene << "\n";
}

// Runs before any input line, to keep the order of frames: three plain frames and a tap become
// "frames 3" and then "tapxy".
void Recorder::FlushIdle() {
  if (idle_ == 1) out_ << "frames\n";
  else if (idle_ > 1) out_ << "frames " << idle_ << "\n";
  idle_ = 0;
}

void Recorder::Frame(const engine::FrameInput& in) {
  ++frames_;
  // The runner passes its own pointer with every frame; keep it equal to ours.
  if (in.pointer && (in.pointer->x != pointer_.x || in.pointer->y != pointer_.y)) {
    // The move takes no frame of its own; the branches below still account for this one.
    FlushIdle();
    pointer_ = *in.pointer;
    out_ << "pointer " << Number(pointer_.x) << " " << Number(pointer_.y) << "\n";
  }
  if (!in.taps.empty()) {
    FlushIdle();
    const engine::Vec2 t = in.taps.front();
    out_ << "tapxy " << Number(t.x) << " " << Number(t.y) << "\n";
    pointer_ = t;  // the runner's pointer follows its taps
  } else if (in.back) {
    FlushIdle();
    out_ << "back\n";
  } else if (!in.keys.empty()) {
    FlushIdle();
    const engine::KeyName k = in.keys.front();
    out_ << "key " << engine::KeyWord(k) << "\n";
    // The runner moves the focus without a frame.
    if (k == engine::KeyName::Tab || k == engine::KeyName::ShiftTab) ++idle_;
  } else {
    ++idle_;
  }
}

void Recorder::Finish() {
  FlushIdle();
  out_.flush();
}

}  // namespace sdl

namespace sdl {

// Without force an existing file makes the write fail, which also catches one created since
// CheckTarget was asked.
std::string Recorder::Save(const std::string& path, bool force) {
  engine::AtomicWrite how;
  how.replace = force;
  how.mode = 0644;
  std::string error = engine::WriteFileAtomically(path, out_.str(), how);
  if (error.empty()) return "";
  if (!force && error.find(engine::OsError(EEXIST)) != std::string::npos)
    return path + " appeared while recording; it is kept (add --force to replace it)";
  return path + ": " + error;
}

std::string Recorder::CheckTarget(const std::string& path, bool force) {
  const engine::RecordTarget t = engine::CheckRecordTarget(path, force);
  // Comes before the exists test, so that --force is not suggested for a target that is not a
  // file.
  if (!t.notAFile.empty()) return path + " " + t.notAFile;
  if (t.exists) return path + " exists; add --force to replace it";
  return "";
}

}  // namespace sdl
