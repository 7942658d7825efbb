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
  static void Bind(SceneObject& o, Node* n, std::string label) {
    o.node_ = n;
    o.label_ = std::move(label);
  }
  static void Bind(UiRect& r, Node* n, std::string label) {
    r.node_ = n;
    r.label_ = std::move(label);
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
