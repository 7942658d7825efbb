#pragma once
// A controller object's sound source and its ordered clip list (the field
// `audioClip`, filled in the scene). Playing clip n plays it once, over
// whatever the source is already playing.

#include <string>
#include <vector>

namespace engine { class Binder; }

class SoundSet {
 public:
  // Attaches the source to the controller's own object; called at creation.
  void Attach();
  void Play(int clip);
  std::size_t size() const { return clips_.size(); }

 private:
  friend class engine::Binder;
  std::vector<std::string> clips_;
  std::string owner_;  // "Class@/owner/path"
  bool attached_ = false;
};
