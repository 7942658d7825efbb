#include "Scripts/HamonScript.h"

#include <charconv>
#include <string>

#include "Scripts/ItemScript.h"
#include "platform/Camera.h"
#include "platform/Debug.h"
#include "platform/Input.h"

namespace {

// The shortest text that reads back as the same float ("12", "-3.5").
std::string Decimal(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

void HamonScript::PlaceRequestedRipple(std::int32_t& flag, UiRect& rect, SceneObject& ripple) {
  if (flag != 1) return;
  flag = 0;
  Vector3 world = Camera::ScreenToWorldPoint(Input::mousePosition());
  rect.SetLocalPosition({world.x, world.y, 0});
  ripple.SetActive(true);
  Debug::Log("OnOffHamon" + std::to_string(flag) + "HamonPosition.x" + Decimal(world.x) + "HamonPosition.y" +
             Decimal(world.y));
}

void HamonScript::Update() { PlaceRequestedRipple(OnOffHamon, HamonRect, HamonObject); }

void HamonScript::OnClickHamon() {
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

BUILD_TABLE_AT_STARTUP(HamonScript)
