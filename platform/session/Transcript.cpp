/*
 * Turns each game event into one line on a stream and then hands the event to an optional second
 * observer, so the line is written before that observer reacts. Warnings differ: they go to
 * std::cerr and never reach out_. Both out_ and forward_ are borrowed and must outlive the object.
 */
#include "platform/session/Transcript.h"

#include <iostream>

namespace engine {

Transcript::Transcript(std::ostream& out, Observer* forward, bool flushEachLine)
    : out_(out), forward_(forward), flushEachLine_(flushEachLine) {}

void Transcript::Line(const std::string& text) {
  out_ << text << "\n";
  if (flushEachLine_) out_.flush();
}

void Transcript::OnLog(const std::string& line) {
  Line("log: " + line);
  // Stored without the "log: " prefix, so logs() gives back the game's own text.
  logs_.push_back(line);
  if (forward_) forward_->OnLog(line);
}

void Transcript::OnWarning(const std::string& line) {
  // The game's own warnings carry the program's name on the terminal, as every other message does.
  std::cerr << (line.rfind("warning: ", 0) == 0 ? "escape-room: " : "") << line << "\n";
  if (forward_) forward_->OnWarning(line);
}

void Transcript::OnSound(const std::string& owner, int clip, const std::string& clipName) {
  Line("sound: " + owner + " clip " + std::to_string(clip));
  if (forward_) forward_->OnSound(owner, clip, clipName);
}

void Transcript::OnSceneStart(const std::string& name) {
  Line("scene: " + name);
  if (forward_) forward_->OnSceneStart(name);
}

void Transcript::OnUrl(const std::string& address) {
  Line("url: " + address);
  if (forward_) forward_->OnUrl(address);
}

void Transcript::OnQuit() {
  Line("quit");
  if (forward_) forward_->OnQuit();
}

void Transcript::OnAds(const std::string& line) {
  Line("ads: " + line);
  if (forward_) forward_->OnAds(line);
}

}  // namespace engine
