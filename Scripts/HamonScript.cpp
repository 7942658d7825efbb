/*
 * Shows a ripple at the pointer in two steps: OnClickHamon raises the class-level OnOffHamon, and
 * a later Update consumes it through PlaceRequestedRipple.
 */
#include "Scripts/HamonScript.h"

#include <string>

#include "Scripts/ItemScript.h"
#include "platform/Camera.h"
#include "platform/Debug.h"
#include "platform/Input.h"
#include "platform/Numbers.h"

void HamonScript::PlaceRequestedRipple(std::int32_t& flag, UiRect& rect, SceneObject& ripple) {
  if (flag != 1) return;
  // Cleared before placing, so one request gives one placement, and the log below prints the flag
  // as 0.
  flag = 0;
  Vector3 world = Camera::ScreenToWorldPoint(Input::mousePosition());
  rect.SetLocalPosition({world.x, world.y, 0});
  ripple.SetActive(true);
  Debug::Log("OnOffHamon" + std::to_string(flag) + "HamonPosition.x" + Numbers::Shortest(world.x) +
             "HamonPosition.y" + Numbers::Shortest(world.y));
}

void HamonScript::Update() { PlaceRequestedRipple(OnOffHamon, HamonRect, HamonObject); }

void HamonScript::OnClickHamon() {
  // A tap while BlueAmiToru is 2 (selected) raises no request.
  if (ItemScript::BlueAmiToru != 2) OnOffHamon = 1;
}

void HamonScript::HamonFalse() { HamonObject.SetActive(false); }

const ClassInfo& HamonScript::Info() {
  using Self = HamonScript;
  static const ClassInfo info = ClassTable<Self>("HamonScript")
      VAR(OnOffHamon)
      FIELD(HamonObject)
      FIELD(HamonRect)
      HANDLER(OnClickHamon)
      HANDLER(HamonFalse)
      .OnFrame(&Self::Update)
      .Build();
  return info;
}
