#pragma once
// Sets the private binding of the narrow interface's handles; only the
// scene loader and the engine use it.

#include "platform/core/Internal.h"

#include <string>
#include <vector>

#include "platform/Controller.h"

namespace engine {

struct Node;
struct ControllerHost;

class Binder {
 public:
  // `field`: the name in the class's table, which outlives every scene.
  static void Bind(SceneObject& o, Node* n, const ControllerHost* owner, const std::string* field) {
    o.node_ = n;
    o.owner_ = owner;
    o.field_ = field;
  }
  static void Bind(UiRect& r, Node* n, const ControllerHost* owner, const std::string* field) {
    r.node_ = n;
    r.owner_ = owner;
    r.field_ = field;
  }
  static void Bind(SoundSet& s, std::vector<std::string> clips, std::string owner) {
    s.clips_ = std::move(clips);
    s.owner_ = std::move(owner);
  }
  static void Bind(Controller& c, ControllerHost* host) { c.host_ = host; }
  static ControllerHost* Host(const Controller& c) { return c.host_; }
  static Node* NodeOf(const SceneObject& o) { return o.node_; }
  static Node* NodeOf(const UiRect& r) { return r.node_; }
};

}  // namespace engine
