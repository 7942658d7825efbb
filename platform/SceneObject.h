#pragma once
// A reference, set up in the scene, to an object of the current scene.

#include <string>

namespace engine { struct Node; struct ControllerHost; class Binder; }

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
  // The controller and field it belongs to, which name it in the warning an
  // unbound use gives ("Class.Field@/owner/path", made only then).
  const engine::ControllerHost* owner_ = nullptr;
  const std::string* field_ = nullptr;
  mutable bool warned_ = false;
};
