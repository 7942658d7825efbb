#pragma once
// A reference, set up in the scene, to an object of the current scene.

#include <string>

namespace engine { struct Node; class Binder; }

class SceneObject {
 public:
  // Shows (true) or hides (false) the object. Showing an inactive object
  // restarts every animation in its subtree.
  void SetActive(bool active);
  // The object's own flag (not whether its parents are shown).
  bool activeSelf() const;
  bool IsBound() const { return node_ != nullptr; }

 private:
  friend class engine::Binder;
  engine::Node* node_ = nullptr;
  // "Class.Field@/owner/path", for the warning an unbound use gives.
  std::string label_;
  mutable bool warned_ = false;
};
