#pragma once
// A reference to a UI element whose local position the code sets, in canvas units.

#include <string>

#include "platform/Vector3.h"

namespace engine { struct Node; struct ControllerHost; class Binder; }

class UiRect {
 public:
  void SetLocalPosition(Vector3 position);
  Vector3 localPosition() const;
  bool IsBound() const { return node_ != nullptr; }

 private:
  friend class engine::Binder;
  engine::Node* node_ = nullptr;
  const engine::ControllerHost* owner_ = nullptr;  // as SceneObject's
  const std::string* field_ = nullptr;
  mutable bool warned_ = false;
};
