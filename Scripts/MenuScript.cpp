#include "Scripts/MenuScript.h"

std::int32_t MenuScript::GetHintoMita() { return HintoMita; }

const ClassInfo& MenuScript::Info() {
  using Self = MenuScript;
  static const ClassInfo info = ClassTable<Self>("MenuScript")
      VAR(MenuNo)
      VAR(HintoMita)
      .Build();
  return info;
}

BUILD_TABLE_AT_STARTUP(MenuScript)
