#pragma once
// The game's transcript: what it does that a person would notice, one line
// each ("log: ...", "sound: OWNER clip N", "scene: NAME", "url: ADDRESS",
// "quit", "ads: ..."), on a stream; warnings on standard error. The runner
// and the window print through this one observer.

#include "platform/core/Internal.h"

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/core/Host.h"

namespace engine {

class Transcript : public Observer {
 public:
  // `forward` (optional) hears everything too, after it is written (the
  // window plays the sounds). With `flushEachLine` every line reaches the
  // stream at once, for a person watching a window.
  Transcript(std::ostream& out, Observer* forward = nullptr, bool flushEachLine = false);

  void OnLog(const std::string& line) override;
  void OnWarning(const std::string& line) override;
  void OnSound(const std::string& owner, int clip, const std::string& clipName) override;
  void OnSceneStart(const std::string& name) override;
  void OnUrl(const std::string& address) override;
  void OnQuit() override;
  void OnAds(const std::string& line) override;

  // The game's log lines so far, in order.
  const std::vector<std::string>& logs() const { return logs_; }
  std::ostream& out() { return out_; }

 private:
  void Line(const std::string& text);

  std::ostream& out_;
  Observer* forward_;
  bool flushEachLine_;
  std::vector<std::string> logs_;
};

}  // namespace engine
