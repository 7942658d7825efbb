#pragma once

#include "platform/Controller.h"

// The Back key's quit question in the game scene.
class QuitingScript : public Controller {
 public:
  SceneObject QuitPanel;

  void Update();
  void QPanel();
  void OnClickQB();
  void OnClickNoB();

  static const ClassInfo& Info();
};
