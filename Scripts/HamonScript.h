#pragma once

#include <cstdint>

#include "platform/Controller.h"

// The ripple placed where the water is tapped. A tap only raises the request;
// the next frame places the ripple at the pointer.
class HamonScript : public Controller {
 public:
  // 1 while a ripple waits for the next frame; not YellowScript::OnOffHamon.
  static inline std::int32_t OnOffHamon = 0;

  SceneObject HamonObject;
  UiRect HamonRect;

  void Update();
  void OnClickHamon();
  void HamonFalse();

  // The every-frame step both ripple classes share, each on its own flag and
  // references: a pending request puts the ripple at the pointer's world point.
  static void PlaceRequestedRipple(std::int32_t& flag, UiRect& rect, SceneObject& ripple);

  static const ClassInfo& Info();
};
